/*
 * Sleeps after a present when the driver can't tie it to the display's refresh. Configure picks
 * the period, or 0 for no pacing, and Wait moves a deadline on from call to call; configuring
 * again restarts the pacing.
 */
#include "platform/present_pacing.h"

#include <chrono>
#include <cstring>
#include <thread>

static int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static bool HeadlessVideoDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

void PresentPacer::Configure(SDL_Window* window, bool waitForDisplay)
{
    periodNs = 0;
    nextNs = 0;
    // Acts on the current GL context, so one must be current here.
    const bool swapControl = SDL_GL_SetSwapInterval(waitForDisplay ? 1 : 0) == 0;
    if (!waitForDisplay || swapControl || HeadlessVideoDriver()) {
        return;
    }
    SDL_DisplayMode mode{};
    int refreshHz = 60;
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    // A rate outside 30 to 500, such as SDL's 0 for unknown, leaves 60: a period of 16,666,666 ns.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate >= 30
        && mode.refresh_rate <= 500) {
        refreshHz = mode.refresh_rate;
    }
    periodNs = 1000000000LL / refreshHz;
}

void PresentPacer::Wait()
{
    if (periodNs == 0) {
        return;
    }
    const int64_t now = SteadyNowNs();
    if (nextNs > now) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(nextNs - now));
        // Steps from the deadline, not the wake-up, so small oversleeps don't add up.
        nextNs += periodNs;
    } else {
        // Late (a slow frame or the first present): pace from now, never catch up in a burst.
        nextNs = now + periodNs;
    }
}
