/*
 * Puts the shared play globals into a known state and adds balls to it. A test calls
 * ResetPlayState first, since it empties the lists by zeroing their counts, then AddTestBall for
 * each ball it needs, and may change the returned entry in place.
 */
#include "play_fixture.h"

#include <cstring>

#include "game/game_random.h"
#include "game/game_state.h"
#include "game/level_start.h"
#include "game/paddle.h"
#include "game/play_frame_state.h"
#include "game/shadow_map.h"
#include "game_fixtures.h"

void ResetPlayState(unsigned int seed)
{
    SeedGameRand(seed);
    ClearLevel(&g_Level);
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
    g_GluePaddle = g_SecondPaddleOn = g_ShieldTimer = 0;
    g_FreezeTimer = g_ReverseTimer = 0;
    g_LaunchWave = 16.0f;
    memset(&g_Paddle, 0, sizeof g_Paddle);
    // Equal current and previous x mean that the paddle has not travelled, so no sweep is seen.
    g_Paddle.x = g_Paddle.previousX = 0.5f;
    g_Paddle.y = 3.9f;
    g_Paddle.widthScale = g_Paddle.shownWidth = 1.0f;
    memset(&g_Boss, 0, sizeof g_Boss);
}

GameBall& AddTestBall(float x, float y, float vx, float vy)
{
    GameBall& b = g_Balls[g_BallCount++];
    memset(&b, 0, sizeof b);
    b.x = x, b.y = y, b.vx = vx, b.vy = vy;
    b.kind = b.damage = b.level = 1;
    // The memset left 0 here, which is a valid enemy index; -1 means no holder.
    b.holderEnemy = -1;
    b.launchTimer = 1000;
    return b;
}
