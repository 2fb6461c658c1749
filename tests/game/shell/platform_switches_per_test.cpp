// The platform's switches for headless tests (the clock, the desktop size, the message queue)
// and the quit flag the window procedure sets belong to the test that set them: after each
// test they are as a fresh process has them, even when the test stopped at a failed assertion.
#include <gtest/gtest.h>

#include "game/shell/window_input.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

struct PlatformSwitchesPerTest : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        ClearMessageQueue();
        g_QuitRequested = 0;
        UseSystemClock();
        SetDesktopSizeOverride(0, 0);
    }
};

const bool g_PlatformSwitchesListed =
    (testing::UnitTest::GetInstance()->listeners().Append(new PlatformSwitchesPerTest), true);

} // namespace
