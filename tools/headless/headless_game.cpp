#include "tools/headless/headless_game.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "game/shell/program/game_main.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/window_input.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

int64_t s_SteppingCount = 0;
int64_t s_SteppingStep = 0;

int64_t ReadSteppingClock(void*)
{
    return s_SteppingCount += s_SteppingStep;
}

// No display and no sound card, unless the caller chose them, and the software renderer
// rasterising on the drawing thread unless the caller asked for threads: its rasteriser threads
// may unlock a frame's fence after the drawing thread freed it, a write into freed heap.
void SetHeadlessEnvironment()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "0", 0);
}

} // namespace

bool EnterGameFolder(const char* dataDir)
{
    static int entered = -1;
    if (entered >= 0)
        return entered == 1;
    SetHeadlessEnvironment();
    char folder[] = "/tmp/ruvex-game-XXXXXX";
    entered = mkdtemp(folder) && chdir(folder) == 0 && symlink(dataDir, "data") == 0 ? 1 : 0;
    if (entered) {
        FILE* ini = fopen("repertoire.ini", "w");
        if (ini) {
            fputs("[Path]\nGamePath=userdata/\n", ini);
            fclose(ini);
        }
    }
    return entered == 1;
}

void HoldEscapeKey() { QueueHeldKeyPresses(SDL_SCANCODE_ESCAPE, 40); }

void ReleaseEscapeKey() { ClearMessageQueue(); }

void UseSteppingClock(int64_t countsPerRead)
{
    s_SteppingStep = countsPerRead;
    const ClockSource stepping { ReadSteppingClock, 1000000, nullptr };
    SetClockSource(&stepping);
}

int64_t SteppingClockCount() { return s_SteppingCount; }

bool StartGameHeadless(int width, int height)
{
    SetHeadlessEnvironment();
    SetDesktopSizeOverride(width, height);
    // Ten seconds a read end the logo intro and the start-up slides within a few frames.
    UseSteppingClock(10000000);
    if (OpenMainWindow(nullptr, SW_SHOWNORMAL) != 1) {
        fprintf(stderr, "headless game: no window\n");
        return false;
    }
    HoldEscapeKey();
    const bool started = GameStartup() == 1;
    ReleaseEscapeKey();
    UseManualClock(1000000, SteppingClockCount());
    if (!started)
        fprintf(stderr, "headless game: the shell did not start\n");
    return started;
}

void EndGameHeadless()
{
    g_ExitCode = 1;
    g_QuitRequested = 1;
    GameShutdown();
}
