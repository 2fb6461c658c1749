// The screen state of the main loop and the codes that end it.
#include "game/shell/window/shell_state.h"

int g_GameState = GAME_STATE_MAIN_MENU;
int g_ExitCode = 0;
int g_MenuExitCode = 1;
int g_OptionsEntryResolution = 1;
