// The level reveal of normal levels, the turrets of turret levels and the ray emitter of ray
// levels.
#pragma once

// The line that advances with the reveal (the scene and brick drawing read it).
extern float g_LevelIntroSweep;

// First frame of a level: starts the reveal or marks it absent, and sets up the turrets.
void StartLevelIntroAndTurrets();
void UpdateIntroSparks(float factor);
void UpdateTurrets(float factor);
void UpdateIntroPhase(float factor);
void UpdateRayEmitter(float factor);
// After the paddle's sub-steps: wakes and refills the turrets. True while they hold the
// paddle back from advancing.
bool UpdateTurretWake(float factor);
// Destroys every turret part within radius of (x, y) (the laser); returns how many.
int DestroyTurretPartsNear(float x, float y, float radius);
// A turret level is complete once the reserve and all four turrets are empty.
bool TurretLevelComplete();
