// A clean play state for tests of the frame's steps: an empty level, no balls, enemies, items or
// score, the paddle at rest at its start place, no second paddle, shield or turret, the top line
// where a run starts it, the level intro over, factor 1.
#pragma once

#include "game/level/play_records.h"

void ResetPlayState(unsigned int seed = 1);
// A ball of kind 1, damage 1 at (x, y) with velocity (vx, vy), appended to g_Balls.
GameBall& AddTestBall(float x, float y, float vx, float vy);

// ResetPlayState plus what a whole frame reads: input at rest on the screen centre (400, 300),
// 3 lives, no score, no level end, the first-frame flag set, factor 1.
void ResetFrameState(unsigned int seed = 1);
// Ends the level reveal the first frame may have started, so balls can be launched at once.
void SkipLevelReveal();
