// The screen state of the main loop and the codes that end it.
#pragma once

enum GameState {
    GAME_STATE_MAIN_MENU = 0,
    GAME_STATE_PLAYING = 1,
    GAME_STATE_HIGH_SCORES = 2,
    GAME_STATE_CREDITS = 3,
    GAME_STATE_NEW_GAME = 4,
    GAME_STATE_QUIT_CONFIRM = 5,
    GAME_STATE_OPTIONS = 6,
    GAME_STATE_LEVEL_EDITOR = 7,
    GAME_STATE_HELP = 11,
    GAME_STATE_PRESENTATION_PAGE = 36,
    GAME_STATE_PRESENTATION_SLIDESHOW = 37,
    GAME_STATE_QUIT = -1,
    GAME_STATE_QUIT_NOW = -666,
};

extern int g_GameState;
// 0 while the loop runs; 1 for a normal end, 2 when the player left by Escape on the main menu
// (config.txt is then not saved).
extern int g_ExitCode;
// The exit code a quit state hands to g_ExitCode.
extern int g_MenuExitCode;
// The resolution setting when the options screen was opened.
extern int g_OptionsEntryResolution;
