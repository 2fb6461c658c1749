// The life of the game once its window exists: start-up, one pass of the main loop per frame,
// shutdown. GameMain runs the three in turn; tests step the passes themselves.
#pragma once

#include "platform/win32.h"

// Loads everything in order and leaves the main menu ready. Returns 1 when the loop may run; 0
// when the data set is missing (one stderr line) or no graphics device could be created (the
// troubleshooting page is written; nothing is saved).
int GameStartup();
// One frame of the main loop. Returns 1 while the loop goes on, 0 once g_ExitCode ends it.
int GameRunPass();
// Saves the settings and scores and releases everything.
void GameShutdown();
// The whole life of the game once the window exists.
void GameMain();

// Opens the window, runs the game, then asks the window to close; returns 0.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Writes troubleshooting.html in the current folder with the adapter's name.
void WriteTroubleshootingPage();
// The name of the first display adapter (a static buffer of 128 bytes; empty when unknown).
const char* GetDisplayAdapterName();

// Read from data/gamename.ini at start.
extern char g_GameName[512];
extern char g_GameSubTitle[512];
