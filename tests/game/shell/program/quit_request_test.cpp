// A quit (a closed window, a termination signal, F12) at every screen: the program leaves its loop
// within a few passes and saves the settings, the player's name and the scores. After F12 the
// closing page shows until the player ends it; once the window is gone, shutdown does not wait on
// it.
#include <SDL2/SDL.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/level_sequence.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/sequences/logo_intro.h"
#include "game/shell/sequences/presentation_pages.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/window_input.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "screen_fixture.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

namespace {

// Play reduced to a script: levels start and unload at once, each update returns the next result.
int s_UpdateResult = 0;
int NoLevelStart(const char*) { return 1; }
void NoLevelUnload() {}
int ScriptedUpdate() { return s_UpdateResult; }
void NoFrozenFrame() {}

enum class Quit { WindowClosed, F12 };

class QuitRequest : public ShellScreenTest {
protected:
    void SetUp() override
    {
        WriteDataTree();
        // The three pages, which wait for a click (their compositions are missing: black pages),
        // and no start-up slides unless a case asks for them.
        WriteSlides(0);
        WriteTextFile("data/niveaux/niveau1.niv", "");
        shutDown = true; // each case shuts its own game down
    }
    void TearDown() override { UseRealStagePlayCalls(); }

    // Start-up slides that would show for six seconds each.
    static void WriteSlides(int count)
    {
        std::string list = std::to_string(count);
        for (int i = 0; i < count; i++) {
            const std::string name = "data/gfx/slides/s" + std::to_string(i);
            WritePlainPng((name + ".png").c_str(), 320, 256, 200, 40, 40);
            list += " " + name;
        }
        WriteTextFile("data/scripts/presentation.txt",
            list + " data/pres/ data/pres/p1.txt data/pres/p2.txt data/pres/p3.txt\n");
    }

    // A fresh window and start-up, as a new run of the program; `early` runs between the two.
    void Start(long long countsPerRead, const std::function<void()>& early)
    {
        g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
        SetDesktopSizeOverride(640, 480);
        ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
        early();
        UseSteppingClock(countsPerRead);
        ASSERT_EQ(GameStartup(), 1);
        UseManualClock(1000000, 1);
        snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/niveaux/");
        g_StagePlayCalls = { NoLevelStart, NoLevelUnload, ScriptedUpdate, NoFrozenFrame };
        s_UpdateResult = 0;
        g_GameOverTimer = g_GameCompleteTimer = 0;
        g_InGameQuitBox = g_Paused = g_LevelPending = g_NewGameRequested = g_StartFromCode = 0;
    }
};

void PushQuit(Quit form)
{
    if (form == Quit::F12) {
        PushShellKey(SDL_SCANCODE_F12, false);
        return;
    }
    PushShellClose();
}

// Messages the intro takes when a clock of 10 s a read ends it in three steps.
constexpr int INTRO_MESSAGES = 6;

// Frames the closing page would take to fade in and out if it did not wait for the player.
constexpr int CLOSING_PAGE_FRAMES = 300;

// Shuts the game down as the player leaves it after the quit: after F12, the closing page is
// ended by Enter behind more other keys than the page has frames, so every one of them is taken
// only if the page waited for the Enter; a closed window leaves nobody to answer it.
void ShutDownAfter(Quit form)
{
    if (form == Quit::F12) {
        for (int i = 0; i < CLOSING_PAGE_FRAMES + 100; i++)
            PushShellKey(SDL_SCANCODE_A, false);
        PushShellKey(SDL_SCANCODE_RETURN, false);
    }
    g_PresentationPages[2].time = 0.0f;
    GameShutdown();
    if (form == Quit::F12) {
        EXPECT_EQ(g_PresentationPages[2].time, 3.0f) << "the closing page showed and faded out";
        EXPECT_EQ(PendingMessageCount(), 0) << "the page waited for Enter";
    } else {
        EXPECT_EQ(g_PresentationPages[2].time, 0.0f) << "no closing page once the window is gone";
    }
}

TEST_F(QuitRequest, EveryScreenEndsTheProgramWithEverythingSaved)
{
    const std::function<void()> nothing = [] {};
    struct Case {
        const char* screen;
        Quit form;
        // Quit at start-up: pushed before it begins, after `fillers` other messages.
        bool atStartup;
        int fillers;
        // Brings the started game to the screen.
        std::function<void()> reach;
        // Checked once the loop has ended.
        std::function<void()> check;
    };
    const auto enter = [](int state) {
        return [state] {
            g_GameState = state;
            GameRunPass();
            GameRunPass();
        };
    };
    const auto newGame = [] {
        g_NewGameRequested = 1;
        g_GameState = GAME_STATE_PLAYING;
        GameRunPass();
        GameRunPass();
    };
    const Case cases[] = {
        { "logo intro", Quit::WindowClosed, true, 0, nothing,
            [] { EXPECT_GT(g_IntroAngle, 700.0f) << "the intro stopped within a few steps"; } },
        { "start-up slides", Quit::WindowClosed, true, INTRO_MESSAGES, nothing,
            [] {
                EXPECT_EQ(g_IntroFade, 0.0f) << "the intro ran to its end before the quit";
                EXPECT_GT(g_StartupSlides[0].time, 0.0f) << "the first slide showed";
                EXPECT_LT(g_StartupSlides[0].time, 0.05f) << "and stopped within a few frames";
            } },
        { "main menu", Quit::WindowClosed, false, 0, enter(GAME_STATE_MAIN_MENU), nothing },
        { "main menu by F12", Quit::F12, false, 0, enter(GAME_STATE_MAIN_MENU), nothing },
        { "options", Quit::WindowClosed, false, 0, enter(GAME_STATE_OPTIONS), nothing },
        { "help", Quit::WindowClosed, false, 0,
            [] {
                LoadHelpScreen();
                g_GameState = GAME_STATE_HELP;
                GameRunPass();
            },
            nothing },
        { "high scores", Quit::WindowClosed, false, 0, enter(GAME_STATE_HIGH_SCORES), nothing },
        { "credits", Quit::WindowClosed, false, 0, enter(GAME_STATE_CREDITS), nothing },
        { "new game name entry", Quit::WindowClosed, false, 0, enter(GAME_STATE_NEW_GAME), nothing },
        { "quit box", Quit::WindowClosed, false, 0, enter(GAME_STATE_QUIT_CONFIRM), nothing },
        { "presentation page", Quit::F12, false, 0, enter(GAME_STATE_PRESENTATION_PAGE), nothing },
        { "level editor", Quit::WindowClosed, false, 0, enter(GAME_STATE_LEVEL_EDITOR), nothing },
        { "play", Quit::WindowClosed, false, 0, newGame, [] { EXPECT_EQ(g_GameState, GAME_STATE_PLAYING); } },
        { "in-game quit box", Quit::F12, false, 0,
            [newGame] {
                newGame();
                g_Input.keyDown[VK_ESCAPE] = 1;
                GameRunPass();
                ASSERT_EQ(g_InGameQuitBox, 1);
            },
            nothing },
        { "game over", Quit::WindowClosed, false, 0,
            [newGame] {
                newGame();
                s_UpdateResult = 2;
                GameRunPass();
                s_UpdateResult = 0;
                ASSERT_GT(g_GameOverTimer, 700);
            },
            [] { EXPECT_GT(g_GameOverTimer, 700) << "left long before the screen's own end"; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        WriteSlides(c.fillers > 0 ? 2 : 0);
        Start(c.atStartup && c.fillers == 0 ? 17000 : 10000000, [&c] {
            if (!c.atStartup)
                return;
            for (int i = 0; i < c.fillers; i++)
                PushShellKey(SDL_SCANCODE_A, false);
            PushQuit(c.form);
        });
        c.reach();
        // What shutdown must save: a setting, the name and a score.
        g_Config.volume = 7;
        snprintf(g_PlayerName, PLAYER_NAME_SIZE, "QUITTER");
        g_HighScores[5][9].score = 4242;
        if (!c.atStartup)
            PushQuit(c.form);
        int passes = 0;
        while (GameRunPass() && passes < 10)
            passes++;
        EXPECT_LE(passes, 2) << "the loop ends at the pass that takes the quit";
        EXPECT_EQ(g_ExitCode, 1);
        c.check();
        ShutDownAfter(c.form);
        EXPECT_NE(ReadTextFile(g_ConfigPath).find("VOLUME 7\n"), std::string::npos);
        EXPECT_EQ(ReadTextFile(std::string(g_SavesFolder) + "config2.txt"), "QUITTER\n0\n");
        const std::string scores = ReadTextFile(g_HighScoresPath);
        ASSERT_EQ(scores.size(), 7920u);
        int32_t saved = 0;
        memcpy(&saved, scores.data() + (5 * HIGH_SCORE_ENTRIES + 9) * sizeof(HighScoreEntry), sizeof saved);
        EXPECT_EQ(saved, 4242);
        EXPECT_EQ(g_QuitRequested, 0) << "a later run starts clean";
        // The next case starts from the defaults again.
        remove(g_ConfigPath);
        remove((std::string(g_SavesFolder) + "config2.txt").c_str());
        remove(g_HighScoresPath);
    }
}

// A quit request ends the closing page that the menu's quit item opened.
TEST_F(QuitRequest, ClosingPageEndsAtAQuit)
{
    Start(10000000, [] {});
    g_GameState = GAME_STATE_QUIT;
    EXPECT_EQ(GameRunPass(), 0);
    ASSERT_EQ(g_PresentationPagesLoaded, 1);
    PushQuit(Quit::WindowClosed);
    GameShutdown();
    EXPECT_EQ(g_PresentationPagesLoaded, 0);
    EXPECT_NE(ReadTextFile(g_ConfigPath), "<missing>");
}

} // namespace
