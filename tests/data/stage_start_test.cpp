// A stage as a player meets it who leaves the mouse alone after starting it, or after taking up
// play again from the quit box or a pause: the paddle stays where it was, at a screen size whose
// centre is not that of 640 x 480.
#include <SDL.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_state.h"
#include "game/level/menu_texts.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/quit_boxes.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/shell_state.h"
#include "real_game.h"
#include "screens2d/image_font.h"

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

namespace {

// Passes until `done` holds (at most a second of them); true when it did.
bool PassUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 60 && !done(); i++)
        UndrawnPass(17);
    return done();
}

// Two seconds of passes with the mouse left alone: the paddle stays at x.
void ExpectPaddleStaysAt(float x)
{
    for (int ms = 0; ms < 2000; ms += 17) {
        UndrawnPass(17);
        ASSERT_EQ(g_Paddle.x, x) << ms + 17 << " ms after play resumed";
    }
}

} // namespace

// Play taken up again where the mouse was left off the centre (on the quit box's "no", or moved
// during a pause) goes on without the paddle moving.
TEST(DataStageStart, PlayResumesWithoutAJump)
{
    ASSERT_TRUE(StartRealGame(1024, 768));
    StartStageFromCode(1);
    ASSERT_EQ(g_ShownStage, 1);
    {
        SCOPED_TRACE("no in the quit box");
        const float x = g_Paddle.x;
        TypeKey(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(PassUntil([] { return g_InGameQuitBox == 1; }));
        const QuitBoxLayout box = GetQuitBoxLayout();
        const MenuItemBox no = MenuItemLayout(box.noX + g_FontMenu0.GetTextWidth(MenuText(23)) * g_UiScaleX / 2,
            g_FontMenu0.GetTextWidth(MenuText(23)), box.y, g_UiScaleX, g_FontMenu0.imageHeight);
        ClickAt((int)no.centreX, (int)((no.top + no.bottom) / 2));
        ASSERT_TRUE(PassUntil([] { return g_InGameQuitBox == 0; })) << "the click on no closed the box";
        ASSERT_EQ(g_GameState, GAME_STATE_PLAYING);
        ExpectPaddleStaysAt(x);
    }
    {
        SCOPED_TRACE("a pause with the mouse moved");
        TypeKey(SDL_SCANCODE_P);
        ASSERT_TRUE(PassUntil([] { return g_Paused == 1; }));
        const float x = g_Paddle.x;
        MoveMouseBy(-300, 100);
        UndrawnPass(17);
        TypeKey(SDL_SCANCODE_P);
        ASSERT_TRUE(PassUntil([] { return g_Paused == 0; }));
        ExpectPaddleStaysAt(x);
    }
}
