/*
 * Runs the per-frame clocks of the magnet, the shockwave and the bubble wall. The magnet is driven
 * by the left button on ray and turret levels, while the other two count down timers and take
 * enemies out of the shared g_Enemies list as they go. Both enemy loops advance the index only
 * past an enemy that stays.
 */
#include "game/play/play_effects.h"

#include <cmath>

#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_lists.h"

float g_MagnetEnergy = 0;
int g_MagnetArmed = 0;
int g_FireHeld = 0;
int g_WallTimer = 0;
float g_ShockwaveTimer = 0;
int g_ShockwaveLength = 1;
float g_ShockwaveX = 0, g_ShockwaveY = 0;
int g_GemFlags[GEM_COUNT] = {};

void UpdateFireButton(const PlayInput& input)
{
    if (MagnetLevel()) g_FireHeld = input.leftButton;
}

void UpdateMagnet(const PlayInput& input, float factor)
{
    if (!MagnetLevel()) return;
    if (input.leftButton == 0) {
        // Releasing the button refills the energy and arms the capture sound, which then plays
        // once on the next press.
        g_MagnetEnergy = 50.0f;
        g_MagnetArmed = 1;
        return;
    }
    if (g_MagnetArmed == 1) {
        PlayCue(g_CaptureSound);
        g_MagnetArmed = 0;
    }
    g_MagnetEnergy -= factor;
}

void UpdateShockwave(float factor)
{
    if (g_ShockwaveTimer <= 0.0f) return;
    g_ShockwaveTimer -= factor;
    // The radius grows from 0.01 to 1.01 over the last g_FrameRateRef units of the timer: at 30
    // left with a rate of 60 it is 0.51.
    const float radius = 1.01f - g_ShockwaveTimer / (float)g_FrameRateRef;
    int i = 0;
    while (i < g_EnemyCount) {
        const EnemyInstance& e = g_Enemies[i];
        const float distance = std::hypot(e.x - g_ShockwaveX, e.y - g_ShockwaveY);
        if (std::fabs(distance - radius) < 0.024f) {
            // Only the sparks, the respawn entry and the removal: no marker, sound or points.
            SpawnStandardSparks(32, e.x, e.y);
            // The generator index must be read before RemoveEnemy, since e refers to the slot that
            // gets refilled.
            PushEnemyRespawn(e.generatorIndex);
            RemoveEnemy(i);
            continue; // the last enemy moved into this slot
        }
        ++i;
    }
}

void UpdateBubbleWall()
{
    if (g_WallTimer <= 0) return;
    // Counts frames, whatever the factor.
    g_WallTimer -= 1;
    const float line = g_Paddle.y + g_Paddle.yOffset;
    auto bubbleSize = [] { return (float)(GameRand() % 100) / 100.0f + 0.7f; };
    for (int k = 0; k < 3; ++k) {
        const float x = (float)(GameRand() % 256) / 256.0f;
        SpawnBubbleItem(x, line - 0.1f, bubbleSize());
    }
    for (int k = 0; k < 4; ++k) {
        float x;
        // Drawn again until it lies on the field; a paddle far off the field takes the edge.
        int tries = 0;
        do {
            x = g_Paddle.x - 0.1f + (float)(GameRand() % 256) / 256.0f * 0.2f;
        } while ((x < 0.0f || x > 1.0f) && ++tries < 64);
        if (x < 0.0f) x = 0.0f;
        if (x > 1.0f) x = 1.0f;
        SpawnBubbleItem(x, line - 0.1f, bubbleSize());
    }
    // y grows downwards, so enemies past this line are the ones close to the paddle: a paddle line
    // of 3.0 kills those beyond about 2.883.
    const float killLine = line - 0.116666675f;
    int i = 0;
    while (i < g_EnemyCount) {
        if (g_Enemies[i].y > killLine) {
            KillEnemy(i, false);
            continue;
        }
        ++i;
    }
}
