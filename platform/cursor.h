// The mouse cursor: position in screen pixels, moving it, and whether the system shows it.
// Moving the cursor to a new place queues a WM_MOUSEMOVE there, as the system does; SDL's own
// motion event for that move is dropped so the move is not seen twice.
#pragma once

#include "platform/win32_types.h"

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// A null cursor hides the system cursor over the window; any other shows it.
HCURSOR SetCursor(HCURSOR cursor);
// Display counter: the cursor shows while it is 0 or above. Returns the new count.
int ShowCursor(BOOL show);
