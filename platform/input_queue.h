// What the cursor file shares with the message queue: the tracked cursor position and the
// queueing of mouse moves.
#pragma once

#include "platform/win32_types.h"

POINT TrackedCursorPosition();
void SetTrackedCursorPosition(int x, int y);
// The next SDL motion event to exactly (x, y) comes from our own warp and is dropped.
void ExpectWarpMotion(int x, int y);
// Queues a WM_MOUSEMOVE at (x, y) for the main window, merged into a move at the queue's tail.
void QueueMouseMove(int x, int y);
