// The PNG memory loader over arbitrary data, under the alpha modes that take different paths.
#include <cstdlib>
#include "foundation/png_reader.h"
#include "png_chunk_crcs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char mode = size > 0 ? char(data[size - 1] % 9) : 0;
    Image image = {nullptr, 0, 0, 0, 0};
    LoadPngMemory(data, size, &image, mode);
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
