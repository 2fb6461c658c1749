// Enemies and the boss in play: their scripts' LOOP runs, shots, smoke, thunder and gigablitz,
// contact with the paddle, and the respawn of destroyed enemies at their generators.
#pragma once

// Seconds until the next respawn attempt.
extern int g_RespawnTimer;
// The boss's gigablitz: its charge (90 down to 0; it drops at 30) and the falling blitz.
extern int g_GigablitzTimer;
extern int g_GigablitzFalling;
extern float g_GigablitzX, g_GigablitzY;

// The respawn attempt when the timer has run out, else one second off it in a frame that brings
// the play clock's second tick.
void TickEnemyRespawn(bool secondTick);
void UpdateBoss(float factor);
void UpdateEnemies(float factor);
