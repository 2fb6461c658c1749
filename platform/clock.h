// The performance counter, millisecond ticks and Sleep. The counter reads the system's monotonic
// clock unless a test installs its own source, so timing code can be driven step by step.
#pragma once

#include "platform/win32_types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Milliseconds since an arbitrary start, from the same counter (wraps after about 49 days).
DWORD GetTickCount();

// Blocks the calling thread for about the given number of milliseconds (0 yields).
void Sleep(DWORD milliseconds);

// A counter source: `read` returns the current count; `frequency` is counts per second.
struct ClockSource {
    int64_t (*read)(void* user);
    int64_t frequency;
    void* user;
};

// Installs a counter source (copied); null returns to the system clock.
void SetClockSource(const ClockSource* source);

// A hand-driven clock for tests: the counter only moves when AdvanceManualClock is called.
void UseManualClock(int64_t frequency, int64_t start);
void AdvanceManualClock(int64_t counts);
void UseSystemClock();
