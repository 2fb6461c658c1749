// Particles, missiles, the magnet, capsules and gems, the bubble wall and the shockwave.
#include <gtest/gtest.h>

#include <cmath>

#include "game/level/brick_grid.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/play_effects.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_lists.h"
#include "game_fixtures.h"
#include "play_hazards_fixture.h"

namespace {

EnemyInstance& AddTestEnemy(float x, float y, int generator = 0)
{
    EnemyInstance& e = g_Enemies[g_EnemyCount++];
    e = EnemyInstance{};
    e.x = x, e.y = y;
    e.zoom = 1.0f;
    e.generatorIndex = generator;
    return e;
}

float PaddleLine() { return g_Paddle.y + g_Paddle.yOffset; }

} // namespace

// A missile costs (int)(20 x size) energy, never below 0, and passes harmlessly in the safe time.
TEST(PlayMissiles, HittingThePaddle)
{
    struct Case {
        float sizeParameter;
        int energy;
        int safeTimer;
        int expectedEnergy;
        bool used;
    };
    for (const Case c : { Case{ 1.0f, 100, 0, 90, true }, Case{ 2.0f, 100, 0, 80, true }, Case{ 0.5f, 100, 0, 95, true },
             Case{ 1.0f, 4, 0, 0, true }, Case{ 1.0f, 100, 50, 100, false },
             // Sizes a script may set: an absurd one empties the energy, a negative one heals nothing.
             Case{ 1e30f, 100, 0, 0, true }, Case{ -2.0f, 100, 0, 100, true } }) {
        ResetHazards();
        g_PaddleEnergy = c.energy;
        g_SafeTimer = c.safeTimer;
        AddTestMissile(0.5f, PaddleLine() + 0.01f, 0.0f, 0.001f, c.sizeParameter);
        StepParticles(0);
        EXPECT_EQ((int)g_PaddleEnergy, c.expectedEnergy) << c.sizeParameter << " " << c.safeTimer;
        EXPECT_EQ(CountItemsOfKind(4), c.used ? 0 : 1);
        EXPECT_EQ(CountItemsOfKind(2), c.used ? 16 : 0);
        EXPECT_EQ(CountItemsOfKind(7), c.sizeParameter > 0.0f ? 1 : 0); // its trail
    }
}

// An item whose place is not a number is removed rather than kept for ever.
TEST(PlayMissiles, ItemsOffTheNumbersGo)
{
    ResetHazards();
    g_LevelKind = 1;
    FallingItem& lost = AddTestMissile(NAN, 3.0f, 0.0f, 0.0f);
    lost.flag = 2;
    SpawnSpark(0.5f, NAN, 1.0f, 0.0f, 0.0f);
    SpawnSmoke(0.5f, 3.0f, NAN, 0.0f, 0.0f);
    StepParticles(0);
    EXPECT_EQ(CountItemsOfKind(4) + CountItemsOfKind(2) + CountItemsOfKind(5), 0);
}

// Missiles leave the view at its bottom; the wall line removes sparks, debris and missiles below it.
TEST(PlayMissiles, RetiredBelowTheViewAndTheWallLine)
{
    ResetHazards();
    g_Scroll = 2.0f; // view bottom at 3.0
    AddTestMissile(0.2f, 3.005f, 0.0f, 0.0f);
    AddTestMissile(0.3f, 2.9f, 0.0f, 0.0f);
    StepParticles(0);
    EXPECT_EQ(CountItemsOfKind(4), 1);
    ResetHazards();
    g_WallTimer = 5;
    const float wallLine = PaddleLine() - 4.0f / 30.0f;
    AddTestMissile(0.2f, wallLine + 0.01f, 0.0f, 0.0f);
    SpawnSpark(0.3f, wallLine + 0.01f, 2.0f, 0.0f, 0.0f);
    SpawnDebris(0.4f, wallLine + 0.01f, 2.0f, 0.0f, 0.0f);
    SpawnSmoke(0.5f, wallLine + 0.01f, 1.0f, 0.0f, 0.0f);
    AddTestMissile(0.6f, wallLine - 0.05f, 0.0f, 0.0f);
    StepParticles(0);
    EXPECT_EQ(CountItemsOfKind(4), 1);
    EXPECT_EQ(CountItemsOfKind(2), 0);
    EXPECT_EQ(CountItemsOfKind(3), 0);
    EXPECT_EQ(CountItemsOfKind(5), 1);
}

// Particles move, grow or shrink by kind and go once too small or off the field.
TEST(PlayParticles, MoveShrinkAndRetire)
{
    ResetHazards();
    SpawnBubbleItem(0.5f, 3.0f, 1.0f);
    SpawnSmoke(0.5f, 3.0f, 4.99f, 0.0f, 0.0f);
    SpawnDebris(0.5f, 3.0f, 1.0f, 0.01f, 0.0f);
    SpawnSpark(0.999f, 3.0f, 1.0f, 0.01f, 0.0f);
    SpawnFallingItem(0.5f, 3.0f, 0.2f);
    StepParticles(0);
    ASSERT_EQ(g_FallingItemCount, 2);
    const FallingItem& bubble = g_FallingItems[0];
    EXPECT_EQ(bubble.kind, 1);
    EXPECT_FLOAT_EQ(bubble.y, 3.0f - 0.0025f);
    EXPECT_FLOAT_EQ(bubble.size, 1.0f - 0.07f);
    const FallingItem& debris = g_FallingItems[1];
    EXPECT_EQ(debris.kind, 3);
    EXPECT_FLOAT_EQ(debris.x, 0.51f);
    EXPECT_FLOAT_EQ(debris.size, 0.97f);
}

// On a ray level the fire button held near a missile makes it circle the paddle; letting go
// sends it back where it came from, through the brick that fired it.
TEST(PlayMagnet, OrbitAndSendBackBreakABrick)
{
    ResetHazards();
    g_LevelKind = 1;
    PutBrick(&g_Level, 20, 105, 1, 1, 1, 2, 1);
    const float startX = 20 * 0.025f + 0.0125f, startY = 105.0f / 30.0f + 1.0f / 60.0f;
    g_Paddle.x = startX;
    AddTestMissile(startX, startY + 0.05f, 0.0f, 0.005f);
    g_FallingItems[0].startX = startX, g_FallingItems[0].startY = startY;
    StepParticles(0); // button up: the magnet is charged
    EXPECT_EQ(g_MagnetEnergy, 50.0f);
    EXPECT_EQ(g_MagnetArmed, 1);
    auto missile = []() -> FallingItem* {
        for (int i = 0; i < g_FallingItemCount; ++i) {
            if (g_FallingItems[i].kind == 4) return &g_FallingItems[i];
        }
        return nullptr;
    };
    int held = 0;
    for (int frame = 0; frame < 40 && held < 12; ++frame) {
        StepParticles(1);
        ASSERT_NE(missile(), nullptr) << frame;
        if (missile()->flag == 1) {
            ++held;
            EXPECT_LT(std::hypot(missile()->x - g_Paddle.x, missile()->y - PaddleLine()), 0.15f);
            EXPECT_EQ(g_LaserChargeState, -1);
        }
    }
    ASSERT_EQ(held, 12);
    EXPECT_EQ(g_MagnetArmed, 0);
    EXPECT_EQ(g_PaddleEnergy, 100);
    StepParticles(0);
    ASSERT_NE(missile(), nullptr);
    EXPECT_EQ(missile()->flag, 2);
    for (int frame = 0; frame < 60 && missile() != nullptr; ++frame) StepParticles(0);
    EXPECT_LE(g_Level.cells[20 * GRID_ROWS + 105].value, 0); // destroyed, now dying
    EXPECT_GE(g_PendingScore, 150);
    EXPECT_EQ(g_PaddleEnergy, 100);
}

// On ray and turret levels a hostile missile hurts the paddle unless the magnet takes it: with
// the button up, or held down once the magnet's time is spent.
TEST(PlayMagnet, MissilesTheMagnetDoesNotTakeHurt)
{
    struct Case {
        int button;
        float magnetEnergy;
        int energy;
        int flag;
    };
    for (const Case c : { Case{ 0, 50.0f, 90, -1 }, Case{ 1, 0.0f, 90, -1 }, Case{ 1, 50.0f, 100, 1 } }) {
        ResetHazards();
        g_LevelKind = 2;
        g_MagnetEnergy = c.magnetEnergy;
        AddTestMissile(0.5f, PaddleLine() + 0.01f, 0.0f, 0.0001f);
        UpdateParticlesAndMissiles(PlayInput{ c.button, 0 }, 1.0f);
        EXPECT_EQ(g_PaddleEnergy, c.energy) << c.button << " " << c.magnetEnergy;
        if (c.flag < 0) {
            EXPECT_EQ(CountItemsOfKind(4), 0);
        } else {
            ASSERT_EQ(CountItemsOfKind(4), 1);
            EXPECT_EQ(g_FallingItems[0].flag, c.flag);
        }
    }
}

// Capsules fall, are lost below the paddle, and are caught inside the paddle's catch box.
TEST(PlayCapsules, FallCatchAndLoss)
{
    ResetHazards();
    g_ScoreMultiplier = 3;
    const float line = PaddleLine();
    AddFallingCapsule(557, 0.5f, line - 0.02f, 0.01f);          // caught gem
    AddFallingCapsule(4, 0.2f, line - 0.5f, 0.01f);             // still falling, off the paddle
    AddFallingCapsule(~3, 0.8f, g_Paddle.y + 1.0f / 3.0f, 0.01f); // lost
    UpdateCapsulesAndGems(1.0f);
    ASSERT_EQ(g_FallingCapsuleCount, 1);
    EXPECT_EQ(g_FallingCapsules[0].code, 4);
    EXPECT_FLOAT_EQ(g_FallingCapsules[0].y, line - 0.49f);
    EXPECT_FLOAT_EQ(g_FallingCapsules[0].spin, 10.0f);
    EXPECT_EQ(g_GemFlags[2], 1);
    EXPECT_EQ(g_PendingScore, 500); // gems score flat, whatever the multiplier
    // The same gem again: only the points.
    AddFallingCapsule(557, 0.5f, line, 0.0f);
    UpdateCapsulesAndGems(1.0f);
    EXPECT_EQ(g_PendingScore, 1000);
    EXPECT_EQ(g_GemFlags[0] + g_GemFlags[1] + g_GemFlags[2] + g_GemFlags[3] + g_GemFlags[4], 1);
    // Bonus and malus capsules are used up when caught.
    g_FallingCapsuleCount = 0;
    AddFallingCapsule(~5, 0.5f, line, 0.0f);
    UpdateCapsulesAndGems(1.0f);
    EXPECT_EQ(g_FallingCapsuleCount, 0);
    g_Paddle.x = 0.2f;
    AddFallingCapsule(0, 0.2f, line, 0.0f);
    UpdateCapsulesAndGems(1.0f);
    EXPECT_EQ(g_FallingCapsuleCount, 0);
}

// The fifth different gem gives 50,000 flat, a life, and the skip-ahead end request.
TEST(PlayCapsules, FiveGemsEndTheLevelWithFive)
{
    ResetHazards();
    g_ScoreMultiplier = 2;
    g_LevelEndTimer = 37;
    const float line = PaddleLine();
    for (int gem = 0; gem < 5; ++gem) {
        EXPECT_EQ(g_LevelEndCode, 0);
        AddFallingCapsule(555 + gem, 0.5f, line, 0.0f);
        UpdateCapsulesAndGems(1.0f);
    }
    EXPECT_EQ(g_LevelEndCode, 5);
    EXPECT_EQ(g_LevelEndTimer, 0);
    EXPECT_EQ(g_Lives, 4);
    EXPECT_EQ(g_PendingScore, 5 * 500 + 50000);
    for (int flag : g_GemFlags) EXPECT_EQ(flag, 0);
}

// The bubble wall rises along the paddle line and destroys every enemy below its line, for no points.
TEST(PlayBubbleWall, BubblesAndTheKillLine)
{
    ResetHazards();
    g_WallTimer = 2;
    const float line = PaddleLine();
    AddTestEnemy(0.3f, line - 0.11f, 4);
    AddTestEnemy(0.6f, line - 0.2f, 5);
    UpdateBubbleWall();
    EXPECT_EQ(g_WallTimer, 1);
    ASSERT_EQ(CountItemsOfKind(1), 7);
    for (int i = 0; i < g_FallingItemCount; ++i) {
        const FallingItem& b = g_FallingItems[i];
        if (b.kind != 1) continue;
        EXPECT_FLOAT_EQ(b.y, line - 0.1f);
        EXPECT_GE(b.size, 0.7f);
        EXPECT_LT(b.size, 1.7f);
        EXPECT_GE(b.x, 0.0f);
        EXPECT_LE(b.x, 1.0f);
    }
    ASSERT_EQ(g_EnemyCount, 1);
    EXPECT_FLOAT_EQ(g_Enemies[0].x, 0.6f);
    EXPECT_EQ(g_PendingScore, 0);
    EXPECT_EQ(g_ScoreMarkerCount, 1);
    ASSERT_EQ(g_EnemyRespawnCount, 1);
    EXPECT_EQ(g_EnemyRespawnQueue[0], 4);
    g_WallTimer = 0;
    UpdateBubbleWall();
    EXPECT_EQ(CountItemsOfKind(1), 7);
}

// The shockwave ring grows from its centre and destroys the enemies it crosses.
TEST(PlayShockwave, RingDestroysWhatItCrosses)
{
    ResetHazards();
    g_FrameRateRef = 70;
    g_ShockwaveTimer = 70.0f;
    g_ShockwaveX = 0.5f, g_ShockwaveY = 3.0f;
    AddTestEnemy(0.5f, 3.0f + 0.03f, 1);  // on the ring (radius 1.01 - 69/70 = 0.0243)
    AddTestEnemy(0.5f, 3.0f + 0.06f, 2);  // outside it this frame
    AddTestEnemy(0.5f, 3.0f + 0.5f, 3);   // far
    UpdateShockwave(1.0f);
    EXPECT_FLOAT_EQ(g_ShockwaveTimer, 69.0f);
    ASSERT_EQ(g_EnemyCount, 2);
    EXPECT_EQ(g_ScoreMarkerCount, 0);
    EXPECT_EQ(CountItemsOfKind(2), 32);
    UpdateShockwave(1.0f); // radius 0.0386: the second enemy
    EXPECT_EQ(g_EnemyCount, 1);
    EXPECT_EQ(g_EnemyRespawnCount, 2);
    g_ShockwaveTimer = 0.0f;
    UpdateShockwave(1.0f);
    EXPECT_EQ(g_ShockwaveTimer, 0.0f);
    EXPECT_EQ(g_EnemyCount, 1);
}
