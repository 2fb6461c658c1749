// Stages of the data set played in the real program.
#include <algorithm>
#include <gtest/gtest.h>

#include "game/game_state.h"
#include "real_game.h"
#include "renderer/render_context.h"

// Every stage of the set draws a bounded number of faces a frame (the 3D display stacks a brick
// as one box per hit point up to 5000), and a stage that opens with the reveal ends it after its
// four phases of 7.0, about 14 s, even at five frames a second.
TEST(DataPlay, EveryStageDrawsFewFacesAndItsRevealKeepsToTime)
{
    ASSERT_TRUE(StartRealGame(320, 240));
    for (int stage = 1; stage <= 42; stage++) {
        SCOPED_TRACE(testing::Message() << "stage " << stage);
        StartStageFromCode(stage);
        ASSERT_EQ(g_ShownStage, stage);
        int most = 0, ms = 0;
        const bool reveal = g_LevelIntroPhase < 4;
        for (int after = 0; after < 10 && ms < 60000; ms += 200) {
            RealPass(200);
            most = std::max(most, g_RenderContext.frameCounters[1]);
            after += g_LevelIntroPhase >= 4;
        }
        ms -= 2000;
        if (reveal) {
            EXPECT_LE(ms, 15000) << "the reveal took " << ms << " ms";
        }
        EXPECT_LE(most, 30000);
    }
}
