// A clean play state for tests of the frame's steps: an empty level, no balls, enemies, items or
// score, the paddle at rest at its start place, the level intro over, factor 1.
#pragma once

#include "game/play_records.h"

void ResetPlayState(unsigned int seed = 1);
// A ball of kind 1, damage 1 at (x, y) with velocity (vx, vy), appended to g_Balls.
GameBall& AddTestBall(float x, float y, float vx, float vy);
