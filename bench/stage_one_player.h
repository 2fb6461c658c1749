// Stage 1 of the generated data set played by a script: a new game as the new-game screen's start
// item begins it, then main-loop passes on a manual clock that moves 17 ms a pass, each taking one
// scripted message: a mouse move that steers the paddle under the lowest ball, or the press and
// release that launch a held ball. The play-pass and the real-window benchmarks share it, so both
// draw the same frames.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/level/game_state.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/play/play_frame_state.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/shell_state.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace stage_one {

constexpr int PASS_COUNTS = 17000; // the manual clock runs at 1,000,000 counts a second
// Passes of the level's reveal before the first launch click.
constexpr int WARM_UP_PASSES = 240;

inline void PushButton(bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = g_Screen.centreX;
    event.button.y = g_Screen.centreY;
    SDL_PushEvent(&event);
}

// The scripted player: one message a pass. A held ball is launched by a press and, a pass later,
// a release; otherwise the mouse moves from the centre by the paddle's distance to the lowest ball.
struct Player {
    bool pressed = false;
    int pass = 0;
    void Act()
    {
        pass++;
        if (pressed) {
            PushButton(false);
            pressed = false;
            return;
        }
        if (g_BallHeld && pass % 30 == 0) {
            PushButton(true);
            pressed = true;
            return;
        }
        const GameBall* lowest = nullptr;
        for (int i = 0; i < g_BallCount; i++) {
            if (lowest == nullptr || g_Balls[i].y > lowest->y)
                lowest = &g_Balls[i];
        }
        float distance = lowest ? lowest->x - g_Paddle.x : 0.0f;
        // A slow sweep while nothing is to be followed, so the paddle still moves.
        if (lowest == nullptr || g_BallHeld)
            distance = 40.0f * std::sin(pass * 0.05f);
        const int offset = (int)std::clamp(distance * 4.0f, -120.0f, 120.0f);
        QueueMouseMotion(g_Screen.centreX + (offset == 0 ? 1 : offset), g_Screen.centreY);
    }
};

inline void Pass(Player* player)
{
    player->Act();
    AdvanceManualClock(PASS_COUNTS);
    GameRunPass();
}

// A new game of stage 1 of the first level set, played through its reveal.
inline void StartStageOne(Player* player)
{
    g_LevelSetIndex = 0;
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/%s/", g_MainScript.levelFolders[0]);
    g_GameOverTimer = 0;
    g_GameCompleteTimer = 0;
    g_InGameQuitBox = 0;
    g_NewGameRequested = 1;
    g_GameState = GAME_STATE_PLAYING;
    for (int i = 0; i < WARM_UP_PASSES; i++)
        Pass(player);
}

inline bool PlayingStageOne()
{
    return g_GameState == GAME_STATE_PLAYING && g_GameOverTimer == 0 && g_GameCompleteTimer == 0 &&
        g_LevelPending == 0 && g_ShownStage == 1;
}

} // namespace stage_one
