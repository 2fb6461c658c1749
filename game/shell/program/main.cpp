// The program's main: the game starts from its Windows-style entry.
#include "game/shell/program_entry.h"

int main()
{
    return WinMain(g_AppInstance, nullptr, nullptr, SW_SHOWNORMAL);
}
