// Whole frames of play for tests of the frame update.
#pragma once

#include "play_fixture.h"

// ResetFrameState, with no clock handed in: every frame has factor 1.
void ResetPlayFrame(unsigned int seed = 1);
// Runs the first frame of a level and skips the reveal; returns the frame's result.
int RunFirstFrame();
