// The request the new-game screen hands to the playing state.
#include "game/shell/new_game_screen.h"

int g_NewGameRequested = 0;
int g_StartFromCode = 0;
