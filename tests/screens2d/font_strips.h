// Font strips made by the tests: solid white glyphs of given widths, one clear column apart.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// A malloc'ed RGBA strip (the font takes it over): glyph i is widths[i] columns of opaque
// white starting at starts[i]; everything else is transparent.
inline uint8_t* MakeStrip(const std::vector<int>& starts, const std::vector<int>& widths, int width, int height)
{
    uint8_t* pixels = (uint8_t*)calloc((size_t)width * height * 4, 1);
    for (size_t i = 0; i < starts.size(); ++i) {
        for (int y = 0; y < height; ++y) {
            memset(pixels + ((size_t)y * width + starts[i]) * 4, 255, (size_t)widths[i] * 4);
        }
    }
    return pixels;
}

struct Strip {
    uint8_t* pixels;
    int width;
};

// Glyphs of the given widths packed left to right with one clear column after each.
inline Strip MakePackedStrip(const std::vector<int>& widths, int height)
{
    std::vector<int> starts;
    int x = 0;
    for (int w : widths) {
        starts.push_back(x);
        x += w + 1;
    }
    return Strip{ MakeStrip(starts, widths, x, height), x };
}
