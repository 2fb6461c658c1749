// Bricks of a loaded level whose type the brick-type file does not define.
#pragma once

#include "game/level/play_records.h"

// Whether the brick-type file defines the type (0..63).
bool BrickTypeDefined(int type);

// For play: such a brick has no box to size, draw or hit by, so its cells are emptied and the
// ids renumbered, with one line on stderr naming `path`, the types and how many bricks were left
// out. When no type is defined at all (the brick-type file itself is at fault and said so)
// nothing changes. Returns the number of bricks left out.
int LeaveOutUndefinedBricks(LevelData* level, const char* path);

// For the level editor, which keeps such bricks so that a save writes them back: the same one
// line, saying they are kept. Returns their number.
int SayKeptUndefinedBricks(const LevelData* level, const char* path);
