// Operations on a brick grid (the cells of g_Level or g_LevelReference) that play and the level
// editor use: finding a brick's rectangle, placing, stamping, clearing, damaging bricks and
// keeping ids dense. No operation touches a cell outside the 40 x 120 grid.
#pragma once

#include <cstdint>

#include "game/level/play_records.h"

// The id the next placed brick gets.
extern int g_NextBrickId;
// Set by the level editor while one press of the button continues after a placement.
extern int g_PlaceBrickHeld;

struct BrickRect {
    int column0, row0;
    int widthCells, heightCells;
};

// Bounding rectangle of the cells whose idAndType equals the given cell's, searched in the 16 x 16
// window around it. Outside the grid or on an empty cell: width and height 0 or below.
BrickRect FindBrickRect(const BrickCell* grid, int column, int row);
void PlaceBrick(BrickCell* grid, int column, int row, int type, int value);
// Write idAndType and value into the brick's rectangle at (column, row), sized by its type; the
// part outside the grid is left out.
void StampBrickInLevel(int column, int row, uint32_t idAndType, int value);
void StampBrickInReference(int column, int row, uint32_t idAndType, int value);
void StampBrick(BrickCell* grid, int column, int row, uint32_t idAndType, int value);
// Removes the brick under the cell, closes the gap in the ids and clears its shadow.
void RemoveBrickAt(BrickCell* grid, int column, int row);
// Empty every cell of the brick's rectangle, without renumbering.
void ClearBrickAt(BrickCell* grid, int column, int row);
void ClearReferenceBrickAt(int column, int row);
// A hit: starts the brick's flash and takes damage off every cell of it (not below -32).
void DamageBrickAt(BrickCell* grid, int column, int row, int damage);
// One step of a dying brick's countdown towards 0.
void RaiseDyingBrick(BrickCell* grid, int column, int row);
// Lowers every id above removedId by one; g_NextBrickId becomes the highest id + 1.
void CloseIdGap(BrickCell* grid, int removedId);
void RecountNextBrickId(const BrickCell* grid);
