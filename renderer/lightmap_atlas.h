// The occupancy maps of the lightmap atlas pages: one byte per quarter block (1 used, 0 free),
// row-major, LightmapMapWidth() quarter blocks a row.
#pragma once

#include <cstdint>

// A page is 128 x 128 texels.
constexpr int LIGHTMAP_PAGE_SIZE = 128;
// Every map is allocated for the smallest block size, so that a map made before the block size
// changed is still large enough.
constexpr int LIGHTMAP_MAP_BYTES = 128 * 128;

// Quarter blocks per page row: 512 / g_LightmapBlockSize (32 for blocks of 16 texels).
int LightmapMapWidth();

// (row x 65,536 + column) of the first free quarter block on the grid of `step` columns and
// `rowStep` rows, or -1. Only a candidate's top-left quarter block is examined.
int FindFreeLightmapBlock(const uint8_t* map, int step, int rowStep);
// Mark (or free) the size x size quarter blocks from (column, row); sizes other than 1, 2 and
// 4, and blocks reaching past the map, change nothing.
void MarkLightmapBlock(uint8_t* map, int column, int row, int size);
void UnmarkLightmapBlock(uint8_t* map, int column, int row, int size);
