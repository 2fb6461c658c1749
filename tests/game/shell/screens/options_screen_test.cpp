// The options screen driven by posted clicks: each row's action, the language row, persistence.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_config.h"
#include "game/level/game_sounds.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/options_screen.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "platform/audio_device.h"
#include "renderer/render_context.h"
#include "screen_fixture.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"
#include "sound/music_player.h"
#include "sound/sound_effect.h"

namespace {

class OptionsScreenTest : public ShellScreenTest {
protected:
    void Open()
    {
        ClickItem(MenuText(3), MainMenuRowY(3));
        ASSERT_EQ(g_GameState, GAME_STATE_OPTIONS);
    }
    // The middle of row k's hover band, on the centre line that every row's item covers.
    int RowMiddle(int row) const
    {
        return (int)(OptionsRowY(row) - 20.0f + g_FontMenu0.imageHeight * g_UiScaleX / 2.0f);
    }
    void ClickRow(int row) { ClickAt(g_RenderContext.width / 2, RowMiddle(row)); }
    void RightClickRow(int row) { RightClickAt(g_RenderContext.width / 2, RowMiddle(row)); }
};

TEST_F(OptionsScreenTest, ClicksStepTheSettings)
{
    Open();
    struct Case {
        const char* what;
        int row;
        bool right;
        int* setting;
        int start;
        int expected[3];
    };
    const Case cases[] = {
        { "volume up", 3, false, &g_Config.volume, 8, { 9, 10, 10 } },
        { "volume down", 3, true, &g_Config.volume, 2, { 1, 0, 0 } },
        { "right click elsewhere", 1, true, &g_Config.music, 1, { 1, 1, 1 } },
        { "submission mode", 5, false, &g_ScoreSubmitMode, 0, { 1, 2, 0 } },
        { "music", 1, false, &g_Config.music, 1, { 0, 1, 0 } },
        { "effects", 2, false, &g_Config.sound, 1, { 0, 1, 0 } },
    };
    for (const Case& c : cases) {
        *c.setting = c.start;
        for (int i = 0; i < 3; i++) {
            if (c.right)
                RightClickRow(c.row);
            else
                ClickRow(c.row);
            EXPECT_EQ(*c.setting, c.expected[i]) << c.what << " click " << i;
            EXPECT_EQ(g_GameState, GAME_STATE_OPTIONS) << c.what;
        }
    }
    ClickRow(4);
    EXPECT_EQ(g_Config.collision, 1);

    // Effects now off: the next pass hands that to the sound engine.
    Pass();
    EXPECT_FALSE(SoundEffectsEnabled());

    // Escape is ignored here.
    PostAndPass(WM_KEYDOWN, VK_ESCAPE);
    PostAndPass(WM_KEYUP, VK_ESCAPE);
    EXPECT_EQ(g_GameState, GAME_STATE_OPTIONS);
}

// A mode read from config2.txt outside 0..2 sends nothing: its row says so (line 70), and a
// click steps it to 0.
TEST_F(OptionsScreenTest, ModeOutsideItsRangeShowsAsNever)
{
    Open();
    for (const int mode : { 3, -4, 2147483647 }) {
        g_ScoreSubmitMode = mode;
        const std::string expected = std::string(MenuText(67)) + " " + MenuText(70);
        bool shown = false;
        for (const DrawnText& text : PassDrawingTexts())
            shown = shown || text.text == expected;
        EXPECT_TRUE(shown) << mode;
    }
    ClickRow(5);
    EXPECT_EQ(g_ScoreSubmitMode, 0);
}

TEST_F(OptionsScreenTest, SoundCardRowStopsAndRestartsTheEngine)
{
    ASSERT_EQ(g_SoundRunning, 1) << "the dummy audio device opens";
    Open();
    ClickRow(0);
    EXPECT_EQ(g_Config.soundCard, 0);
    EXPECT_EQ(g_SoundRunning, 0);
    PlayCue(g_MenuSound); // silent, and safe with the effects released
    ClickRow(0);
    EXPECT_EQ(g_Config.soundCard, 1);
    EXPECT_EQ(g_SoundRunning, 1);
}

// Switched on while the engine cannot start, the row goes back off: the player sees it failed.
TEST_F(OptionsScreenTest, SoundCardRowGoesBackOffWhenTheEngineCannotStart)
{
    Open();
    ClickRow(0);
    ASSERT_EQ(g_Config.soundCard, 0);
    UseVirtualAudioDevice(1);
    SetVirtualAudioDeviceMissing(1);
    ClickRow(0);
    EXPECT_EQ(g_SoundRunning, 0);
    EXPECT_EQ(g_Config.soundCard, 0);
    SetVirtualAudioDeviceMissing(0);
    ClickRow(0);
    EXPECT_EQ(g_Config.soundCard, 1);
    EXPECT_EQ(g_SoundRunning, 1);
    ClickRow(0);
    UseVirtualAudioDevice(0);
    ClickRow(0);
    EXPECT_EQ(g_SoundRunning, 1);
}

TEST_F(OptionsScreenTest, LanguageRowSwitchesBothTablesAndBackMovesDown)
{
    Open();
    ASSERT_EQ(g_LanguageCount, 2);
    ClickRow(6);
    EXPECT_EQ(g_Config.language, 1);
    EXPECT_STREQ(MenuText(0), "Other 0");
    ASSERT_GE(g_HelpTextCount, 1);
    EXPECT_STREQ(g_HelpTexts[0], "HILFE");
    ClickRow(6);
    EXPECT_EQ(g_Config.language, 0);
    EXPECT_STREQ(MenuText(0), "Item 0");
    ClickRow(7);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);

    // With one language listed the row is absent and back sits on row 6.
    g_LanguageCount = 1;
    Open();
    ClickRow(6);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_Config.language, 0);

    // A LANGUE the list lacks runs as language 0: the row moves on from there.
    g_LanguageCount = 2;
    g_Config.language = 7;
    Open();
    ClickRow(6);
    EXPECT_EQ(g_Config.language, 1);
    EXPECT_STREQ(MenuText(0), "Other 0");
}

TEST_F(OptionsScreenTest, ChangedSettingsComeBackAfterARestart)
{
    Open();
    g_Config.volume = 5;
    ClickRow(3);
    ClickRow(4);
    ClickRow(5);
    ClickRow(6);
    ClickRow(2);
    const GameConfig changed = g_Config;
    EXPECT_EQ(changed.volume, 6);
    PostAndPass(WM_KEYDOWN, VK_F12);
    for (int n = 0; n < 5 && g_ExitCode == 0; n++)
        Pass();
    ASSERT_EQ(g_ExitCode, 1);
    PushShellKey(SDL_SCANCODE_RETURN, false); // leaves the closing page
    GameShutdown();
    const std::string saved = ReadTextFile(g_ConfigPath);
    EXPECT_EQ(saved, "RESOLUTION 1\nCARTESON 1\nSOUND 0\nMUSIC 1\nVOLUME 6\nLANGUE 1\nAFFICHAGE3D 1\nCOLLISION 1\n"
                     "TEKNO 0\n");
    EXPECT_EQ(ReadTextFile(std::string(g_SavesFolder) + "config2.txt"), "Player\n1\n");

    shutDown = true;
    StartGame();
    EXPECT_EQ(g_Config.volume, changed.volume);
    EXPECT_EQ(g_Config.sound, changed.sound);
    EXPECT_EQ(g_Config.collision, changed.collision);
    EXPECT_EQ(g_Config.language, 1);
    EXPECT_EQ(g_ScoreSubmitMode, 1);
    EXPECT_STREQ(MenuText(0), "Other 0");
}

} // namespace
