// A picture as the checks of what a player sees read it: RGB bytes, top row first.
#pragma once

#include <cstdint>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first

    bool Empty() const { return rgb.empty(); }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const uint8_t* At(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};
