// Enemies and the boss in play: shots, animation, ramming, respawn, smoke, thunder, gigablitz
// and the boss's contact damage.
#include <gtest/gtest.h>

#include <cmath>

#include "data_tree_fixture.h"
#include "game/level/boss_definition.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/play_records.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_enemies.h"
#include "game_fixtures.h"
#include "play_hazards_fixture.h"

namespace {

EnemyInstance& AddTestEnemy(float x, float y, int tir, int generator = 0)
{
    EnemyInstance& e = g_Enemies[g_EnemyCount++];
    e = EnemyInstance{};
    e.x = x, e.y = y;
    e.zoom = 1.0f;
    e.Tir = tir;
    e.generatorIndex = generator;
    e.enemyType = 0;
    return e;
}

float PaddleLine() { return g_Paddle.y + g_Paddle.yOffset; }

} // namespace

// Single-shot enemies fire only on screen, volleys fire from anywhere and at most eight, and
// nobody fires during the reveal.
TEST(PlayEnemies, Shooting)
{
    struct Case {
        const char* what;
        int tir;
        int typeShot;
        bool introRunning;
        bool aboveTheView;
        int missiles;
        float flottant3;
    };
    const uint8_t collision = g_Config.collision;
    for (const Case c : { Case{ "single", 1, 1000, false, false, 1, 1.0f }, Case{ "volley", -3, 1000, false, false, 3, 1.0f },
             Case{ "volley of 20 fires 8", -20, 1000, false, false, 8, 1.0f },
             Case{ "volley above the view", -2, 1000, false, true, 2, 1.0f },
             Case{ "single above the view", 1, 1000, false, true, 0, 5.0f },
             Case{ "reveal running", 1, 1000, true, false, 0, 0.0f }, Case{ "no chance", 1, 0, false, false, 0, 0.0f },
             Case{ "other Tir", 2, 1000, false, false, 0, 5.0f } }) {
        ResetHazards();
        g_EnemyTypeShot[0] = c.typeShot;
        if (c.introRunning) g_LevelIntroTimer = 3.0f;
        g_Config.collision = c.aboveTheView ? 1 : 0;
        EnemyInstance& e = AddTestEnemy(0.5f, c.aboveTheView ? 2.5f : 3.0f, c.tir);
        e.flottant[2] = 5.0f; // THIS.flottant3
        for (int k = 0; k < 8; ++k) e.tir[k] = EnemyShotEntry{ 1.0f, 0.0f, 1.0f };
        UpdateEnemies(1.0f);
        EXPECT_EQ(CountItemsOfKind(4), c.missiles) << c.what;
        ASSERT_EQ(g_EnemyCount, 1) << c.what;
        EXPECT_EQ(g_Enemies[0].flottant[2], c.flottant3) << c.what;
        if (c.missiles == 0) continue;
        // Aimed at the paddle (single) or along the shot's direction, at 0.005.
        const FallingItem& m = g_FallingItems[0];
        EXPECT_FLOAT_EQ(m.size, 0.5f) << c.what;
        if (c.tir == 1) {
            EXPECT_NEAR(m.vx, 0.0f, 1e-7f);
            EXPECT_FLOAT_EQ(m.vy, 0.005f);
        } else {
            EXPECT_FLOAT_EQ(m.vx, 0.005f);
            EXPECT_NEAR(m.vy, 0.0f, 1e-7f);
        }
    }
    g_Config.collision = collision;
}

// An enemy that rams the paddle dies without points and takes 45 energy even in the safe time.
TEST(PlayEnemies, RammingThePaddle)
{
    ResetHazards();
    g_SafeTimer = 300;
    AddTestEnemy(0.2f, 3.0f, 0, 3);
    AddTestEnemy(g_Paddle.x + 0.06f, PaddleLine() + 0.02f, 0, 7);
    UpdateEnemies(1.0f);
    ASSERT_EQ(g_EnemyCount, 1);
    EXPECT_FLOAT_EQ(g_Enemies[0].x, 0.2f);
    EXPECT_EQ(g_PaddleEnergy, 55);
    EXPECT_EQ(g_PendingScore, 0);
    EXPECT_EQ(g_ScoreMarkerCount, 1);
    ASSERT_EQ(g_EnemyRespawnCount, 1);
    EXPECT_EQ(g_EnemyRespawnQueue[0], 7);
    g_PaddleEnergy = 30;
    AddTestEnemy(g_Paddle.x, PaddleLine(), 0, 7);
    UpdateEnemies(1.0f);
    EXPECT_EQ(g_PaddleEnergy, 0);
}

// Grouped types step through their frames while not shooting; two-mesh types swing their blend.
TEST(PlayEnemies, Animation)
{
    ResetHazards();
    g_EnemyTypeGroupsPlay[0] = 3;
    g_EnemyTypeGroupsPlay[1] = -1;
    g_EnemyTypeGroupsPlay[2] = 0;
    EnemyInstance& grouped = AddTestEnemy(0.2f, 3.0f, 0);
    grouped.animRate = 0.1f;
    grouped.animFrame = 2;
    grouped.phase = 0.5f;
    EnemyInstance& blended = AddTestEnemy(0.4f, 3.0f, 0);
    blended.enemyType = 1;
    blended.animRate = 0.02f;
    blended.phase = 0.99f;
    EnemyInstance& shooting = AddTestEnemy(0.6f, 3.0f, 1);
    shooting.animFrame = 2;
    shooting.phase = 0.4f;
    EnemyInstance& empty = AddTestEnemy(0.8f, 3.0f, 0);
    empty.enemyType = 2;
    empty.animRate = 0.2f;
    empty.phase = 0.9f;
    UpdateEnemies(1.0f);
    EXPECT_EQ(g_Enemies[0].animFrame, 0); // wrapped at the group count
    EXPECT_EQ(g_Enemies[0].nextAnimFrame, 1);
    EXPECT_EQ(g_Enemies[0].phase, 0.0f);
    EXPECT_EQ(g_Enemies[1].phase, 1.0f);
    EXPECT_FLOAT_EQ(g_Enemies[1].animRate, -0.02f);
    EXPECT_EQ(g_Enemies[2].animFrame, 0);
    EXPECT_EQ(g_Enemies[2].phase, 0.0f);
    EXPECT_EQ(g_Enemies[3].animFrame, 0);
}

// The LOOP of a type that loaded runs with the enemy as THIS; a type that did not load never runs.
TEST(PlayEnemies, LoopRunsOnlyForLoadedTypes)
{
    OpenGameDevice();
    WriteDataTree();
    ResetHazards();
    ASSERT_EQ(LoadEnemyType(0, "data/scripts/buibui0.txt"), 1);
    g_EnemyTypeGroupsPlay[0] = -1;
    g_EnemyTypeShot[0] = 0;
    AddTestEnemy(0.2f, 3.0f, 0);
    EnemyInstance& broken = AddTestEnemy(0.6f, 3.0f, 0);
    broken.enemyType = 1;
    g_ScriptDeltaT = 2.0f;
    UpdateEnemies(2.0f);
    g_ScriptDeltaT = 1.0f;
    EXPECT_FLOAT_EQ(g_Enemies[0].x, 0.2f + 0.01f * 2.0f);
    EXPECT_FLOAT_EQ(g_Enemies[1].x, 0.6f);
    UnloadEnemyType(0);
    g_EnemyCount = 0;
}

// A destroyed enemy comes back at its generator on the next 20-second tick, and only when the
// generator lies above the paddle line less 0.1.
TEST(PlayEnemies, RespawnTick)
{
    ResetHazards();
    g_EnemyTypeUsable[0] = 1;
    g_Level.generators[0] = EnemyGenerator{ 0.3f, 2.0f, 0.0f, 1.0f, 0 };
    g_Level.generators[1] = EnemyGenerator{ 0.6f, 3.85f, 0.0f, 1.0f, 0 };
    PushEnemyRespawn(1); // below the line: dropped
    PushEnemyRespawn(0);
    g_RespawnTimer = 1;
    // The timer counts only the play clock's second ticks.
    for (int frame = 0; frame < 100; ++frame) TickEnemyRespawn(false);
    EXPECT_EQ(g_RespawnTimer, 1);
    TickEnemyRespawn(true);
    EXPECT_EQ(g_RespawnTimer, 0);
    EXPECT_EQ(g_EnemyCount, 0);
    TickEnemyRespawn(false);
    EXPECT_EQ(g_RespawnTimer, 20);
    ASSERT_EQ(g_EnemyCount, 1);
    EXPECT_FLOAT_EQ(g_Enemies[0].x, 0.3f);
    EXPECT_EQ(g_Enemies[0].generatorIndex, 0);
    EXPECT_EQ(g_LightningBoltCount, 1);
    EXPECT_EQ(CountItemsOfKind(6), 20);
    EXPECT_EQ(g_EnemyRespawnCount, 0);
    // The next attempt waits 20 more ticks, and comes in the frame after the last.
    PushEnemyRespawn(0);
    for (int second = 0; second < 20; ++second) TickEnemyRespawn(true);
    EXPECT_EQ(g_RespawnTimer, 0);
    EXPECT_EQ(g_EnemyCount, 1);
    TickEnemyRespawn(false);
    EXPECT_EQ(g_EnemyCount, 2);
    g_EnemyTypeUsable[0] = 0;
    g_EnemyCount = 0;
}

namespace {

class PlayBoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenGameDevice();
        WriteDataTree();
        ResetHazards();
        LoadBossDefinition("data/scripts/boss1.txt");
        ASSERT_EQ(g_BossScriptReady, 1);
        g_Level.bossNumber = 1;
        // The fixture boss's LOOP keeps it at x 0.5; it sits a screen above the paddle.
        g_Boss.y = 2.9f;
        g_Boss.shot = g_Boss.genFrequency = g_Boss.thunderFrequency = g_Boss.gigablitzFrequency = 0;
        g_Boss.NRJ = g_BossStartEnergy = 50;
        g_Boss.Tir = 1;
    }
    void TearDown() override
    {
        UnloadBoss();
        g_Level.bossNumber = 0;
    }
};

} // namespace

// The fire frequency is per mille per frame: 0 never fires, 1000 every frame; volleys fire at
// most eight.
TEST_F(PlayBoss, FireFrequency)
{
    struct Case {
        int frequency;
        int tir;
        int perFrame;
        int active;
    };
    for (const Case c : { Case{ 0, 1, 0, 0 }, Case{ 1000, 1, 1, 1 }, Case{ 1000, -3, 3, 1 }, Case{ 1000, -12, 8, 1 },
             Case{ 1000, 0, 0, 7 } }) {
        g_FallingItemCount = 0;
        g_Boss.shot = c.frequency;
        g_Boss.Tir = c.tir;
        g_Boss.tir_active = 7;
        g_Boss.rz = 90.0f;
        for (BossShotEntry& shot : g_Boss.tir) shot = BossShotEntry{ 0.0f, 1.0f, 1.0f, 0.1f };
        for (int frame = 0; frame < 20; ++frame) UpdateBoss(1.0f);
        EXPECT_EQ(CountItemsOfKind(4), 20 * c.perFrame) << c.frequency << " " << c.tir;
        EXPECT_EQ(g_Boss.tir_active, c.active) << c.frequency << " " << c.tir;
        if (c.perFrame == 0) continue;
        const FallingItem& m = g_FallingItems[0];
        EXPECT_NEAR(m.vx, 0.0f, 1e-7f);
        EXPECT_FLOAT_EQ(m.vy, 0.005f);
        EXPECT_FLOAT_EQ(m.x, 0.5f);
        // A volley starts at the decal turned by rz (90 degrees: straight up).
        EXPECT_FLOAT_EQ(m.y, c.tir < 0 ? 2.9f - 0.1f : 2.9f);
    }
    EXPECT_FLOAT_EQ(g_EnemyFloor, g_Paddle.y + 0.15f);
}

// Smoke odds follow the energy the boss started with: a fresh boss never smokes, a worn one often;
// a boss defined without energy plays as one that started with 1.
TEST_F(PlayBoss, SmokeOdds)
{
    struct Case {
        int start;
        int energy;
        int atLeast, atMost;
    };
    for (const Case c : { Case{ 50, 50, 0, 0 }, Case{ 50, 1, 180, 200 }, Case{ 1000, 50, 180, 200 }, Case{ 50, 25, 80, 120 },
             Case{ 0, 1, 0, 0 } }) {
        g_FallingItemCount = 0;
        g_BossStartEnergy = c.start;
        g_Boss.NRJ = c.energy;
        for (int frame = 0; frame < 200; ++frame) UpdateBoss(1.0f);
        const int puffs = CountItemsOfKind(5);
        EXPECT_GE(puffs, c.atLeast) << c.start << " " << c.energy;
        EXPECT_LE(puffs, c.atMost) << c.start << " " << c.energy;
    }
}

// Thunder strikes toward the paddle line; the safe time shields the paddle from it.
TEST_F(PlayBoss, Thunder)
{
    g_Boss.thunderFrequency = 5000;
    g_SafeTimer = 100;
    for (int frame = 0; frame < 10; ++frame) UpdateBoss(1.0f);
    ASSERT_EQ(g_LightningBoltCount, 10);
    EXPECT_FLOAT_EQ(g_LightningBolts[0].y1, PaddleLine());
    EXPECT_EQ(g_PaddleEnergy, 100);
    g_SafeTimer = 0;
    int struck = 0;
    for (int frame = 0; frame < 200 && g_PaddleEnergy > 0; ++frame) {
        const int before = g_PaddleEnergy;
        UpdateBoss(1.0f);
        if (g_PaddleEnergy < before) {
            EXPECT_EQ(g_PaddleEnergy, before - 20 < 0 ? 0 : before - 20);
            ++struck;
        }
    }
    EXPECT_GT(struck, 0);
    // Too far from the boss, no thunder.
    g_LightningBoltCount = 0;
    g_Boss.y = 2.3f;
    UpdateBoss(1.0f);
    EXPECT_EQ(g_LightningBoltCount, 0);
}

// The gigablitz charges 60 frames, drops from the boss and falls 0.025 per frame; a paddle
// under it loses all its energy, unless the safe time runs.
TEST_F(PlayBoss, Gigablitz)
{
    for (const int safe : { 0, 300 }) {
        g_GigablitzTimer = g_GigablitzFalling = 0;
        g_PaddleEnergy = 100;
        g_SafeTimer = safe;
        g_Boss.gigablitzFrequency = 2000;
        UpdateBoss(1.0f);
        EXPECT_EQ(g_GigablitzTimer, 89);
        for (int frame = 1; frame < 59; ++frame) UpdateBoss(1.0f);
        EXPECT_EQ(g_GigablitzFalling, 0);
        UpdateBoss(1.0f);
        EXPECT_EQ(g_GigablitzTimer, 30);
        ASSERT_EQ(g_GigablitzFalling, 1);
        EXPECT_FLOAT_EQ(g_GigablitzY, 2.9f);
        UpdateBoss(1.0f);
        EXPECT_FLOAT_EQ(g_GigablitzY, 2.925f);
        int frames = 1;
        while (g_GigablitzFalling != 0 && frames < 100) {
            UpdateBoss(1.0f);
            ++frames;
        }
        if (safe == 0) {
            EXPECT_EQ(g_PaddleEnergy, 0);
            EXPECT_GT(g_GigablitzY, PaddleLine() - 0.1f);
            EXPECT_LT(g_GigablitzY, PaddleLine() - 0.07f);
        } else {
            EXPECT_EQ(g_PaddleEnergy, 100);
            EXPECT_GT(g_GigablitzY, g_ViewDepth + g_Scroll);
        }
    }
    // A dead boss's blitz keeps falling, and no new charge starts.
    g_GigablitzFalling = 1;
    g_GigablitzY = 3.0f;
    g_GigablitzTimer = 20;
    g_Boss.NRJ = 0;
    UpdateBoss(1.0f);
    EXPECT_FLOAT_EQ(g_GigablitzY, 3.025f);
    EXPECT_EQ(g_GigablitzTimer, 0);
}

// A paddle inside a live boss part loses 40 energy every frame, safe time or not; a dead boss
// does nothing and a boss whose script did not load never runs.
TEST_F(PlayBoss, ContactDeathAndFailedScript)
{
    g_SafeTimer = 300;
    g_Boss.y = PaddleLine();
    g_Boss.NBSATS = 0;
    g_Boss.NRJSAT1 = 0;
    UpdateBoss(1.0f);
    EXPECT_EQ(g_PaddleEnergy, 60);
    EXPECT_EQ(CountItemsOfKind(2), 8);
    UpdateBoss(1.0f);
    EXPECT_EQ(g_PaddleEnergy, 20);
    UpdateBoss(1.0f);
    EXPECT_EQ(g_PaddleEnergy, 0);
    g_PaddleEnergy = 100;
    g_Boss.NRJ = 0;
    g_Boss.x = 0.3f;
    g_Boss.shot = 1000;
    UpdateBoss(1.0f);
    EXPECT_EQ(g_PaddleEnergy, 100);
    EXPECT_FLOAT_EQ(g_Boss.x, 0.3f); // its LOOP did not run
    g_Boss.NRJ = 50;
    g_BossScriptReady = 0;
    g_FallingItemCount = 0;
    UpdateBoss(1.0f);
    EXPECT_FLOAT_EQ(g_Boss.x, 0.3f);
    EXPECT_EQ(g_FallingItemCount, 0);
    EXPECT_EQ(g_PaddleEnergy, 100);
}

// The boss releases enemies of its generator type at its generator offset.
TEST_F(PlayBoss, ReleasesEnemies)
{
    g_EnemyTypeUsable[0] = 1;
    g_Boss.genFrequency = 5000;
    g_Boss.genType = 0;
    g_Boss.genX = 0.1f, g_Boss.genY = -0.2f;
    UpdateBoss(1.0f);
    UpdateBoss(1.0f);
    ASSERT_EQ(g_EnemyCount, 2);
    EXPECT_FLOAT_EQ(g_Enemies[0].x, 0.6f);
    EXPECT_FLOAT_EQ(g_Enemies[0].y, 2.7f);
    EXPECT_EQ(g_Enemies[0].generatorIndex, -1);
    g_EnemyTypeUsable[0] = 0;
    g_EnemyCount = 0;
}

// A two-mesh boss swings its blend between 0 and 1; a grouped boss steps to its last frame and
// stays there, and a group without frames keeps frame 0.
TEST_F(PlayBoss, Animation)
{
    struct Case {
        int frame, count;
        float phase, speed;
        int expectedFrame, expectedNext;
        float expectedPhase, expectedSpeed;
    };
    for (const Case c : { Case{ -2, 0, 0.95f, 0.1f, -2, 0, 1.0f, -0.1f }, Case{ -2, 0, 0.05f, -0.1f, -2, 0, 0.0f, 0.1f },
             Case{ 0, 3, 0.9f, 0.1f, 1, 2, 0.0f, 0.1f }, Case{ 1, 3, 0.9f, 0.1f, 2, 2, 0.0f, 0.1f },
             Case{ 2, 3, 0.9f, 0.1f, 2, 2, 0.0f, 0.1f }, Case{ -1, 0, 0.9f, 0.1f, 0, 0, 0.0f, 0.1f },
             Case{ 0, 3, 0.5f, 0.1f, 0, 0, 0.65f, 0.1f } }) {
        g_Boss.animFrame = c.frame;
        g_Boss.nextAnimFrame = 0;
        g_Boss.animFrameCount = c.count;
        g_Boss.animPhase = c.phase;
        g_Boss.animSpeed = c.speed;
        UpdateBoss(1.0f);
        EXPECT_EQ(g_Boss.animFrame, c.expectedFrame) << c.frame << " " << c.count;
        EXPECT_EQ(g_Boss.nextAnimFrame, c.expectedNext) << c.frame << " " << c.count;
        EXPECT_FLOAT_EQ(g_Boss.animPhase, c.expectedPhase) << c.frame << " " << c.count;
        EXPECT_FLOAT_EQ(g_Boss.animSpeed, c.expectedSpeed) << c.frame << " " << c.count;
    }
}
