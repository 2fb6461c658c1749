// Particles, missiles, the magnet, the bubble wall, the shockwave, falling capsules and gems.
#pragma once

#include "game/play/play_frame_state.h"

// Ray and turret levels: how long the fire button may still hold missiles, and whether the
// button was up since the last capture.
extern float g_MagnetEnergy;
extern int g_MagnetArmed;
// The left button as play last read it on ray and turret levels (the drawing reads it).
extern int g_FireHeld;
// Frames left of the bubble wall.
extern int g_WallTimer;
// The shockwave ring: time left, its full length, and its centre.
extern float g_ShockwaveTimer;
extern int g_ShockwaveLength;
extern float g_ShockwaveX, g_ShockwaveY;
// Caught gems, one flag per gem code 555..559.
constexpr int FIRST_GEM_CODE = 555;
constexpr int GEM_COUNT = 5;
extern int g_GemFlags[GEM_COUNT];

void UpdateFireButton(const PlayInput& input);
void UpdateShockwave(float factor);
void UpdateMagnet(const PlayInput& input, float factor);
void UpdateParticlesAndMissiles(const PlayInput& input, float factor);
void UpdateBubbleWall();
// Moves the falling capsules and gems, applies the caught ones and the five-gem reward.
void UpdateCapsulesAndGems(float factor);
