/*
 * Starts a level, puts balls into play, blows up the paddle, takes lives and decides when the
 * level is over. The functions hand over to each other through shared play globals, chiefly the
 * ball count, the paddle's energy and the death and level-end timers. PutNewBall makes balls and
 * energy both non-zero; ExplodePaddleWhenDestroyed acts when just one of the two is gone and arms
 * g_DeathTimer, which CountDownDeath runs down before it takes the life. StartPlayLevel leaves
 * both at zero, so nothing explodes before a ball is in play.
 */
#include "game/play/play_round.h"

#include <cstring>

#include "game/level/brick_instances.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"
#include "screens2d/input_state.h"

namespace {

constexpr int EXTRA_LIFE_STEP = 100000;
constexpr int LEVEL_END_REQUEST_FRAMES = 200;
constexpr int LEVEL_END_COMPLETE_FRAMES = 100;

// A piece of the explosion: size, then vertical and horizontal speed, then the offsets.
struct Burst {
    float size, vx, vy, x, y;
};
Burst DrawBurst(float sizeDivisor)
{
    // Separate statements fix the order of the five draws, so one seed gives the same burst;
    // moving a line changes which draw feeds which field.
    Burst b;
    b.size = (float)(GameRand() % 300 + 150) / sizeDivisor;
    b.vy = (float)(GameRand() % 16 - 8) / 1500.0f;
    b.vx = (float)(GameRand() % 16 - 8) / 1500.0f;
    b.y = g_Paddle.y + g_Paddle.yOffset + (float)(GameRand() % 20 - 10) / 900.0f;
    b.x = g_Paddle.x + (float)(GameRand() % 20 - 10) / 200.0f;
    return b;
}

bool LevelComplete()
{
    if (g_LevelKind == 2) return TurretLevelComplete();
    if (g_BonusLevel != 0) return true;
    // The band from 0 to 1 covers grid rows 0 to 29; breakable bricks further down do not keep the
    // level open.
    return CountBreakableCellsInBand(0.0f, 1.0f) == 0 && (!LevelBossInPlay() || g_Boss.NRJ < 1);
}

} // namespace

void StartPlayLevel()
{
    g_MagnetEnergy = 0.0f;
    g_MagnetArmed = 0;
    g_ShadowRefreshRequest = 1;
    g_Input.cursorPos.x = g_Screen.centreX;
    g_Input.cursorPos.y = g_Screen.centreY;
    g_PaddleEnergy = 0.0f;
    g_DeathTimer = 0;
    g_BallCount = 0;
    g_Paddle.x = 0.5f;
    g_Paddle.y = 3.9f;
    g_Paddle.vx = 0.0f;
    g_Scroll = 3.0f;
    g_FallingItemCount = 0;
    g_FirstPlayFrame = 0;
    g_LevelStartTimer = 100;
    g_LevelEndCode = 0;
    g_HudGemAngles[0] = g_HudGemAngles[1] = g_HudGemAngles[2] = 0.0f;
    g_EnemyRespawnCount = 0;
    g_SecondPaddleOn = 0;
    // Comes after the resets because a reveal sets g_Scroll to 0, which the 3.0 above would
    // overwrite.
    StartLevelIntroAndTurrets();
}

void PutNewBall()
{
    g_ScoreMultiplier = 1;
    g_LaserChargeState = 0;
    // Five times the frame rate, with the rate capped at 80: 60 gives 300 and 120 gives 400.
    g_SafeTimer = (g_FrameRateRef < 80 ? g_FrameRateRef : 80) * 5;
    g_PaddleLookBlend = g_PaddleLookBlend2 = 0.0f;
    g_PreviousPaddleLook = -1;
    GameBall& b = g_Balls[0];
    b = GameBall{};
    b.x = g_Paddle.x + 0.05f;
    b.y = g_Paddle.y - 0.025f;
    b.kind = b.damage = b.level = 1;
    b.holderEnemy = -1;
    const int launch = 20 * g_FrameRateRef;
    b.launchTimer = launch < 2000 ? launch : 2000;
    g_BallCount = 1;
    g_FreezeTimer = g_FreezeFadeIn = 0;
    g_FreezeLevel = 0.0f;
    g_ReverseTimer = g_ReverseFadeIn = 0;
    g_ReverseLevel = 0.0f;
    g_IcePaddle = 0;
    g_IceLook = 0.0f;
    g_SecondPaddleOn = 0;
    g_ShieldTimer = 0;
    g_PaddleVerticalMove = g_LevelKind == 1 || g_LevelKind == 2 ? 1 : 0;
    g_DeathTimer = 0;
    g_PaddleEnergy = 100.0f;
    g_LaserCharge = 0.0f;
    g_GluePaddle = 0;
    g_PaddleShotCount = 0;
    g_BrickImpactCount = 0;
    g_FallingCapsuleCount = 0;
    g_ShockwaveTimer = 0.0f;
    g_FallingItemCount = 0;
    g_WallTimer = 0;
    g_Paddle.yOffset = 0.0f;
    g_Paddle.widthScale = g_Paddle.shownWidth = 1.0f;
    g_GunLevel = 0;
    g_SecondPaddle.x = g_Paddle.x;
    g_SecondPaddle.widthScale = g_SecondPaddle.shownWidth = 1.0f;
    g_Paddle.vy = 0.0f;
    PlayCue(g_JingleStartSound);
    // Counts as a hit for the paddle's advance.
    g_BrickHitThisFrame = 1;
}

void ExplodePaddleWhenDestroyed()
{
    const bool energy = g_PaddleEnergy > 0.0f, balls = g_BallCount != 0;
    // Equal flags mean either a paddle in play or one already gone with no ball, so the explosion
    // cannot repeat once both are cleared below.
    if (energy == balls || g_DeathTimer != 0) return;
    PlayCue(g_BigExplosionSound);
    g_PaddleEnergy = 0.0f;
    g_BallCount = 0;
    for (int i = 0; i < 50; ++i) {
        const Burst s = DrawBurst(80.0f);
        SpawnSpark(s.x, s.y, s.size, s.vx, s.vy);
    }
    for (int i = 0; i < 20; ++i) {
        const Burst d = DrawBurst(200.0f);
        SpawnDebris(d.x, d.y, d.size, d.vx, d.vy);
        SpawnSpark(d.x, d.y, d.size, d.vx, d.vy);
    }
    g_ExplosionX = g_Paddle.x;
    g_ExplosionY = g_Paddle.y + g_Paddle.yOffset;
    const int half = g_FrameRateRef / 2;
    g_DeathRingLength = half > 1 ? half : 1;
    const int timer = (int)((float)g_FrameRateRef * 0.5f);
    // At least 1, since CountDownDeath reads 0 as no death pending and would never take the life.
    g_DeathTimer = timer > 1 ? timer : 1;
}

bool CountDownDeath()
{
    if (g_DeathTimer <= 0) return false;
    if (--g_DeathTimer >= 1) return false;
    g_Lives -= 1;
    g_BallCount = 0;
    g_PaddleEnergy = 0.0f;
    g_StageTitleTimer = g_StageTitleBlink = 0.0f;
    memset(g_GemFlags, 0, sizeof g_GemFlags);
    // Lives may stand at 0 and play goes on; only the loss after that ends the game.
    return g_Lives < 0;
}

int UpdateLevelEnd()
{
    // Tested before completion, so a request wins when both fall in one frame. A request that
    // comes during a completion countdown does not restart it, but its code is still what gets
    // returned.
    if (g_LevelEndCode != 0 && g_LevelEndTimer == 0) {
        g_LevelEndRequested = 1;
        g_LevelEndTimer = LEVEL_END_REQUEST_FRAMES;
    }
    if (g_Paddle.y < 1.0f && g_LevelEndTimer == 0) {
        g_LevelEndRequested = 0;
        if (LevelComplete()) g_LevelEndTimer = LEVEL_END_COMPLETE_FRAMES;
    }
    if (g_LevelStartTimer > 0) g_LevelStartTimer -= 1;
    if (g_LevelEndTimer <= 0) return 0;
    g_LevelEndTimer -= 1;
    for (int i = 0; i < g_BallCount; ++i) {
        g_Balls[i].vx *= 0.98f;
        g_Balls[i].vy *= 0.98f;
    }
    if (g_LevelEndTimer > 0) return 0;
    return g_LevelEndCode != 0 ? g_LevelEndCode : 1;
}

void TransferPendingScore()
{
    // Small rests move whole, because a tenth of 9 is 0 in integers and would stay pending for
    // good. From 1000, the first steps are 100, then 90, then 81.
    if (g_PendingScore <= 10) {
        g_Score += g_PendingScore;
        g_PendingScore = 0;
    } else {
        const int part = g_PendingScore / 10;
        g_Score += part;
        g_PendingScore -= part;
    }
    // One life at most per call; if the score has passed several steps, the following calls grant
    // the others.
    if (g_Score > g_NextExtraLifeScore) {
        PlayCue(g_JinglePaddleSound);
        g_NextExtraLifeScore += EXTRA_LIFE_STEP;
        g_Lives += 1;
    }
}
