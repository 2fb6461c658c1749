// TGA reader over arbitrary file contents.
#include <cstdio>
#include <cstdlib>
#include "fuzz_temp_file.h"
#include "foundation/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_Path = FuzzTempPath("ruvex_fuzz_tga_input.tga");
    const char* path = s_Path.c_str();
    if (!WriteFuzzFile(s_Path, data, size))
        return 0;
    Image image;
    LoadTgaImage(path, &image);
    if (image.pixels) {
        // Touch every byte so that a short buffer shows up.
        const size_t n = size_t(image.width) * size_t(image.height) * (image.singleChannel ? 1 : 4);
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < n; i++)
            sum = uint8_t(sum + image.pixels[i]);
        free(image.pixels);
    }
    return 0;
}
