// The playing state of the main loop: a new game, the choice and start of each stage's level,
// one frame of play (or a frozen frame while paused or asking to quit), the reaction to the
// frame's result, the end screens and the way back to the menu.
#pragma once

#include "game/play/play_level_kinds.h"

// Set by the new-game screen; the playing state then starts a game.
extern int g_NewGameRequested;
// Set by a valid level code: the game starts at g_CodeStage with g_CodeLives.
extern int g_StartFromCode;
// 1 while the next level must be chosen and started.
extern int g_LevelPending;
extern int g_Paused;
// 1 while the in-game quit box is shown over the frozen frame.
extern int g_InGameQuitBox;

// What the playing state calls of play. The real calls by default; tests put in their own to
// script the frame's result.
struct StagePlayCalls {
    // 0 when the level cannot be played: the stage is passed over.
    int (*startLevel)(const char* name);
    void (*unloadLevel)();
    int (*updateFrame)();
    void (*drawFrozenFrame)();
};
extern StagePlayCalls g_StagePlayCalls;
void UseRealStagePlayCalls();

// One pass of the playing state, including its answers to Escape and the right button.
void PlayingState();

// The last stage a game may reach: skipping onto it completes the game.
constexpr int LAST_STAGE = 299;
