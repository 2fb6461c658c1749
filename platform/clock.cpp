// Performance counter over CLOCK_MONOTONIC, with a replaceable source for tests.
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <sched.h>

#include "platform/threads.h"

// Serves the counter, its frequency and the millisecond ticks from one replaceable source. Readers
// copy that source under the lock and call it after letting go, so a slow read function does not
// block others, and function, frequency and user pointer always belong together. The manual count
// is a separate atomic, so advancing it needs no lock. The waiting code below does not consult the
// source.
static const int64_t SYSTEM_FREQUENCY = 1000000000;

static int64_t ReadSystemCounter(void*)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * SYSTEM_FREQUENCY + now.tv_nsec;
}

static std::mutex s_ClockLock;
static ClockSource s_Source = { ReadSystemCounter, SYSTEM_FREQUENCY, nullptr };
static std::atomic<int64_t> s_ManualCounter{ 0 };

static int64_t ReadManualCounter(void*) { return s_ManualCounter.load(); }

static ClockSource CurrentSource()
{
    const std::lock_guard<std::mutex> guard(s_ClockLock);
    return s_Source;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (counter == nullptr) {
        return FALSE;
    }
    const ClockSource source = CurrentSource();
    counter->QuadPart = source.read(source.user);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = CurrentSource().frequency;
    return TRUE;
}

// With frequency 3 and 7 counts, 2 whole seconds give 2000 and the remaining count 333, so the
// result is 2333. The cast keeps the low bits, which makes the ticks wrap.
DWORD GetTickCount()
{
    const ClockSource source = CurrentSource();
    const int64_t counts = source.read(source.user);
    const int64_t frequency = source.frequency > 0 ? source.frequency : 1;
    // Split the division so counts * 1000 cannot overflow.
    const int64_t ms = (counts / frequency) * 1000 + (counts % frequency) * 1000 / frequency;
    return (DWORD)ms;
}

void SetClockSource(const ClockSource* source)
{
    const std::lock_guard<std::mutex> guard(s_ClockLock);
    if (source == nullptr || source->read == nullptr || source->frequency <= 0) {
        s_Source = { ReadSystemCounter, SYSTEM_FREQUENCY, nullptr };
    } else {
        s_Source = *source;
    }
}

// The start count is stored before the source is installed, so no reader sees the manual clock
// with an older count. A frequency of zero or less selects the system clock.
void UseManualClock(int64_t frequency, int64_t start)
{
    s_ManualCounter.store(start);
    const ClockSource manual = { ReadManualCounter, frequency, nullptr };
    SetClockSource(&manual);
}

void AdvanceManualClock(int64_t counts) { s_ManualCounter.fetch_add(counts); }

void UseSystemClock() { SetClockSource(nullptr); }

void Sleep(DWORD milliseconds)
{
    // A thread started by CreateThread sleeps on its own record so that SuspendThread can
    // park it here; any other thread sleeps plainly.
    if (SleepOnCurrentThreadRecord(milliseconds)) {
        return;
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec remaining = { (time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L };
    // An interrupted nanosleep writes back the time left, so the loop waits only for the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
