// Each test of the shell is a run of the program of its own: after it, whatever it left, the
// process is back where a fresh run starts: no graphics device, an empty message queue and no
// input held, no quit asked, the system clock and a frame clock not yet started, the real
// desktop size, the score submission mode a run keeps when its short settings file names
// none, and no player file held back from saves as unreadable. This holds even when the test stopped at a failed assertion.
#include <gtest/gtest.h>

#include "game/shell/files/config_files.h"
#include "game/shell/files/player_files.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/window_input.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "shell_fixtures.h"

namespace {

struct FreshRunPerTest : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (g_RenderContext.device != nullptr)
            g_RenderContext.Shutdown();
        ClearMessageQueue();
        ResetShellInput();
        g_QuitRequested = 0;
        g_ScoreSubmitMode = 0;
        ForgetUnreadablePlayerFiles();
        UseSystemClock();
        g_FrameTimerState = FrameTimerState {};
        SetDesktopSizeOverride(0, 0);
    }
};

const bool g_FreshRunListed = (testing::UnitTest::GetInstance()->listeners().Append(new FreshRunPerTest), true);

} // namespace
