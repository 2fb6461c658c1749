/*
 * Supplies the enemy, boss and respawn steps as calls that change no state.
 */
#include "game/play_enemies.h"

void TickEnemyRespawn(float) {}
void UpdateBoss(float) {}
void UpdateEnemies(float) {}
