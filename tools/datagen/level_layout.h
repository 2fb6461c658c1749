// Level layouts: a text picture of a level, one character per grid cell, turned into a level
// record with the game's own brick placing. The layout names the bricks' types and values through
// a legend and carries the enemy generators and the boss in a header:
//
//   # comment
//   boss 1
//   generator 0.5 1.2 0 1 2        x y dirX dirY enemyType
//   legend a 0 1                   character, brick type, value
//   grid
//   ........aa+.....               40 characters a row, rows from the top
//   @60                            the next grid line is row 60
//
// A brick is written by its legend character at its top-left cell and '+' on every other cell
// it covers; '.' is an empty cell. Rows not written stay empty.
#pragma once

#include <string>
#include <vector>

#include "game/level/play_records.h"

struct LayoutError {
    int line;
    int column;  // 1-based; 0 when the fault is the line's as a whole
    std::string reason;
};

struct LevelLayout {
    struct Legend {
        char symbol;
        int type;
        int value;
    };
    std::vector<Legend> legend;
    std::vector<EnemyGenerator> generators;
    int bossNumber = 0;
    // The grid as written: 120 rows of 40 characters ('.' where nothing was written).
    std::vector<std::string> rows;
};

// Reads the layout text; false with the first fault in `error`.
bool ParseLevelLayout(const std::string& text, LevelLayout* layout, LayoutError* error);
// Places the bricks by the brick types loaded (g_BrickSprites): an undefined type, a brick over
// a taken cell or past the grid, and '+' cells that no brick covers (or covered cells not marked
// '+') are faults. The record is cleared first.
bool BuildLevelFromLayout(const std::string& text, LevelData* level, LayoutError* error);
// The layout's grid rows read back from a level record with the legend (a brick whose type and
// value the legend lacks shows as '?').
std::vector<std::string> LevelToRows(const LevelData& level, const LevelLayout& layout);
