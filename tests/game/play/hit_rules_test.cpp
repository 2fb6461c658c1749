/*
 * Checks the rules for what a ball or a paddle shot does to bricks, the boss and enemies, and the
 * odds of the bonus numbers. The tests reset the shared play state, place a target, call the rule,
 * mostly directly, and read the result back from globals such as g_PendingScore and
 * g_BrickHitThisFrame. Because those globals add up or stay set over several hits, the reset has
 * to come before each independent case.
 */
#include <gtest/gtest.h>

#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/ball_physics.h"
#include "game/play/hit_rules.h"
#include "game/play/play_frame_state.h"
#include "game_fixtures.h"
#include "play_fixture.h"

namespace {
// Cells are stored column after column, so with 120 rows the cell at column 10, row 20 has index
// 10 * 120 + 20 = 1220.
int ValueAt(int column, int row)
{
    return g_Level.cells[column * GRID_ROWS + row].value;
}
} // namespace

TEST(HitRules, BallTakesAtMostTheBricksValue)
{
    struct Case {
        int value, damage, bonusLevel, multiplier;
        int valueAfter, points;
    };
    // A hit that harms the brick earns 50, and destroying it adds 50 more, or 1550 in a bonus
    // level. The multiplier covers the sum: 2 * (50 + 1550) = 3200. The values 4999 and 5000 sit
    // on either side of the limit for balls.
    const Case cases[] = {
        { 3, 1, 0, 1, 2, 50 },
        { 3, 1000, 0, 1, -5, 100 },           // dies at 0, then drops by the fade length
        { 3, 3, 1, 2, -5, 2 * (50 + 1550) },   // bonus level reward, multiplied
        { 5000, 1000, 0, 1, 5000, 0 },         // indestructible for balls
        { 4999, 2, 0, 1, 4997, 50 },
    };
    for (const Case& c : cases) {
        ResetPlayState(7);
        g_BonusLevel = c.bonusLevel;
        g_ScoreMultiplier = c.multiplier;
        PutBrick(&g_Level, 10, 20, 2, 1, 1, c.value, 1);
        // This is inside column 10, which spans 0.25 to 0.275, and halfway down row 20, since a
        // row is 1/30 high.
        GameBall& ball = AddTestBall(0.26f, 20.5f / 30.0f, 0, -0.01f);
        ball.damage = c.damage;
        BallHitsBrick(ball, 10, 20);
        EXPECT_EQ(ValueAt(10, 20), c.valueAfter) << c.value << " " << c.damage;
        EXPECT_EQ(ValueAt(11, 20), c.valueAfter) << "the whole brick";
        EXPECT_EQ(g_PendingScore, c.points) << c.value << " " << c.damage;
        // An impact is recorded if the brick is still standing, which includes the indestructible
        // one.
        EXPECT_EQ(g_BrickImpactCount, c.valueAfter > 0 ? 1 : 0);
    }
}

// The limit is one higher than for balls: a shot still takes 1 from a brick of 5000, while 5001
// stays whole and ends the shot.
TEST(HitRules, ShotsWearBricksOfValue5000AndStopAtHarderOnes)
{
    ResetPlayState();
    PutBrick(&g_Level, 5, 5, 1, 1, 1, 5000, 1);
    PutBrick(&g_Level, 6, 5, 1, 1, 1, 5001, 2);
    PutBrick(&g_Level, 7, 5, 1, 1, 1, 1, 3);
    PaddleShot shot{ 0, 0, 1 };
    ShotHitsBrick(shot, 5, 5);
    EXPECT_EQ(ValueAt(5, 5), 4999);
    EXPECT_EQ(shot.active, 1);
    ShotHitsBrick(shot, 6, 5);
    EXPECT_EQ(ValueAt(6, 5), 5001);
    EXPECT_EQ(shot.active, 0);
    // The harder brick ended the shot, so it is made active again for the third hit.
    shot.active = 1;
    ShotHitsBrick(shot, 7, 5);
    EXPECT_EQ(ValueAt(7, 5), -5);
    EXPECT_EQ(shot.active, 0);
    EXPECT_EQ(g_PendingScore, 50 + 50 + 50);
    EXPECT_EQ(g_FallingCapsuleCount, 0) << "shots drop nothing";
}

// The paddle climbs only in a frame in which a ball met a brick, a shot destroyed one or a bomb
// went off: a shot that merely wears a brick does not count, a bomb counts with nothing to break.
TEST(HitRules, HitsThatLetThePaddleAdvance)
{
    struct Case {
        const char* name;
        void (*hit)();
        int counts;
    };
    const Case cases[] = {
        { "shot wears a brick", [] {
             PutBrick(&g_Level, 7, 5, 1, 1, 1, 3, 1);
             PaddleShot shot{ 0, 0, 1 };
             ShotHitsBrick(shot, 7, 5);
         }, 0 },
        { "shot destroys a brick", [] {
             PutBrick(&g_Level, 7, 5, 1, 1, 1, 1, 1);
             PaddleShot shot{ 0, 0, 1 };
             ShotHitsBrick(shot, 7, 5);
         }, 1 },
        { "ball meets an indestructible brick", [] {
             // The value 6000 is beyond what a ball can wear down, yet the meeting itself counts.
             PutBrick(&g_Level, 7, 5, 1, 1, 1, 6000, 1);
             BallHitsBrick(AddTestBall(0.19f, 0.18f, 0.0f, -0.01f), 7, 5);
         }, 1 },
        { "bomb goes off over empty cells", [] {
             GameBall& b = AddTestBall(0.5f, 2.0f, 0.0f, -0.01f);
             // The ball is stuck to the cell at column 20, row 60, and to no enemy (-1). The blast
             // happens inside the ball's movement step, so this case goes through
             // MoveBallsSubStep.
             b.stickState = 2, b.holderEnemy = -1, b.stuckColumn = 20, b.stuckRow = 60;
             PlayInput input{ 0, 0 };
             MoveBallsSubStep(0, input);
         }, 1 },
    };
    for (const Case& c : cases) {
        ResetPlayState();
        c.hit();
        EXPECT_EQ(g_BrickHitThisFrame, c.counts) << c.name;
    }
}

TEST(HitRules, BonusNumbersFollowTheirOdds)
{
    ResetPlayState(3);
    // One chance in 40 is 2050 draws and one in 41 is 2000, well above the tolerance of 820, so
    // odds wrong by a single unit fail.
    const int draws = 41 * 2000;
    int ball[18] = {}, blast[18] = {};
    for (int i = 0; i < draws; ++i) {
        const int a = DrawBonusNumber(false), b = DrawBonusNumber(true);
        // The range checks stop the test before a bad number could index outside the counters.
        ASSERT_GE(a, 0);
        ASSERT_LE(a, 17);
        ASSERT_GE(b, 0);
        ASSERT_LE(b, 16);
        ++ball[a], ++blast[b];
    }
    // Chances out of 40 (a ball's drop) and 41 (a blast).
    const int ballOdds[18] = { 1, 2, 2, 4, 4, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1 };
    // Against a ball's drop, number 4 has 6 chances instead of 4 and number 17 is left out: 40 + 2
    // - 1 = 41.
    const int blastOdds[17] = { 1, 2, 2, 4, 6, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2 };
    for (int k = 0; k < 18; ++k) EXPECT_NEAR(ball[k], draws * ballOdds[k] / 40.0, draws * 0.01) << k;
    for (int k = 0; k < 17; ++k) EXPECT_NEAR(blast[k], draws * blastOdds[k] / 41.0, draws * 0.01) << k;
}

// Satellite positions are offsets from the boss: satellite 1 is centred at x 0.51, within reach of
// a shot at 0.5, and satellite 2 at 0.3, out of reach.
TEST(HitRules, ShotHitsBossTestsEveryPart)
{
    ResetPlayState();
    g_Boss.x = g_Boss.y = 0.5f;
    g_Boss.zoom = 1.0f;
    g_Boss.bodyRadius = 0.1f;
    g_Boss.sat1X = 0.01f, g_Boss.sat1Radius = 0.05f;
    g_Boss.sat2X = -0.2f, g_Boss.sat2Radius = 0.05f;
    g_Boss.NRJ = 1, g_Boss.NRJSAT1 = 1, g_Boss.NRJSAT2 = 1;
    EXPECT_FALSE(ShotHitsBoss(0.5f, 0.7f));
    // The body's last energy goes; satellite 1 is still tested and destroyed; satellite 2 is far.
    EXPECT_TRUE(ShotHitsBoss(0.5f, 0.5f));
    EXPECT_EQ(g_Boss.NRJ, 0);
    EXPECT_EQ(g_Boss.NRJSAT1, 0);
    EXPECT_EQ(g_Boss.NRJSAT2, 1);
    EXPECT_EQ(g_PendingScore, 50 + 10000 + 1000);
    EXPECT_EQ(g_Boss.bodyFlash, g_FrameRateRef / 2);
    // Parts at 0 can no longer be hit.
    EXPECT_FALSE(ShotHitsBoss(0.5f, 0.5f));
}

TEST(HitRules, BallHitsOnEnemiesDependOnTheBallsKind)
{
    struct Case {
        int kind, hitPoints;
        int hitPointsAfter, enemiesAfter, points;
    };
    for (const Case c : { Case{ 2, 10, 4, 1, 0 }, Case{ 3, 2, 0, 0, 500 }, Case{ 1, 1, 0, 0, 500 } }) {
        ResetPlayState();
        g_EnemyCount = 1;
        g_Enemies[0] = EnemyInstance{};
        g_Enemies[0].x = g_Enemies[0].y = 0.5f;
        g_Enemies[0].hitPoints = c.hitPoints;
        g_Enemies[0].generatorIndex = 3;
        GameBall& ball = AddTestBall(0.5f, 0.51f, 0, -0.01f);
        ball.kind = c.kind;
        // The return value is 1 when the hit destroys the enemy and 0 when it survives.
        EXPECT_EQ(BallHitsEnemy(ball, 0), c.enemiesAfter == 0 ? 1 : 0);
        EXPECT_EQ(g_EnemyCount, c.enemiesAfter);
        EXPECT_EQ(g_PendingScore, c.points);
        if (c.enemiesAfter == 1) {
            EXPECT_EQ(g_Enemies[0].hitPoints, c.hitPointsAfter);
            EXPECT_EQ(g_Enemies[0].hitFlash, g_FrameRateRef / 2);
        } else {
            ASSERT_EQ(g_EnemyRespawnCount, 1);
            // A destroyed enemy queues the index of its generator, here 3, for a respawn.
            EXPECT_EQ(g_EnemyRespawnQueue[0], 3);
        }
    }
}
