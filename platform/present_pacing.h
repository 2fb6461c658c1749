#pragma once
#include <SDL2/SDL.h>
#include <cstdint>

// Presentation paced in software. A device asked to wait for the display at each present gets
// that from the driver's swap control; drivers without it (a virtual X server, some software GL)
// present at once, and a main loop that draws as fast as it can would then spend every core on
// frames nobody sees. The pacer sleeps out the rest of one display refresh instead. Headless
// drivers (offscreen, dummy) are never paced: tests and benchmarks run as fast as they can.
struct PresentPacer {
    int64_t periodNs = 0; // 0: not paced
    int64_t nextNs = 0;

    // Sets the swap interval for `waitForDisplay` and decides whether presents need pacing.
    void Configure(SDL_Window* window, bool waitForDisplay);
    // Called after each present: sleeps until one refresh period after the previous present.
    void Wait();
};
