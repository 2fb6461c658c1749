// The boss in play: its script's LOOP, animation, shots, enemy release, damage smoke, thunder,
// the gigablitz, and the damage its parts do to a paddle inside them.
#include <cmath>

#include "game/level/boss_definition.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_aim.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_enemies.h"
#include "game/play/play_lists.h"
#include "scripts/script_program.h"

int g_GigablitzTimer = 0;
int g_GigablitzFalling = 0;
float g_GigablitzX = 0.0f, g_GigablitzY = 0.0f;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int MAX_SHOTS = 8;
constexpr int GIGABLITZ_CHARGE = 90;
constexpr int GIGABLITZ_DROP = 30;

float PaddleLine()
{
    return g_Paddle.y + g_Paddle.yOffset;
}

bool PaddleNearBoss()
{
    return std::fabs(g_Paddle.y - g_Boss.y) < 1.5f;
}

void Animate(float factor)
{
    BossInstance& b = g_Boss;
    if (b.animFrame == -2) {
        b.animPhase += b.animSpeed * factor;
        if (b.animPhase > 1.0f) {
            b.animPhase = 1.0f;
            b.animSpeed = -b.animSpeed;
        } else if (b.animPhase < 0.0f) {
            b.animPhase = 0.0f;
            b.animSpeed = -b.animSpeed;
        }
        return;
    }
    b.animPhase += b.animSpeed * factor * 1.5f;
    if (b.animPhase > 1.0f) {
        b.animPhase = 0.0f;
        // A group without frames keeps frame 0, never -1: the drawing would read the mesh before the
        // group's first.
        const int last = b.animFrameCount > 1 ? b.animFrameCount - 1 : 0;
        b.animFrame = b.animFrame + 1 > last ? last : b.animFrame + 1;
        b.nextAnimFrame = b.animFrame + 1 > last ? last : b.animFrame + 1;
    }
}

void Shoot()
{
    BossInstance& b = g_Boss;
    if (!(GameRand() % 1000 < b.shot)) {
        b.tir_active = 0;
        return;
    }
    if (b.Tir == 1) {
        b.tir_active = 1;
        FireMissileAt(b.x, b.y, g_Paddle.x, g_Paddle.y, 1.0f);
    } else if (b.Tir < 0) {
        b.tir_active = 1;
        // The record holds eight shots: a larger count fires those eight.
        const int shots = b.Tir < -MAX_SHOTS ? MAX_SHOTS : -b.Tir;
        const float rz = b.rz * PI / 180.0f;
        for (int k = 0; k < shots; ++k) {
            const BossShotEntry& shot = b.tir[k];
            FireMissile(b.x + shot.decal * std::cos(rz), b.y - shot.decal * std::sin(rz), shot.x, shot.y, shot.size);
        }
    }
}

void ReleaseEnemy()
{
    if (GameRand() % 5000 < g_Boss.genFrequency) SpawnEnemyAt(g_Boss.genType, g_Boss.x + g_Boss.genX, g_Boss.y + g_Boss.genY);
}

// A worn boss smokes: the odds grow as its energy falls below what it started with.
void Smoke()
{
    // A start energy of 0 or less (a definition without NRJ) would take a remainder by zero.
    const int start = g_BossStartEnergy > 0 ? g_BossStartEnergy : 1;
    if (!(GameRand() % start > g_Boss.NRJ)) return;
    const float reach = g_Boss.zoom * g_Boss.bodyRadius;
    const float dx = reach * ((float)(GameRand() % 16 - 8) * 0.0625f);
    const float dy = reach * ((float)(GameRand() % 16 - 8) * 0.0625f);
    SpawnSmoke(g_Boss.x + dx, g_Boss.y + dy, 1.0f, 0.0f, 0.0f);
}

void Thunder()
{
    if (!(GameRand() % 5000 < g_Boss.thunderFrequency) || !PaddleNearBoss()) return;
    const float x1 = g_Paddle.x + (float)(GameRand() % 100 - 50) / 100.0f;
    const float line = PaddleLine();
    AddLightningBolt(g_Boss.x, g_Boss.y, 1.0f, x1, line, 1.0f);
    if (std::fabs(x1 - g_Paddle.x) < g_Paddle.widthScale * 0.05f && g_SafeTimer == 0) {
        LowerPaddleEnergy(20.0f);
        SpawnStandardSparks(8, x1, line);
    }
}

void FallGigablitz(float factor)
{
    g_GigablitzY += 0.025f * factor;
    if (PaddleEnergy() > 0.0f && g_SafeTimer == 0 && std::fabs(g_GigablitzX - g_Paddle.x) < g_Paddle.widthScale * 0.05f &&
        std::fabs(g_GigablitzY - PaddleLine()) < 0.1f) {
        SetPaddleEnergy(0.0f);
        g_GigablitzFalling = 0;
        return;
    }
    if (g_GigablitzY > g_ViewDepth + g_Scroll) g_GigablitzFalling = 0;
}

void Gigablitz(float factor)
{
    const bool wasFalling = g_GigablitzFalling != 0;
    if (!wasFalling && GameRand() % 2000 < g_Boss.gigablitzFrequency && PaddleNearBoss() && g_GigablitzTimer == 0) {
        g_GigablitzTimer = GIGABLITZ_CHARGE;
    }
    if (g_GigablitzTimer > 0) {
        g_GigablitzTimer -= 1;
        if (g_GigablitzTimer == GIGABLITZ_DROP) {
            g_GigablitzX = g_Boss.x;
            g_GigablitzY = g_Boss.y;
            g_GigablitzFalling = 1;
        }
    }
    // The blitz starts falling in the frame after it was dropped.
    if (wasFalling && g_GigablitzFalling != 0) FallGigablitz(factor);
}

// Each live part hurts a paddle whose point lies inside it, every frame, safe time or not.
void Contact()
{
    const BossInstance& b = g_Boss;
    const float px = g_Paddle.x, py = PaddleLine();
    const float radii[3] = { 0.9f * b.bodyRadius * b.zoom, 1.2f * b.sat1Radius, 1.2f * b.sat2Radius };
    const int energies[3] = { b.NRJ, b.NRJSAT1, b.NRJSAT2 };
    for (int part = 0; part < 3; ++part) {
        if (energies[part] < 1) continue;
        if (!(std::hypot(px - BossPartX(part), py - BossPartY(part)) < radii[part])) continue;
        LowerPaddleEnergy(40.0f);
        SpawnStandardSparks(8, px, py);
    }
}

} // namespace

void UpdateBoss(float factor)
{
    // A boss whose script did not load is not in play at all.
    if (g_Level.bossNumber == 0 || g_BossScriptReady == 0) {
        g_GigablitzFalling = 0;
    } else if (g_Boss.NRJ < 1) {
        if (g_GigablitzFalling != 0) FallGigablitz(factor);
        g_GigablitzTimer = 0;
    } else {
        g_BossScript.RunLoop(&g_Boss);
        Animate(factor);
        Shoot();
        ReleaseEnemy();
        Smoke();
        Thunder();
        Gigablitz(factor);
        Contact();
    }
    g_EnemyFloor = g_Paddle.y + 0.15f;
}
