/*
 * Places, finds, damages and removes bricks in a grid stored column by column, where a brick is
 * simply the set of cells holding the same packed id and type. Most edits first recover the
 * brick's rectangle from one of its cells and then visit that rectangle clipped to the grid. Ids
 * are kept dense on removal: the cells are emptied, higher ids move down by one, and the next free
 * id is recounted. Damage and removal also update state outside the grid, namely the brick's
 * instance or the shadow map.
 */
#include "game/level/brick_grid.h"

#include <algorithm>

#include "game/level/brick_instances.h"
#include "game/level/brick_size.h"
#include "game/level/game_state.h"
#include "game/level/play_view.h"
#include "game/level/shadow_map.h"

int g_NextBrickId = 1;
// While this is nonzero, placing a type over a brick of the same type leaves its value alone; at 0
// each such call adds one.
int g_PlaceBrickHeld = 0;

// The search covers 8 cells before and 7 after the given one, so no part of a brick beyond that
// window is found.
static constexpr int SEARCH_BEFORE = 8;
static constexpr int SEARCH_AFTER = 7;
static constexpr int LOWEST_DAMAGED_VALUE = -32;

// Takes the bounds of the cells in the window whose packed word equals the given cell's. For a
// brick on columns 4 to 6 of row 2, each of its cells gives column 4, row 2, width 3, height 1. An
// empty or outside cell gives a size of 0 by 0, over which ForEachCell does nothing.
BrickRect FindBrickRect(const BrickCell* grid, int column, int row)
{
    BrickRect rect = { GRID_COLUMNS, GRID_ROWS, 0, 0 };
    const BrickCell* cell = GridCell(const_cast<BrickCell*>(grid), column, row);
    if (cell == nullptr || cell->idAndType == EMPTY_CELL) return rect;
    const uint32_t wanted = cell->idAndType;
    int lastColumn = -1, lastRow = -1;
    const int c0 = std::max(column - SEARCH_BEFORE, 0), c1 = std::min(column + SEARCH_AFTER, GRID_COLUMNS - 1);
    const int r0 = std::max(row - SEARCH_BEFORE, 0), r1 = std::min(row + SEARCH_AFTER, GRID_ROWS - 1);
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (grid[c * GRID_ROWS + r].idAndType != wanted) continue;
            rect.column0 = std::min(rect.column0, c);
            rect.row0 = std::min(rect.row0, r);
            lastColumn = std::max(lastColumn, c);
            lastRow = std::max(lastRow, r);
        }
    }
    rect.widthCells = lastColumn - rect.column0 + 1;
    rect.heightCells = lastRow - rect.row0 + 1;
    return rect;
}

// Calls f(cell) for every cell of the rectangle that lies inside the grid: a cell past the last
// row or column would be the top of the next column, or the generators stored after the grid.
template <typename F> static void ForEachCell(BrickCell* grid, const BrickRect& rect, F f)
{
    const int c0 = std::max(rect.column0, 0), c1 = std::min(rect.column0 + rect.widthCells, GRID_COLUMNS);
    const int r0 = std::max(rect.row0, 0), r1 = std::min(rect.row0 + rect.heightCells, GRID_ROWS);
    for (int c = c0; c < c1; ++c) {
        for (int r = r0; r < r1; ++r) f(grid[c * GRID_ROWS + r]);
    }
}

// Either puts a new brick on free cells or, when the given cell already holds this type, raises
// the value of the brick there.
void PlaceBrick(BrickCell* grid, int column, int row, int type, int value)
{
    // A cell outside the grid or a type outside the 64 would be read or written past its table.
    if (column < 0 || column >= GRID_COLUMNS || row < 0 || row >= GRID_ROWS) return;
    if (type < 0 || type >= 64) return;
    const BrickSize size = BrickTypeSize(type, BRICK_SIZE_PLACE);
    BrickRect rect = { column, row, size.widthCells, size.heightCells };
    if (CellType(grid[column * GRID_ROWS + row].idAndType) == type) {
        rect = FindBrickRect(grid, column, row);
    } else {
        // A brick that would run past the grid's edge is not placed, like one over a taken cell:
        // its cells would wrap into the top of the next column, or past the grid.
        if (column + rect.widthCells > GRID_COLUMNS || row + rect.heightCells > GRID_ROWS) return;
        bool free = true;
        ForEachCell(grid, rect, [&](BrickCell& cell) { free = free && cell.idAndType == EMPTY_CELL; });
        if (!free) return;
    }
    // The id fills the low 24 bits and the type the bits above: id 5 of type 3 is 0x03000005.
    const uint32_t idAndType = ((uint32_t)g_NextBrickId & 0xFFFFFF) | ((uint32_t)type << 24);
    ForEachCell(grid, rect, [&](BrickCell& cell) {
        if (CellType(cell.idAndType) != type) {
            cell.idAndType = idAndType;
            cell.value = value;
        } else if (g_PlaceBrickHeld == 0) {
            ++cell.value;
        }
    });
    ++g_NextBrickId;
}

// Overwrites whatever is there, clips at the grid's edge and leaves g_NextBrickId alone; a caller
// bringing new ids has to recount.
void StampBrick(BrickCell* grid, int column, int row, uint32_t idAndType, int value)
{
    // Sized by the type in bits 24-29.
    const BrickSize size = BrickTypeSize((int)((idAndType >> 24) & 0x3F), BRICK_SIZE_PLACE);
    ForEachCell(grid, BrickRect{ column, row, size.widthCells, size.heightCells }, [&](BrickCell& cell) {
        cell.idAndType = idAndType;
        cell.value = value;
    });
}

void StampBrickInLevel(int column, int row, uint32_t idAndType, int value)
{
    StampBrick(g_Level.cells, column, row, idAndType, value);
}

void StampBrickInReference(int column, int row, uint32_t idAndType, int value)
{
    StampBrick(g_LevelReference.cells, column, row, idAndType, value);
}

// Only empties the cells. Unlike RemoveBrickAt it leaves the other ids and the shadow map as they
// are.
void ClearBrickAt(BrickCell* grid, int column, int row)
{
    ForEachCell(grid, FindBrickRect(grid, column, row), [](BrickCell& cell) {
        cell.idAndType = EMPTY_CELL;
        cell.value = 0;
    });
}

void ClearReferenceBrickAt(int column, int row)
{
    ClearBrickAt(g_LevelReference.cells, column, row);
}

void RemoveBrickAt(BrickCell* grid, int column, int row)
{
    const BrickCell* cell = GridCell(grid, column, row);
    if (cell == nullptr || cell->idAndType == EMPTY_CELL) return;
    // Id and rectangle are taken before the cells are emptied, since both are read from those
    // cells.
    const int removedId = CellId(cell->idAndType);
    const BrickRect rect = FindBrickRect(grid, column, row);
    ForEachCell(grid, rect, [](BrickCell& c) {
        c.idAndType = EMPTY_CELL;
        c.value = 0;
    });
    CloseIdGap(grid, removedId);
    // A cell spans 3 shadow columns and 2 shadow rows. For a 3 by 1 brick at column 4, row 2,
    // clearing starts at (12, 4) and the dirty area runs from (14, 6) to (23, 8).
    ClearShadowRect(rect.column0 * 3, rect.row0 * 2, rect.widthCells, rect.heightCells);
    WidenShadowDirtyArea(rect.column0 * 3 + 2, rect.row0 * 2 + 2, (rect.column0 + rect.widthCells) * 3 + 2,
        (rect.row0 + rect.heightCells) * 2 + 2);
}

// Makes the brick's instance flash and lowers the value of its cells. A damage of -1 flashes
// without changing values, and cells already below 0 keep theirs.
void DamageBrickAt(BrickCell* grid, int column, int row, int damage)
{
    const BrickCell* cell = GridCell(grid, column, row);
    if (cell == nullptr || cell->idAndType == EMPTY_CELL) return;
    BrickInstance* instance = g_BrickInstances[cell->idAndType & BRICK_INSTANCE_MASK];
    if (instance != nullptr) {
        // A brick caught in its fall keeps the part of the move done so far.
        if (instance->state == BRICK_TUMBLING && g_BonusLevel != 0 && PlayViewTilted()) {
            instance->y += (float)instance->heightCells * instance->anim / 30.0f / 90.0f;
        }
        instance->anim = -100.0f;
        instance->state = BRICK_FLASHING;
    }
    ForEachCell(grid, FindBrickRect(grid, column, row), [&](BrickCell& c) {
        if (c.value >= 0 && damage != -1) {
            // Computed in 64 bits so the subtraction cannot overflow before clamping: value 2 with
            // damage 50 gives -48, stored as -32.
            const long long value = (long long)c.value - damage;
            c.value = (int)std::clamp<long long>(value, LOWEST_DAMAGED_VALUE, INT32_MAX);
        }
    });
}

// Moves a brick with a negative value one step towards 0 per call, so one at -32 needs 32 calls;
// at 0 it stops.
void RaiseDyingBrick(BrickCell* grid, int column, int row)
{
    const BrickCell* cell = GridCell(grid, column, row);
    if (cell == nullptr || cell->idAndType == EMPTY_CELL || cell->value >= 0) return;
    ForEachCell(grid, FindBrickRect(grid, column, row), [](BrickCell& c) { ++c.value; });
}

// Subtracting from the packed word lowers only the id, because an id above removedId is large
// enough not to borrow from the type bits. Removing 3 from ids 1 to 5 turns 4 and 5 into 3 and 4,
// and the next id becomes 5.
void CloseIdGap(BrickCell* grid, int removedId)
{
    for (int i = 0; i < GRID_CELLS; ++i) {
        BrickCell& cell = grid[i];
        if (cell.idAndType != EMPTY_CELL && CellId(cell.idAndType) > removedId) --cell.idAndType;
    }
    RecountNextBrickId(grid);
}

// An empty grid gives 1, so 0 is never handed out here as an id.
void RecountNextBrickId(const BrickCell* grid)
{
    int highest = 0;
    for (int i = 0; i < GRID_CELLS; ++i) {
        if (grid[i].idAndType != EMPTY_CELL) highest = std::max(highest, CellId(grid[i].idAndType));
    }
    g_NextBrickId = highest + 1;
}
