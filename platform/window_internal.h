// What the window, message, cursor and device files of platform/ share about the window.
#pragma once

#include <SDL2/SDL.h>

#include "platform/window.h"

struct HWND__ {
    SDL_Window* sdlWindow;
    WNDPROC procedure;
    int width;
    int height;
    bool destroyed;
    bool isDesktop;
};

// Initialises SDL's video once; returns 1 when video is available.
int EnsureVideo();
// From then on a SIGHUP queues the window's close (messages.cpp), unless it was ignored; it and
// SDL's SIGINT and SIGTERM restart the system call they arrive in.
void CatchHangUp();
// The window that SDL's events are delivered to (the last one created), or null.
HWND__* MainPlatformWindow();
// The SDL window behind a handle, or null.
SDL_Window* SdlWindowOf(HWND window);
