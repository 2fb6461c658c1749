// The new-game screen: names and codes typed by keys and on the on-screen keyboard, the start of
// a game, the blinking cursor and the lit key.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_resources.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/new_game_screen.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screen_fixture.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

namespace {

class NewGameScreenTest : public ShellScreenTest {
protected:
    // The screen keeps its entries open and its message up for the rest of a run: a new run
    // starts with neither.
    void TearDown() override
    {
        ShellScreenTest::TearDown();
        g_NameEntryActive = g_CodeEntryActive = 0;
        g_BadCodeShown = 0;
    }
    void Open()
    {
        ClickItem(MenuText(0), MainMenuRowY(0));
        ASSERT_EQ(g_GameState, GAME_STATE_NEW_GAME);
    }
    void ClickItemOf(int item)
    {
        ClickAt(g_RenderContext.width / 2,
            (int)(NewGameItemY(item) - 20.0f + g_FontMenu0.imageHeight * g_UiScaleX / 2.0f));
    }
    void CellCentre(int column, int row, int* x, int* y)
    {
        const KeyboardRect k = NewGameKeyboardRect();
        *x = KeyCellLeft(k, column) + k.width / 20;
        *y = KeyCellTop(k, row) + k.height / 8;
    }
    void PressKey(char c)
    {
        for (int row = 0; row < 4; row++) {
            for (int column = 0; column < 10; column++) {
                if (KeyboardCharacter(column, row) == c) {
                    int x, y;
                    CellCentre(column, row, &x, &y);
                    ClickAt(x, y);
                    return;
                }
            }
        }
        FAIL() << "no key " << c;
    }
    void TypeKey(int key)
    {
        PostAndPass(WM_KEYDOWN, (WPARAM)key);
        PostAndPass(WM_KEYUP, (WPARAM)key);
    }
};

TEST_F(NewGameScreenTest, NameByKeysAndOnScreenKeys)
{
    Open();
    ClickItemOf(2);
    ASSERT_EQ(g_NameEntryActive, 1);
    EXPECT_STREQ(g_PlayerName, "") << "choosing to type empties the name at once";
    EXPECT_EQ(g_KeyboardAspect, 0.5f);
    struct Step {
        bool onScreen;
        int key;
        const char* name;
    };
    const Step steps[] = {
        { true, '*', "" },       // nothing to delete
        { false, 'A', "A" },
        { false, '7', "A7" },
        { false, VK_SPACE, "A7" }, // a typed blank is refused
        { true, ' ', "A7 " },    // the on-screen blank is taken
        { false, VK_BACK, "A7" },
        { true, 'Q', "A7Q" },
        { true, '*', "A7" },
        { true, '#', "A7" },     // not a name character
        { false, VK_F2, "A7" },  // not typing
        { true, 'Z', "A7Z" },
        { false, 'B', "A7ZB" },
        { false, 'C', "A7ZBC" },
        { true, '0', "A7ZBC0" },
        { false, 'D', "A7ZBC0D" },
        { false, 'E', "A7ZBC0DE" },
        { false, 'F', "A7ZBC0DE" }, // a ninth letter is ignored
        { true, 'G', "A7ZBC0DE" },
    };
    for (const Step& step : steps) {
        if (step.onScreen)
            PressKey((char)step.key);
        else
            TypeKey(step.key);
        EXPECT_STREQ(g_PlayerName, step.name) << "key " << step.key << (step.onScreen ? " on screen" : " typed");
        EXPECT_EQ(g_NameEntryActive, 1);
    }
    PressKey('=');
    EXPECT_EQ(g_NameEntryActive, 0);

    // Enter ends an entry typed again; the cursor follows.
    ClickItemOf(2);
    TypeKey('X');
    TypeKey(VK_RETURN);
    EXPECT_EQ(g_NameEntryActive, 0);
    EXPECT_STREQ(g_PlayerName, "X");
    EXPECT_EQ(g_NameCursor, 1);

    // The back item leaves the screen, and so does Escape.
    ClickItemOf(4);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    Open();
    PostAndPass(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
}

// A long name read from config2.txt is cut so that its item stays inside the frame; the name
// itself is kept whole.
TEST_F(NewGameScreenTest, LongNameStaysInsideTheFrame)
{
    snprintf(g_PlayerName, sizeof g_PlayerName, "%s", std::string(511, 'W').c_str());
    Open();
    const float W = (float)g_RenderContext.width;
    int items = 0;
    for (const DrawnText& text : PassDrawingTexts()) {
        if (text.text.rfind(MenuText(12), 0) != 0)
            continue;
        items++;
        EXPECT_GE(text.x, 0.2f * W + MENU_FRAME_EDGE - 0.5f) << text.text.size();
        EXPECT_LE(text.x + text.width, 0.8f * W - MENU_FRAME_EDGE + 0.5f) << text.text.size();
    }
    EXPECT_GT(items, 0);
    EXPECT_EQ(strlen(g_PlayerName), 511u);
}

// A key typed before an entry opens (Enter on the presentation page, a letter in a menu) is not
// taken by it: the entry stays open and empty.
TEST_F(NewGameScreenTest, KeyTypedBeforeAnEntryOpensIsNotTyped)
{
    Open();
    for (int item : { 2, 3 }) {
        for (const int key : { (int)VK_RETURN, (int)'Q' }) {
            PostAndPass(WM_KEYDOWN, (WPARAM)key);
            PostAndPass(WM_KEYUP, (WPARAM)key);
            ClickItemOf(item);
            GameRunPass();
            EXPECT_EQ(item == 2 ? g_NameEntryActive : g_CodeEntryActive, 1) << item << ", key " << key;
            EXPECT_STREQ(item == 2 ? g_PlayerName : g_LevelCodeInput, "") << item << ", key " << key;
            g_NameEntryActive = g_CodeEntryActive = 0;
        }
    }
}

// A P typed at the main menu is not taken by the game the new-game screen then starts: its first
// stage plays (before, the stage's first frame took the P and the game stood paused).
TEST_F(NewGameScreenTest, APTypedInTheMenusDoesNotPauseTheGame)
{
    static int updates;
    updates = 0;
    g_StagePlayCalls = { [](const char*) { return 1; }, [] {}, [] { updates++; return 0; }, [] {} };
    // Play's globals as a run starts with them: earlier tests of the program may leave a box open
    // or an end screen's count.
    g_InGameQuitBox = g_Paused = g_StartFromCode = 0;
    g_GameOverTimer = g_GameCompleteTimer = 0;
    TypeKey('P');
    Open();
    ClickItemOf(0);
    ASSERT_EQ(g_GameState, GAME_STATE_PLAYING);
    Pass();
    EXPECT_EQ(g_LevelPending, 0) << "the first stage started";
    EXPECT_EQ(g_Paused, 0);
    Pass();
    EXPECT_EQ(updates, 2);
    UseRealStagePlayCalls();
    g_GameState = GAME_STATE_MAIN_MENU;
    g_Input.captureMouse = 0;
}

TEST_F(NewGameScreenTest, CursorShowsIn51Of101Passes)
{
    Open();
    ClickItemOf(2);
    int shown = 0;
    for (int i = 0; i < 101; i++) {
        Pass();
        shown += g_BlinkCounter > 49 ? 1 : 0;
        ASSERT_LE(g_BlinkCounter, 100);
    }
    EXPECT_EQ(shown, 51);
}

TEST_F(NewGameScreenTest, CodesStartGamesOrAreRefused)
{
    Open();
    // A wrong code: the message, a closing click that starts nothing, an empty field.
    ClickItemOf(3);
    ASSERT_EQ(g_CodeEntryActive, 1);
    PressKey(' ');
    for (char c : std::string("ABC123XYZ"))
        TypeKey(c);
    EXPECT_STREQ(g_LevelCodeInput, "ABC123XY") << "no blank, at most eight";
    TypeKey(VK_RETURN);
    ClickItemOf(0);
    EXPECT_EQ(g_BadCodeShown, 1);
    EXPECT_STREQ(g_LevelCodeInput, "");
    EXPECT_EQ(g_GameState, GAME_STATE_NEW_GAME);
    ClickItemOf(0);
    EXPECT_EQ(g_BadCodeShown, 0);
    EXPECT_EQ(g_GameState, GAME_STATE_NEW_GAME);
    EXPECT_EQ(g_NewGameRequested, 0);

    // An empty code starts stage 1 of the chosen set, from the first folder whatever the set.
    char first[] = "firstset", second[] = "secondset";
    char* const savedFolders[2] = { g_MainScript.levelFolders[0], g_MainScript.levelFolders[1] };
    g_MainScript.levelFolders[0] = first;
    g_MainScript.levelFolders[1] = second;
    g_LevelSetIndex = 0;
    ClickItemOf(1);
    EXPECT_EQ(g_LevelSetIndex, 1);
    g_Stage = 9;
    ClickItemOf(0);
    EXPECT_EQ(g_GameState, GAME_STATE_PLAYING);
    EXPECT_EQ(g_NewGameRequested, 1);
    EXPECT_EQ(g_StartFromCode, 0);
    EXPECT_EQ(g_Stage, 1);
    EXPECT_EQ(g_LevelSetIndex, 1);
    EXPECT_EQ(g_CodeLevelSet, 1);
    EXPECT_STREQ(g_LevelFolder, "data/firstset/");
    g_MainScript.levelFolders[0] = savedFolders[0];
    g_MainScript.levelFolders[1] = savedFolders[1];

    // A code the play screen showed: set, stage and lives come from it.
    g_GameState = GAME_STATE_NEW_GAME;
    g_NewGameRequested = 0;
    g_Lives = 4;
    g_CodeLevelSet = 2;
    g_ShownStage = 7;
    const std::string code = BuildLevelCode();
    ClickItemOf(3);
    for (char c : code)
        TypeKey(c);
    TypeKey(VK_RETURN);
    ASSERT_STREQ(g_LevelCodeInput, code.c_str());
    ClickItemOf(0);
    EXPECT_EQ(g_GameState, GAME_STATE_PLAYING);
    EXPECT_EQ(g_StartFromCode, 1);
    EXPECT_EQ(g_LevelSetIndex, 2);
    EXPECT_EQ(g_CodeLevelSet, 2) << "the play screen's own codes name the set the code gave";
    EXPECT_EQ(g_CodeStage, 7);
    EXPECT_EQ(g_CodeLives, 4);
    EXPECT_EQ(g_Stage, 1);
}

// Key cells spread over the whole picture: the cell of column i starts at x0 + i x width / 10, so
// on a keyboard 266 pixels wide the right-hand keys sit up to 5 pixels right of i x 26.
TEST(NewGameKeyboard, KeyCellsFollowThePicture)
{
    const KeyboardRect k{ 267, 400, 266, 134 };
    struct Case {
        int x, y;
        bool onAKey;
        int column, row;
    };
    for (const Case c : { Case{ 280, 420, true, 0, 0 }, Case{ 503, 420, true, 8, 0 }, Case{ 528, 420, true, 9, 0 },
             Case{ 520, 531, true, 9, 3 }, Case{ 505, 420, false, 0, 0 }, Case{ 266, 420, false, 0, 0 } }) {
        int column = -1, row = -1;
        EXPECT_EQ(KeyboardKeyAt(k, c.x, c.y, &column, &row), c.onAKey) << c.x << "," << c.y;
        if (!c.onAKey) continue;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

// The lit key covers the hovered cell and nothing else of the keyboard.
TEST_F(NewGameScreenTest, LitKeyOverExactlyTheHoveredCell)
{
    Open();
    ClickItemOf(3);
    const KeyboardRect k = NewGameKeyboardRect();
    const int cw = k.width / 10, ch = k.height / 4;
    int x, y;
    CellCentre(3, 1, &x, &y);
    MoveTo(x, y);
    const ScreenCapture capture = Capture();
    const int cx0 = KeyCellLeft(k, 3), cy0 = KeyCellTop(k, 1);
    EXPECT_GT(capture.CountColour(cx0 + 1, cy0 + 1, cx0 + cw - 1, cy0 + ch - 1, 1), cw * ch / 4);
    EXPECT_EQ(capture.CountColour(k.x0, k.y0, k.x0 + k.width, cy0 - 1, 1), 0);
    EXPECT_EQ(capture.CountColour(k.x0, cy0 + ch + 1, k.x0 + k.width, k.y0 + k.height, 1), 0);
    EXPECT_EQ(capture.CountColour(k.x0, cy0, cx0 - 1, cy0 + ch, 1), 0);
    EXPECT_EQ(capture.CountColour(cx0 + cw + 1, cy0, k.x0 + k.width, cy0 + ch, 1), 0);
    EXPECT_GT(capture.CountColour(k.x0, k.y0, k.x0 + k.width, cy0 - 1, 0), 0) << "the keyboard at rest";

    // Outside every key nothing is lit.
    MoveTo(k.x0 - 5, y);
    const ScreenCapture away = Capture();
    EXPECT_EQ(away.CountColour(k.x0, k.y0, k.x0 + k.width, k.y0 + k.height, 1), 0);
}

} // namespace
