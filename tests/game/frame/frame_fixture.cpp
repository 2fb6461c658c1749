/*
 * Starts play from a seed at factor 1 and carries it past the opening reveal.
 */
#include "frame_fixture.h"

#include "game/frame/play_frame.h"

void ResetPlayFrame(unsigned int seed)
{
    ResetFrameState(seed);
    SetPlayClock(nullptr);
}

int RunFirstFrame()
{
    SkipLevelReveal();
    const int result = UpdateGameFrame();
    SkipLevelReveal();
    return result;
}
