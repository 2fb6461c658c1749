// The JPEG 2000 entry points over arbitrary data: the file loader, the memory and block
// decoders, and the block reader.
#include <cstdio>
#include <cstdlib>
#include "foundation/jpeg2000.h"

static void Release(Image* image)
{
    if (image->pixels) {
        const size_t n = size_t(image->width) * size_t(image->height) * (image->singleChannel ? 1 : 4);
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < n; i++)
            sum = uint8_t(sum + image->pixels[i]);
        free(image->pixels);
    }
    image->pixels = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image = {nullptr, 0, 0, 0, 0};
    DecodeJ2kMemory(size, data, &image);
    Release(&image);
    DecodeJ2kBlock(data, size, &image);
    Release(&image);

    const char* path = "fuzz_jpeg2000_input.jp2";
    FILE* file = fopen(path, "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    LoadJpeg2000Image(path, &image, 7);
    Release(&image);
    file = fopen(path, "rb");
    if (file) {
        ReadJ2kBlock(file, &image);
        fclose(file);
        Release(&image);
    }
    return 0;
}
