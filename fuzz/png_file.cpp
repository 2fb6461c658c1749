// The PNG file loader over arbitrary file contents, including the palette-index mode.
#include <cstdio>
#include <cstdlib>
#include "foundation/png_reader.h"
#include "png_chunk_crcs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = "fuzz_png_input.png";
    FILE* file = fopen(path, "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    static const char MODES[4] = {0, 2, 7, IMAGE_MODE_PALETTE_INDEX};
    const char mode = size > 0 ? MODES[data[size - 1] % 4] : 0;
    Image image = {nullptr, 0, 0, 0, 0};
    LoadPngFile(path, &image, mode);
    if (image.pixels) {
        const size_t n = size_t(image.width) * size_t(image.height) * (image.singleChannel ? 1 : 4);
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < n; i++)
            sum = uint8_t(sum + image.pixels[i]);
        free(image.pixels);
    }
    return 0;
}
