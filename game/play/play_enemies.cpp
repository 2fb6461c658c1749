#include "game/play/play_enemies.h"

#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"
#include "game/play/lightning_bolts.h"
#include "game/play/paddle_contact.h"
#include "game/play/play_aim.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_lists.h"
#include "scripts/script_program.h"

int g_RespawnTimer = 20;

namespace {

constexpr int RESPAWN_SECONDS = 20;
constexpr int MAX_SHOTS = 8;
constexpr float RAM_DAMAGE = 45.0f;
// THIS.flottant3, the third float of the script's record: 1 in a frame the enemy fired.
constexpr int FIRED_SLOT = 2;

void AnnounceRespawn(const EnemyGenerator& generator)
{
    for (int k = 0; k < 20; ++k) {
        const float size = (float)(GameRand() % 300 + 150) / 80.0f;
        const float dx = (float)(GameRand() % 20 - 10) / 900.0f;
        const float dy = (float)(GameRand() % 20 - 10) / 900.0f;
        SpawnFireItem(generator.x + dx, generator.y + dy, size);
    }
    AddLightningBolt(generator.x, generator.y, 1.7f, 0.5f, g_Paddle.y + 0.4f, 0.1f);
    PlayCue(g_ElectricSound);
}

bool TypeRuns(int type)
{
    return type >= 0 && type < MAX_ENEMY_TYPES && g_EnemyTypeUsable[type] != 0;
}

void Shoot(EnemyInstance& e, bool onScreen)
{
    if (!((e.Tir == 1 && onScreen) || e.Tir < 0)) return;
    if (g_LevelIntroTimer >= 0.0f) {
        e.flottant[FIRED_SLOT] = 0.0f;
        return;
    }
    if (!(GameRand() % 1000 < g_EnemyTypeShot[e.enemyType])) {
        e.flottant[FIRED_SLOT] = 0.0f;
        return;
    }
    if (e.Tir == 1) {
        FireMissileAt(e.x, e.y, g_Paddle.x, g_Paddle.y + g_Paddle.yOffset, 1.0f);
    } else {
        // The record holds eight shots: a larger count fires those eight.
        const int shots = e.Tir < -MAX_SHOTS ? MAX_SHOTS : -e.Tir;
        for (int k = 0; k < shots; ++k) FireMissile(e.x, e.y, e.tir[k].x, e.tir[k].y, e.tir[k].size);
    }
    PlayEnemyShotSound();
    e.flottant[FIRED_SLOT] = 1.0f;
}

void Animate(EnemyInstance& e, float factor)
{
    const int groups = g_EnemyTypeGroupsPlay[e.enemyType];
    if (groups < 0) {
        e.phase += e.animRate * factor;
        if (e.phase > 1.0f) {
            e.phase = 1.0f;
            e.animRate = -e.animRate;
        } else if (e.phase < 0.0f) {
            e.phase = 0.0f;
            e.animRate = -e.animRate;
        }
    } else if (e.Tir == 0) {
        e.phase += e.animRate * 8.0f * factor;
        if (e.phase > 1.0f) {
            e.phase = 0.0f;
            // A type without groups stays on its first frame.
            e.animFrame = groups > 0 ? (e.animFrame + 1) % groups : 0;
            e.nextAnimFrame = groups > 0 ? (e.animFrame + 1) % groups : 0;
        }
    } else {
        e.phase = 0.0f;
        e.animFrame = 0;
    }
}

} // namespace

void TickEnemyRespawn(bool secondTick)
{
    if (g_RespawnTimer < 1) {
        g_RespawnTimer = RESPAWN_SECONDS;
        const int g = RespawnNextEnemy(g_Paddle.y - 0.1f);
        if (g >= 0 && g < LEVEL_GENERATORS) AnnounceRespawn(g_Level.generators[g]);
        return;
    }
    if (secondTick) g_RespawnTimer -= 1;
}

void UpdateEnemies(float factor)
{
    int i = 0;
    while (i < g_EnemyCount) {
        EnemyInstance& e = g_Enemies[i];
        // A record naming no type at all cannot be played.
        if (e.enemyType < 0 || e.enemyType >= MAX_ENEMY_TYPES) {
            RemoveEnemy(i);
            continue;
        }
        g_CurrentEnemy = i;
        // A type that did not load whole has no LOOP to run.
        if (TypeRuns(e.enemyType)) g_EnemyScripts[e.enemyType].RunLoop(&e);
        const bool onScreen = !(g_Config.collision != 0 && e.y < g_Scroll - 0.1f);
        Shoot(e, onScreen);
        Animate(e, factor);
        if (PointInsideGrownPaddle(g_Paddle, e.zoom * 0.025f, e.x, e.y)) {
            // Ramming costs energy even in the safe time after a new ball.
            KillEnemy(i, false);
            LowerPaddleEnergy(RAM_DAMAGE);
            continue; // the last enemy moved into this slot
        }
        ++i;
    }
}
