#include "game/shell/screens/stage_running.h"

#include <cstdio>

#include "game/frame/play_frame.h"
#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/level_sequence.h"
#include "game/level/level_start.h"
#include "game/level/menu_texts.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/shell/files/score_submitter.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/quit_boxes.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/window_input.h"
#include "sound/music_player.h"

int g_NewGameRequested = 0;
int g_StartFromCode = 0;
int g_LevelPending = 0;
int g_Paused = 0;
int g_InGameQuitBox = 0;

StagePlayCalls g_StagePlayCalls = { StartLevel, UnloadLevel, UpdateGameFrame, DrawFrozenGameFrame };

void UseRealStagePlayCalls() { g_StagePlayCalls = { StartLevel, UnloadLevel, UpdateGameFrame, DrawFrozenGameFrame }; }

namespace {

const int NEW_GAME_LIVES = 3;
const int FIRST_EXTRA_LIFE_SCORE = 100000;
const int LINE_STAGE_TITLE = 27;
// Results of one frame of play.
const int RESULT_GOING_ON = 0;
const int RESULT_GAME_OVER = 2;
const int RESULT_JUMP = -2;
const int RESULT_SKIP_AHEAD = 5;
const int RESULT_BACK = -1;
const int PAUSE_KEY = 'P';

void NewGame()
{
    SetPlayClock(FrameTimer);
    g_NextExtraLifeScore = FIRST_EXTRA_LIFE_SCORE;
    UnloadMenuBackdrop();
    g_Paused = 0;
    g_Stage = 1;
    g_LevelPending = 1;
    g_GameCompleteTimer = 0;
    g_NewGameRequested = 0;
    g_Lives = NEW_GAME_LIVES;
    g_Score = 0;
    g_ScoreQualified = 0;
    g_LevelEndCode = 0;
    g_LevelEndTimer = 0;
    g_LevelStartTimer = 0;
    for (int& gem : g_GemFlags)
        gem = 0;
    if (g_StartFromCode) {
        // A code may decode to a stage below 1 or negative lives: start no lower than stage 1
        // with no fewer than 0 lives.
        g_Lives = g_CodeLives < 0 ? 0 : g_CodeLives;
        g_Stage = g_CodeStage < 1 ? 1 : g_CodeStage;
        g_StartFromCode = 0;
    }
}

// One stage per pass: past the last stage the game is complete.
void SkipStage()
{
    g_Stage += 1;
    if (g_Stage >= LAST_STAGE) {
        g_LevelPending = 0;
        BeginGameComplete();
    }
}

// Starts the stage's level from the file; false when the level start refused it (and has said
// why), with the stage not started.
bool TryStageLevel(const char* name, int bonus)
{
    snprintf(g_StageTitle, sizeof g_StageTitle, "%s %d!", MenuText(LINE_STAGE_TITLE), g_Stage);
    g_ShownStage = g_Stage;
    g_BonusLevel = bonus;
    if (SoundCardOn()) {
        SetMusicFadeStep(0.01f);
        SetMusicFadeMode(1);
    }
    if (!g_StagePlayCalls.startLevel(name)) {
        if (SoundCardOn())
            SetMusicFadeMode(2);
        return false;
    }
    if (SoundCardOn()) {
        SelectMusicModule(g_Level.bossNumber != 0 ? g_BossMusic : g_LevelMusic[g_Stage % 5]);
        SetMusicFadeMode(2);
    }
    g_Stage += 1;
    g_LevelPending = 0;
    ResetFrameTimer();
    g_GameCompleteTimer = 0;
    g_Input.captureMouse = 1;
    // A key typed before the stage began (a P at the main menu, a letter of the name) was meant
    // for a menu: taken by the first frame of play, a P would stand the new stage frozen.
    g_Input.keyTyped = 0;
    // The mouse record starts at the screen's centre, where play reads no movement: until the
    // first move message, play takes its offset from the centre as the paddle's speed.
    g_Input.mouseX = g_Screen.centreX;
    g_Input.mouseY = g_Screen.centreY;
    g_StageTitleTimer = 6.0f * g_FrameRateRef;
    g_StageTitleBlink = 25.0f * g_FrameRateRef;
    return true;
}

void StartStageLevel(const char* name, int bonus)
{
    // A level that cannot be played is passed over as a missing one is: the stage is never
    // shown with what an earlier level left behind.
    if (!TryStageLevel(name, bonus))
        SkipStage();
}

bool NormalFileOfStage(int stage, char* name)
{
    return FindNormalLevelFile(StageToLevelNumber(stage), name) != 0;
}

bool NormalFileOfStage(int stage)
{
    char name[LEVEL_FILE_NAME_SIZE];
    return NormalFileOfStage(stage, name);
}

void ChooseLevel()
{
    const int stage = g_Stage;
    const int level = StageToLevelNumber(stage);
    const int ray = GetRayLevelIndex();
    const int turret = GetTurretLevelValue();
    char name[LEVEL_FILE_NAME_SIZE];
    g_LevelKind = 0;
    if (ray >= 0) {
        g_TurretLevelValue = turret;
        const int found = turret >= 0 ? FindTurretLevelFile(name) : FindRayLevelFile(ray, name);
        if (found) {
            char normal[LEVEL_FILE_NAME_SIZE];
            if (!NormalFileOfStage(stage, normal)) {
                SayUnplayableNormalLevel(level, stage);
                SkipStage();
                return;
            }
            g_LevelKind = turret >= 0 ? 2 : 1;
            if (TryStageLevel(name, 0))
                return;
            // A turret or ray level the level start refused: the stage's normal level plays, as
            // when that file is missing.
            g_LevelKind = 0;
            StartStageLevel(normal, 0);
            return;
        }
    }
    if (level >= 0) {
        if (FindNormalLevelFile(level, name)) {
            StartStageLevel(name, 0);
        } else {
            SayUnplayableNormalLevel(level, stage);
            SkipStage();
        }
        return;
    }
    if (NormalFileOfStage(stage - 1) && FindBonusLevelFile(~level, name) && NormalFileOfStage(stage + 1))
        StartStageLevel(name, 1);
    else
        SkipStage();
}

int NextStageFor(int result)
{
    switch (result) {
    case RESULT_JUMP:
        return g_JumpStage;
    case RESULT_SKIP_AHEAD:
        return g_Stage + 4;
    case RESULT_BACK:
        return g_Stage - 2;
    default:
        return g_Stage;
    }
}

void PlayFrame()
{
    // While the quit box is open P does nothing: a pause toggled under it would recentre the
    // pointer away from the box's answers, and a P left waiting would pause play after a no.
    if (g_Input.keyTyped == 1 && g_Input.lastKey == PAUSE_KEY) {
        g_Input.keyTyped = 0;
        if (g_InGameQuitBox == 0) {
            g_Paused = !g_Paused;
            RecentreCursor();
        }
    }
    int result = RESULT_GOING_ON;
    if (g_Paused || g_InGameQuitBox || g_Input.mediaRemoved)
        g_StagePlayCalls.drawFrozenFrame();
    else
        result = g_StagePlayCalls.updateFrame();
    if (g_InGameQuitBox == 1)
        InGameQuitBox();
    if (result == RESULT_GOING_ON || g_GameState != GAME_STATE_PLAYING)
        return;
    g_StagePlayCalls.unloadLevel();
    if (result == RESULT_GAME_OVER) {
        BeginGameOver();
        return;
    }
    const int next = NextStageFor(result);
    g_Stage = next < 1 ? 1 : next;
    g_LevelPending = 1;
    g_Score += g_PendingScore;
    g_PendingScore = 0;
}

// The right button leaves an end screen (and makes Escape count for nothing in this pass);
// Escape leaves an end screen or opens the quit box.
void ExitKeys()
{
    if (g_GameState != GAME_STATE_PLAYING)
        return;
    if (g_Input.rightButton) {
        g_Input.keyDown[VK_ESCAPE] = 0;
        if (EndScreenShowing())
            LeaveEndScreen(true);
        return;
    }
    if (g_Input.keyDown[VK_ESCAPE] != 1)
        return;
    g_Input.keyDown[VK_ESCAPE] = 0;
    if (EndScreenShowing())
        LeaveEndScreen(true);
    else
        g_InGameQuitBox = 1;
}

} // namespace

void PlayingState()
{
    if (g_NewGameRequested == 1)
        NewGame();
    if (g_LevelPending == 1)
        ChooseLevel();
    // A level started in this pass plays its first frame in it too.
    if (g_LevelPending == 0 && !EndScreenShowing())
        PlayFrame();
    if (g_GameState == GAME_STATE_PLAYING && g_GameCompleteTimer > 0)
        GameCompleteScreen();
    else if (g_GameState == GAME_STATE_PLAYING && g_GameOverTimer > 0)
        GameOverScreen();
    ExitKeys();
}
