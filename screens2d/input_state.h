// The input record the window fills and every screen reads, and the window's title.
#pragma once

#include "platform/win32.h"

struct InputState {
    int keyDown[512];
    int lastKey;
    int keyTyped;
    int mouseX;
    int mouseY;
    int leftButton;
    int rightButton;
    int wheel;
    int captureMouse;
    int mediaRemoved;
    POINT cursorPos;
};

// Filled by the window procedure of the shell.
extern InputState g_Input;

// The title of the game's window, read from the settings at start-up.
extern char g_WindowTitle[1024];
