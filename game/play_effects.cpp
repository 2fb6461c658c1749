/*
 * Holds the starting values of the magnet, shockwave, fire button, wall and gem state. The updates
 * take their arguments and change none of it.
 */
#include "game/play_effects.h"

float g_MagnetEnergy = 0;
int g_MagnetArmed = 0;
int g_FireHeld = 0;
int g_WallTimer = 0;
float g_ShockwaveTimer = 0;
int g_ShockwaveLength = 1;
float g_ShockwaveX = 0, g_ShockwaveY = 0;
int g_GemFlags[GEM_COUNT] = {};

void UpdateFireButton(const PlayInput&) {}
void UpdateShockwave(float) {}
void UpdateMagnet(const PlayInput&, float) {}
void UpdateParticlesAndMissiles(const PlayInput&, float) {}
void UpdateBubbleWall() {}
void UpdateCapsulesAndGems(float) {}
