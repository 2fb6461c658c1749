// The quit boxes of the main menu and of play, the message box and the pause routine.
#include <gtest/gtest.h>

#include "game/level/menu_texts.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/quit_boxes.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/shell_state.h"
#include "platform/win32.h"
#include "play_shell_fixture.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

namespace {

// Answers the box by writing the input state directly and running one pass. Nothing here releases
// a button or key afterwards, so the tests also show that the game consumes them.
class QuitBoxTest : public PlayShellTest {
protected:
    enum Answer { YES, NO, BETWEEN };
    void PointAt(Answer answer)
    {
        const QuitBoxLayout layout = GetQuitBoxLayout();
        if (answer == BETWEEN) {
            // The yes item supplies the height of the answers' row; x then moves to the screen's
            // centre, which lies in the gap between the two.
            PointAtItem(MenuText(22), layout.yesX, layout.y);
            g_Input.mouseX = g_RenderContext.width / 2;
        } else {
            PointAtItem(MenuText(answer == YES ? 22 : 23), answer == YES ? layout.yesX : layout.noX, layout.y);
        }
    }
    void ClickOn(Answer answer)
    {
        PointAt(answer);
        g_Input.leftButton = 1;
        GameRunPass();
    }
    void PressEscape()
    {
        g_Input.keyDown[VK_ESCAPE] = 1;
        GameRunPass();
    }
};

TEST_F(QuitBoxTest, AnswersSitEitherSideOfTheCentre)
{
    const QuitBoxLayout layout = GetQuitBoxLayout();
    const float yesWidth = (float)g_FontMenu0.GetTextWidth(MenuText(22));
    // Without this an empty text or font would give width 0, and the yes check below would hold
    // without measuring a text.
    ASSERT_GT(yesWidth, 0.0f);
    const float s = g_UiScaleX;
    // Yes ends, and no begins, 60 scaled units from the centre: on a screen 1920 wide at scale 1,
    // yes ends at 900 and no starts at 1020.
    EXPECT_FLOAT_EQ(layout.yesX + yesWidth * s, g_RenderContext.width / 2 - 60.0f * s);
    EXPECT_FLOAT_EQ(layout.noX, g_RenderContext.width / 2 + 60.0f * s);
    EXPECT_FLOAT_EQ(layout.y, g_RenderContext.height / 2 + MenuRowHeight());
}

TEST_F(QuitBoxTest, MainMenuBoxExitCodes)
{
    // Escape opens the box with exit code 2; Escape in the box quits with it, config kept.
    PressEscape();
    ASSERT_EQ(g_GameState, GAME_STATE_QUIT_CONFIRM);
    PressEscape();
    EXPECT_EQ(g_GameState, GAME_STATE_QUIT);
    // The pass that finds the quit state returns 0 and hands the menu's code over as the exit
    // code.
    EXPECT_EQ(GameRunPass(), 0);
    EXPECT_EQ(g_ExitCode, 2);

    // "no" goes back to the menu and keeps code 2; a click between the answers is consumed.
    g_ExitCode = 0;
    // The first half left the state at quit, so the menu is set again by hand.
    g_GameState = GAME_STATE_MAIN_MENU;
    PressEscape();
    ClickOn(BETWEEN);
    EXPECT_EQ(g_GameState, GAME_STATE_QUIT_CONFIRM);
    EXPECT_EQ(g_Input.leftButton, 0);
    ClickOn(NO);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_MenuExitCode, 2);

    // The menu's quit item and "yes" end with code 1.
    g_MenuExitCode = 1;
    // The code and the box's state are set directly; the menu item itself is not clicked.
    g_GameState = GAME_STATE_QUIT_CONFIRM;
    ClickOn(YES);
    EXPECT_EQ(g_GameState, GAME_STATE_QUIT);
    EXPECT_EQ(GameRunPass(), 0);
    EXPECT_EQ(g_ExitCode, 1);
}

TEST_F(QuitBoxTest, InGameBoxNoResumesYesLeavesOnce)
{
    AddNormalLevels(2);
    StartNewGame();
    // The pass in StartNewGame may already have played a frame, so updates are counted from here.
    const int playedFrames = updates;
    PressEscape();
    EXPECT_EQ(g_InGameQuitBox, 1);
    GameRunPass();
    EXPECT_EQ(updates, playedFrames + 1) << "the frame of the Escape still plays";
    // Two passes have run since the count was taken: the first played and opened the box, the
    // second drew the frozen frame instead of updating.
    EXPECT_EQ(frozenFrames, 1);

    ClickOn(BETWEEN);
    EXPECT_EQ(g_InGameQuitBox, 1);
    EXPECT_EQ(g_Input.leftButton, 0);
    // A moving paddle and a freed mouse are set up so that "no" has something to undo: it must
    // stop the one and capture the other.
    g_Paddle.vx = 0.3f;
    g_Input.captureMouse = 0;
    ClickOn(NO);
    EXPECT_EQ(g_InGameQuitBox, 0);
    EXPECT_EQ(g_Input.captureMouse, 1);
    EXPECT_EQ(g_Paddle.vx, 0.0f);
    GameRunPass();
    // One more than before the answer: the pass that took the click did not update, and the one
    // after it did.
    EXPECT_EQ(updates, playedFrames + 2);
    EXPECT_EQ(unloads, 0);

    PressEscape();
    // Freed beforehand, so that finding the texture valid after "yes" proves that leaving play
    // loaded it again.
    g_RenderContext.FreeTexture(103);
    ClickOn(YES);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_InGameQuitBox, 0);
    EXPECT_EQ(g_NewGameRequested, 0);
    EXPECT_EQ(g_Input.captureMouse, 0);
    EXPECT_TRUE(g_RenderContext.IsTextureValid(103));
    // Further passes in the menu must not unload the stage a second time.
    for (int i = 0; i < 3; i++)
        GameRunPass();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
}

TEST_F(QuitBoxTest, VariantMessageBoxAndPause)
{
    // The boxes are called directly here, not through GameRunPass, so the test opens and closes
    // the frame they draw in.
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    PointAt(NO);
    g_Input.leftButton = 1;
    EXPECT_EQ(QuitConfirmVariant(), 1);
    // In this variant "no" also leaves the program, through a state of its own; Escape below gives
    // the ordinary quit state.
    EXPECT_EQ(g_GameState, GAME_STATE_QUIT_NOW);
    EXPECT_EQ(g_Input.leftButton, 0);

    g_GameState = GAME_STATE_MAIN_MENU;
    g_Input.keyDown[VK_ESCAPE] = 1;
    QuitConfirmVariant();
    EXPECT_EQ(g_GameState, GAME_STATE_QUIT);

    EXPECT_FALSE(ClickOkBox());
    g_Input.leftButton = 1;
    EXPECT_TRUE(ClickOkBox());
    EXPECT_EQ(g_Input.leftButton, 0);
    DrawMediaNotice();
    g_RenderContext.EndFrame();

    g_Input.keyDown[(unsigned char)'A'] = 1;
    g_Input.keyDown[VK_ESCAPE] = 1;
    PauseMusicAndInput(true, true);
    EXPECT_EQ(g_Input.keyDown[(unsigned char)'A'], 0);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
}

} // namespace
