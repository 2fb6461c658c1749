// The level reveal, turret levels and ray levels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_level_kinds.h"
#include "game_fixtures.h"
#include "play_hazards_fixture.h"

namespace {

void StartTurretLevel(int value)
{
    ResetHazards();
    g_LevelKind = 2;
    g_TurretLevelValue = value;
    StartLevelIntroAndTurrets();
}

int PartsLeft()
{
    int n = 0;
    for (const Turret& t : g_Turrets) n += t.partCount;
    return n;
}

} // namespace

// Only a normal level without boss that is not a bonus level opens with the reveal.
TEST(PlayReveal, WhichLevelsStartWithIt)
{
    struct Case {
        const char* what;
        int kind, boss, bonus;
        int phase;
        float timer;
    };
    for (const Case c : { Case{ "normal", 0, 0, 0, 0, 7.0f }, Case{ "boss", 0, 2, 0, 4, -1.0f }, Case{ "ray", 1, 0, 0, 4, -1.0f },
             Case{ "turret", 2, 0, 0, 4, -1.0f }, Case{ "bonus", 0, 0, 1, 4, -1.0f } }) {
        ResetHazards();
        g_LevelKind = c.kind;
        g_Level.bossNumber = c.boss;
        g_BonusLevel = c.bonus;
        g_LevelIntroPhase = 2;
        StartLevelIntroAndTurrets();
        EXPECT_EQ(g_LevelIntroPhase, c.phase) << c.what;
        EXPECT_EQ(g_LevelIntroTimer, c.timer) << c.what;
        EXPECT_EQ(g_Scroll, c.phase == 0 ? 0.0f : 3.0f) << c.what;
        // The phase step keeps a level without reveal at phase 4.
        UpdateIntroPhase(1.0f);
        EXPECT_EQ(g_LevelIntroPhase, c.phase) << c.what;
    }
    g_BonusLevel = 0;
}

// Four phases of 200 factor units each, with the scroll held at 0 and the sweep line never
// below the band; afterwards the reveal is over for good.
TEST(PlayReveal, FourPhases)
{
    ResetHazards();
    StartLevelIntroAndTurrets();
    int frames = 0, sparks = 0;
    int phaseStart[5] = { 0, 0, 0, 0, 0 };
    while (g_LevelIntroPhase < 4 && frames < 2000) {
        const int phase = g_LevelIntroPhase;
        g_Scroll = 0.5f; // the camera would move; the reveal holds it
        UpdateIntroSparks(1.0f);
        UpdateIntroPhase(1.0f);
        ++frames;
        if (g_LevelIntroPhase != phase) phaseStart[g_LevelIntroPhase] = frames;
        if (g_LevelIntroPhase < 4) {
            EXPECT_EQ(g_Scroll, phase == g_LevelIntroPhase ? 0.0f : 0.5f);
            EXPECT_FLOAT_EQ(g_LevelIntroBand, g_Paddle.y - 3.0f + (float)g_LevelIntroPhase);
            EXPECT_LE(g_LevelIntroSweep, g_LevelIntroBand);
        }
    }
    sparks = CountItemsOfKind(0);
    for (int p = 1; p <= 4; ++p) {
        EXPECT_GE(phaseStart[p] - phaseStart[p - 1], 200) << p;
        EXPECT_LE(phaseStart[p] - phaseStart[p - 1], 203) << p;
    }
    EXPECT_EQ(g_LevelIntroPhase, 4);
    EXPECT_EQ(g_LevelIntroTimer, -1.0f);
    EXPECT_GT(sparks, 0);
    for (int i = 0; i < g_FallingItemCount; ++i) {
        EXPECT_GT(g_FallingItems[i].x, -0.02f);
        EXPECT_LT(g_FallingItems[i].x, 1.02f);
    }
    UpdateIntroPhase(1.0f);
    EXPECT_EQ(g_LevelIntroPhase, 4);
}

// A reveal's sparks keep no countdown from the stage before: whatever the last reveal left, the
// same start gives the same sparks in the same frames.
TEST(PlayReveal, SparksKeepNoCountdownFromTheStageBefore)
{
    std::vector<float> sparks[2];
    for (int run = 0; run < 2; ++run) {
        ResetHazards();
        SeedGameRand(11);
        g_LevelIntroSparkTimer = run == 0 ? 0.0f : 2.5f;
        StartLevelIntroAndTurrets();
        for (int frame = 0; frame < 300; ++frame) {
            UpdateIntroSparks(1.0f);
            UpdateIntroPhase(1.0f);
        }
        for (int i = 0; i < g_FallingItemCount; ++i) sparks[run].push_back(g_FallingItems[i].x + 10.0f * g_FallingItems[i].y);
    }
    EXPECT_FALSE(sparks[0].empty());
    EXPECT_EQ(sparks[0], sparks[1]);
}

// The reserve of a turret stage becomes the parts per turret and what is left to refill.
TEST(PlayTurrets, StagesSetUpFromTheReserve)
{
    struct Case {
        int value, parts, reserve;
    };
    for (const Case c : { Case{ 20, 2, 12 }, Case{ 40, 5, 20 }, Case{ 24, 2, 16 }, Case{ 28, 5, 8 }, Case{ 60, 5, 40 },
             Case{ 4, 2, -4 } }) {
        StartTurretLevel(c.value);
        for (const Turret& t : g_Turrets) EXPECT_EQ(t.partCount, c.parts) << c.value;
        EXPECT_EQ(g_TurretLevelValue, c.reserve) << c.value;
        EXPECT_EQ(g_TurretRefillSize, c.parts) << c.value;
    }
    StartTurretLevel(20);
    EXPECT_FLOAT_EQ(g_Turrets[0].x, 0.2f);
    EXPECT_FLOAT_EQ(g_Turrets[1].y, 3.4f);
    EXPECT_EQ(g_TurretFireTimers[0], 100.0f);
    EXPECT_EQ(g_TurretFireTimers[3], -50.0f);
    EXPECT_EQ(g_TurretsAwake, 0);
    EXPECT_FALSE(TurretLevelComplete());
}

// Turrets wake when the paddle comes near, hold it back while they have parts, are refilled
// from the reserve, and fly off once it is empty.
TEST(PlayTurrets, WakeRefillAndHold)
{
    StartTurretLevel(20);
    g_Paddle.y = 4.5f; // turrets more than 0.7 above: nothing happens
    EXPECT_FALSE(UpdateTurretWake(1.0f));
    EXPECT_EQ(g_TurretWakeTimer, 100.0f);
    g_Paddle.y = 3.9f;
    for (int frame = 0; frame < 100; ++frame) ASSERT_TRUE(UpdateTurretWake(1.0f)) << frame;
    EXPECT_EQ(g_TurretsAwake, 0);
    EXPECT_TRUE(UpdateTurretWake(1.0f)); // wakes
    EXPECT_EQ(g_TurretsAwake, 2);
    EXPECT_EQ(g_TurretWakeTimer, 100.0f);
    EXPECT_EQ(CountItemsOfKind(6), 4 * 2 * 4);
    for (int frame = 0; frame <= 100; ++frame) UpdateTurretWake(1.0f);
    EXPECT_TRUE(UpdateTurretWake(1.0f)); // awake: parts hold the paddle
    EXPECT_EQ(g_TurretWakeTimer, 0.0f);
    // An emptied turret is refilled from the reserve, one screen up.
    g_Turrets[1].partCount = 0;
    EXPECT_TRUE(UpdateTurretWake(1.0f));
    EXPECT_EQ(g_Turrets[1].partCount, 2);
    EXPECT_FLOAT_EQ(g_Turrets[1].y, 2.4f);
    EXPECT_EQ(g_TurretLevelValue, 10);
    EXPECT_EQ(g_TurretWakeTimer, 100.0f);
    // The reserve handed out and the turrets emptied: they fly off and the paddle may go on.
    for (Turret& t : g_Turrets) t.partCount = 0;
    g_TurretLevelValue = 0;
    g_TurretWakeTimer = 0.0f;
    EXPECT_FALSE(UpdateTurretWake(1.0f));
    EXPECT_FLOAT_EQ(g_Turrets[0].y, 2.5f);
    EXPECT_TRUE(TurretLevelComplete());
    // A refill smaller than the reserve left takes what is left.
    StartTurretLevel(22);
    g_TurretsAwake = 2;
    g_TurretLevelValue = 1;
    g_TurretWakeTimer = 0.0f;
    g_Turrets[0].partCount = 0;
    UpdateTurretWake(1.0f);
    EXPECT_EQ(g_Turrets[0].partCount, 1);
    EXPECT_EQ(g_TurretLevelValue, 0);
    // A reserve below 0 (a stage too small for four turrets) is empty: no refill, and the
    // level is complete once the turrets are.
    StartTurretLevel(4);
    g_TurretsAwake = 2;
    g_TurretWakeTimer = 0.0f;
    for (Turret& t : g_Turrets) t.partCount = 0;
    EXPECT_FALSE(UpdateTurretWake(1.0f));
    EXPECT_EQ(g_Turrets[0].partCount, 0);
    EXPECT_FLOAT_EQ(g_Turrets[0].y, 2.5f);
    EXPECT_TRUE(TurretLevelComplete());
}

// Turrets fire only once awake and below the camera line; big rings turn in their outward phase.
TEST(PlayTurrets, FiringAndTurning)
{
    StartTurretLevel(40);
    UpdateTurrets(1.0f);
    EXPECT_FLOAT_EQ(g_Turrets[0].rotation, 0.1f); // timer 99: outward phase
    EXPECT_FLOAT_EQ(g_Turrets[2].rotation, 0.0f); // timer -1
    for (int frame = 0; frame < 300; ++frame) UpdateTurrets(1.0f);
    EXPECT_EQ(CountItemsOfKind(4), 0);
    g_TurretsAwake = 5;
    g_Scroll = 3.45f; // turrets 1 and 2 are above the camera line
    for (int frame = 0; frame < 600; ++frame) UpdateTurrets(1.0f);
    const int missiles = CountItemsOfKind(4);
    EXPECT_GT(missiles, 0);
    EXPECT_EQ(missiles % 5, 0);
    for (int i = 0; i < g_FallingItemCount; ++i) {
        const FallingItem& m = g_FallingItems[i];
        EXPECT_TRUE(std::fabs(m.x - 0.2f) < 0.04f || std::fabs(m.x - 0.8f) < 0.04f) << m.x;
        EXPECT_NEAR(std::hypot(m.vx, m.vy), 0.005f, 1e-6f);
    }
    EXPECT_EQ(g_Turrets[0].fadeIn, 1.0f);
    // A big ring whose timer lands on -200 exactly is between volleys; a frame earlier it fires
    // at the paddle.
    for (const float before : { -199.0f, -198.5f }) {
        g_FallingItemCount = 0;
        g_Scroll = 0.0f;
        for (int trial = 0; trial < 60; ++trial) {
            for (int t = 0; t < 4; ++t) g_TurretFireTimers[t] = before;
            UpdateTurrets(1.0f);
        }
        if (before == -199.0f) {
            EXPECT_EQ(CountItemsOfKind(4), 0);
        } else {
            EXPECT_GT(CountItemsOfKind(4), 0);
        }
    }
}

// A returned missile destroys the part it meets for 200 points; the laser destroys parts for none.
TEST(PlayTurrets, PartsDestroyedByMissilesAndLaser)
{
    StartTurretLevel(20);
    float px, py;
    TurretPartPosition(g_Turrets[0], 0, &px, &py);
    EXPECT_FLOAT_EQ(px, 0.2f + 0.015f);
    EXPECT_FLOAT_EQ(py, 3.5f);
    FallingItem& asleep = AddTestMissile(px, py, 0.0f, 0.0f);
    asleep.flag = 2;
    StepParticles(0);
    EXPECT_EQ(g_Turrets[0].partCount, 2); // not awake yet
    g_FallingItemCount = 0;
    g_TurretsAwake = 2;
    g_ScoreMultiplier = 2;
    g_TurretFireTimers[0] = -30.0f;
    FallingItem& back = AddTestMissile(px, py, 0.0f, 0.0f);
    back.flag = 2;
    StepParticles(0);
    EXPECT_EQ(g_Turrets[0].partCount, 1);
    EXPECT_EQ(g_TurretFireTimers[0], 100.0f);
    EXPECT_EQ(g_PendingScore, 400);
    EXPECT_EQ(CountItemsOfKind(4), 0);
    ASSERT_EQ(g_ScoreMarkerCount, 1);
    EXPECT_EQ(g_ScoreMarkers[0].points, 400);
    // The laser's probe takes the parts within its reach.
    TurretPartPosition(g_Turrets[3], 0, &px, &py);
    EXPECT_EQ(DestroyTurretPartsNear(px + 0.01f, py, 0.03f), 1);
    EXPECT_EQ(g_Turrets[3].partCount, 1);
    EXPECT_EQ(g_PendingScore, 400);
    EXPECT_EQ(DestroyTurretPartsNear(0.5f, 0.5f, 0.03f), 0);
    EXPECT_EQ(PartsLeft(), 6);
}

namespace {

class PlayRayLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHazards();
        ForgetBrickTypes();
        DefineBrickType(1, 32, 16); // 2 x 1
        DefineBrickType(2, 16, 16); // 1 x 1
        FreeBrickInstances();
        ClearLevel(&g_LevelReference);
        g_LevelKind = 1;
        g_LevelIntroPhase = 4;
    }
    void TearDown() override
    {
        FreeBrickInstances();
        g_LevelKind = 0;
    }
};

} // namespace

// A ray level without one-cell bricks never fires.
TEST_F(PlayRayLevel, NoSmallBrickNeverFires)
{
    PutBrick(&g_Level, 4, 30, 2, 1, 1, 3, 1);
    PutBrick(&g_Level, 10, 31, 2, 1, 1, 3, 2);
    BuildBrickInstances();
    StartLevelIntroAndTurrets();
    for (int frame = 0; frame < 2000; ++frame) UpdateRayEmitter(1.0f);
    EXPECT_EQ(CountItemsOfKind(4), 0);
    EXPECT_EQ(g_RayColumn, -1);
    EXPECT_LE(g_RayTimer, -200.0f);
}

// A small brick becomes the emitter and fires at the paddle for its cycle, even once broken.
TEST_F(PlayRayLevel, SmallBrickFiresAtThePaddle)
{
    PutBrick(&g_Level, 4, 30, 2, 1, 1, 3, 1);
    PutBrick(&g_Level, 12, 40, 1, 1, 2, 3, 2);
    BuildBrickInstances();
    StartLevelIntroAndTurrets();
    int frames = 0;
    while (g_RayColumn < 0 && frames < 1000) {
        UpdateRayEmitter(1.0f);
        ++frames;
    }
    ASSERT_EQ(g_RayColumn, 12);
    EXPECT_EQ(g_RayRow, 40);
    EXPECT_FLOAT_EQ(g_RayX, 12 * 0.025f + 0.0125f);
    EXPECT_FLOAT_EQ(g_RayY, 40.0f / 30.0f + 1.0f / 60.0f);
    EXPECT_EQ(g_RayTimer, 200.0f);
    g_Level.cells[12 * GRID_ROWS + 40] = BrickCell{ EMPTY_CELL, 0 };
    for (int frame = 0; frame < 200; ++frame) UpdateRayEmitter(1.0f);
    const int missiles = CountItemsOfKind(4);
    EXPECT_GT(missiles, 0);
    EXPECT_LT(missiles, 30);
    const FallingItem& m = g_FallingItems[0];
    EXPECT_FLOAT_EQ(m.x, g_RayX);
    const float dx = g_Paddle.x - g_RayX, dy = g_Paddle.y - g_RayY;
    EXPECT_NEAR(m.vx, dx / std::hypot(dx, dy) * 0.005f, 1e-6f);
    // Once the cycle is over no brick can emit again.
    for (int frame = 0; frame < 500; ++frame) UpdateRayEmitter(1.0f);
    EXPECT_EQ(CountItemsOfKind(4), missiles);
    // On a normal level nothing fires.
    g_LevelKind = 0;
    g_RayTimer = 100.0f;
    UpdateRayEmitter(1.0f);
    EXPECT_EQ(g_RayTimer, 100.0f);
}
