// The frame clock: each call measures the time since the previous one as a factor of a
// nominal 17 ms frame, and raises a tick flag in the frame in which another second passed.
#pragma once

#include <cstdint>

struct FrameTimerState {
    int64_t lastCounter;
    int64_t frequency;
    unsigned int accumulatorMs;
    unsigned char secondTick;
};

extern FrameTimerState g_FrameTimerState;

float FrameTimer();
void ResetFrameTimer();

// A wall-clock stopwatch in milliseconds.
void StartStopwatch();
int64_t StopwatchElapsed();
