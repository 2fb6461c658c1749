// Checks what a scripted run of the real program left behind: its screen captures, X dumps of
// the window, saved files and captured sound. One command per call; prints one line and exits
// 0 when the check holds, 1 (with the reason) when it does not.
#include "e2e_commands.h"

int main(int argc, char** argv)
{
    return RunE2eCheck(argc, argv);
}
