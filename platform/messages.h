// The Windows-style message queue. Input comes from SDL's events, converted when a message is
// looked for: keys become WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP for Alt, F10
// and keys pressed with Alt), buttons and the wheel their mouse messages, a close request
// WM_CLOSE. Mouse moves that arrive one after another collapse into one WM_MOUSEMOVE with the
// latest position, and a key's repeats add to the repeat count (lParam bits 0-15) of its
// key-down still waiting, so one message per frame never falls behind the mouse or a held key
// (the game takes such a key-down as one press). Messages are delivered in order, one per
// GetMessageA, to the window procedure by DispatchMessageA.
#pragma once

#include "platform/win32_types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// With minimum and maximum 0 every message qualifies; `window` null takes any window's.
BOOL PeekMessageA(MSG* message, HWND window, UINT minimum, UINT maximum, UINT removal);
// Waits for a message; returns 0 for WM_QUIT, -1 when no message can ever come (no video and
// an empty queue), otherwise 1.
BOOL GetMessageA(MSG* message, HWND window, UINT minimum, UINT maximum);
// Character messages are not made (the game reads virtual keys only); returns FALSE.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT with this code comes out once every other queued message has been taken.
void PostQuitMessage(int exitCode);

// Empties the queue, drops the SDL events not yet taken (with or without a window to take them)
// and forgets a pending quit (tests start from a clean queue).
void ClearMessageQueue();
// Number of messages waiting, after converting pending SDL events (tests).
int PendingMessageCount();
// Puts `count` presses of the key with this SDL scancode into the input, one key-down each, as
// a held key gives them to a game that takes every repeat before the next comes. They become
// messages as real input does (benchmarks and tools pass start-up as a player holding Escape
// does).
void QueueHeldKeyPresses(int scancode, int count);
// Puts a mouse move to window point (x, y) into the input, as the mouse gives it.
void QueueMouseMotion(int x, int y);
