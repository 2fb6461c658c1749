/*
 * Puts the game's global play state into known values before a test and adds balls to it.
 * ResetFrameState runs ResetPlayState first and then sets the input, score, laser, look and timer
 * values on top, so a test needs just one of the two. Balls go in after the reset, because the
 * reset drops the ball count to 0. Everything here works on globals shared by the tests of one
 * process, so a global that neither reset writes keeps its value from the test before.
 */
#include "play_fixture.h"

#include <cstring>

#include "game/level/brick_grid.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_effects.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "game_fixtures.h"
#include "screens2d/input_state.h"

void ResetPlayState(unsigned int seed)
{
    // The same seed restarts the same sequence of game random numbers, so a test that draws from
    // it can be repeated.
    SeedGameRand(seed);
    ClearLevel(&g_Level);
    // These lists are emptied through their counts alone; old records stay in the arrays until a
    // new entry overwrites them.
    g_BallCount = g_EnemyCount = 0;
    g_FallingItemCount = g_FallingCapsuleCount = g_BrickImpactCount = g_PaddleShotCount = 0;
    g_ScoreMarkerCount = g_EnemyRespawnCount = 0;
    g_PendingScore = 0;
    g_ScoreMultiplier = 1;
    g_BonusLevel = 0;
    g_LevelStage = 1;
    g_DyingBrickFadeLength = 5;
    g_HitSoundCounter = 0;
    g_FrameRateRef = 70;
    g_SubStepLength = 0.2f;
    g_LevelIntroPhase = 4;
    g_LevelIntroTimer = -1.0f;
    g_BallBaseSpeed = 0.01f;
    g_BallMaxSpeed = 0.015f;
    g_GluePaddle = g_SecondPaddleOn = g_SecondPaddleHit = g_ShieldTimer = 0;
    g_BallHeld = g_BrickHitThisFrame = 0;
    g_FrameFactor = 1.0f;
    g_FreezeTimer = g_ReverseTimer = 0;
    g_LaunchWave = 16.0f;
    g_LaunchWaveSpeed = 1.0f;
    g_RespawnTimer = 20;
    g_PlayMs = 0.0f;
    g_BoltFrame = 0;
    memset(&g_Paddle, 0, sizeof g_Paddle);
    // Both positions must match, or the paddle would seem to have moved before the first step. The
    // widths are set after the memset because 0 would leave the paddle without any.
    g_Paddle.x = g_Paddle.previousX = 0.5f;
    g_Paddle.y = 3.9f;
    g_Paddle.widthScale = g_Paddle.shownWidth = 1.0f;
    memset(&g_SecondPaddle, 0, sizeof g_SecondPaddle);
    memset(&g_Shield, 0, sizeof g_Shield);
    g_BallTopLine = -0.1f;
    for (Turret& turret : g_Turrets) turret = Turret{};
    g_TurretsAwake = 0;
    memset(&g_Boss, 0, sizeof g_Boss);
}

GameBall& AddTestBall(float x, float y, float vx, float vy)
{
    GameBall& b = g_Balls[g_BallCount++];
    // The slot may still hold a ball from an earlier test, since a reset clears only the count.
    memset(&b, 0, sizeof b);
    b.x = x, b.y = y, b.vx = vx, b.vy = vy;
    b.kind = b.damage = b.level = 1;
    // The memset leaves 0, which is also a valid array index, so "no holder" has to be written as
    // -1.
    b.holderEnemy = -1;
    b.launchTimer = 1000;
    return b;
}

void ResetFrameState(unsigned int seed)
{
    ResetPlayState(seed);
    memset(&g_Input, 0, sizeof g_Input);
    g_Screen.centreX = 400;
    g_Screen.centreY = 300;
    // The mouse sits exactly on g_Screen's centre, so its offset from the centre is 0 on both
    // axes.
    g_Input.mouseX = 400;
    g_Input.mouseY = 300;
    g_FirstPlayFrame = 1;
    g_Lives = 3;
    g_Score = 0;
    g_NextExtraLifeScore = 100000;
    g_LevelKind = 0;
    g_LevelEndCode = g_LevelEndTimer = g_LevelEndRequested = 0;
    g_SecretKeyIndex = g_CheatsOn = g_JumpStage = 0;
    g_ShowFps = 0;
    g_DeathTimer = g_SafeTimer = 0;
    g_GunLevel = 0;
    g_LaserActive = 0;
    g_LaserCharge = 0.0f;
    g_LaserChargeState = 0;
    g_StageTitleTimer = g_StageTitleBlink = 0.0f;
    g_IcePaddle = 0;
    g_PaddleVerticalMove = 0;
    g_LightningBoltCount = 0;
    memset(g_GemFlags, 0, sizeof g_GemFlags);
    g_BlinkCounter = 0;
    g_MultiplierShowTimer = g_MultiplierShowLength = 0;
    g_ExplosionRingTimer = 0;
    g_PaddleLook = 1;
    g_PreviousPaddleLook = -1;
    g_PaddleLookBlend = g_PaddleLookBlend2 = 1.0f;
    g_FreezeFadeIn = g_ReverseFadeIn = 0;
    g_FreezeLevel = g_ReverseLevel = g_IceLook = 0.0f;
    g_ShieldFade = 0;
    g_LaserX = g_LaserY = 0.0f;
    g_LaserPower = g_LaserWidthLevel = 0;
    g_WallTimer = 0;
    g_ShockwaveTimer = 0.0f;
    g_Scroll = 3.0f;
    g_NextBrickId = 1;
}

void SkipLevelReveal()
{
    // Starting a normal level sets phase 0 and timer 7; phase 4 with timer -1 is the state a
    // finished reveal leaves.
    g_LevelIntroPhase = 4;
    g_LevelIntroTimer = -1.0f;
}
