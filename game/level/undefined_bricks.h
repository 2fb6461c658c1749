// Bricks of a loaded level whose type the brick-type file does not define.
#pragma once

#include "game/level/play_records.h"

// Such a brick has no box to size, draw or hit by: its cells are emptied and the ids renumbered,
// with one line on stderr naming `path`, the types and how many bricks were left out. When no
// type is defined at all (the brick-type file itself is at fault and said so) nothing changes.
// Returns the number of bricks left out.
int LeaveOutUndefinedBricks(LevelData* level, const char* path);
