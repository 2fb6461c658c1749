#include "foundation/image_convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Both conversions read four bytes per pixel; a single-channel or empty image has fewer, and
// reading it so would run past its buffer.
static bool IsRgbaImage(const Image* image, const char* what)
{
    if (image->pixels && !image->singleChannel && image->width > 0 && image->height > 0)
        return true;
    fprintf(stderr, "image: %s needs a 4-byte-per-pixel image\n", what);
    return false;
}

void MakeImageSquare(Image* image, int useLarger)
{
    if (!IsRgbaImage(image, "MakeImageSquare") || image->width == image->height)
        return;
    const int64_t width = image->width;
    const int64_t height = image->height;
    const int64_t side = useLarger ? (width > height ? width : height) : (width < height ? width : height);
    uint8_t* pixels = static_cast<uint8_t*>(malloc(size_t(side * side * 4)));
    if (!pixels) {
        fprintf(stderr, "image: MakeImageSquare: out of memory\n");
        return;
    }
    for (int64_t y = 0; y < side; y++) {
        const int64_t sy = height * y / side;
        for (int64_t x = 0; x < side; x++) {
            const int64_t sx = width * x / side;
            memcpy(pixels + (y * side + x) * 4, image->pixels + (sy * width + sx) * 4, 4);
        }
    }
    free(image->pixels);
    image->pixels = pixels;
    image->width = int32_t(side);
    image->height = int32_t(side);
}

void ExtractImageChannel(Image* image, int channel)
{
    if (!IsRgbaImage(image, "ExtractImageChannel"))
        return;
    // Channels 0 to 3 are bytes of the pixel and 4 the grey value; any other would be read from
    // outside the pixel.
    if (channel < 0 || channel > 4) {
        fprintf(stderr, "image: ExtractImageChannel: no channel %d\n", channel);
        return;
    }
    const size_t count = size_t(image->width) * size_t(image->height);
    uint8_t* pixels = static_cast<uint8_t*>(malloc(count));
    if (!pixels) {
        fprintf(stderr, "image: ExtractImageChannel: out of memory\n");
        return;
    }
    const uint8_t* src = image->pixels;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = src + i * 4;
        pixels[i] = channel == 4 ? uint8_t((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100) : p[channel];
    }
    free(image->pixels);
    image->pixels = pixels;
    image->singleChannel = 1;
    image->hasAlpha = 0;
}
