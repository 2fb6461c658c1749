// The enemy generators of a loaded level, checked against what play can use.
#pragma once

#include "game/level/play_records.h"

// Each generator that play cannot use gets one line on stderr naming `path`: one whose enemy type
// is not among the `typeCount` defined types (0 .. typeCount - 1) is left out, the following ones
// moving down; one placed outside the level (x 0..1, y 0..4) is moved to the nearest point inside.
void CheckLevelGenerators(LevelData* level, const char* path, int typeCount);
