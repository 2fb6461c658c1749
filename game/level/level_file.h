// Level files (.niv): the exact 39,048-byte image of a LevelData record. Loading and saving both
// renumber the bricks so that ids run 1, 2, 3 ... from the top row down, left to right.
#pragma once

#include <cstdio>

#include "game/level/play_records.h"

constexpr int LEVEL_FILE_SIZE = (int)sizeof(LevelData);

// Reads the file into the record, closes it, renumbers and returns the id after the last brick.
// A damaged file (wrong size, a type above 63, a generator count outside 0..32, a generator
// number that is not finite) is refused with one line on stderr naming `name` and the reason:
// the record keeps what it held and 0 is returned.
int LoadLevelFile(LevelData* level, FILE* file, const char* name = "level file");
// Renumbers the record, then writes it (temporary file, then rename). 1 when written.
int SaveLevelFile(const char* path, LevelData* level);

// The renumbering of both: reading mode keeps only the low 16 bits of each value. Returns the
// id after the last brick.
int RenumberBricks(LevelData* level, int readingMode);
// Why a level image is refused, or null when it may be loaded.
const char* CheckLevelImage(const LevelData* level);
