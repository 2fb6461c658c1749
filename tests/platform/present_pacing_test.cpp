#include "platform/present_pacing.h"

#include <gtest/gtest.h>

#include <chrono>

// Headless drivers are never paced: tests and benchmarks draw as fast as they can.
TEST(PresentPacing, HeadlessDriverIsNotPaced)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    PresentPacer pacer;
    pacer.Configure(nullptr, true);
    EXPECT_EQ(pacer.periodNs, 0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A paced present waits out the rest of its period; a late one starts a new period from now
// instead of letting the next presents run in a burst.
TEST(PresentPacing, WaitsOutThePeriodAndNeverCatchesUp)
{
    PresentPacer pacer;
    pacer.periodNs = 5000000; // 5 ms
    const auto start = std::chrono::steady_clock::now();
    pacer.Wait(); // first present: no wait, the period starts
    pacer.Wait();
    pacer.Wait();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(10));

    const int64_t lateNext = pacer.nextNs - 50000000; // as if the frame took 50 ms too long
    pacer.nextNs = lateNext;
    pacer.Wait();
    EXPECT_GT(pacer.nextNs, lateNext + 50000000);
}
