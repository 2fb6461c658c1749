// One picture of many: each shot shrunk into a cell of a grid, its title under it in the data
// set's main image font.
#pragma once

#include <string>
#include <vector>

#include "foundation/image.h"

class ContactSheet {
public:
    // Keeps a copy of the picture shrunk to the cell's width.
    void Add(const Image& picture, const std::string& title);
    // Writes the sheet as PNG (the titles need data/gfx/fontes/fonte.png under the current folder
    // or `fontPath`).
    void Save(const char* path, const char* fontPath = "data/gfx/fontes/fonte.png") const;

private:
    struct Cell {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        std::string title;
    };
    std::vector<Cell> cells_;
};
