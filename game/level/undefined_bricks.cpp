/*
 * Finds the bricks of a level whose type has no sprite slot, then either empties their cells or
 * leaves them, with a message on stderr in both cases. The two public functions share one scan and
 * return the number of distinct bricks, 0 when there was nothing to report. The sprite table must
 * be filled first: while it defines no type, the scan finds nothing and the level passes
 * unchanged.
 */
#include "game/level/undefined_bricks.h"

#include <cstdio>
#include <set>
#include <string>

#include "game/level/brick_types.h"
#include "game/level/level_file.h"

bool BrickTypeDefined(int type)
{
    // The range test protects the lookup, since a cell's top byte can give any type from 0 to 255.
    return type >= 0 && type < BRICK_TYPE_COUNT && g_BrickSprites[type].slot > 0;
}

// The bricks of the level whose type is not defined (their idAndType: the renumbering gives each
// brick one) and those types; none when no type is defined at all.
struct UndefinedBricks {
    std::set<uint32_t> bricks;
    std::set<int> types;
};

static UndefinedBricks FindUndefinedBricks(const LevelData* level)
{
    UndefinedBricks found;
    bool anyDefined = false;
    for (int type = 0; type < BRICK_TYPE_COUNT; ++type) anyDefined |= BrickTypeDefined(type);
    if (!anyDefined) return found;
    for (const BrickCell& cell : level->cells) {
        // Empty cells are tested first, or they would count as bricks of type 255.
        if (cell.idAndType == EMPTY_CELL || BrickTypeDefined(CellType(cell.idAndType))) continue;
        found.types.insert(CellType(cell.idAndType));
        // Cells of one brick share this value, so a brick covering six cells counts once.
        found.bricks.insert(cell.idAndType);
    }
    return found;
}

static void SayUndefinedBricks(const char* path, const UndefinedBricks& found, const char* outcome)
{
    const size_t bricks = found.bricks.size(), types = found.types.size();
    std::string named;
    // The set is ordered, so types 40 and 12 are listed as "12, 40".
    for (int type : found.types) named += (named.empty() ? "" : ", ") + std::to_string(type);
    fprintf(stderr, "level %s: %zu %s of %s %s, which %s not defined; %s\n", path, bricks,
        bricks == 1 ? "brick" : "bricks", types == 1 ? "type" : "types", named.c_str(), types == 1 ? "is" : "are",
        outcome);
}

int LeaveOutUndefinedBricks(LevelData* level, const char* path)
{
    const UndefinedBricks found = FindUndefinedBricks(level);
    if (found.bricks.empty()) return 0;
    for (BrickCell& cell : level->cells) {
        if (found.bricks.count(cell.idAndType) != 0) cell = BrickCell{ EMPTY_CELL, 0 };
    }
    // Ids may change here, so the cells must be matched against found before it; the message needs
    // only its counts and types.
    RenumberBricks(level, 0);
    SayUndefinedBricks(path, found, "left out");
    return (int)found.bricks.size();
}

int SayKeptUndefinedBricks(const LevelData* level, const char* path)
{
    const UndefinedBricks found = FindUndefinedBricks(level);
    if (found.bricks.empty()) return 0;
    SayUndefinedBricks(path, found, "kept as they are and drawn as crossed boxes");
    return (int)found.bricks.size();
}
