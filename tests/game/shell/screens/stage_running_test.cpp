// The playing state with play's frame scripted: level choice, results, pause, end screens.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/image.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/level_sequence.h"
#include "game/level/screen_metrics.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/shell_state.h"
#include "platform/win32.h"
#include "play_shell_fixture.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

namespace {

std::string NormalFile(int stage) { return "niveau" + std::to_string(StageToLevelNumber(stage)) + ".niv"; }

class StageRunningTest : public PlayShellTest {};

// Forty levels: every stage whose level number has a file is started in order (a ray stage
// without its file plays the normal level of its number); bonus stages without files and every
// stage past the fortieth level are skipped one per pass, and stage 299 completes the game.
TEST_F(StageRunningTest, FortyLevelsThenOneStagePerPassToTheCompleteScreen)
{
    AddNormalLevels(40);
    std::vector<std::string> expected;
    int lastPlayed = 0;
    for (int stage = 1; stage < LAST_STAGE; stage++) {
        const int level = StageToLevelNumber(stage);
        if (level >= 1 && level <= 40) {
            expected.push_back("niveau" + std::to_string(level) + ".niv");
            lastPlayed = stage;
        }
    }
    pointsPerUpdate = 5000;
    StartNewGame();
    int passes = 1;
    int skipsAfterLast = 0;
    while (g_GameCompleteTimer == 0 && passes < 2000) {
        const bool choosing = g_LevelPending == 1;
        const size_t startedBefore = started.size();
        if (!choosing)
            results.push_back(1);
        ASSERT_EQ(GameRunPass(), 1);
        passes++;
        if (choosing && started.size() == startedBefore && g_ShownStage == lastPlayed)
            skipsAfterLast++;
    }
    EXPECT_EQ(started, expected);
    EXPECT_EQ(unloads, (int)expected.size());
    EXPECT_EQ(skipsAfterLast, LAST_STAGE - 1 - lastPlayed) << "one stage per pass after the last level";
    EXPECT_EQ(g_Stage, LAST_STAGE);
    EXPECT_EQ(g_GameCompleteTimer, 499) << "the complete screen shows in the pass that reached it";
    // Each level plays the frame of its start and the frame that ends it.
    const int score = 2 * 5000 * (int)expected.size();
    EXPECT_EQ(g_Score, score);
    ASSERT_GT(score, 250000);
    EXPECT_EQ(g_ScoreQualified, 1);

    // The scores on disk hold the new entry before the program ends.
    ResetHighScores();
    LoadHighScores();
    EXPECT_EQ(g_HighScores[0][0].score, score);
    EXPECT_STREQ(g_HighScores[0][0].name, "Player");

    for (int i = 0; i < 498; i++)
        GameRunPass();
    EXPECT_EQ(g_GameState, GAME_STATE_PLAYING);
    GameRunPass();
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_GameCompleteTimer, 0);
    EXPECT_TRUE(g_RenderContext.IsTextureValid(103));
}

TEST_F(StageRunningTest, CodeStartTakesStageAndLivesWithinBounds)
{
    AddNormalLevels(40);
    struct Case {
        int stage, lives, shownStage, expectedLives;
    };
    const Case cases[] = { { 17, 5, 17, 5 }, { -3, -2, 1, 0 }, { 0, 99, 1, 99 } };
    for (const Case& c : cases) {
        started.clear();
        g_StartFromCode = 1;
        g_CodeStage = c.stage;
        g_CodeLives = c.lives;
        StartNewGame();
        ASSERT_EQ(started.size(), 1u) << c.stage;
        EXPECT_EQ(started[0], NormalFile(c.shownStage));
        EXPECT_EQ(g_ShownStage, c.shownStage);
        EXPECT_EQ(g_Stage, c.shownStage + 1);
        EXPECT_EQ(g_Lives, c.expectedLives);
        EXPECT_EQ(g_StartFromCode, 0);
    }
    // A plain new game: stage 1, three lives, score 0, the stage title made.
    started.clear();
    g_Score = 777;
    g_GemFlags[4] = 1;
    g_LevelEndCode = 5;
    g_LevelEndTimer = g_LevelStartTimer = 100;
    // Play reads the pointer's offset from the screen's centre as the paddle's speed: a stage
    // must start with the mouse record there, whatever the screen's size.
    const ScreenMetrics screen = g_Screen;
    g_Screen.centreX = 400;
    g_Screen.centreY = 300;
    StartNewGame();
    EXPECT_EQ(g_Input.mouseX, 400);
    EXPECT_EQ(g_Input.mouseY, 300);
    g_Screen = screen;
    EXPECT_EQ(g_GemFlags[4], 0);
    EXPECT_EQ(g_LevelEndCode + g_LevelEndTimer + g_LevelStartTimer, 0);
    EXPECT_EQ(g_Lives, 3);
    EXPECT_EQ(g_Score, 0);
    EXPECT_EQ(g_ShownStage, 1);
    EXPECT_EQ(std::string(g_StageTitle), "Item 27 1!");
    EXPECT_EQ(g_NextExtraLifeScore, 100000);
    EXPECT_EQ(g_Input.captureMouse, 1);
}

// Stage 16 is a turret stage, stage 8 a ray stage: the special file is played only beside the
// stage's normal level; one the level start refuses (cut) plays that normal level instead, as a
// missing one does.
TEST_F(StageRunningTest, TurretAndRayStageChoice)
{
    struct Case {
        int stage;
        const char* special;
        bool specialFile, cut, normalFile;
        bool specialStarted; // else the normal level, when there is one; else skipped
        int kind;
    };
    const Case cases[] = {
        { 16, "tourelles.niv", false, false, true, false, 0 },
        { 16, "tourelles.niv", true, false, true, true, 2 },
        { 16, "tourelles.niv", true, false, false, false, 0 },
        { 16, "tourelles.niv", true, true, true, false, 0 },
        { 16, "tourelles.niv", true, true, false, false, 0 },
        { 8, "raylevel1.niv", true, false, true, true, 1 },
        { 8, "raylevel1.niv", true, true, true, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.special) + (c.cut ? " cut" : "") + (c.normalFile ? " with" : " without") +
            " the normal level");
        remove(("data/niveaux/" + std::string(c.special)).c_str());
        remove(("data/niveaux/" + NormalFile(c.stage)).c_str());
        if (c.specialFile)
            AddLevelFile(c.special, c.cut);
        if (c.normalFile)
            AddLevelFile(NormalFile(c.stage));
        started.clear();
        g_GameState = GAME_STATE_PLAYING;
        g_Stage = c.stage;
        g_LevelPending = 1;
        testing::internal::CaptureStderr();
        GameRunPass();
        testing::internal::GetCapturedStderr();
        const std::string expected = c.specialStarted ? c.special : c.normalFile ? NormalFile(c.stage) : "";
        if (expected.empty()) {
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(g_Stage, c.stage + 1);
            EXPECT_EQ(g_LevelPending, 1);
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0], expected);
            EXPECT_EQ(g_LevelKind, c.kind);
            EXPECT_EQ(g_ShownStage, c.stage);
            EXPECT_EQ(g_LevelPending, 0);
            EXPECT_EQ(g_TurretLevelValue, c.stage == 16 ? 20 : -1);
        }
        g_LevelPending = 0;
    }
}

TEST_F(StageRunningTest, BonusStageNeedsBothNeighbours)
{
    AddLevelFile(NormalFile(4));
    AddLevelFile("bonus0.niv");
    g_GameState = GAME_STATE_PLAYING;
    g_Stage = 5;
    g_LevelPending = 1;
    GameRunPass();
    EXPECT_TRUE(started.empty()) << "no level after the bonus stage";
    EXPECT_EQ(g_Stage, 6);

    AddLevelFile(NormalFile(6));
    g_Stage = 5;
    g_LevelPending = 1;
    GameRunPass();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "bonus0.niv");
    EXPECT_EQ(g_BonusLevel, 1);
}

// A level file that cannot be played is said once, by its own line, and the game goes on to the
// next stage: cut in half (refused by the level start), a folder or a loop of links (never found as
// a level, once passed over without a word); the first, a middle and the last of three levels;
// after the last the complete screen. The refused stage is never played (before, it showed the
// earlier level's bricks, or an empty stage that never ended when the first level was cut).
TEST_F(StageRunningTest, AnUnplayableLevelIsSaidAndPassedOverToTheNextStage)
{
    const struct {
        const char* fault;
        const char* why;
    } faults[] = { { "cut", "refused" }, { "folder", "a folder, not a file; stage " },
        { "loop", "Too many levels of symbolic links; stage " } };
    for (const auto& f : faults) {
        for (int bad = 1; bad <= 3; bad++) {
            SCOPED_TRACE(std::string(f.fault) + " at stage " + std::to_string(bad));
            std::vector<std::string> expected;
            for (int stage = 1; stage <= 3; stage++) {
                const std::string path = "data/niveaux/" + NormalFile(stage);
                remove(path.c_str());
                rmdir(path.c_str());
                if (stage != bad || f.fault[0] == 'c')
                    AddLevelFile(NormalFile(stage), stage == bad);
                else if (f.fault[0] == 'f')
                    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
                else
                    ASSERT_EQ(symlink(NormalFile(stage).c_str(), path.c_str()), 0);
                if (stage != bad)
                    expected.push_back(NormalFile(stage));
            }
            started.clear();
            unloads = updates = 0;
            testing::internal::CaptureStderr();
            StartNewGame();
            int passes = 1;
            while (g_GameCompleteTimer == 0 && passes < 1000) {
                if (g_LevelPending == 0) {
                    // Every stage that plays is one of the whole levels.
                    ASSERT_EQ(g_ShownStage, g_Stage - 1);
                    ASSERT_NE(NormalFile(g_ShownStage), NormalFile(bad));
                    results.push_back(1);
                }
                ASSERT_EQ(GameRunPass(), 1);
                passes++;
            }
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(started, expected);
            EXPECT_EQ(unloads, (int)expected.size()) << "a refused level has nothing to unload";
            // Each level plays the frame of its start and the frame that ends it; the refused none.
            EXPECT_EQ(updates, 2 * (int)expected.size());
            EXPECT_GT(g_GameCompleteTimer, 0);
            const size_t said = err.find(NormalFile(bad));
            EXPECT_NE(said, std::string::npos) << err;
            EXPECT_NE(err.find("data/niveaux/" + NormalFile(bad)), std::string::npos) << err;
            EXPECT_EQ(err.find(NormalFile(bad), said + 1), std::string::npos) << "said once: " << err;
            const std::string why = f.fault[0] == 'c' ? f.why : f.why + std::to_string(bad) + " is not played from it\n";
            EXPECT_NE(err.find(why), std::string::npos) << err;
            LeaveEndScreen(true);
            EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
        }
    }
}

// The stage that follows each result, from stage 11 being played (the counter reads 12).
TEST_F(StageRunningTest, ResultsChooseTheNextStage)
{
    AddNormalLevels(40);
    struct Case {
        int result, nextStage;
    };
    const Case cases[] = { { 1, 12 }, { -1, 10 }, { 5, 16 }, { -2, 120 }, { 3, 12 } };
    g_JumpStage = 120;
    for (const Case& c : cases) {
        g_GameState = GAME_STATE_PLAYING;
        g_Stage = 11;
        g_LevelPending = 1;
        GameRunPass(); // starts stage 11 and plays one frame that goes on
        ASSERT_EQ(g_Stage, 12);
        unloads = 0;
        g_Score = 100;
        g_PendingScore = 50;
        results.push_back(c.result);
        GameRunPass();
        EXPECT_EQ(unloads, 1);
        EXPECT_EQ(g_Stage, c.nextStage) << c.result;
        EXPECT_EQ(g_LevelPending, 1);
        EXPECT_EQ(g_Score, 150);
        EXPECT_EQ(g_PendingScore, 0);
    }
    // Back from stage 1 stays at stage 1.
    g_Stage = 1;
    g_LevelPending = 1;
    GameRunPass();
    results.push_back(-1);
    GameRunPass();
    EXPECT_EQ(g_Stage, 1);
}

TEST_F(StageRunningTest, PauseFreezesPlayUntilPressedAgain)
{
    AddNormalLevels(2);
    StartNewGame();
    const int before = updates;
    g_Input.keyTyped = 1;
    g_Input.lastKey = 'P';
    GameRunPass();
    EXPECT_EQ(g_Paused, 1);
    EXPECT_EQ(g_Input.keyTyped, 0);
    results.push_back(1); // would end the level if play ran
    for (int i = 0; i < 3; i++)
        GameRunPass();
    EXPECT_EQ(updates, before);
    EXPECT_EQ(frozenFrames, 4);
    EXPECT_EQ(unloads, 0);
    g_Input.keyTyped = 1;
    g_Input.lastKey = 'P';
    GameRunPass();
    EXPECT_EQ(g_Paused, 0);
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(unloads, 1);
}

// P with the in-game quit box open does nothing: no pause under the box, the pointer stays on
// the box, and no P is left waiting to pause play once the box is answered.
TEST_F(StageRunningTest, PDoesNothingWhileTheQuitBoxIsOpen)
{
    AddNormalLevels(2);
    StartNewGame();
    g_InGameQuitBox = 1;
    GameRunPass(); // the box's frozen frame frees the pointer
    g_Input.mouseX = 17;
    g_Input.mouseY = 23;
    g_Input.keyTyped = 1;
    g_Input.lastKey = 'P';
    GameRunPass();
    EXPECT_EQ(g_Paused, 0);
    EXPECT_EQ(g_Input.mouseX, 17);
    EXPECT_EQ(g_Input.mouseY, 23);
    g_InGameQuitBox = 0;
    const int before = updates;
    GameRunPass();
    EXPECT_EQ(g_Paused, 0);
    EXPECT_EQ(updates, before + 1);
}

class EndScreenTest : public PlayShellTest {
protected:
    // A game at stage 1 that ends in this pass with the given score.
    void LoseWithScore(int score)
    {
        AddNormalLevels(2);
        StartNewGame();
        g_Score = score;
        results.push_back(2);
        GameRunPass();
    }
};

TEST_F(EndScreenTest, GameOverLasts750FramesAndKeepsAQualifiedScore)
{
    LoseWithScore(123456);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(g_GameOverTimer, 749);
    EXPECT_EQ(g_ScoreQualified, 1);
    EXPECT_EQ(g_Input.captureMouse, 0);
    int passes = 1;
    while (g_GameState == GAME_STATE_PLAYING && passes < 1000) {
        GameRunPass();
        passes++;
    }
    EXPECT_EQ(passes, 750);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(started.size(), 1u) << "no level after game over";

    // A restart of the program reads the entry back.
    ResetHighScores();
    LoadHighScores();
    EXPECT_EQ(g_HighScores[0][6].score, 123456);
    EXPECT_EQ(g_HighScores[0][7].score, 100000);
}

TEST_F(EndScreenTest, ScoreEqualToTheTenthDoesNotQualify)
{
    LoseWithScore(25000);
    EXPECT_EQ(g_ScoreQualified, 0);
    EXPECT_EQ(g_HighScores[0][9].score, 25000);
    EXPECT_STREQ(g_HighScores[0][9].name, "Z.O.V.");
}

// The pointer shows where the player must click (the quit box over the frozen frame, a game-over
// screen whose score entered a table) and never over play itself, which holds the mouse.
TEST_F(EndScreenTest, PointerShowsOverTheQuitBoxAndAWaitingEndScreen)
{
    const auto pointerAt = [](int x, int y) {
        Image capture = {};
        g_RenderContext.CaptureToImage(&capture);
        const uint8_t* p = capture.pixels + ((size_t)(y + 16) * capture.width + x + 16) * 4;
        const bool blue = capture.pixels != nullptr && p[2] > 200 && p[0] < 60 && p[1] < 60;
        free(capture.pixels);
        return blue;
    };
    AddNormalLevels(2);
    StartNewGame();
    g_Input.mouseX = 100;
    g_Input.mouseY = 80;
    GameRunPass();
    EXPECT_FALSE(pointerAt(100, 80)) << "in play";
    g_Input.keyDown[VK_ESCAPE] = 1;
    GameRunPass();
    ASSERT_EQ(g_InGameQuitBox, 1);
    GameRunPass();
    EXPECT_TRUE(pointerAt(100, 80)) << "over the quit box";
    g_InGameQuitBox = 0;
    GameRunPass();
    EXPECT_FALSE(pointerAt(100, 80)) << "back in play";

    g_Score = 123456;
    results.push_back(2);
    GameRunPass();
    ASSERT_GT(g_GameOverTimer, 0);
    GameRunPass();
    EXPECT_TRUE(pointerAt(100, 80)) << "over the game-over screen";
}

// Each way out of the game-over screen returns to the menu with slot 103 loaded again.
TEST_F(EndScreenTest, LeftClickRightButtonAndEscapeLeave)
{
    struct Case {
        const char* name;
        int left, right, escape;
    };
    const Case cases[] = { { "left click", 1, 0, 0 }, { "right button", 0, 1, 0 }, { "escape", 0, 0, 1 } };
    for (const Case& c : cases) {
        LoseWithScore(0);
        g_RenderContext.FreeTexture(103);
        g_Input.leftButton = c.left;
        g_Input.rightButton = c.right;
        g_Input.keyDown[VK_ESCAPE] = c.escape;
        GameRunPass();
        EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU) << c.name;
        EXPECT_EQ(g_GameOverTimer, 0) << c.name;
        EXPECT_EQ(g_InGameQuitBox, 0) << c.name;
        EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0) << c.name;
        EXPECT_TRUE(g_RenderContext.IsTextureValid(103)) << c.name;
        g_Input.leftButton = g_Input.rightButton = 0;
    }
}

// The click that leaves the game-over screen is spent there: the button still held in the next
// pass chooses no item of the main menu, whichever lies under the pointer.
TEST_F(EndScreenTest, TheClickLeavingGameOverChoosesNoMenuItem)
{
    for (int row = 0; row < 2; ++row) {
        LoseWithScore(0);
        g_Input.mouseX = g_RenderContext.width / 2;
        g_Input.mouseY = (int)MainMenuRowY(row);
        g_Input.leftButton = 1;
        GameRunPass();
        ASSERT_EQ(g_GameState, GAME_STATE_MAIN_MENU) << row;
        GameRunPass();
        EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU) << row;
        g_Input.leftButton = 0;
    }
}

} // namespace
