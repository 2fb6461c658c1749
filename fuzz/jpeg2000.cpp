// The JPEG 2000 entry points over arbitrary data: the file loader, the memory and block
// decoders, and the block reader.
#include <cstdio>
#include <cstdlib>
#include "fuzz_temp_file.h"
#include "foundation/jpeg2000.h"

// Passes the same bytes to two in-memory decoders, then through a temporary file to the loader and
// the block reader. One Image serves all four calls, so Release follows each: it reads the pixel
// bytes that the dimensions call for and frees the buffer.
static void Release(Image* image)
{
    if (image->pixels) {
        const size_t n = size_t(image->width) * size_t(image->height) * (image->singleChannel ? 1 : 4);
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < n; i++)
            sum = uint8_t(sum + image->pixels[i]);
        free(image->pixels);
    }
    // If the next decoder stores nothing, the null keeps the following Release from freeing this
    // buffer again.
    image->pixels = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image = {nullptr, 0, 0, 0, 0};
    DecodeJ2kMemory(size, data, &image);
    Release(&image);
    DecodeJ2kBlock(data, size, &image);
    Release(&image);

    static const std::string s_Path = FuzzTempPath("ruvex_fuzz_jpeg2000_input.jp2");
    const char* path = s_Path.c_str();
    if (!WriteFuzzFile(s_Path, data, size))
        return 0;
    LoadJpeg2000Image(path, &image, 7);
    Release(&image);
    FILE* file = fopen(path, "rb");
    if (file) {
        ReadJ2kBlock(file, &image);
        fclose(file);
        Release(&image);
    }
    return 0;
}
