#include "foundation/image_by_name.h"

#include <cstdio>
#include <cstring>
#include "foundation/jpeg2000.h"
#include "foundation/png_reader.h"
#include "platform/file_paths.h"

void LoadImageByBaseName(const char* name, Image* image, char mode)
{
    char base[512];
    if (snprintf(base, sizeof base, "%s", name) >= int(sizeof base)) {
        fprintf(stderr, "image: name too long: %.60s...\n", name);
        return;
    }
    char* dot = strrchr(base, '.');
    if (dot && dot > base)
        *dot = 0;
    // Every candidate is the base plus a 4-character extension, which must fit the buffer.
    if (strlen(base) > sizeof base - 5) {
        fprintf(stderr, "image: name too long: %.60s...\n", name);
        return;
    }
    // Room for the base and any extension, so no candidate is ever cut short.
    char candidate[sizeof base + 8];
    snprintf(candidate, sizeof candidate, "%s.png", base);
    if (DataFileOpens(candidate)) {
        LoadPngFile(candidate, image, mode);
        return;
    }
    static const char* const JPEG2000_EXTENSIONS[2] = {"jp2", "j2k"};
    for (const char* extension : JPEG2000_EXTENSIONS) {
        snprintf(candidate, sizeof candidate, "%s.%s", base, extension);
        if (DataFileOpens(candidate)) {
            LoadJpeg2000Image(candidate, image, mode);
            return;
        }
    }
}
