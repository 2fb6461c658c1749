#pragma once

// The occupancy grid of the mesh lightmap atlas (CObject3D::PackLightmapAtlas): side x side
// bytes, row-major, 0 free and 1 used.

#include <cstdint>

// The first position, scanning rows 0, stepY, 2 stepY ... and in each row columns 0, stepX, ...,
// where a block of stepX by stepY cells lies inside the grid and whose cell is free; returns
// (row << 16) + column, or -1 when there is none.
int FindFreeAtlasCell(const uint8_t* grid, int stepX, int stepY, int side);

// Marks the block of size 1, 2 or 4 at (row, column) of a square grid whose rows are stride
// bytes long; cells outside the grid and other sizes are left alone.
void MarkAtlasCells(int column, uint8_t* grid, int row, int size, int stride);
