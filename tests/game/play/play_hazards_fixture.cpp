/*
 * Prepares the globals that the hazard tests share and gives them short ways to fire a missile,
 * count items and run one particle pass. ResetHazards builds on ResetPlayState and must come
 * first, since the helpers append to or read the lists it empties.
 */
#include "play_hazards_fixture.h"

#include "game/level/enemy_definitions.h"
#include "game/level/game_state.h"
#include "game/play/play_effects.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_enemies.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"
#include "play_fixture.h"

void ResetHazards(unsigned int seed)
{
    ResetPlayState(seed);
    g_LevelKind = 0;
    g_Scroll = 3.0f;
    g_ViewDepth = 1.0f;
    g_PaddleEnergy = 100;
    g_Lives = 3;
    g_SafeTimer = 0;
    g_LevelEndCode = g_LevelEndTimer = 0;
    g_MagnetEnergy = 0.0f;
    g_MagnetArmed = 0;
    g_FireHeld = 0;
    g_WallTimer = 0;
    g_ShockwaveTimer = 0.0f;
    for (int& flag : g_GemFlags) flag = 0;
    g_LightningBoltCount = 0;
    g_CollisionTopOfScreen = 0;
    g_LaserChargeState = 0;
    g_RespawnTimer = 20;
    g_GigablitzTimer = g_GigablitzFalling = 0;
    g_TurretLevelValue = 0;
    // Column and row -1 mean that no brick has been picked as the ray emitter yet.
    g_RayTimer = -200.0f;
    g_RayColumn = g_RayRow = -1;
    for (int t = 0; t < MAX_ENEMY_TYPES; ++t) {
        g_EnemyTypeUsable[t] = 0;
        g_EnemyTypeShot[t] = 0;
        g_EnemyTypeGroupsPlay[t] = -1;
    }
}

FallingItem& AddTestMissile(float x, float y, float vx, float vy, float size)
{
    // SpawnMissile has no velocity parameters; the direction reaches it through these two globals,
    // so they must be set before the call and stay changed after it.
    g_PaddleHitNormalX = vx;
    g_PaddleHitNormalY = vy;
    SpawnMissile(x, y, size);
    // Relies on the new missile being the last entry of the list.
    return g_FallingItems[g_FallingItemCount - 1];
}

int CountItemsOfKind(int kind)
{
    int n = 0;
    for (int i = 0; i < g_FallingItemCount; ++i) n += g_FallingItems[i].kind == kind;
    return n;
}

void StepParticles(int leftButton, float factor)
{
    const PlayInput input{ leftButton, 0 };
    // The button state is updated before the magnet and the particles, the same relative order as
    // in a whole frame.
    UpdateFireButton(input);
    UpdateMagnet(input, factor);
    UpdateParticlesAndMissiles(input, factor);
}
