// Adding to and removing from the play lists of flying items, capsules, impacts, shots and score
// markers. A full list refuses additions; a removal moves the last entry into the freed slot.
#pragma once

void RemoveBall(int index);
void RemoveFallingItem(int index);
void RemoveFallingCapsule(int index);
void RemoveBrickImpact(int index);
void RemovePaddleShot(int index);

// Falling items by kind: 0 trail or intro spark, 1 bubble, 2 spark, 3 debris, 4 missile, 5 smoke,
// 6 fire spark, 7 missile trail. `parameter` goes into the size.
void SpawnFallingItem(float x, float y, float parameter);
void SpawnBubbleItem(float x, float y, float parameter);
void SpawnSpark(float x, float y, float parameter, float vx, float vy);
void SpawnDebris(float x, float y, float parameter, float vx, float vy);
// A missile's velocity is the last ball-paddle contact normal; its size half the parameter.
void SpawnMissile(float x, float y, float parameter);
void SpawnSmoke(float x, float y, float parameter, float vx, float vy);
void SpawnFireItem(float x, float y, float parameter);
void SpawnTrailItem(float x, float y, float parameter);
void SpawnHeldTrailItem(float x, float y, float parameter);

// Refused near another capsule, outside x 0.1..0.9 or when 512 fall.
void AddFallingCapsule(int code, float x, float y, float fallSpeed);
// An impact over the whole brick under the cell, at its top-left cell.
void AddBrickImpact(int column, int row);
void AddPaddleShot(float x, float y);
void AddScoreMarker(int points, float x, float y);
void UpdateScoreMarkers(float dt);

// Breakable cells (not empty, value below 5000) in the rows that overlap the band.
int CountBreakableCellsInBand(float y, float height);
// Percent of all cells of the rows overlapping [y, y + g_ViewDepth] that are breakable.
float BreakablePercentInBand(float y);
// Chance in percent that a broken brick drops a capsule at the current level stage.
int CapsuleDropChance();
unsigned int MaxUnsigned(unsigned int a, unsigned int b);
