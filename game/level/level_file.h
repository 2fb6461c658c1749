// Level files (.niv): the exact 39,048-byte image of a LevelData record. Loading and saving both
// renumber the bricks so that ids run 1, 2, 3 ... from the top row down, left to right.
#pragma once

#include <cstdio>

#include "game/level/play_records.h"

constexpr int LEVEL_FILE_SIZE = (int)sizeof(LevelData);

// A loaded brick's strength is the stored value's low 16 bits read as an unsigned number.
constexpr int LOADED_STRENGTH_MAX = 65535;

// Reads the file into the record, closes it, renumbers and returns the id after the last brick.
// A damaged file (wrong size, a type above 63, a generator count outside 0..32, a generator
// number that is not finite) is refused with one line on stderr naming `name` and the reason:
// the record keeps what it held and 0 is returned. Bricks whose stored strength lies outside
// 0..65535 keep its low 16 bits, with one line naming `name` and how many.
int LoadLevelFile(LevelData* level, FILE* file, const char* name = "level file");
// Renumbers the record, then writes it (temporary file, then rename). 1 when written, else 0
// with "<file>: not saved: <reason>" on stderr.
int SaveLevelFile(const char* path, LevelData* level);

// The renumbering of both: reading mode keeps the low 16 bits of each brick's strength and
// counts in `mended` (when given) the bricks whose stored strength lay outside 0..LOADED_STRENGTH_MAX.
// A brick of a type without a box keeps the cells that held its idAndType (at most 8 each way).
// Returns the id after the last brick.
int RenumberBricks(LevelData* level, int readingMode, int* mended = nullptr);
// Why a level image is refused, or null when it may be loaded.
const char* CheckLevelImage(const LevelData* level);
