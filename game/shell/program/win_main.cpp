// The program entry.
#include "game/shell/program/game_main.h"
#include "game/shell/window/main_window.h"

// Opens the window, runs GameMain until it returns, then posts WM_CLOSE and returns 0.
int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    OpenMainWindow(instance, showCommand);
    GameMain();
    PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
    return 0;
}
