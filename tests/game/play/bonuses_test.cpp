// Capsules caught: what every bonus and malus sets, the bubble wall's clearing of the left half
// and the brick row of the last malus.
#include <gtest/gtest.h>

#include <cstring>

#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/play/bonuses.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game_fixtures.h"
#include "play_fixture.h"

namespace {

// Two balls in play, the paddle and its states at the start of a new ball.
void ResetCatchState()
{
    // Must run before AddTestBall: the cases read g_Balls[0] and g_Balls[1], and bonus 4 is
    // expected to put its ball at index 2 with g_BallCount at 3.
    ResetFrameState();
    AddTestBall(0.3f, 2.0f, 0.005f, -0.008f);
    AddTestBall(0.6f, 2.5f, -0.004f, 0.006f);
    // Ball 1 starts at the top level, so bonus 6 must leave it at 5 with damage 1, while ball 0
    // ends at level 2 with damage 2.
    g_Balls[1].level = 5;
    g_PaddleEnergy = 50.0f;
    // The timers expected below are frame counts at this rate: 20 * 70 = 1400 for the resting
    // ball, 140 = 2 * 70 for the multiplier, 420 = 6 * 70 and 840 = 12 * 70 for the maluses. A
    // change here means changing those numbers too.
    g_FrameRateRef = 70;
    g_PaddleLook = 1;
    g_PaddleLookBlend = 1.0f;
    // The value -1 marks that no look change has begun; a case that still finds it after the catch
    // shows that the paddle kept its look.
    g_PreviousPaddleLook = -1;
    g_MultiplierShowTimer = 0;
    g_ShockwaveTimer = 0.0f;
    g_WallTimer = 0;
}

// One catch: setup runs on the freshly reset state, then the capsule is applied, then check reads
// the result. Both are plain function pointers, so their lambdas cannot capture and work on
// globals.
struct CatchCase {
    const char* name;
    // Family 1 holds the bonuses and family 2 the maluses; kind is the number within the family.
    int family, kind;
    void (*setup)();
    void (*check)();
};

void NoSetup() {}

} // namespace

TEST(Bonuses, EveryBonusAndMalus)
{
    // Some checks pack two fields into one number to compare them at once: 21000 is kind 2 * 10000
    // + damage 1000, and 3500 is kind 3 * 1000 + damage 500.
    const CatchCase cases[] = {
        { "bonus 0: next stage", 1, 0, NoSetup, [] { EXPECT_EQ(g_LevelEndCode, 1); } },
        { "bonus 1: fire balls", 1, 1, NoSetup, [] {
             for (int i = 0; i < 2; ++i) EXPECT_EQ(g_Balls[i].kind * 10000 + g_Balls[i].damage, 21000);
         } },
        { "bonus 2: second paddle ends the shield", 1, 2, [] { g_ShieldTimer = 99; }, [] {
             EXPECT_EQ(g_SecondPaddleOn, 1);
             // The second paddle and the shield exclude each other, so each catch must switch the
             // other one off; the bonus 13 case checks the opposite direction.
             EXPECT_EQ(g_ShieldTimer, 0);
             EXPECT_FLOAT_EQ(g_SecondPaddle.y, g_Paddle.y + 0.15f);
             EXPECT_FLOAT_EQ(g_SecondPaddle.x, g_Paddle.x);
         } },
        { "bonus 3: gun, look changes", 1, 3, NoSetup, [] {
             EXPECT_EQ(g_GunLevel, 1);
             EXPECT_EQ(g_PreviousPaddleLook, 1);
             EXPECT_FLOAT_EQ(g_PaddleLookBlend, 0.0f);
         } },
        { "bonus 3 at level 5 keeps 5, look kept", 1, 3, [] { g_GunLevel = 5; }, [] {
             EXPECT_EQ(g_GunLevel, 5);
             EXPECT_EQ(g_PreviousPaddleLook, -1);
         } },
        { "bonus 4: a resting ball", 1, 4, NoSetup, [] {
             EXPECT_EQ(g_BallCount, 3);
             EXPECT_FLOAT_EQ(g_Balls[2].vx + g_Balls[2].vy, 0.0f);
             EXPECT_EQ(g_Balls[2].launchTimer, 20 * 70);
             EXPECT_FLOAT_EQ(g_Balls[2].x, g_Paddle.x);
             EXPECT_FLOAT_EQ(g_Balls[2].y, g_Paddle.y + g_Paddle.yOffset - 0.025f);
         } },
        { "bonus 4 at 16 balls adds none", 1, 4, [] {
             while (g_BallCount < MAX_BALLS) AddTestBall(0.5f, 1.0f, 0.0f, 0.01f);
         }, [] { EXPECT_EQ(g_BallCount, MAX_BALLS); } },
        { "bonus 5: heavy balls", 1, 5, NoSetup, [] { EXPECT_EQ(g_Balls[0].kind * 1000 + g_Balls[0].damage, 3500); } },
        { "bonus 6: ball levels up to 5", 1, 6, NoSetup, [] {
             EXPECT_EQ(g_Balls[0].level * 10 + g_Balls[0].damage, 22);
             EXPECT_EQ(g_Balls[1].level * 10 + g_Balls[1].damage, 51);
         } },
        { "bonus 7: wider, at most 3", 1, 7, [] { g_Paddle.widthScale = 2.75f; }, [] {
             EXPECT_FLOAT_EQ(g_Paddle.widthScale, 3.0f);
         } },
        { "bonus 8: vertical movement ends glue", 1, 8, [] { g_GluePaddle = 1, g_Paddle.yOffset = 0.1f; }, [] {
             EXPECT_EQ(g_PaddleVerticalMove * 10 + g_GluePaddle, 10);
             EXPECT_FLOAT_EQ(g_Paddle.yOffset, 0.0f);
         } },
        { "bonus 9 after a gun keeps it and moves the look", 1, 9, [] { g_GunLevel = 2, g_PaddleLook = 3; }, [] {
             EXPECT_EQ(g_GluePaddle, 1);
             EXPECT_EQ(g_GunLevel, 2);
             EXPECT_EQ(g_PreviousPaddleLook, 3);
             EXPECT_EQ(g_PaddleVerticalMove, 0);
         } },
        { "bonus 10: steerable", 1, 10, NoSetup, [] { EXPECT_EQ(g_Balls[1].steerable, 1); } },
        { "bonus 11: slower", 1, 11, NoSetup, [] { EXPECT_FLOAT_EQ(g_Balls[0].vy, -0.008f * 0.9f); } },
        { "bonus 12: sticky", 1, 12, NoSetup, [] { EXPECT_EQ(g_Balls[1].stickState, 1); } },
        { "bonus 13: shield ends the second paddle", 1, 13, [] { g_SecondPaddleOn = 1; }, [] {
             EXPECT_EQ(g_SecondPaddleOn, 0);
             EXPECT_EQ(g_ShieldTimer, 30 * 70);
             EXPECT_FLOAT_EQ(g_Shield.widthScale, 10.0f);
             EXPECT_FLOAT_EQ(g_Shield.x, 0.5f);
         } },
        { "bonus 14: bubble wall", 1, 14, NoSetup, [] { EXPECT_EQ(g_WallTimer, 30 * 70); } },
        { "bonus 15: energy", 1, 15, NoSetup, [] {
             EXPECT_FLOAT_EQ(g_PaddleEnergy, 60.0f);
             // At 50 energy the catch just adds 10 and no shockwave may start; that takes a paddle
             // already at 100, as in the next case.
             EXPECT_FLOAT_EQ(g_ShockwaveTimer, 0.0f);
         } },
        { "bonus 15 at full energy: shockwave", 1, 15, [] { g_PaddleEnergy = 100.0f; }, [] {
             EXPECT_FLOAT_EQ(g_PaddleEnergy, 100.0f);
             EXPECT_FLOAT_EQ(g_ShockwaveTimer, 70.0f);
             EXPECT_EQ(g_ShockwaveLength, 70);
             EXPECT_FLOAT_EQ(g_ShockwaveX, g_Paddle.x);
         } },
        { "bonus 16: splitting", 1, 16, NoSetup, [] { EXPECT_EQ(g_Balls[0].splitsLeft, -5); } },
        { "bonus 17: multiplier up to 5", 1, 17, [] { g_ScoreMultiplier = 5; }, [] {
             EXPECT_EQ(g_ScoreMultiplier, 5);
             // The timer is set even though the multiplier was already at its limit of 5.
             EXPECT_EQ(g_MultiplierShowTimer, 140);
         } },
        { "malus 1: back", 2, 1, NoSetup, [] { EXPECT_EQ(g_LevelEndCode, -1); } },
        { "malus 2: narrower", 2, 2, NoSetup, [] { EXPECT_FLOAT_EQ(g_Paddle.widthScale, 0.75f); } },
        { "malus 4: not below half", 2, 4, [] { g_Paddle.widthScale = 0.6f; }, [] {
             EXPECT_FLOAT_EQ(g_Paddle.widthScale, 0.5f);
         } },
        { "malus 5: frozen", 2, 5, NoSetup, [] { EXPECT_EQ(g_FreezeTimer * 1000 + g_FreezeFadeIn, 420 * 1000 + 70); } },
        { "malus 6: frozen", 2, 6, NoSetup, [] { EXPECT_EQ(g_FreezeTimer, 420); } },
        { "malus 8: reversed", 2, 8, NoSetup, [] { EXPECT_EQ(g_ReverseTimer * 1000 + g_ReverseFadeIn, 840 * 1000 + 70); } },
        { "malus 10: no energy", 2, 10, NoSetup, [] { EXPECT_FLOAT_EQ(g_PaddleEnergy, 0.0f); } },
        { "malus 12: icy", 2, 12, NoSetup, [] { EXPECT_EQ(g_IcePaddle, 1); } },
        { "malus 13: a row under the lowest left brick", 2, 13, [] {
             PutBrick(&g_Level, 3, 50, 1, 1, 4, 1, 1);
             PutBrick(&g_Level, 30, 90, 1, 1, 4, 1, 2); // right half: not looked at
         }, [] {
             int placed = 0;
             // IdAt gives -1 for an empty cell, so this counts the left-half cells of row 51 that
             // got a brick. The bounds below ask for at least one brick and at least one gap, not
             // for an exact number.
             for (int c = 0; c < 20; ++c) placed += IdAt(g_Level, c, 51) != -1;
             EXPECT_GT(placed, 0);
             EXPECT_LT(placed, 20);
         } },
        { "malus 13 under row 119 places nothing", 2, 13, [] { PutBrick(&g_Level, 3, 119, 1, 1, 4, 1, 1); }, [] {
             // Row 119 is the last of the grid, so a row beneath it would lie outside; the one
             // occupied cell must be the brick from setup.
             int cells = 0;
             for (int i = 0; i < GRID_CELLS; ++i) cells += g_Level.cells[i].idAndType != EMPTY_CELL;
             EXPECT_EQ(cells, 1);
         } },
        { "unknown malus 14 does nothing", 2, 14, NoSetup, [] { EXPECT_FLOAT_EQ(g_PaddleEnergy, 50.0f); } },
        { "unknown bonus 18 does nothing", 1, 18, NoSetup, [] { EXPECT_EQ(g_ScoreMultiplier, 1); } },
        { "family 3 does nothing", 3, 0, NoSetup, [] { EXPECT_EQ(g_LevelEndCode, 0); } },
    };
    ForgetBrickTypes();
    DefineBrickType(4, 16, 16);
    for (const CatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCatchState();
        c.setup();
        // The call takes kind before family, the reverse of the order in CatchCase; both are int,
        // so a swap would still compile.
        ApplyBonusOrMalus(c.kind, c.family);
        c.check();
    }
}

// Despite its name the function returns the row after the lowest brick's last one, looking at
// columns 0 to 19; malus 13 fills that row.
TEST(Bonuses, FindLowestBrickRow)
{
    ResetPlayState();
    EXPECT_EQ(FindLowestBrickRow(), 0) << "nothing in rows 1..119: row 0";
    PutBrick(&g_Level, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(FindLowestBrickRow(), 0) << "row 0 is not searched";
    PutBrick(&g_Level, 19, 7, 1, 2, 1, 1, 2);
    PutBrick(&g_Level, 20, 100, 1, 1, 1, 1, 3);
    // The brick at column 19, the last of the left half, covers rows 7 and 8, so the answer is 9.
    // The one at row 100 stands in column 20 and does not count.
    EXPECT_EQ(FindLowestBrickRow(), 9);
}

// The wall empties the left half from just above the paddle down, frees those bricks'
// instances and leaves every other brick with its own id and instance.
TEST(Bonuses, BubbleWallKeepsOtherBricksAndTheirInstances)
{
    ForgetBrickTypes();
    DefineBrickType(1, 16, 16);
    DefineBrickType(2, 32, 16);
    FreeBrickInstances();
    g_BrickInstanceEnd = 0;
    ResetCatchState();
    g_Paddle.y = 3.9f;
    // The band starts 3.5 rows above the paddle: 3.783333 / 0.033333 is 113.5, cut to row 113. The
    // brick one row higher, at 112, must survive.
    const int firstRow = (int)((3.9f - 0.116666675f) / 0.033333335f);
    PutBrick(&g_Level, 4, firstRow, 1, 1, 1, 3, 1);     // cleared
    PutBrick(&g_Level, 19, 116, 2, 1, 2, 3, 2);         // straddles the middle: cleared whole
    PutBrick(&g_Level, 4, firstRow - 1, 1, 1, 1, 3, 3); // above the band: kept
    PutBrick(&g_Level, 30, 116, 1, 1, 1, 3, 4);         // right half: kept
    // Built once all four bricks are in the grid, so that each has an instance before the wall
    // clears any.
    BuildBrickInstances();
    ApplyBonusOrMalus(14, BONUS_FAMILY);
    EXPECT_EQ(IdAt(g_Level, 4, firstRow), -1);
    // Column 20 lies in the right half, but its cell belongs to the brick that starts at column
    // 19, and a brick is removed with all its cells.
    EXPECT_EQ(IdAt(g_Level, 20, 116), -1);
    // Instances are found by brick id. Removal must empty slots 1 and 2 without moving the others,
    // or bricks 3 and 4 would point at the wrong instance.
    EXPECT_EQ(g_BrickInstances[1], nullptr);
    EXPECT_EQ(g_BrickInstances[2], nullptr);
    EXPECT_EQ(IdAt(g_Level, 4, firstRow - 1), 3);
    EXPECT_EQ(IdAt(g_Level, 30, 116), 4);
    // ASSERT rather than EXPECT, because the lines below dereference this pointer.
    ASSERT_NE(g_BrickInstances[4], nullptr);
    EXPECT_EQ(g_BrickInstances[4]->column, 30);
    // A later hit flashes the hit brick's own instance.
    DamageBrickAt(g_Level.cells, 30, 116, 1);
    EXPECT_EQ(g_BrickInstances[4]->state, BRICK_FLASHING);
    EXPECT_EQ(g_BrickInstances[3]->state, BRICK_STILL);
    FreeBrickInstances();
}
