// The program: the game's window, start-up, the main loop and shutdown, in the folder that holds
// the data set. Exit status 1 when the game could not start (no data set, no graphics device).
#include "game/shell/files/data_set_folder.h"
#include "game/shell/program/game_main.h"
#include "game/shell/window/main_window.h"

int main()
{
    // Started from another folder, the game runs in its own when the data set lies there.
    char program[4096];
    GetModuleFileNameA(nullptr, program, sizeof program);
    if (!EnterDataSetFolder(program))
        return 1;
    OpenMainWindow(g_AppInstance, SW_SHOWNORMAL);
    if (!GameStartup())
        return 1;
    while (GameRunPass()) {
    }
    GameShutdown();
    PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
    return 0;
}
