// The 5 x 5 convolution filter over a picture of the canvas's reference size.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screens2d/ui_composition.h"

void FilterCompositionPicture(uint8_t* picture, const CompositionFilterKernel& kernel)
{
    const int w = g_CompositionCanvas.referenceWidth, h = g_CompositionCanvas.referenceHeight;
    if (picture == nullptr || w <= 0 || h <= 0) return;
    // A cleared kernel has a divisor of 0: dividing by it would stop the program.
    const int divisor = kernel.divisor != 0 ? kernel.divisor : 1;
    const std::vector<uint8_t> source(picture, picture + (size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            long sum[3] = {0, 0, 0};
            for (int cell = 0; cell < COMPOSITION_FILTER_WEIGHTS; cell++) {
                const int sx = std::clamp(x + cell % 5 - 2, 0, w - 1), sy = std::clamp(y + cell / 5 - 2, 0, h - 1);
                const uint8_t* s = &source[((size_t)sy * w + sx) * 4];
                for (int ch = 0; ch < 3; ch++) sum[ch] += (long)kernel.weights[cell] * s[ch];
            }
            uint8_t* q = picture + ((size_t)y * w + x) * 4;
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)std::clamp<long>(sum[ch] / divisor, 0, 255);
        }
}
