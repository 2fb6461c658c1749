// The level reveal of normal levels, the turrets of turret levels and the ray emitter of ray
// levels.
#pragma once

// The line that advances with the reveal (the scene and brick drawing read it).
extern float g_LevelIntroSweep;
// Countdown between two puffs of the reveal ships' trail sparks.
extern float g_LevelIntroSparkTimer;

// A turret: a ring of parts turning around (x, y).
struct Turret {
    float x, y;
    float z; // 0 from the first frame
    int partCount;
    float rotation; // radians
    float fadeIn;   // 0..1
};
constexpr int TURRET_COUNT = 4;
extern Turret g_Turrets[TURRET_COUNT];
// Each turret's fire cycle, 100 down to -200 then back to 100.
extern float g_TurretFireTimers[TURRET_COUNT];
// 0 until the turrets wake; then the largest part count at waking.
extern int g_TurretsAwake;
// Countdown before the next wake or refill.
extern float g_TurretWakeTimer;
// The turret reserve: parts still to be handed out (the shell sets it from the stage).
extern int g_TurretLevelValue;
// Parts an emptied turret gets per refill.
extern int g_TurretRefillSize;
// The ray emitter: its cycle (200 down to -200), its cell (-1 when none) and the point it fires from.
extern float g_RayTimer;
extern int g_RayColumn, g_RayRow;
extern float g_RayX, g_RayY;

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
// Sets the turrets up from the reserve on a turret level; empties them on other levels.
void StartTurrets();
// A turret level is complete once the reserve and all four turrets are empty.
bool TurretLevelComplete();

// Where part j of a turret lies.
void TurretPartPosition(const Turret& turret, int part, float* x, float* y);
// A returned missile at (x, y) moving by (vx, vy) per factor unit meets a part of an awake
// turret: the part is destroyed for points. True when one was hit.
bool ReturnedMissileHitsTurret(float x, float y, float vx, float vy, float factor);
