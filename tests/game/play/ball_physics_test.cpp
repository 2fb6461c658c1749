/*
 * Runs balls through single sub-steps and checks the resulting velocity, position, brick value or
 * boss energy. A test resets the shared play state, places balls, bricks or a boss in the globals,
 * calls MoveBallsSubStep or BallSubStep, and reads the globals back. The reset has to come first,
 * because the arrangement is written into the same globals. With the sub-step length of 0.2 a ball
 * moves a fifth of its velocity, so starts are placed about 0.001 before an edge that a step of
 * 0.002 crosses. The frame factor test calls plain functions and needs no play state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/level/boss_definition.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/play/ball_physics.h"
#include "game/play/play_frame_state.h"
#include "game_fixtures.h"
#include "play_fixture.h"

namespace {
int ValueAt(int column, int row)
{
    // Cells are stored column by column, so the column is multiplied by the number of rows.
    return g_Level.cells[column * GRID_ROWS + row].value;
}

// A brick of one cell at (20, 60) and a ball just below it, flying up into it.
void BallUnderBrick(GameBall& b, int value)
{
    PutBrick(&g_Level, 20, 60, 1, 1, 1, value, 1);
    b.x = 20.5f / 40;
    // A cell is 1/40 wide and 1/30 high, so row 60 ends at 61/30. One sub-step of 0.2 * 0.01 =
    // 0.002 carries the ball from 0.001 below that edge to 0.001 above it.
    b.y = 61.0f / 30 + 0.001f;
    b.vx = 0.0f;
    b.vy = -0.01f;
}

// The boss's body (radius 0.7 x 0.2) around (0.5, 1.0) with energy 10, the ball just inside it
// flying up.
void BallUnderBoss(GameBall& b)
{
    g_Level.bossNumber = 1;
    g_BossScriptReady = 1;
    g_Boss.x = 0.5f, g_Boss.y = 1.0f;
    g_Boss.bodyRadius = 0.2f;
    g_Boss.zoom = 1.0f;
    g_Boss.NRJ = 10;
    b.x = 0.5f;
    // 0.14 is the body's vertical reach, 0.7 * 0.2.
    b.y = 1.0f + 0.14f + 0.001f;
    b.vy = -0.01f;
}
} // namespace

TEST(BallPhysics, LaunchAtWave32GoesStraightUpAtBaseSpeed)
{
    ResetPlayState();
    g_LaunchWave = 32.0f;
    // Zero velocity makes this a resting ball. It starts off the paddle's centre so that the move
    // to 0.5 can be seen.
    AddTestBall(0.55f, 3.875f, 0, 0);
    PlayInput input{ 1, 0 };
    MoveBallsSubStep(0, input);
    const GameBall& b = g_Balls[0];
    EXPECT_EQ(input.leftButton, 0) << "the launch consumes the button";
    EXPECT_FLOAT_EQ(b.x, 0.5f) << "a resting ball sits on the paddle's centre";
    EXPECT_FLOAT_EQ(b.vy, -g_BallBaseSpeed);
    EXPECT_LT(std::fabs(b.vx), 1e-9f);
    EXPECT_EQ(g_BallHeld, 1);
    // Without the button and with time left on the launch timer the ball stays.
    ResetPlayState();
    AddTestBall(0.5f, 3.875f, 0, 0);
    PlayInput none{ 0, 0 };
    MoveBallsSubStep(0, none);
    EXPECT_TRUE(BallRests(g_Balls[0]));
}

TEST(BallPhysics, ScenariosWithExactOutcomes)
{
    struct Case {
        const char* name;
        float x, y, vx, vy;
        int brickValue, damage; // a 1 x 1 brick at (20, 60) when brickValue > 0
        float vxAfter, vyAfter;
        int brickAfter;
    };
    // At speed 0.01 this is 1 + 0.5 / 50 = 1.01, so a wall turns 0.01 into 0.0101. The gain
    // shrinks to nothing at 0.015, which the second case checks.
    const float up = 1.0f + ((0.015f - 0.01f) / 0.01f) / 50.0f; // the wall speed-up
    // Each component of a 45 degree flight at speed 0.01, about 0.00707.
    const float diagonal = 0.01f * std::sqrt(0.5f);
    // Value 3 hit with damage 1000 ends at -5, not at -997. The paddle centre case starts 0.2 *
    // 0.006 to the left so that the ball is at 0.5 after the step; its speed, 0.01 from 0.006 and
    // 0.008, is kept while the place of the hit sets the direction: straight up in the middle, 45
    // degrees at the end.
    const Case cases[] = {
        { "left wall", 0.0105f, 2.0f, -0.01f, 0.0f, 0, 1, 0.01f * up, 0.0f, 0 },
        { "wall at top speed", 0.0105f, 2.0f, -0.015f, 0.0f, 0, 1, 0.015f, 0.0f, 0 },
        { "brick loses the damage", 20.5f / 40, 61.0f / 30 + 0.001f, 0, -0.01f, 3, 2, 0, 0.01f, 1 },
        { "brick loses only its value", 20.5f / 40, 61.0f / 30 + 0.001f, 0, -0.01f, 3, 1000, 0, 0.01f, -5 },
        { "paddle centre", 0.5f - 0.2f * 0.006f, 3.899f, 0.006f, 0.008f, 0, 1, 0.0f, -0.01f, 0 },
        { "paddle end", 0.55f, 3.908f, 0.0f, 0.01f, 0, 1, diagonal, -diagonal, 0 },
    };
    for (const Case& c : cases) {
        ResetPlayState();
        if (c.brickValue > 0) PutBrick(&g_Level, 20, 60, 1, 1, 1, c.brickValue, 1);
        GameBall& b = AddTestBall(c.x, c.y, c.vx, c.vy);
        b.damage = c.damage;
        PlayInput input{ 0, 0 };
        MoveBallsSubStep(0, input);
        ASSERT_EQ(g_BallCount, 1) << c.name;
        EXPECT_NEAR(g_Balls[0].vx, c.vxAfter, 1e-7f) << c.name;
        EXPECT_NEAR(g_Balls[0].vy, c.vyAfter, 1e-7f) << c.name;
        if (c.brickValue > 0) {
            EXPECT_EQ(ValueAt(20, 60), c.brickAfter) << c.name;
        }
    }
}

TEST(BallPhysics, FastBallsMeetEveryBrickAndThePaddle)
{
    // Factors up to the bound, and balls far faster than play makes them: none passes a 1-cell
    // brick or the paddle.
    for (const float factor : { 1.0f, 3.0f }) {
        for (const float speed : { 0.05f, 0.2f, 0.5f }) {
            ResetPlayState();
            // At factor 3 and speed 0.5 one sub-step covers 0.2 * 3 * 0.5 = 0.3, nine times the
            // height of a brick, so testing the end position alone would miss it.
            g_SubStepLength = 0.2f * factor;
            PutBrick(&g_Level, 20, 50, 1, 1, 1, 1, 1);
            AddTestBall(20.5f / 40, 60.5f / 30, 0, -speed);
            PlayInput input{ 0, 0 };
            // The limit ends the loop if the ball slips past. The slowest case needs about 32
            // sub-steps: 9.5 rows, or 0.317, at 0.01 each.
            for (int s = 0; s < 100 && ValueAt(20, 50) > 0; ++s) MoveBallsSubStep(s % 5, input);
            EXPECT_LE(ValueAt(20, 50), 0) << factor << " " << speed;
            EXPECT_GT(g_Balls[0].vy, 0.0f) << "bounced back: " << factor << " " << speed;
            // Row 50 ends at 51/30, so a smaller y would mean that the ball had entered the brick.
            EXPECT_GE(g_Balls[0].y, 51.0f / 30) << "stayed below the brick";

            ResetPlayState();
            g_SubStepLength = 0.2f * factor;
            AddTestBall(0.5f, 3.5f, 0, speed);
            for (int s = 0; s < 100 && g_Balls[0].vy > 0; ++s) MoveBallsSubStep(s % 5, input);
            // A ball that got through the paddle could fall out of play, so the count is checked
            // before slot 0 is read.
            ASSERT_EQ(g_BallCount, 1) << factor << " " << speed;
            EXPECT_LT(g_Balls[0].vy, 0.0f) << "off the paddle: " << factor << " " << speed;
            EXPECT_LT(g_Balls[0].y, 3.9f);
        }
    }
}

TEST(BallPhysics, BallsBelowTheLineAreLostAndTheLastTakesTheSlot)
{
    ResetPlayState();
    AddTestBall(0.3f, 4.49f, 0, 0.01f);
    AddTestBall(0.7f, 2.0f, 0, -0.01f);
    PlayInput input{ 0, 0 };
    MoveBallsSubStep(0, input);
    ASSERT_EQ(g_BallCount, 1);
    EXPECT_FLOAT_EQ(g_Balls[0].x, 0.7f);
    // Exactly one step of 0.002: the ball moved into slot 0 is neither skipped nor stepped twice
    // in this call.
    EXPECT_FLOAT_EQ(g_Balls[0].y, 2.0f - 0.002f) << "the moved ball took its own turn";
}

TEST(BallPhysics, SplitsAddABallUntilSixteen)
{
    for (const int already : { 1, 16 }) {
        ResetPlayState();
        PutBrick(&g_Level, 20, 60, 1, 1, 1, 5, 1);
        GameBall& b = AddTestBall(20.5f / 40, 61.0f / 30 + 0.001f, 0.004f, -0.01f);
        // A negative count moves up towards 0, one per hit, here from -2 to -1.
        b.splitsLeft = -2;
        // Fills the remaining slots, so that in the second round there is no room for the copy.
        for (int i = 1; i < already; ++i) AddTestBall(0.1f, 2.0f, 0, 0.01f);
        PlayInput input{ 0, 0 };
        // Steps one ball directly, so the copy made by the split can be checked before it has
        // moved.
        BallSubStep(0, 0, input);
        EXPECT_EQ(g_BallCount, already == 16 ? 16 : 2);
        EXPECT_EQ(g_Balls[0].splitsLeft, -1) << "counts even when no ball could be added";
        if (already == 1) {
            // The row changed: the copy keeps f x vx (f = 2 for an even count) and flips vy.
            EXPECT_FLOAT_EQ(g_Balls[1].vx, 0.008f);
            EXPECT_FLOAT_EQ(g_Balls[1].vy, 0.01f);
            EXPECT_EQ(g_Balls[1].splitsLeft, 0);
        }
    }
}

TEST(BallPhysics, FrameFactorIsBounded)
{
    struct Case {
        float factor, bounded;
        int rate;
    };
    // The factor is held between 0.01 and 3, and the rate is 70 divided by it: 70 / 0.01 = 7000,
    // 70 / 3 cut to 23. NaN compares false with everything, so it needs the lower bound chosen for
    // it explicitly or by the order of the comparisons.
    for (const Case c : { Case{ 0.0f, 0.01f, 7000 }, Case{ 1e-6f, 0.01f, 7000 }, Case{ 1.0f, 1.0f, 70 },
             Case{ 3.0f, 3.0f, 23 }, Case{ 50.0f, 3.0f, 23 }, Case{ 1000.0f, 3.0f, 23 }, Case{ NAN, 0.01f, 7000 },
             Case{ -1.0f, 0.01f, 7000 } }) {
        EXPECT_EQ(BoundFrameFactor(c.factor), c.bounded) << c.factor;
        EXPECT_EQ(FrameRateForFactor(c.factor), c.rate) << c.factor;
    }
}

// The rules of one ball's sub-step, each by its outcome: the velocity afterwards and one further
// measure of what the rule does.
TEST(BallPhysics, RulesOfTheSubStep)
{
    const float degrees4 = 4.0f * 3.14159265f / 180.0f;
    const float up = 1.0f + ((0.015f - 0.01f) / 0.01f) / 50.0f; // the wall speed-up
    // The lambdas capture nothing, so they convert to plain function pointers. arrange runs after
    // the reset and may change globals as well as the ball; measure reads the globals once the
    // sub-steps are done.
    struct Case {
        const char* name;
        void (*arrange)(GameBall&);
        int subSteps;
        int rightButton;
        float vx, vy;
        float (*measure)();
        float measured;
    };
    // Some measures pack two facts into one number: 500 * 1000 + 3 is a stickState of 500 and an
    // unharmed brick of value 3. The brick at (22, 62) is a corner of the 5 x 5 block around (20,
    // 60), untouched after 499 sub-steps and broken after 500. Glue gives 20 * 70 = 1400, while 20
    // * 150 = 3000 is cut to 2000. The ball without a holder ends at 1.998: the first sub-step
    // lets it go, the second moves it by 0.002, and stickState must be 0 for the sum to fit.
    const Case cases[] = {
        { "sticky bomb sticks without harm", [](GameBall& b) { BallUnderBrick(b, 3), b.stickState = 1; }, 1, 0, 0.0f,
            0.01f, [] { return (float)(g_Balls[0].stickState * 1000 + ValueAt(20, 60)); }, 500 * 1000 + 3 },
        { "sticky bomb waits 500 sub-steps",
            [](GameBall& b) { BallUnderBrick(b, 3), b.stickState = 1, PutBrick(&g_Level, 22, 62, 1, 1, 1, 20000, 2); },
            499, 0, 0.0f, 0.01f, [] { return (float)ValueAt(22, 62); }, 20000 },
        { "sticky bomb breaks the 5 x 5 block",
            [](GameBall& b) { BallUnderBrick(b, 3), b.stickState = 1, PutBrick(&g_Level, 22, 62, 1, 1, 1, 20000, 2); },
            500, 0, 0.0f, 0.01f, [] { return (float)(ValueAt(22, 62) <= 0 && ValueAt(20, 60) <= 0); }, 1 },
        { "fire ball passes value 3", [](GameBall& b) { BallUnderBrick(b, 3), b.kind = 2; }, 1, 0, 0.0f, -0.01f,
            [] { return (float)ValueAt(20, 60); }, 2 },
        { "fire ball passes value 5000", [](GameBall& b) { BallUnderBrick(b, 5000), b.kind = 2; }, 1, 0, 0.0f, -0.01f,
            [] { return (float)ValueAt(20, 60); }, 5000 },
        { "fire ball bounces at 5001", [](GameBall& b) { BallUnderBrick(b, 5001), b.kind = 2; }, 1, 0, 0.0f, 0.01f,
            [] { return (float)ValueAt(20, 60); }, 5001 },
        { "glue catches for 20 seconds",
            [](GameBall& b) { b.x = 0.5f, b.y = 3.899f, b.vy = 0.01f, g_GluePaddle = 1, g_Paddle.vx = 0.003f; }, 1, 0,
            0.0f, 0.0f, [] { return (float)g_Balls[0].launchTimer + g_Paddle.vx; }, 1400.003f },
        { "glue timer at most 2000",
            [](GameBall& b) { b.x = 0.5f, b.y = 3.899f, b.vy = 0.01f, g_GluePaddle = 1, g_FrameRateRef = 150; }, 1, 0,
            0.0f, 0.0f, [] { return (float)g_Balls[0].launchTimer; }, 2000 },
        { "steering turns 4 degrees", [](GameBall& b) { b.vx = 0.01f, b.steerable = 1; }, 1, 1,
            0.01f * std::cos(degrees4), 0.01f * std::sin(degrees4), [] { return 0.0f; }, 0 },
        { "steering turns a ball flying left", [](GameBall& b) { b.vx = -0.01f, b.steerable = 1; }, 1, 1,
            -0.01f * std::cos(degrees4), -0.01f * std::sin(degrees4), [] { return 0.0f; }, 0 },
        { "steering needs a steerable ball", [](GameBall& b) { b.vx = 0.01f; }, 1, 1, 0.01f, 0.0f,
            [] { return 0.0f; }, 0 },
        { "top line with the option", [](GameBall& b) { b.y = 1.901f, b.vy = -0.01f, g_Config.collision = 1; }, 1, 0,
            0.0f, 0.01f * up, [] { return g_Balls[0].y; }, 1.91f },
        { "no top line without it", [](GameBall& b) { b.y = 1.901f, b.vy = -0.01f; }, 1, 0, 0.0f, -0.01f,
            [] { return g_Balls[0].y; }, 1.899f },
        { "shield",
            [](GameBall& b) {
                // x = 0.8 keeps the ball clear of the main paddle at 0.5. The step from 3.999 to
                // 4.001 crosses the shield at 4.0, and the ball is put back at 3.99.
                b.x = 0.8f, b.y = 3.999f, b.vy = 0.01f, g_ShieldTimer = 100;
                g_Shield.x = 0.5f, g_Shield.y = 4.0f, g_Shield.widthScale = g_Shield.shownWidth = 10.0f;
            },
            1, 0, 0.0f, -0.01f, [] { return g_Balls[0].y; }, 3.99f },
        { "second paddle",
            [](GameBall& b) {
                // The step would reach 4.051, past the paddle's line at 4.05; the ball ends where
                // it started, at 4.049.
                b.x = 0.8f, b.y = 4.049f, b.vy = 0.01f, g_SecondPaddleOn = 1;
                g_SecondPaddle.x = 0.8f, g_SecondPaddle.y = 4.05f, g_SecondPaddle.widthScale = g_SecondPaddle.shownWidth = 1.0f;
            },
            1, 0, 0.0f, -0.01f, [] { return g_Balls[0].y; }, 4.049f },
        { "ball hits the boss", [](GameBall& b) { BallUnderBoss(b); }, 1, 0, 0.0f, 0.01f,
            [] { return (float)g_Boss.NRJ; }, 9 },
        { "fire ball hits the boss harder", [](GameBall& b) { BallUnderBoss(b), b.kind = 2; }, 1, 0, 0.0f, 0.01f,
            [] { return (float)g_Boss.NRJ; }, 6 },
        // Enemies cleared without RemoveEnemy (a level's end) leave a held ball's enemy gone: the
        // ball is let go where it is, not carried by a stale record, and flies on.
        { "a ball whose holder is gone flies on",
            [](GameBall& b) { b.vy = -0.01f, b.stickState = 300, b.holderEnemy = 0, g_Enemies[0].y = 0.3f; }, 2, 0,
            0.0f, -0.01f, [] { return g_Balls[0].y + (float)g_Balls[0].stickState; }, 1.998f },
        { "ball leaving the boss does no harm", [](GameBall& b) { BallUnderBoss(b), b.vy = 0.01f; }, 1, 0, 0.0f, 0.01f,
            [] { return (float)g_Boss.NRJ; }, 10 },
    };
    // Kept so that the setting can be put back after the cases, which switch it off and on.
    const uint8_t collision = g_Config.collision;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlayState();
        g_Config.collision = 0;
        // Above the default start at 2.0, so a ball meets this line only if a case places it close
        // by.
        g_BallTopLine = 1.9f;
        GameBall& b = AddTestBall(0.5f, 2.0f, 0.0f, 0.0f);
        c.arrange(b);
        for (int s = 0; s < c.subSteps; ++s) {
            // Built anew for each sub-step, because the call takes the input by reference and can
            // clear a button, as a launch does.
            PlayInput input{ 0, c.rightButton };
            MoveBallsSubStep(s % 5, input);
        }
        ASSERT_EQ(g_BallCount, 1);
        EXPECT_NEAR(g_Balls[0].vx, c.vx, 1e-6f);
        EXPECT_NEAR(g_Balls[0].vy, c.vy, 1e-6f);
        EXPECT_NEAR(c.measure(), c.measured, 1e-4f);
        // BallUnderBoss sets this flag; clearing it keeps the boss out of the next case.
        g_BossScriptReady = 0;
    }
    g_Config.collision = collision;
    ResetPlayState();
}
