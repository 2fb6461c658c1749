// Cursor position tracking and warping over SDL.
#include "platform/cursor.h"

#include "platform/input_queue.h"
#include "platform/window_internal.h"

// Keeps a cursor handle and a display count, and shows the system cursor only when the handle is
// not null and the count is at least 0. Positions come from the tracked position, which a move
// updates before it warps SDL's pointer and queues the matching message.
static HCURSOR s_Cursor = (HCURSOR)(intptr_t)1;
static int s_DisplayCount = 0;

static void ApplyCursorVisibility()
{
    if (!EnsureVideo()) {
        return;
    }
    SDL_ShowCursor(s_Cursor != nullptr && s_DisplayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr) {
        return FALSE;
    }
    *point = TrackedCursorPosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    const POINT current = TrackedCursorPosition();
    if (current.x == x && current.y == y) {
        return TRUE;
    }
    SetTrackedCursorPosition(x, y);
    HWND__* const window = MainPlatformWindow();
    if (window != nullptr && !window->destroyed) {
        int sdlX = 0;
        int sdlY = 0;
        SDL_GetMouseState(&sdlX, &sdlY);
        // SDL reports motion only when its pointer really moves, so a warp is announced as
        // expected only when its position differs.
        if (sdlX != x || sdlY != y) {
            ExpectWarpMotion(x, y);
        }
        SDL_WarpMouseInWindow(window->sdlWindow, x, y);
        QueueMouseMove(x, y);
    }
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = s_Cursor;
    s_Cursor = cursor;
    ApplyCursorVisibility();
    return previous;
}

int ShowCursor(BOOL show)
{
    s_DisplayCount += show ? 1 : -1;
    ApplyCursorVisibility();
    return s_DisplayCount;
}
