// The game's one window and the screen numbers.
#pragma once

#include "game/level/screen_metrics.h"
#include "platform/win32.h"
#include "screens2d/input_state.h"

extern HWND g_MainWindow;
extern HINSTANCE g_AppInstance;

// Registers the window class, reads the title, measures the desktop, opens the window, clears
// the key table and runs the start-up pump (everything the entry does before the game runs).
// Returns 1 when the window exists.
int OpenMainWindow(HINSTANCE instance, int showCommand);
