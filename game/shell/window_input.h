// The window procedure and the input record it keeps.
#pragma once

#include "platform/win32.h"
#include "screens2d/input_state.h"

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Removable-media notices: the data's volume leaving or coming back.
void OnDeviceChange(WPARAM event, LPARAM header);
// Takes and handles one waiting message: returns the quit code for WM_QUIT, else 1.
int PumpOneMessage();
// Puts the cursor back at the centre of the screen.
void RecentreCursor();
