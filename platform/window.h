// Window classes and the game's one window, over an SDL window with an OpenGL-capable surface.
// The desktop is the first display (or a size set for tests); a window placed at 0, 0 shares
// its pixel coordinates with the screen.
#pragma once

#include "platform/win32_types.h"

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Returns a non-zero atom, 0 when the class table is full or the name is missing.
WORD RegisterClassA(const WNDCLASSA* windowClass);

// Creates the window of a registered class; WS_POPUP gives a borderless window. Returns null
// when the class is unknown or no window can be made (one line on stderr).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
// Sends WM_DESTROY to the window procedure and hides the window for good.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

HWND GetDesktopWindow();
BOOL GetClientRect(HWND window, RECT* rect);

// Default handling: WM_CLOSE destroys the window; everything else returns 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once and returns its result.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HGDIOBJ GetStockObject(int object);

// Makes the desktop this size instead of the first display's (0, 0 returns to the display).
void SetDesktopSizeOverride(int width, int height);
