// The PNG file loader over arbitrary file contents, including the palette-index mode.
#include <cstdio>
#include <cstdlib>
#include "fuzz_temp_file.h"
#include "foundation/png_reader.h"
#include "png_chunk_crcs.h"

// Writes the input to a temporary file, loads it in a mode taken from the input itself, then reads
// as many pixel bytes as the dimensions imply, so that a short buffer shows up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_Path = FuzzTempPath("ruvex_fuzz_png_file_input.png");
    const char* path = s_Path.c_str();
    if (!WriteFuzzFile(s_Path, data, size))
        return 0;
    static const char MODES[4] = {0, 2, 7, IMAGE_MODE_PALETTE_INDEX};
    // The last byte picks the mode and stays in the file too: 6 gives 6 % 4 = 2, so mode 7.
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
