/*
 * Keeps the play clock as a function pointer that is never null: passing null restores the one
 * returning 1.0.
 */
#include "game/play_frame.h"

namespace {
float UnitFactor() { return 1.0f; }
PlayClock g_PlayClock = UnitFactor;
}

void SetPlayClock(PlayClock clock) { g_PlayClock = clock ? clock : UnitFactor; }
int UpdateGameFrame() { return 0; }
void DrawFrozenGameFrame() {}
