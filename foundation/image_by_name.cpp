#include "foundation/image_by_name.h"

#include <cstdio>
#include <cstring>
#include "foundation/jpeg2000.h"
#include "foundation/picture_file.h"
#include "foundation/png_reader.h"
#include "platform/file_paths.h"

bool LoadImageByBaseName(const char* name, Image* image, char mode)
{
    char base[512];
    if (snprintf(base, sizeof base, "%s", name) >= int(sizeof base)) {
        fprintf(stderr, "image: name too long: %.60s...\n", name);
        return true;
    }
    char* dot = strrchr(base, '.');
    if (dot && dot > base)
        *dot = 0;
    // Every candidate is the base plus a 4-character extension, which must fit the buffer.
    if (strlen(base) > sizeof base - 5) {
        fprintf(stderr, "image: name too long: %.60s...\n", name);
        return true;
    }
    // Room for the base and any extension, so no candidate is ever cut short.
    char candidate[sizeof base + 8];
    // The first candidate that is there is the picture: it is read from the one open, or said.
    static const char* const EXTENSIONS[3] = {"png", "jp2", "j2k"};
    DataFileFound found;
    for (const char* extension : EXTENSIONS) {
        snprintf(candidate, sizeof candidate, "%s.%s", base, extension);
        FILE* file = OpenDataFileFound(candidate, &found);
        if (found.outcome == RegularFileOpen::MISSING)
            continue;
        if (file == nullptr) {
            SayPictureNotOpened(found);
        } else if (extension == EXTENSIONS[0]) {
            LoadPngStream(file, found.path, image, mode);
        } else {
            LoadJpeg2000Stream(file, found.path, image, mode);
        }
        if (file != nullptr)
            fclose(file);
        return true;
    }
    return false;
}
