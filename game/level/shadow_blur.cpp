// The soft shadow of a sprite sheet: its alpha blurred twenty times, then darkened.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/level/brick_types.h"

static constexpr int SIDE = 256;
static constexpr int PASSES = 20;

// Returns a 256 x 256 RGBA block that the caller must free(), whatever the input size. Null or
// empty input gives a fully transparent picture; null comes back only if the result's own
// allocation failed.
uint8_t* BlurAlphaForShadow(const uint8_t* pixels, int width, int height)
{
    uint8_t* current = (uint8_t*)calloc((size_t)SIDE * SIDE * 4, 1);
    uint8_t* spare = (uint8_t*)calloc((size_t)SIDE * SIDE * 4, 1);
    if (current == nullptr || spare == nullptr) {
        free(spare);
        return current;
    }
    if (pixels != nullptr && width > 0 && height > 0) {
        // Only what lies inside the picture is read; the rest of the square stays transparent.
        const int w = std::min(width, SIDE), h = std::min(height, SIDE);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) current[(y * SIDE + x) * 4 + 3] = pixels[((size_t)y * width + x) * 4 + 3];
        }
    }
    // Outside the square counts as transparent, so shadows also fade towards its borders.
    auto alpha = [](const uint8_t* image, int x, int y) -> int {
        return (x < 0 || y < 0 || x >= SIDE || y >= SIDE) ? 0 : image[(y * SIDE + x) * 4 + 3];
    };
    for (int pass = 0; pass < PASSES; ++pass) {
        for (int y = 0; y < SIDE; ++y) {
            for (int x = 0; x < SIDE; ++x) {
                // The weights add up to 6, so the result stays within a byte. One pass turns a
                // lone 255 into 85, with 42 in its four neighbours.
                const int sum = alpha(current, x - 1, y) + alpha(current, x + 1, y) + alpha(current, x, y - 1)
                    + alpha(current, x, y + 1) + 2 * alpha(current, x, y);
                spare[(y * SIDE + x) * 4 + 3] = (uint8_t)(sum / 6);
            }
        }
        // Each pass reads only the previous one's values; after the swap, current holds the
        // newest.
        std::swap(current, spare);
    }
    free(spare);
    for (int i = 0; i < SIDE * SIDE; ++i) {
        const float a = current[i * 4 + 3] / 255.0f;
        // Squaring thins the faint rim more than the core: 255 becomes 190, but 128 only 47.
        // Colour bytes stay 0, hence black.
        current[i * 4 + 3] = (uint8_t)(a * a * 190.0f);
    }
    return current;
}
