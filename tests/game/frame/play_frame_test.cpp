#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frame_fixture.h"
#include "game/frame/play_frame.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/play/ball_physics.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game_fixtures.h"
#include "platform/win32.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"

namespace {

// Types one key into the next frame and runs it.
int TypeKey(int key)
{
    g_Input.keyTyped = 1;
    g_Input.lastKey = key;
    return UpdateGameFrame();
}

int TypeKeys(const char* keys)
{
    int result = 0;
    for (const char* k = keys; *k; ++k) result = TypeKey(*k);
    return result;
}

} // namespace

TEST(PlayFrame, FirstFramePutsARestingBallOnThePaddleAndALaunchGoesStraightUp)
{
    ResetPlayFrame();
    g_Scroll = 1.0f;
    g_PaddleEnergy = 55.0f;
    EXPECT_EQ(RunFirstFrame(), 0);
    EXPECT_EQ(g_FirstPlayFrame, 0);
    EXPECT_EQ(g_BallCount, 1);
    EXPECT_FLOAT_EQ(g_PaddleEnergy, 100.0f);
    EXPECT_EQ(g_LevelStartTimer, 99) << "100 at the first frame, counted down in it";
    EXPECT_EQ(g_SafeTimer, 70 * 5) << "factor 1: 70 frames a second";
    EXPECT_TRUE(BallRests(g_Balls[0]));
    EXPECT_FLOAT_EQ(g_Balls[0].x, g_Paddle.x);
    EXPECT_FLOAT_EQ(g_Balls[0].y, 3.9f - 0.025f);
    EXPECT_FLOAT_EQ(g_Paddle.y, 3.9f - 0.005f) << "the new ball lets the paddle climb an empty level";

    // The oscillator reaches 32 in the next frame: the click launches the ball at 90 degrees.
    g_LaunchWave = 31.0f;
    g_LaunchWaveSpeed = 1.0f;
    g_Input.leftButton = 1;
    const float y0 = g_Paddle.y - 0.025f;
    EXPECT_EQ(UpdateGameFrame(), 0);
    EXPECT_EQ(g_Input.leftButton, 0) << "the launch consumes the click";
    const GameBall& b = g_Balls[0];
    EXPECT_LT(std::fabs(b.vx), 1e-9f);
    EXPECT_FLOAT_EQ(b.vy, -g_BallBaseSpeed);
    // Launched in the first sub-step, it moves in the other four.
    EXPECT_NEAR(b.y, y0 - 4 * 0.2f * g_BallBaseSpeed, 1e-5f);
}

TEST(PlayFrame, ALostBallCostsALifeAfterTheDeathTimerAndTheLastLifeEndsTheGame)
{
    ResetPlayFrame();
    g_Lives = 1;
    RunFirstFrame();
    for (int life = 1; life >= 0; --life) {
        // The ball falls past the loss line.
        g_Balls[0].y = 4.099f;
        g_Balls[0].vx = 0.0f;
        g_Balls[0].vy = 0.01f;
        EXPECT_EQ(UpdateGameFrame(), 0);
        ASSERT_EQ(g_BallCount, 0);
        // The next frame explodes the paddle.
        EXPECT_EQ(UpdateGameFrame(), 0);
        EXPECT_FLOAT_EQ(g_PaddleEnergy, 0.0f);
        EXPECT_EQ(g_DeathTimer, 35 - 1) << "half a second of frames, counted once already";
        EXPECT_EQ(g_FallingItemCount, 50 + 2 * 20) << "sparks, and debris each with a spark";
        EXPECT_EQ(g_Lives, life);
        for (int f = 0; f < 33; ++f) ASSERT_EQ(UpdateGameFrame(), 0);
        EXPECT_EQ(g_Lives, life);
        const int result = UpdateGameFrame();
        if (life == 0) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(g_Lives, -1);
            EXPECT_EQ(g_BallCount, 0) << "nothing further this frame";
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(g_Lives, life - 1);
            EXPECT_EQ(g_BallCount, 1) << "a new ball in the same frame";
            EXPECT_FLOAT_EQ(g_PaddleEnergy, 100.0f);
        }
    }
}

TEST(PlayFrame, EnergyRunningOutWithBallsInPlayExplodesThePaddle)
{
    ResetPlayFrame();
    RunFirstFrame();
    AddTestBall(0.5f, 2.0f, 0.0f, -0.01f);
    ASSERT_EQ(g_BallCount, 2);
    g_Paddle.x = 0.3f;
    g_PaddleEnergy = 0.0f; // malus 10
    g_Lives = 3;
    EXPECT_EQ(UpdateGameFrame(), 0);
    EXPECT_EQ(g_BallCount, 0) << "both balls vanish";
    EXPECT_EQ(g_DeathTimer, 35 - 1) << "half a second of frames, counted once already";
    EXPECT_EQ(g_DeathRingLength, 35);
    EXPECT_EQ(g_FallingItemCount, 50 + 2 * 20) << "sparks, and debris each with a spark";
    EXPECT_FLOAT_EQ(g_ExplosionX, 0.3f);
    EXPECT_FLOAT_EQ(g_ExplosionY, g_Paddle.y + g_Paddle.yOffset);
    EXPECT_EQ(g_Lives, 3) << "the life goes when the timer runs out";
    for (int f = 0; f < 33; ++f) ASSERT_EQ(UpdateGameFrame(), 0);
    EXPECT_EQ(g_Lives, 3);
    EXPECT_EQ(g_BallCount, 0);
    EXPECT_EQ(UpdateGameFrame(), 0);
    EXPECT_EQ(g_Lives, 2);
    EXPECT_EQ(g_BallCount, 1) << "a new ball in the same frame";
    EXPECT_FLOAT_EQ(g_PaddleEnergy, 100.0f);
}

TEST(PlayFrame, LevelEnds)
{
    struct Case {
        const char* name;
        int bonusLevel;
        int brickRow;  // -1: none
        int bossEnergy; // -1: no boss
        int endCode;
        int framesToEnd; // 0: the level does not end within 300 frames
        int result;
    };
    const Case cases[] = {
        { "cleared top screen", 0, -1, -1, 0, 100, 1 },
        { "brick left in the top screen", 0, 20, -1, 0, 0, 0 },
        { "a brick below the top screen does not count", 0, 40, -1, 0, 100, 1 },
        { "bonus level ends whatever remains", 1, 20, -1, 0, 100, 1 },
        { "boss still alive", 0, -1, 5, 0, 0, 0 },
        { "boss beaten", 0, -1, 0, 0, 100, 1 },
        { "requested back", 0, 20, -1, -1, 200, -1 },
        { "requested skip", 0, 20, -1, 5, 200, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlayFrame();
        g_BonusLevel = c.bonusLevel;
        if (c.brickRow >= 0) PutBrick(&g_Level, 5, c.brickRow, 1, 1, 1, 5, 1);
        RunFirstFrame();
        if (c.bossEnergy >= 0) {
            g_Level.bossNumber = 1;
            g_BossScriptReady = 1;
            g_Boss.NRJ = c.bossEnergy;
            g_Boss.x = 0.5f, g_Boss.y = -5.0f; // far from every ball
        }
        // The paddle has climbed to the top screen; the ball rests on it.
        g_Paddle.y = 0.95f;
        g_LevelEndCode = c.endCode;
        int result = 0, frames = 0;
        while (result == 0 && frames < 300) {
            result = UpdateGameFrame();
            ++frames;
            if (frames == 1 && c.framesToEnd != 0) {
                EXPECT_EQ(g_LevelEndRequested, c.endCode != 0 ? 1 : 0);
            }
        }
        g_BossScriptReady = 0;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(c.framesToEnd == 0 ? 300 : frames, c.framesToEnd == 0 ? 300 : c.framesToEnd);
    }
}

TEST(PlayFrame, TheEndCountdownSlowsTheBalls)
{
    ResetPlayFrame();
    RunFirstFrame();
    AddTestBall(0.5f, 2.0f, 0.01f, 0.0f);
    g_LevelEndCode = 1;
    UpdateGameFrame();
    EXPECT_EQ(g_LevelEndTimer, 199);
    EXPECT_NEAR(g_Balls[1].vx, 0.01f * 0.98f, 1e-6f);
}

TEST(PlayFrame, PendingScoreMovesATenthPerFrameAndTheExtraLifeNeedsMoreThanTheMark)
{
    ResetPlayFrame();
    RunFirstFrame();
    g_PendingScore = 95;
    UpdateGameFrame();
    EXPECT_EQ(g_Score, 9);
    EXPECT_EQ(g_PendingScore, 86);

    g_Score = 99990;
    g_PendingScore = 10;
    UpdateGameFrame();
    EXPECT_EQ(g_Score, 100000);
    EXPECT_EQ(g_PendingScore, 0);
    EXPECT_EQ(g_Lives, 3) << "exactly the mark gives no life";
    g_PendingScore = 1;
    UpdateGameFrame();
    EXPECT_EQ(g_Lives, 4);
    EXPECT_EQ(g_NextExtraLifeScore, 200000);
    // At most one life per frame, however far the score passes the mark.
    g_Score = 450000;
    UpdateGameFrame();
    EXPECT_EQ(g_Lives, 5);
    EXPECT_EQ(g_NextExtraLifeScore, 300000);
}

TEST(PlayFrame, HiddenKeySequence)
{
    struct Case {
        const char* keys;
        int result;
        int jumpStage;
        int cheats;
    };
    const Case cases[] = {
        { "ZOV120", -2, 120, 1 },
        { "ZOV000", -2, 1, 1 },
        { "ZOV999", -2, 299, 1 },
        { "ZOV1X20", -2, 120, 1 }, // a non-digit after the letters is ignored
        { "ZOXZOV005", -2, 5, 1 }, // a wrong letter restarts the sequence
        { "ZO120", 0, 0, 0 },
        { "ZOV12", 0, 120, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ResetPlayFrame();
        RunFirstFrame();
        EXPECT_EQ(TypeKeys(c.keys), c.result);
        EXPECT_EQ(g_JumpStage, c.jumpStage);
        EXPECT_EQ(g_CheatsOn, c.cheats);
    }
    // 'N' right after the letters shows the stage title again.
    ResetPlayFrame();
    RunFirstFrame();
    TypeKeys("ZOVN");
    EXPECT_EQ(g_SecretKeyIndex, 0);
    EXPECT_GT(g_StageTitleTimer, 0.0f);
    EXPECT_GT(g_StageTitleBlink, 0.0f);
}

TEST(PlayFrame, DebugKeysNeedTheSequenceAndTheFpsLineNeverDividesByZero)
{
    ResetPlayFrame();
    RunFirstFrame();
    g_Input.keyDown[VK_F1] = 1;
    UpdateGameFrame();
    EXPECT_EQ(g_ShowFps, 0) << "F1 does nothing before the sequence";
    TypeKeys("ZOV001");
    g_Input.keyDown[VK_F1] = g_Input.keyDown[VK_F2] = 1;
    UpdateGameFrame();
    EXPECT_EQ(g_ShowFps, 1);
    EXPECT_EQ(g_ShowBricks, 0);
    EXPECT_EQ(g_Input.keyDown[VK_F1], 0) << "consumed";
    static float factor = 0.0f;
    SetPlayClock([] { return factor; });
    // The line shows the clock's own rate: a zero factor counts as the smallest one, and a frame
    // slower than play may step (factor 3) shows its rate, not the 20 of the bound.
    const struct {
        float factor;
        int fps;
    } cases[] = { { 0.0f, (int)(60.0f / MIN_FRAME_FACTOR) }, { 6.0f, 10 }, { 2.0f, 30 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        factor = c.factor;
        g_FpsShown = 60;
        UpdateGameFrame();
        EXPECT_EQ(g_FpsShown, (int)((float)c.fps * 0.5f + 30.0f));
        EXPECT_LE(g_FrameFactor, MAX_FRAME_FACTOR) << "play itself still steps by the bounded factor";
    }
    SetPlayClock(nullptr);
}

// Frames of 170 ms (factor 10): the play moves by the bounded factor, while the level reveal's
// four phases of 7.0 keep to the clock and end after about 4 x 3.4 s, not the three times longer
// that the bounded factor would make them.
TEST(PlayFrame, TheRevealKeepsToTheClockOnSlowFrames)
{
    ResetPlayFrame();
    SetPlayClock([] { return 10.0f; });
    UpdateGameFrame();
    ASSERT_EQ(g_LevelIntroPhase, 0) << "a normal level opens with the reveal";
    EXPECT_EQ(g_FrameFactor, MAX_FRAME_FACTOR);
    int frames = 1;
    while (g_LevelIntroPhase < 4 && frames < 1000) {
        UpdateGameFrame();
        ++frames;
    }
    EXPECT_EQ(g_LevelIntroPhase, 4);
    // Each phase: its timer's run down, one frame of rounding, and the frame that steps it.
    const int steps = (int)std::ceil(7.0f / (0.035f * 10.0f));
    EXPECT_LE(frames, 4 * (steps + 2));
    EXPECT_GE(frames, 4 * steps);
    SetPlayClock(nullptr);
}

// The respawn timer counts the same one-second ticks as the rest of play, also after it has run
// out and started again.
TEST(PlayFrame, TheRespawnTimerCountsThePlayClocksSeconds)
{
    ResetPlayFrame();
    RunFirstFrame();
    g_Lives = 99;
    g_RespawnTimer = 2;
    int ticks = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        const float ms = g_PlayMs;
        const int timer = g_RespawnTimer;
        UpdateGameFrame();
        const bool tick = g_PlayMs < ms;
        ticks += tick;
        EXPECT_EQ(g_RespawnTimer == timer - 1, tick && timer >= 1) << "frame " << frame;
        if (timer < 1) {
            EXPECT_EQ(g_RespawnTimer, 20);
        }
    }
    EXPECT_GE(ticks, 25);
}

// After the scene (whose HUD flattens the layer) a frame tilts the layer again when the display
// is in 3D, and leaves it flat otherwise.
TEST(PlayFrame, TheFrameTiltsTheLayerAgainIn3D)
{
    for (const int flat : { 0, 1 }) {
        ResetPlayFrame();
        RunFirstFrame();
        g_PlayFlatDisplay = flat;
        g_Layer2D.tilt = 0;
        UpdateGameFrame();
        EXPECT_EQ(g_Layer2D.tilt, flat ? 0 : 1) << "flat " << flat;
    }
    g_PlayFlatDisplay = 0;
    g_Layer2D.tilt = 0;
}

TEST(PlayFrame, MouseDrivesThePaddleUntilTheLaserCharges)
{
    ResetPlayFrame();
    RunFirstFrame();
    g_Input.mouseX = 400 + 30;
    UpdateGameFrame();
    EXPECT_FLOAT_EQ(g_Paddle.vx, 30.0f / 1500.0f);
    // Mouse still: the paddle glides on, slowed by friction only.
    const float x0 = g_Paddle.x;
    g_Input.mouseX = 400;
    UpdateGameFrame();
    float expected = 30.0f / 1500.0f;
    for (int s = 0; s < 5; ++s) expected -= 0.09f * expected * 0.2f;
    EXPECT_NEAR(g_Paddle.vx, expected, 1e-7f);
    EXPECT_GT(g_Paddle.x, x0);
    // Vertical movement is off on a normal level.
    g_Input.mouseY = 350;
    UpdateGameFrame();
    EXPECT_FLOAT_EQ(g_Paddle.vy, 0.0f);
}

TEST(PlayFrame, DyingBricksCountDownAndLeaveWithTheirInstance)
{
    ResetPlayFrame();
    ForgetBrickTypes();
    DefineBrickType(1, 32, 16);
    FreeBrickInstances();
    g_BrickInstanceEnd = 0;
    PutBrick(&g_Level, 10, 100, 2, 1, 1, 5, 1);
    PutBrick(&g_Level, 20, 100, 2, 1, 1, 7, 2);
    BuildBrickInstances();
    PutBrick(&g_Level, 10, 100, 2, 1, 1, -4, 1); // destroyed, four frames from the end
    RunFirstFrame();
    EXPECT_EQ(g_Level.cells[11 * GRID_ROWS + 100].value, -3) << "raised over the whole brick";
    UpdateGameFrame();
    EXPECT_EQ(g_Level.cells[10 * GRID_ROWS + 100].value, -2);
    ASSERT_NE(g_BrickInstances[1], nullptr);
    UpdateGameFrame();
    EXPECT_EQ(IdAt(g_Level, 11, 100), -1);
    EXPECT_EQ(g_BrickInstances[1], nullptr);
    EXPECT_EQ(IdAt(g_Level, 20, 100), 2);
    EXPECT_NE(g_BrickInstances[2], nullptr);
    FreeBrickInstances();
}

TEST(PlayFrame, TheFrozenFrameMovesNothingButTheCameraAndFreesTheCursor)
{
    ResetPlayFrame();
    RunFirstFrame();
    // The only ball in play flies up, above the view.
    g_BallCount = 0;
    AddTestBall(0.3f, 1.0f, 0.004f, -0.01f);
    g_Scroll = 2.0f;
    const GameBall ball = g_Balls[0];
    const Paddle paddle = g_Paddle;
    DrawFrozenGameFrame();
    EXPECT_EQ(memcmp(&ball, &g_Balls[0], sizeof ball), 0);
    EXPECT_EQ(memcmp(&paddle, &g_Paddle, sizeof paddle), 0);
    EXPECT_FLOAT_EQ(g_Scroll, 2.0f - 0.01f) << "the camera climbs toward the ball above the view at its speed";
    EXPECT_EQ(g_Input.captureMouse, 0);
}
