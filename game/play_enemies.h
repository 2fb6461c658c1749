// Enemies and the boss in play: their scripts' LOOP runs, shots, smoke, thunder and gigablitz,
// contact with the paddle, and the respawn of destroyed enemies at their generators.
#pragma once

void TickEnemyRespawn(float factor);
void UpdateBoss(float factor);
void UpdateEnemies(float factor);
