#include "game/level/level_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "game/level/brick_size.h"
#include "platform/file_paths.h"
#include "platform/saved_file.h"

// Scratch grids of the renumbering: the type and value of every cell, column-major.
static int g_ScratchTypes[GRID_CELLS];
static int g_ScratchValues[GRID_CELLS];
// The idAndType each cell held before the renumbering, which groups the cells of a type without a box.
static uint32_t g_ScratchIds[GRID_CELLS];
// The most cells a brick of a type without a box spans each way: FindBrickRect finds such a brick
// whole from any of its cells.
static constexpr int STORED_BRICK_MAX_CELLS = 8;

// A brick of a type without a box has no size of its own: it keeps the cells that held its
// idAndType, the rectangle of them from its top-left cell (found first by the scan), so that
// a level opened without the type's definition is saved with its bricks as they were.
static BrickSize StoredBrickSize(int column, int row)
{
    const uint32_t id = g_ScratchIds[column * GRID_ROWS + row];
    auto holds = [id](int c, int r) {
        const int i = c * GRID_ROWS + r;
        return g_ScratchTypes[i] != -1 && g_ScratchIds[i] == id;
    };
    BrickSize size = { 1, 1 };
    while (size.widthCells < STORED_BRICK_MAX_CELLS && column + size.widthCells < GRID_COLUMNS
        && holds(column + size.widthCells, row)) {
        ++size.widthCells;
    }
    while (size.heightCells < STORED_BRICK_MAX_CELLS && row + size.heightCells < GRID_ROWS) {
        bool whole = true;
        for (int c = column; c < column + size.widthCells; ++c) whole = whole && holds(c, row + size.heightCells);
        if (!whole) break;
        ++size.heightCells;
    }
    return size;
}

// The top-most, then left-most scratch cell holding a type, and that type's size; the column, or
// -1 when none is left.
static int FindFirstBrickCell(int* row, BrickSize* size)
{
    for (int r = 0; r < GRID_ROWS; ++r) {
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            const int type = g_ScratchTypes[c * GRID_ROWS + r];
            if (type == -1) continue;
            *row = r;
            *size = BrickTypeHasBox(type) ? BrickTypeSize(type, BRICK_SIZE_RENUMBER) : StoredBrickSize(c, r);
            return c;
        }
    }
    return -1;
}

int RenumberBricks(LevelData* level, int readingMode, int* mended)
{
    if (mended) *mended = 0;
    for (int i = 0; i < GRID_CELLS; ++i) {
        BrickCell& cell = level->cells[i];
        if (cell.idAndType == EMPTY_CELL) {
            g_ScratchTypes[i] = -1;
            g_ScratchValues[i] = 0;
        } else {
            g_ScratchTypes[i] = CellType(cell.idAndType);
            g_ScratchValues[i] = cell.value;
        }
        g_ScratchIds[i] = cell.idAndType;
        cell.idAndType = EMPTY_CELL;
        cell.value = 0;
    }
    int nextId = 1;
    int column, row;
    BrickSize size;
    while ((column = FindFirstBrickCell(&row, &size)) != -1) {
        const int type = g_ScratchTypes[column * GRID_ROWS + row];
        int value = g_ScratchValues[column * GRID_ROWS + row];
        if (readingMode) {
            if ((value < 0 || value > LOADED_STRENGTH_MAX) && mended) ++*mended;
            value = (int)((uint32_t)value & 0xFFFF);
        }
        // The rectangle is cut at the grid's edges; it always holds the found cell, so the scan
        // moves on with every brick.
        const int columnEnd = std::min(column + size.widthCells, GRID_COLUMNS);
        const int rowEnd = std::min(row + size.heightCells, GRID_ROWS);
        const uint32_t idAndType = ((uint32_t)nextId & 0xFFFFFF) | ((uint32_t)type << 24);
        for (int c = column; c < columnEnd; ++c) {
            for (int r = row; r < rowEnd; ++r) {
                const int i = c * GRID_ROWS + r;
                g_ScratchTypes[i] = -1;
                g_ScratchValues[i] = 0;
                level->cells[i].idAndType = idAndType;
                level->cells[i].value = value;
            }
        }
        ++nextId;
    }
    return nextId;
}

const char* CheckLevelImage(const LevelData* level)
{
    for (int i = 0; i < GRID_CELLS; ++i) {
        const uint32_t idAndType = level->cells[i].idAndType;
        if (idAndType != EMPTY_CELL && CellType(idAndType) >= 64) return "brick type above 63";
    }
    // The count indexes the 32 generators: the level editor appends at generators[count] and
    // walks 0..count-1, so a count outside 0..32 would write and read past the array.
    if (level->generatorCount < 0 || level->generatorCount > LEVEL_GENERATORS) return "generator count outside 0..32";
    return nullptr;
}

int LoadLevelFile(LevelData* level, FILE* file, const char* name)
{
    if (file == nullptr) return 0;
    // The file is read whole into a copy first, so a refused file changes nothing.
    std::unique_ptr<LevelData> copy(new LevelData);
    const size_t got = fread(copy.get(), 1, sizeof(LevelData), file);
    const bool longer = got == sizeof(LevelData) && fgetc(file) != EOF;
    fclose(file);
    // A short file would leave the rest of the record as the level before it had it: refused.
    const char* reason = got != sizeof(LevelData) ? "not 39048 bytes" : CheckLevelImage(copy.get());
    if (reason != nullptr) {
        fprintf(stderr, "level: %s refused: %s\n", name ? name : "level file", reason);
        return 0;
    }
    if (longer)
        fprintf(stderr, "level: %s: longer than 39048 bytes; the rest is not read\n", name ? name : "level file");
    memcpy(level, copy.get(), sizeof(LevelData));
    int mended = 0;
    const int nextId = RenumberBricks(level, 1, &mended);
    if (mended > 0) {
        fprintf(stderr, "level: %s: strength outside 0..%d on %d brick(s), read as its low 16 bits\n",
            name ? name : "level file", LOADED_STRENGTH_MAX, mended);
    }
    return nextId;
}

int SaveLevelFile(const char* path, LevelData* level)
{
    RenumberBricks(level, 0);
    // Saved through a temporary file that is renamed over the target once complete and synced,
    // so a failed or interrupted save leaves the former file whole.
    char resolved[4096];
    if (ResolveDataPath(path, resolved, sizeof resolved) < 0) {
        fprintf(stderr, "%s: not saved: %s\n", path, strerror(ENAMETOOLONG));
        return 0;
    }
    return SaveWholeFile(resolved, level, sizeof(LevelData));
}
