// One frame of play and the frozen frame shown while play is paused.
#pragma once

// Where play takes each frame's time factor (elapsed ms / 17): the shell hands in its frame
// timer; until then, and in tests, every frame has factor 1. Play bounds the factor it uses.
using PlayClock = float (*)();
void SetPlayClock(PlayClock clock);
// What the first frame of a level calls to restart that clock (nothing until set).
using PlayClockRestart = void (*)();
void SetPlayClockRestart(PlayClockRestart restart);

// Whether frames of play are drawn (the default) or only played: an undrawn frame makes the
// play-state changes its drawing would make, so a run that draws only now and then plays as a
// drawn run does (a test playing minutes of a stage draws only the frames it looks at). Without
// a device no frame is drawn either way.
void SetPlayFramesDrawn(bool drawn);
bool PlayFramesDrawn();

// Advances play by one frame of the clock and draws the scene in the middle of it.
// 0 the level goes on; 2 the last life was lost; -2 a stage number was typed (g_JumpStage);
// otherwise the level ended: 1 next stage, -1 back, 5 skip ahead.
int UpdateGameFrame();
// Shows the play scene from the camera without moving anything, and frees the cursor.
void DrawFrozenGameFrame();
