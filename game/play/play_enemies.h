// Enemies and the boss in play: their scripts' LOOP runs, shots, smoke, thunder and gigablitz,
// contact with the paddle, and the respawn of destroyed enemies at their generators.
#pragma once

// Seconds until the next respawn attempt.
extern int g_RespawnTimer;
// Milliseconds of play counted toward the next one-second tick of the respawn timer.
extern float g_RespawnClockMs;
// The boss's gigablitz: its charge (90 down to 0; it drops at 30) and the falling blitz.
extern int g_GigablitzTimer;
extern int g_GigablitzFalling;
extern float g_GigablitzX, g_GigablitzY;

void TickEnemyRespawn(float factor);
void UpdateBoss(float factor);
void UpdateEnemies(float factor);
