// What a hit does to a brick, an enemy or the boss: damage, score, sound, particle bursts, the
// capsule drop of a destroyed brick, and the deaths of enemies and boss parts. The movers (balls,
// shots, missiles, the laser, bombs) decide when a hit happens and call these.
#pragma once

#include "game/level/play_records.h"

// Particle bursts at (x, y).
void SpawnStandardSparks(int count, float x, float y);
void SpawnLargeSparks(float x, float y);
void SpawnSatelliteSparks(float x, float y);
void SpawnDebrisBurst(float x, float y);

// Adds points times the score multiplier to the pending score.
void AwardPoints(int points);

// A bonus number 0..17 as a ball's brick drop draws it (0..16 for a bomb's blast).
int DrawBonusNumber(bool blast);
// The capsule roll for a brick destroyed at (column, row).
void RollCapsuleDrop(int column, int row, bool blast);

// A ball meets the brick at (column, row) (a cell with value above 0).
void BallHitsBrick(GameBall& ball, int column, int row);
// A paddle shot in the cell (column, row).
void ShotHitsBrick(PaddleShot& shot, int column, int row);
// A returned missile at (x, y) inside the brick at (column, row).
void MissileHitsBrick(float x, float y, int column, int row);
// The laser or a bomb's blast: any brick with value above 0 is destroyed at once. The laser's
// version adds its points, sound and sparks; the blast's points come once per blast.
bool DestroyBrickOutright(int column, int row);
void LaserHitsBrick(int column, int row);

// Enemy hits; they return 1 when the enemy died (and was removed). A shot or missile at (x, y).
int ShotHitsEnemy(int index, float x, float y);
int BallHitsEnemy(const GameBall& ball, int index);
// An enemy killed with points (a shot, a ball, a missile) or without (the wall line, touching
// the paddle).
void KillEnemy(int index, bool withPoints);
// An enemy the laser meets: killed with points, its explosion sounding once per spark.
void LaserKillsEnemy(int index);

// Boss parts: 0 body, 1 satellite 1, 2 satellite 2.
float BossPartX(int part);
float BossPartY(int part);
// The radius a ball or shot meets the part at.
float BossPartRadius(int part);
// A ball moving toward the part: energy, points, flash, capsule drop, deaths.
void BallDamagesBossPart(const GameBall& ball, int part);
// A paddle shot at (x, y): every part is tested; true when any was hit.
bool ShotHitsBoss(float x, float y);
void KillBoss();
