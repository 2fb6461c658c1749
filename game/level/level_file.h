// Level files (.niv): the exact 39,048-byte image of a LevelData record. Loading and saving both
// renumber the bricks so that ids run 1, 2, 3 ... from the top row down, left to right.
#pragma once

#include <cstdio>

#include "game/level/play_records.h"

constexpr int LEVEL_FILE_SIZE = (int)sizeof(LevelData);

// A loaded brick's strength lies in 0..65535. One stored outside it was never written by the
// game's tools (the editor places 1, raises it by one a click, or places 20000 for an unbreakable
// brick): it is damage, and the brick takes the strength of a newly placed one, so a damaged
// value never leaves a stage with a brick that cannot be broken.
constexpr int LOADED_STRENGTH_MAX = 65535;
constexpr int MENDED_BRICK_STRENGTH = 1;

// Reads the file into the record, closes it, renumbers and returns the id after the last brick.
// A damaged file (wrong size, a type above 63, a generator count outside 0..32, a generator
// number that is not finite) is refused with one line on stderr naming `name` and the reason:
// the record keeps what it held and 0 is returned. Bricks whose strength is out of range are
// mended, with one line naming `name` and how many.
int LoadLevelFile(LevelData* level, FILE* file, const char* name = "level file");
// Renumbers the record, then writes it (temporary file, then rename). 1 when written, else 0
// with "<file>: not saved: <reason>" on stderr.
int SaveLevelFile(const char* path, LevelData* level);

// The renumbering of both: reading mode gives each brick whose strength lies outside
// 0..LOADED_STRENGTH_MAX the mended strength and counts those bricks in `mended` (when given).
// A brick of a type without a box keeps the cells that held its idAndType (at most 8 each way).
// Returns the id after the last brick.
int RenumberBricks(LevelData* level, int readingMode, int* mended = nullptr);
// Why a level image is refused, or null when it may be loaded.
const char* CheckLevelImage(const LevelData* level);
