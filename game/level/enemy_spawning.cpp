// Enemies in play: spawning at a generator or a point, removal, and the respawn queue.
#include <cmath>
#include <cstring>

#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/play_records.h"

// A generator that names no usable type spawns nothing.
static bool TypeCanSpawn(int type)
{
    return type >= 0 && type < MAX_ENEMY_TYPES && g_EnemyTypeUsable[type] != 0;
}

// What every spawn sets; the other members keep what the slot held.
static EnemyInstance& StartEnemy(int type, float x, float y, int generator)
{
    EnemyInstance& e = g_Enemies[g_EnemyCount];
    e.generatorIndex = generator;
    e.x = x;
    e.y = y;
    e.rx = e.ry = e.rz = 0.0f;
    e.zoom = 1.0f;
    e.phase = (float)(GameRand() % 100) * 0.01f;
    e.animRate = g_EnemyTypeGroups[type] >= 0 ? 0.1f : 0.02f;
    e.status = 0;
    e.spareInts2[0] = e.spareInts2[1] = 0;
    e.animFrame = 0;
    e.nextAnimFrame = 1;
    e.Tir = 1;
    e.t = 0.0f;
    e.enemyType = type;
    e.flottant[3] = e.flottant[4] = 0.0f;
    e.pointsdevie = 0;
    for (int32_t& v : e.spareInts) v = 0;
    e.hitPoints = g_EnemyTypeLife[type];
    return e;
}

void SpawnEnemyAtGenerator(int generator)
{
    // A full table or a generator the level cannot hold would be written or read past its end.
    if (g_EnemyCount >= MAX_ENEMIES || generator < 0 || generator >= LEVEL_GENERATORS) return;
    const EnemyGenerator& g = g_Level.generators[generator];
    if (!TypeCanSpawn(g.enemyType)) return;
    EnemyInstance& e = StartEnemy(g.enemyType, g.x, g.y, generator);
    const float length = sqrtf(g.dirX * g.dirX + g.dirY * g.dirY);
    // A generator without a direction starts its enemy at rest.
    if (length > 0.0f && std::isfinite(length)) {
        e.vx = g.dirX / length * 0.001f;
        e.vy = g.dirY / length * 0.001f;
    } else {
        e.vx = e.vy = 0.0f;
    }
    ++g_EnemyCount;
}

void SpawnEnemyAt(int type, float x, float y)
{
    if (g_EnemyCount >= MAX_ENEMIES || !TypeCanSpawn(type)) return;
    StartEnemy(type, x, y, -1);
    ++g_EnemyCount;
}

int FindBallHeldByEnemy(int index)
{
    for (int b = g_BallCount - 1; b >= 0; --b) {
        if (g_Balls[b].stickState != 0 && g_Balls[b].holderEnemy == index) return b;
    }
    return -1;
}

void RemoveEnemy(int index)
{
    if (index < 0 || index >= g_EnemyCount) return;
    const int last = g_EnemyCount - 1;
    // Every ball the enemy held is let go (a second one would stay held by an enemy that is gone);
    // those of the enemy moved into the slot follow it.
    for (int b = 0; b < g_BallCount; ++b) {
        GameBall& ball = g_Balls[b];
        if (ball.stickState == 0) continue;
        if (ball.holderEnemy == index) {
            ball.stickState = 0;
            ball.holderEnemy = -1;
        } else if (ball.holderEnemy == last) {
            ball.holderEnemy = index;
        }
    }
    g_Enemies[index] = g_Enemies[last];
    g_EnemyCount = last;
}

void ClearEnemyRespawnQueue() { g_EnemyRespawnCount = 0; }

void PushEnemyRespawn(int generator)
{
    if (g_EnemyRespawnCount >= RESPAWN_QUEUE_SIZE) return;
    g_EnemyRespawnQueue[g_EnemyRespawnCount++] = generator;
}

int PopEnemyRespawn()
{
    if (g_EnemyRespawnCount <= 0) return -1;
    const int first = g_EnemyRespawnQueue[0];
    memmove(g_EnemyRespawnQueue, g_EnemyRespawnQueue + 1, (size_t)(g_EnemyRespawnCount - 1) * sizeof(int));
    --g_EnemyRespawnCount;
    return first;
}

int RespawnNextEnemy(float lineY)
{
    while (g_EnemyRespawnCount > 0) {
        const int g = PopEnemyRespawn();
        if (g < 0 || g >= LEVEL_GENERATORS) return -2;
        if (lineY > g_Level.generators[g].y) {
            if (g_EnemyCount < MAX_ENEMIES) SpawnEnemyAtGenerator(g);
            return g;
        }
    }
    return -2;
}
