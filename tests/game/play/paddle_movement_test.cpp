// The paddle's glide, maluses, laser, gun and shots, the second paddle and the climb up the level.
#include <gtest/gtest.h>

#include <cmath>

#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_lists.h"
#include "game_fixtures.h"
#include "play_fixture.h"

namespace {
int CellValue(int column, int row)
{
    return g_Level.cells[column * GRID_ROWS + row].value;
}
} // namespace

TEST(PaddleMovement, GlideFrictionFreezeReverseAndIce)
{
    struct Case {
        const char* name;
        int freeze, reverse, ice;
        float dxPerH;    // x moved per unit of h, as a multiple of vx
        float keptPerH;  // vx kept per unit of h
    };
    const Case cases[] = {
        { "plain", 0, 0, 0, 1.0f, 1.0f - 0.09f },
        { "frozen: vx kept, no move", 5, 0, 0, 0.0f, 1.0f - 0.09f },
        { "reversed", 0, 5, 0, -1.0f, 1.0f - 0.09f },
        { "icy keeps 99.1 %", 0, 0, 1, 1.0f, 1.0f - 0.009f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFrameState();
        g_FreezeTimer = c.freeze;
        g_ReverseTimer = c.reverse;
        g_IcePaddle = c.ice;
        g_Paddle.vx = 0.01f;
        MovePaddlesSubStep(1.0f);
        EXPECT_FLOAT_EQ(g_Paddle.x, 0.5f + c.dxPerH * 0.01f);
        EXPECT_FLOAT_EQ(g_Paddle.vx, 0.01f * c.keptPerH);
    }
    // The walls stop the paddle at its half-width.
    ResetFrameState();
    g_Paddle.widthScale = 2.0f;
    g_Paddle.vx = -1.0f;
    MovePaddlesSubStep(1.0f);
    EXPECT_FLOAT_EQ(g_Paddle.x, 0.1f);
    EXPECT_FLOAT_EQ(g_Paddle.vx, 0.0f);
    // Vertical movement stays within 0.2 of the line.
    g_Paddle.vy = 1.0f;
    MovePaddlesSubStep(1.0f);
    EXPECT_FLOAT_EQ(g_Paddle.yOffset, 0.2f);
}

TEST(PaddleMovement, MalusLooksFadeInAndOut)
{
    ResetFrameState();
    g_FrameRateRef = 10;
    g_FreezeTimer = 60;
    g_FreezeFadeIn = 10;
    UpdateMalusLooks();
    EXPECT_FLOAT_EQ(g_FreezeLevel, 0.0f);
    for (int i = 0; i < 5; ++i) UpdateMalusLooks();
    EXPECT_FLOAT_EQ(g_FreezeLevel, 0.5f);
    g_FreezeFadeIn = 0;
    UpdateMalusLooks();
    EXPECT_FLOAT_EQ(g_FreezeLevel, 1.0f);
    g_FreezeTimer = 4; // the last second fades out
    UpdateMalusLooks();
    EXPECT_FLOAT_EQ(g_FreezeLevel, 0.4f);
}

TEST(PaddleMovement, EnergyRegeneratesFasterOnANarrowPaddle)
{
    for (float width : { 1.0f, 3.0f }) {
        ResetFrameState();
        AddTestBall(0.5f, 2.0f, 0.0f, -0.01f);
        g_Paddle.widthScale = width;
        g_PaddleEnergy = 50.0f;
        UpdatePaddleEnergyAndLaserState(PlayInput{ 0, 0 }, 1.0f);
        EXPECT_FLOAT_EQ(g_PaddleEnergy, 50.0f + (width == 1.0f ? 0.225f : 0.025f));
    }
}

TEST(PaddleMovement, LaserAtFullWidthFiresWide)
{
    ResetFrameState();
    ForgetBrickTypes();
    DefineBrickType(1, 16, 16);
    g_Paddle.widthScale = 3.0f;
    g_LaserChargeState = 1;
    g_LaserCharge = 99.8f;
    g_PaddleEnergy = 80.0f;
    ChargeAndFireLaser(1.0f);
    EXPECT_FLOAT_EQ(g_PaddleEnergy, 79.5f) << "charging costs energy";
    EXPECT_EQ(g_LaserActive, 1);
    EXPECT_EQ(g_LaserChargeState, -1);
    EXPECT_EQ(g_LaserWidthLevel, 4);
    EXPECT_EQ(g_LaserPower, 70);
    EXPECT_FLOAT_EQ(LaserHalfWidth(g_LaserWidthLevel), 0.16f);
    EXPECT_FLOAT_EQ(g_LaserY, g_Paddle.y - 0.05f);

    // A wall of indestructible bricks across its path: 17 probes per sub-step, 70 bricks in all.
    int id = 1;
    for (int row = 60; row < 117; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) PutBrick(&g_Level, column, row, 1, 1, 1, 9999, id++);
    }
    int subSteps = 0;
    while (g_LaserActive && subSteps < 10000) {
        MoveLaserSubStep(0.2f);
        ++subSteps;
    }
    int destroyed = 0;
    for (int row = 60; row < 117; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) destroyed += CellValue(column, row) <= 0;
    }
    EXPECT_EQ(destroyed, 70);
    EXPECT_EQ(g_LaserPower, 0);
}

TEST(PaddleMovement, GunLevelsAndShots)
{
    ResetFrameState();
    g_Paddle.widthScale = 2.0f;
    g_GunLevel = 5;
    PlayInput click{ 1, 0 };
    FireGun(click);
    EXPECT_EQ(click.leftButton, 0) << "the click is consumed";
    ASSERT_EQ(g_PaddleShotCount, 5);
    const float xs[5] = { 0.5f, 0.5f - 0.102f, 0.5f + 0.102f, 0.5f - 0.045f, 0.5f + 0.045f };
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(g_PaddleShots[i].x, xs[i]);
    EXPECT_FLOAT_EQ(g_PaddleShots[0].y, g_Paddle.y - 0.02f);
    // No gun: the click stays for others.
    g_GunLevel = 0;
    PlayInput other{ 1, 0 };
    FireGun(other);
    EXPECT_EQ(other.leftButton, 1);

    // Shots fly up: one meets a 2-point brick, one flies off the top of the level.
    ResetFrameState();
    PutBrick(&g_Level, 20, 10, 1, 1, 1, 2, 1);
    AddPaddleShot(20.5f / 40.0f, 11.0f / 30.0f + 0.005f);
    AddPaddleShot(0.1f, 0.005f);
    UpdatePaddleShots(1.0f);
    EXPECT_EQ(CellValue(20, 10), 1);
    EXPECT_EQ(g_PaddleShotCount, 1) << "the shot above the level is gone, the worn brick let the other on";
    UpdatePaddleShots(1.0f);
    EXPECT_EQ(CellValue(20, 10), -g_DyingBrickFadeLength);
    EXPECT_EQ(g_PaddleShotCount, 0) << "the destroying shot ends";
}

TEST(PaddleMovement, SecondPaddleFollowsTheLowestBallUnlessHit)
{
    ResetFrameState();
    g_SecondPaddleOn = 1;
    g_SecondPaddle = Paddle{ 0.5f, 4.0f, 0, 0, 0, 0, 1.0f, 1.0f, 0.5f };
    AddTestBall(0.8f, 3.0f, 0.02f, 0.01f);
    AddTestBall(0.2f, 3.5f, -0.01f, 0.01f); // the lowest: the target
    AddTestBall(0.9f, 4.2f, 0.03f, 0.01f);  // already past the paddle
    MovePaddlesSubStep(1.0f);
    EXPECT_FLOAT_EQ(g_SecondPaddle.y, g_Paddle.y + 0.1f);
    EXPECT_FLOAT_EQ(g_SecondPaddle.x, 0.5f - 0.01f);
    g_SecondPaddleHit = 1;
    MovePaddlesSubStep(1.0f);
    EXPECT_FLOAT_EQ(g_SecondPaddle.x, 0.5f - 0.01f);
}

TEST(PaddleMovement, AdvanceClimbsClearRowsAndStopsAtTheTop)
{
    ResetFrameState();
    g_ViewDepth = 1.0f;
    g_Paddle.y = 2.0f;
    // An indestructible brick in the paddle's reach is crushed as the paddle climbs past it.
    PutBrick(&g_Level, 7, 55, 1, 1, 1, 9999, 1);
    AdvancePaddle(1.0f, false);
    EXPECT_EQ(g_Paddle.advancing, 0) << "no hit, no tick: no start";
    AdvancePaddle(1.0f, true);
    EXPECT_EQ(g_Paddle.advancing, 1);
    EXPECT_FLOAT_EQ(g_Paddle.y, 1.995f);
    EXPECT_LE(CellValue(7, 55), 0);
    EXPECT_GT(g_FallingItemCount, 0) << "sparks over the crushed cell";
    // Once the dying brick is gone the climb goes on by itself up to the top screen.
    ClearLevel(&g_Level);
    for (int i = 0; i < 1000; ++i) AdvancePaddle(1.0f, false);
    EXPECT_GE(g_Paddle.y, 0.95f);
    EXPECT_LE(g_Paddle.y, 0.9501f) << "it stops at the top screen";

    // A screen ahead with breakable bricks holds the paddle back.
    ResetFrameState();
    g_ViewDepth = 1.0f;
    g_Paddle.y = 2.0f;
    int id = 1;
    for (int row = 40; row < 45; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) PutBrick(&g_Level, column, row, 1, 1, 1, 3, id++);
    }
    AdvancePaddle(1.0f, true);
    EXPECT_EQ(g_Paddle.advancing, 0);
    EXPECT_FLOAT_EQ(g_Paddle.y, 2.0f);
}
