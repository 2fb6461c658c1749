// Where the device's time goes, for measuring a frame from inside the program: draw calls,
// finishing the frame's drawing, the copy onto the window and the wait for the display.
#include <ctime>

#include "platform/d3d9_internal.h"

bool g_FrameTimingOn = false;
FrameTimes g_FrameTimes = { 0, 0, 0, 0 };

long long FrameTimingNowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void SetFrameTiming(int enabled) { g_FrameTimingOn = enabled != 0; }

FrameTimes ReadFrameTimes() { return g_FrameTimes; }

void ResetFrameTimes() { g_FrameTimes = FrameTimes{ 0, 0, 0, 0 }; }
