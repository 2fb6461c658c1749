/*
 * Supplies the level-kind steps with fixed answers: the turrets never hold the paddle back and a
 * turret level counts as complete.
 */
#include "game/play_level_kinds.h"

float g_LevelIntroSweep = 0;

void StartLevelIntroAndTurrets() {}
void UpdateIntroSparks(float) {}
void UpdateTurrets(float) {}
void UpdateIntroPhase(float) {}
void UpdateRayEmitter(float) {}
bool UpdateTurretWake(float) { return false; }
int DestroyTurretPartsNear(float, float, float) { return 0; }
bool TurretLevelComplete() { return true; }
