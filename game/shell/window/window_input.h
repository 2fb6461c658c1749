// The window procedure and the input record it keeps.
#pragma once

#include "platform/win32.h"
#include "screens2d/input_state.h"

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Removable-media notices: the data's volume leaving or coming back.
void OnDeviceChange(WPARAM event, LPARAM header);
// Set once the window is gone (closed from the desktop, or by a termination signal, which
// arrives as a close): the program must end without waiting for input that can no longer come.
// Loops outside the main loop end when they see it, start-up skips what is left of the intro,
// the main loop ends and shutdown skips the closing page. F12 does not set it: its quit ends the
// main loop only, and shutdown then shows the closing page as after any other quit.
extern int g_QuitRequested;

// Takes and handles one waiting message: returns the quit code for WM_QUIT, else 1.
int PumpOneMessage();
// Puts the cursor back at the centre of the screen, and the mouse record with it: play reads the
// record's offset from the centre as the frame's movement, so the pointer's place before the
// recentring must not count as one.
void RecentreCursor();
