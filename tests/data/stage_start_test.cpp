// A stage as a player meets it who leaves the mouse alone after starting it: the paddle stays
// where the stage puts it, at a screen size whose centre is not that of 640 x 480.
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "real_game.h"

// The check holds at any size but 640 x 480.
TEST(DataStageStart, APaddleLeftAloneStaysWhereTheStagePutsIt)
{
    ASSERT_TRUE(StartRealGame(1024, 768));
    ASSERT_NE(g_Screen.desktopWidth, 640) << "a size whose centre differs from 640 x 480's";
    // Stage 1 starts with the cursor where start-up left it, stage 2 with it already at the
    // centre, where putting it there again posts no move that would bring the mouse record back.
    for (const int stage : { 1, 2 }) {
        SCOPED_TRACE("stage " + std::to_string(stage) + " at " + std::to_string(g_Screen.desktopWidth) + " x " +
            std::to_string(g_Screen.desktopHeight));
        StartStageFromCode(stage);
        ASSERT_EQ(g_ShownStage, stage);
        const float x = g_Paddle.x;
        for (int ms = 0; ms < 2000; ms += 17) {
            UndrawnPass(17);
            ASSERT_EQ(g_Paddle.x, x) << ms + 17 << " ms into the stage";
        }
    }
}
