#include "game/level/undefined_bricks.h"

#include <cstdio>
#include <set>
#include <string>

#include "game/level/brick_types.h"
#include "game/level/level_file.h"

static bool TypeDefined(int type)
{
    return type < BRICK_TYPE_COUNT && g_BrickSprites[type].slot > 0;
}

int LeaveOutUndefinedBricks(LevelData* level, const char* path)
{
    bool anyDefined = false;
    for (int type = 0; type < BRICK_TYPE_COUNT; ++type) anyDefined |= TypeDefined(type);
    if (!anyDefined) return 0;
    std::set<int> types;
    std::set<uint32_t> bricks;
    for (BrickCell& cell : level->cells) {
        if (cell.idAndType == EMPTY_CELL || TypeDefined(CellType(cell.idAndType))) continue;
        types.insert(CellType(cell.idAndType));
        bricks.insert(cell.idAndType);
        cell.idAndType = EMPTY_CELL;
        cell.value = 0;
    }
    if (bricks.empty()) return 0;
    RenumberBricks(level, 0);
    std::string named;
    for (int type : types) named += (named.empty() ? "" : ", ") + std::to_string(type);
    fprintf(stderr, "level %s: %zu %s of %s %s, which %s not defined; left out\n", path, bricks.size(),
        bricks.size() == 1 ? "brick" : "bricks", types.size() == 1 ? "type" : "types", named.c_str(),
        types.size() == 1 ? "is" : "are");
    return (int)bricks.size();
}
