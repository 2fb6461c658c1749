// The frame clock over the performance counter, and the wall-clock stopwatch.
#include "game/shell/window/frame_timer.h"

#include <chrono>

#include "platform/clock.h"

FrameTimerState g_FrameTimerState = { 0, 0, 0, 0 };

static const float NOMINAL_FRAME_MS = 17.0f;
// Whole milliseconds counted per call are kept within an int's range: a stall longer than that
// (a machine suspended for weeks) would convert out of range, which is undefined and on x86 adds
// 2^31 to the accumulator, giving a second's remainder the time never had.
static const float MAX_COUNTED_MS = 1.0e9f;

float FrameTimer()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // A clock that was never reset has no frequency yet, and dividing by it would make the
    // factor infinite or not a number: start it now and count one frame.
    if (g_FrameTimerState.frequency <= 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        g_FrameTimerState.frequency = frequency.QuadPart;
        g_FrameTimerState.lastCounter = now.QuadPart;
        g_FrameTimerState.accumulatorMs += 1;
        g_FrameTimerState.secondTick = 0;
        return 1.0f;
    }
    const int64_t elapsedCounts = now.QuadPart - g_FrameTimerState.lastCounter;
    g_FrameTimerState.lastCounter = now.QuadPart;

    const float elapsedMs = (float)(double)(elapsedCounts * 1000) / (float)(double)g_FrameTimerState.frequency;

    int wholeMs = 1;
    if (elapsedMs >= MAX_COUNTED_MS) {
        wholeMs = (int)MAX_COUNTED_MS;
    } else if (elapsedMs >= 1.0f) {
        wholeMs = (int)elapsedMs;
    }
    g_FrameTimerState.accumulatorMs += (unsigned int)wholeMs;
    if (g_FrameTimerState.accumulatorMs > 1000) {
        g_FrameTimerState.secondTick = 1;
        g_FrameTimerState.accumulatorMs %= 1000;
    } else {
        g_FrameTimerState.secondTick = 0;
    }
    return elapsedMs / NOMINAL_FRAME_MS;
}

void ResetFrameTimer()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    g_FrameTimerState.frequency = frequency.QuadPart;
    g_FrameTimerState.lastCounter = now.QuadPart;
    Sleep(1);
}

static int64_t s_StopwatchStart = 0;
static int64_t s_StopwatchLast = 0;

static int64_t WallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void StartStopwatch()
{
    s_StopwatchStart = WallClockMs();
    s_StopwatchLast = s_StopwatchStart;
}

int64_t StopwatchElapsed()
{
    s_StopwatchLast = WallClockMs();
    return s_StopwatchLast - s_StopwatchStart;
}
