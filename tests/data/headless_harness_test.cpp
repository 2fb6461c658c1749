// The headless harness starts the game as the test programs do: SDL's offscreen video and dummy
// audio, and the software renderer rasterising on the drawing thread (LP_NUM_THREADS 0: its
// rasteriser threads may write into a frame's freed fence), each unless the caller chose another.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "tests/common/special_files.h"
#include "tools/headless/headless_game.h"

namespace {

TEST(HeadlessHarness, DriversAndRasteriserThreadsAreSetUnlessChosen)
{
    struct Variable {
        const char* name;
        const char* harnessValue;
    };
    const Variable variables[] = { { "SDL_VIDEODRIVER", "offscreen" }, { "SDL_AUDIODRIVER", "dummy" },
        { "LP_NUM_THREADS", "0" } };
    for (const bool chosen : { false, true }) {
        SCOPED_TRACE(chosen ? "chosen by the caller" : "not set");
        // In a child: the harness enters its folder once a process, and the variables stay set.
        RunInChildWithAlarm("the harness's settings", 60, [&] {
            for (const Variable& v : variables) {
                if (chosen)
                    setenv(v.name, "chosen", 1);
                else
                    unsetenv(v.name);
            }
            ASSERT_TRUE(EnterGameFolder(RUVEX_BUILD_DIR "/data"));
            char folder[4096];
            ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
            for (const Variable& v : variables)
                EXPECT_STREQ(getenv(v.name), chosen ? "chosen" : v.harnessValue) << v.name;
            EXPECT_EQ(system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
        });
    }
}

} // namespace
