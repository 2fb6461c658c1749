// A clean play state for the tests of the particles, missiles, capsules, enemies, boss and level
// kinds: the play fixture's state plus full energy, no safe time, no magnet, wall or shockwave,
// the view at the bottom screen, and no level kind.
#pragma once

#include "game/level/play_records.h"
#include "game/play/play_frame_state.h"

void ResetHazards(unsigned int seed = 1);
// A missile of size parameter `size` at (x, y) flying at (vx, vy), as an enemy fires it.
FallingItem& AddTestMissile(float x, float y, float vx, float vy, float size = 1.0f);
int CountItemsOfKind(int kind);
// One play-frame pass of the particles with the given left button.
void StepParticles(int leftButton, float factor = 1.0f);
