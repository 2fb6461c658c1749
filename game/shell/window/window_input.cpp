// The window procedure: messages become changes of the input record.
#include "game/shell/window/window_input.h"

#include <cstdio>

#include "game/shell/window/main_window.h"

int g_QuitRequested = 0;

// A key message's code comes from outside (a posted message may carry any number): one past the
// table would write beyond it, so such a code changes only lastKey.
static const int KEY_TABLE_SIZE = (int)(sizeof(g_Input.keyDown) / sizeof(g_Input.keyDown[0]));

static void OnKeyDown(HWND window, WPARAM code)
{
    g_Input.lastKey = (int)code;
    g_Input.keyTyped = 1;
    if (code < (WPARAM)KEY_TABLE_SIZE) {
        g_Input.keyDown[code] = 1;
    }
    // Shift and Control on their own are not typing.
    if (code >= VK_LSHIFT && code <= VK_RCONTROL) {
        g_Input.keyTyped = 0;
        return;
    }
    // Keypad operators and function keys F1 to F23 are not typing either.
    if (code >= VK_MULTIPLY && code <= VK_F23) {
        g_Input.keyTyped = 0;
    }
    // Keypad digits read as the digit characters.
    if (code >= VK_NUMPAD0 && code <= VK_NUMPAD9) {
        g_Input.lastKey = '0' + (int)(code - VK_NUMPAD0);
    }
    if (code == VK_F12) {
        PostMessageA(window, WM_QUIT, 0, 0);
    }
}

// The pointer is where the message says it was: the game takes one message a frame, so on a slow
// frame the pointer may already be far ahead of the message taken, and the moves and clicks
// still queued must each act at their own place. A click then lands where it was made, and the
// pointer drawn at a place shows that every message before the move there was taken.
static void TakePointerPlace(LPARAM place)
{
    g_Input.cursorPos.x = GET_X_LPARAM(place);
    g_Input.cursorPos.y = GET_Y_LPARAM(place);
    g_Input.mouseX = g_Input.cursorPos.x;
    g_Input.mouseY = g_Input.cursorPos.y;
}

// Captured (play), the mouse is read as its whole movement since the last recentring, which is
// where the pointer is now: the moves still queued then read only what came after it.
static void OnMouseMove(LPARAM place)
{
    if (g_Input.captureMouse != 1) {
        TakePointerPlace(place);
        return;
    }
    GetCursorPos(&g_Input.cursorPos);
    g_Input.mouseX = g_Input.cursorPos.x;
    g_Input.mouseY = g_Input.cursorPos.y;
    g_Input.cursorPos.x = g_Screen.centreX;
    g_Input.cursorPos.y = g_Screen.centreY;
    SetCursorPos(g_Screen.centreX, g_Screen.centreY);
}

// A button acts at its own place, unless the game holds the mouse: then its place is no
// movement of the paddle.
static void OnButton(int* button, int down, LPARAM place)
{
    *button = down;
    if (g_Input.captureMouse != 1) {
        TakePointerPlace(place);
    }
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_Input.wheel = 0;
    switch (message) {
    case WM_DESTROY:
        g_QuitRequested = 1;
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        return 0;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return 1;
    case WM_KEYDOWN:
        OnKeyDown(window, wParam);
        break;
    case WM_KEYUP:
        if (wParam < (WPARAM)KEY_TABLE_SIZE) {
            g_Input.keyDown[wParam] = 0;
        }
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnButton(&g_Input.leftButton, message == WM_LBUTTONDOWN ? 1 : 0, lParam);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        OnButton(&g_Input.rightButton, message == WM_RBUTTONDOWN ? 1 : 0, lParam);
        break;
    case WM_MOUSEWHEEL: {
        const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (delta > 0) {
            g_Input.wheel = -1;
        } else if (delta < 0) {
            g_Input.wheel = 1;
        }
        break;
    }
    case WM_DEVICECHANGE:
        OnDeviceChange(wParam, lParam);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void OnDeviceChange(WPARAM event, LPARAM header)
{
    const DEV_BROADCAST_HDR* const common = (const DEV_BROADCAST_HDR*)header;
    if (common == nullptr || common->dbch_devicetype != DBT_DEVTYP_VOLUME) {
        return;
    }
    const DEV_BROADCAST_VOLUME* const volume = (const DEV_BROADCAST_VOLUME*)header;
    if ((volume->dbcv_flags & DBTF_MEDIA) == 0) {
        return;
    }
    if (event == DBT_DEVICEARRIVAL) {
        FILE* const file = OpenDataFile("DATA/AIDE0.TXT", "rb");
        if (file != nullptr) {
            fclose(file);
            g_Input.mediaRemoved = 0;
        }
    } else if (event == DBT_DEVICEREMOVECOMPLETE) {
        g_Input.mediaRemoved = 1;
    }
}

int PumpOneMessage()
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        return 1;
    }
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got < 0) {
        return 1;
    }
    if (message.message == WM_QUIT) {
        return (int)message.wParam;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return 1;
}

void RecentreCursor()
{
    g_Input.cursorPos.x = g_Screen.centreX;
    g_Input.cursorPos.y = g_Screen.centreY;
    g_Input.mouseX = g_Screen.centreX;
    g_Input.mouseY = g_Screen.centreY;
    SetCursorPos(g_Screen.centreX, g_Screen.centreY);
}
