// The window of the game: class, title, desktop size, creation and the start-up pump.
#include "game/shell/window/main_window.h"

#include <cstring>

#include "game/shell/window/window_input.h"

HWND g_MainWindow = nullptr;
HINSTANCE g_AppInstance = nullptr;

static const int STARTUP_PUMP_ROUNDS = 50;

int OpenMainWindow(HINSTANCE instance, int showCommand)
{
    g_AppInstance = instance;

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = "APP";
    RegisterClassA(&windowClass);

    GetPrivateProfileStringA("Name", "WindowName", "3D Ruvex", g_WindowTitle, sizeof(g_WindowTitle),
        "data/gamename.ini");

    RECT desktop = { 0, 0, 0, 0 };
    GetClientRect(GetDesktopWindow(), &desktop);
    g_Screen.desktopWidth = desktop.right - desktop.left;
    g_Screen.desktopHeight = desktop.bottom - desktop.top;
    g_Screen.centreX = g_Screen.desktopWidth / 2;
    g_Screen.centreY = g_Screen.desktopHeight / 2;
    g_Screen.aspectFactor = 1.0f;

    g_MainWindow = CreateWindowExA(0, "APP", g_WindowTitle, WS_POPUP, 0, 0, g_Screen.desktopWidth,
        g_Screen.desktopHeight, nullptr, nullptr, instance, nullptr);
    ShowWindow(g_MainWindow, showCommand);
    UpdateWindow(g_MainWindow);

    memset(g_Input.keyDown, 0, sizeof(g_Input.keyDown));

    // Let the window settle: each of STARTUP_PUMP_ROUNDS rounds takes every message waiting, then
    // sleeps a millisecond. A window closed this early is kept: start-up then skips its intro and
    // the game ends at the first pass of its loop. F12's quit taken before the main loop is
    // dropped.
    g_QuitRequested = 0;
    for (int round = 0; round < STARTUP_PUMP_ROUNDS; round++) {
        while (PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE)) {
            PumpOneMessage();
        }
        Sleep(1);
    }
    return g_MainWindow != nullptr ? 1 : 0;
}
