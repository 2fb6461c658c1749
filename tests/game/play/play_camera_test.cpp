#include <gtest/gtest.h>

#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_view.h"
#include "game/level/play_records.h"
#include "game/play/play_camera.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "play_fixture.h"
#include "screens2d/layer2d.h"

TEST(PlayCamera, FollowsARestingBallDownToAScreenAboveThePaddle)
{
    ResetPlayState();
    g_Layer2D.tilt = 0;
    g_PlayFlatDisplay = 1;
    g_Scroll = 0.0f;
    AddTestBall(0.5f, 3.875f, 0, 0);
    UpdatePlayCamera(true, 1.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, 0.02f);
    for (int i = 0; i < 200; ++i) UpdatePlayCamera(true, 1.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, 3.0f) << "never below paddle y - 0.9";
    EXPECT_FLOAT_EQ(g_ViewSpan, (3.9f + 1.0f / 6.0f - 3.0f) * 1.1f);
    EXPECT_FLOAT_EQ(g_ViewDepth, (3.9f - 3.0f) * 1.1f + 0.175f);
    EXPECT_FLOAT_EQ(g_Layer2D.width, g_ViewSpan * 0.93f);
    EXPECT_FLOAT_EQ(g_Layer2D.scaleY, 600.0f / g_ViewDepth);
    EXPECT_FLOAT_EQ(g_BallTopLine, 2.9f);
    g_PlayFlatDisplay = 0;
}

// Shown in 3D, the balls turn back higher than the view top by the tilt, as the display setting
// says, whether or not the layer is tilted at that moment (the HUD drawing flattens it).
TEST(PlayCamera, TheBallsTopLineRisesWithTheTiltOfThe3DDisplay)
{
    const float angle = g_Layer2D.tiltAngle;
    for (const int flat : { 0, 1 }) {
        ResetPlayState();
        g_PlayFlatDisplay = flat;
        g_Layer2D.tilt = 0;
        g_Layer2D.tiltAngle = 15.0f;
        g_Scroll = 3.0f;
        AddTestBall(0.5f, 3.875f, 0, 0);
        UpdatePlayCamera(true, 1.0f, 800, 600);
        EXPECT_FLOAT_EQ(g_BallTopLine, flat ? 2.9f : 2.9f - 0.1f) << "flat " << flat;
    }
    g_PlayFlatDisplay = 0;
    g_Layer2D.tiltAngle = angle;
}

TEST(PlayCamera, ClimbsAtTheBallsSpeedAndKeepsItsPlaceWithoutBalls)
{
    ResetPlayState();
    g_Layer2D.tilt = 0;
    g_Scroll = 2.0f;
    // No ball below the grid's top: the scroll stays.
    UpdatePlayCamera(true, 1.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, 2.0f);
    AddTestBall(0.5f, -0.5f, 0, -0.3f);
    UpdatePlayCamera(true, 1.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, 2.0f);
    // A ball high above the view pulls it up at the ball's own vertical speed, never past -0.05.
    g_Balls[0].y = 0.01f;
    UpdatePlayCamera(false, 2.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, 2.0f - 0.6f);
    for (int i = 0; i < 10; ++i) UpdatePlayCamera(false, 2.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, -0.05f);
}

TEST(PlayCamera, TheRevealHoldsTheScroll)
{
    ResetPlayState();
    g_Scroll = 0.0f;
    g_LevelIntroPhase = 1;
    g_LevelIntroBand = 2.0f;
    g_LevelIntroSweep = 1.0f;
    AddTestBall(0.5f, 3.875f, 0, 0);
    UpdatePlayCamera(true, 1.0f, 800, 600);
    EXPECT_FLOAT_EQ(g_Scroll, 0.0f);
    EXPECT_FLOAT_EQ(g_ViewSpan, (1.0f + 1.0f / 6.0f) * 1.1f);
}
