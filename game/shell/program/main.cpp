// The program: the game's window, start-up, the main loop and shutdown. Exit status 1 when the
// game could not start (no data set, no graphics device).
#include "game/shell/game_main.h"
#include "game/shell/program_entry.h"

int main()
{
    OpenMainWindow(g_AppInstance, SW_SHOWNORMAL);
    if (!GameStartup())
        return 1;
    while (GameRunPass()) {
    }
    GameShutdown();
    PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
    return 0;
}
