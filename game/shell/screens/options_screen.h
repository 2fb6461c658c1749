// The options screen: one row per setting, changed by a click, and the sound engine's stop.
#pragma once

#include "game/level/menu_frame.h"

// The rows of the screen and the action of a left or right click on one.
void OptionsScreen();
// Stops the music and frees every sound effect; the cues stay silent until the engine restarts.
void StopSoundEngine();

// The y of row k, shared with the tests: H / 2 + k rows.
float OptionsRowY(int row);
// The frame behind the rows.
MenuFrameBox OptionsFrame();
