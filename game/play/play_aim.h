// Shots of enemies, the boss, turrets and ray bricks: a missile from a point along a direction.
#pragma once

// Missile speed per factor unit.
constexpr float MISSILE_SPEED = 0.005f;

// Spawns a missile at (x, y) flying along (dirX, dirY) at MISSILE_SPEED, with size parameter
// `size` (the missile is half as big). A direction of no length fires straight down.
void FireMissile(float x, float y, float dirX, float dirY, float size);
// A missile from (x, y) at the point (targetX, targetY).
void FireMissileAt(float x, float y, float targetX, float targetY, float size);
