/*
 * Checks a frame timer that turns the counts elapsed between two calls into a speed factor, with
 * 17 ms giving 1.0. A hand-driven clock replaces the system one, so a test states exactly how much
 * time passes before a call. The timer keeps its state in the global g_FrameTimerState, so the
 * timer tests zero it before measuring.
 */
#include "game/shell/window/frame_timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

const int64_t COUNTS_PER_MS = 1000; // a 1 MHz counter

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_FrameTimerState = { 0, 0, 0, 0 };
        UseManualClock(1000 * COUNTS_PER_MS, 123456789);
        // Must follow the clock switch, so that the reference reading comes from the manual
        // counter and the first Frame measures only its own counts.
        ResetFrameTimer();
    }
    void TearDown() override { UseSystemClock(); }

    static float Frame(int64_t counts)
    {
        AdvanceManualClock(counts);
        return FrameTimer();
    }
};

TEST_F(FrameClock, FactorIsElapsedMillisecondsOverSeventeen)
{
    EXPECT_FLOAT_EQ(Frame(17 * COUNTS_PER_MS), 1.0f);
    EXPECT_FLOAT_EQ(Frame(34 * COUNTS_PER_MS), 2.0f);
    EXPECT_FLOAT_EQ(Frame(8500), 0.5f);
    // A stall is not clamped.
    EXPECT_FLOAT_EQ(Frame(2000 * COUNTS_PER_MS), 2000.0f / 17.0f);
}

TEST_F(FrameClock, CallsUnderAMillisecondApartCountOneMillisecondButReturnTheirOwnFactor)
{
    const unsigned int before = g_FrameTimerState.accumulatorMs;
    const float factor = Frame(300);
    EXPECT_LT(factor, 1.0f / 17.0f);
    EXPECT_FLOAT_EQ(factor, 0.3f / 17.0f);
    // The factor uses the exact 0.3 ms, but the accumulator takes whole milliseconds and at least
    // 1 a call, even when no count has passed.
    EXPECT_EQ(g_FrameTimerState.accumulatorMs, before + 1);
    EXPECT_EQ(Frame(0), 0.0f);
    EXPECT_EQ(g_FrameTimerState.accumulatorMs, before + 2);
}

TEST_F(FrameClock, TickFlagRisesInTheFrameThatPassesASecond)
{
    Frame(500 * COUNTS_PER_MS);
    EXPECT_EQ(g_FrameTimerState.secondTick, 0);
    Frame(500 * COUNTS_PER_MS);
    EXPECT_EQ(g_FrameTimerState.accumulatorMs, 1000u);
    EXPECT_EQ(g_FrameTimerState.secondTick, 0) << "exactly 1000 ms is not above a second";
    // 1500 counts are 1.5 ms and add 1, so 1000 becomes 1001, which passes the second and leaves
    // 1.
    Frame(1500);
    EXPECT_EQ(g_FrameTimerState.secondTick, 1);
    EXPECT_EQ(g_FrameTimerState.accumulatorMs, 1u);
    Frame(17 * COUNTS_PER_MS);
    EXPECT_EQ(g_FrameTimerState.secondTick, 0);
    // A long stall ticks once and keeps the remainder.
    Frame(3000 * COUNTS_PER_MS);
    EXPECT_EQ(g_FrameTimerState.secondTick, 1);
    EXPECT_EQ(g_FrameTimerState.accumulatorMs, (1u + 17u + 3000u) % 1000u);
    // A stall beyond an int's milliseconds (about 35 days) adds whole seconds only.
    const unsigned int beforeWeeks = g_FrameTimerState.accumulatorMs;
    Frame(3000000000LL * COUNTS_PER_MS);
    EXPECT_EQ(g_FrameTimerState.accumulatorMs, beforeWeeks);
}

TEST_F(FrameClock, ResetDropsTheTimeBeforeIt)
{
    AdvanceManualClock(5000 * COUNTS_PER_MS);
    ResetFrameTimer();
    EXPECT_FLOAT_EQ(Frame(17 * COUNTS_PER_MS), 1.0f);
}

TEST(FrameClockStart, FirstCallBeforeAnyResetCountsOneNominalFrame)
{
    g_FrameTimerState = { 0, 0, 0, 0 };
    UseManualClock(1000000, 42);
    EXPECT_EQ(FrameTimer(), 1.0f);
    AdvanceManualClock(17000);
    // 17000 counts at 1 MHz are 17 ms, so the first call must have stored its reading as the new
    // reference.
    EXPECT_FLOAT_EQ(FrameTimer(), 1.0f);
    UseSystemClock();
}

TEST(Stopwatch, MeasuresWallClockMilliseconds)
{
    StartStopwatch();
    const int64_t elapsed = StopwatchElapsed();
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 1000);
}

} // namespace
