// The game's benchmarks run the real start-up on the generated data set: a working folder in
// /tmp whose data/ links to the build's data, the user files under it, the offscreen video
// driver and the dummy audio driver unless the caller chose others.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/messages.h"

// Enters the folder once per process; false when it cannot be made.
inline bool EnterGameBenchFolder(const char* dataDir)
{
    static int entered = -1;
    if (entered >= 0)
        return entered == 1;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char folder[] = "/tmp/ruvex-game-bench-XXXXXX";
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

// Escape held as a player holds it to skip the logo intro and the start-up slides: a key
// repeating into the event queue, taken by the intro, then by its caller, then by the slides.
// ReleaseEscapeKey drops what start-up left of it, so the main menu does not take it.
inline void HoldEscapeKey() { QueueHeldKeyPresses(SDL_SCANCODE_ESCAPE, 40); }

inline void ReleaseEscapeKey() { ClearMessageQueue(); }
