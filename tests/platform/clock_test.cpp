/*
 * Checks the performance counter, the tick count and Sleep, both under the system clock and under
 * a manual clock that the test moves itself.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, SystemCounterMovesForwardAcrossSleep)
{
    UseSystemClock();
    LARGE_INTEGER frequency, before, after;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 0);
    QueryPerformanceCounter(&before);
    Sleep(5);
    QueryPerformanceCounter(&after);
    // Sleep(5) must show at least 4 ms; at 10,000,000 ticks a second that is 40,000 ticks.
    EXPECT_GE(after.QuadPart - before.QuadPart, frequency.QuadPart * 4 / 1000);
}

TEST(Clock, ManualClockMovesOnlyWhenAdvanced)
{
    UseManualClock(1000000, 5000);
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(frequency.QuadPart, 1000000);
    QueryPerformanceCounter(&counter);
    EXPECT_EQ(counter.QuadPart, 5000);
    Sleep(1);
    QueryPerformanceCounter(&counter);
    EXPECT_EQ(counter.QuadPart, 5000);
    AdvanceManualClock(17000);
    QueryPerformanceCounter(&counter);
    EXPECT_EQ(counter.QuadPart, 22000);
    // 22,000 ticks at 1,000,000 a second are 22 ms.
    EXPECT_EQ(GetTickCount(), 22u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    UseSystemClock();
}
