// Small files the shell tests write into their working folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32_types.h"

// Writes text to path, creating the folders on the way.
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// A menu-text file of `count` entries "<prefix> <n>" closed by "END"; line 58 reads "Player".
std::string MenuTextFile(const std::string& prefix, int count = 100);
// Moves into a new folder of this name under the current one.
void EnterNewFolder(const std::string& name);
// A main script the start accepts, with what it names: two backdrops, the menu backdrop with one
// tile (whose picture is not there) and the level set data/niveaux/ holding the first stage's
// level file, niveau1.niv, empty: a level start refuses it, so every stage of a new game is still
// passed over.
void WriteMainScript();

// A counter that moves on by `countsPerRead` at every read (frequency 1,000,000): timed loops
// such as the start-up intro advance by themselves. UseManualClock ends it.
void UseSteppingClock(long long countsPerRead);
// The input as a run starts with it: no key or button held, the mouse not captured by play, the
// pointer where the platform has it.
void ResetShellInput();
// Hands a mouse button's message straight to the window procedure with the place of the pointer
// in the input record, as a queued button message carries its own place.
void SendButtonAtPointer(UINT message);
// The main window at w x h with a device on g_RenderContext, for the shell's drawing tests.
void OpenShellDevice(int width, int height);
// Pushes a key press by SDL scancode (down, and up when `release`) into the event queue.
void PushShellKey(int scancode, bool release = true);
// Pushes a left-button press and release at (x, y).
void PushShellClick(int x, int y);
// Pushes what SDL sends for a window closed from the desktop and for a termination signal.
void PushShellClose();
// A solid RGBA PNG of w x h, folders made on the way.
void WriteSolidPicture(const std::string& path, int width, int height, int r, int g, int b, int a = 255);
// A font strip: one 6-pixel block of the colour per character, a clear column after each.
void WriteFontStrip(const char* path, const char* characters, uint8_t r, uint8_t g, uint8_t b);
// The strips of the six image fonts in red, the menu's hover font in green.
void WriteMenuFontStrips();

// Runs the checks in a child process with the rights of an ordinary player (nobody, when the
// tests run as root, who reads and writes every file), in a new folder under /tmp that the player
// owns; the test fails when a check there failed. The child first runs asRoot, when given, with
// the rights the test has: it prepares what the player could not.
void AsPlayer(const std::function<void(const std::string& folder)>& checks,
    const std::function<void(const std::string& folder)>& asRoot = nullptr);
