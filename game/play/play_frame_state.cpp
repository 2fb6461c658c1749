/*
 * Holds the starting values of the state that the steps of play share, with the helpers that bound
 * the frame factor, derive the frame rate from it and map points to grid cells.
 */
#include "game/play/play_frame_state.h"

#include <cmath>

#include "game/level/boss_definition.h"
#include "game/level/play_records.h"

int g_FrameRateRef = 60;
float g_FrameFactor = 1.0f;
float g_ExplosionX = 0.0f, g_ExplosionY = 0.0f;
int g_ExplosionRingTimer = 0, g_ExplosionRingLength = 0;
int g_LaserChargeState = 0;
int g_BallHeld = 0;
// The middle of a launch angle formula: 16 * 140 / 64 + 20 gives 55 degrees.
float g_LaunchWave = 16.0f;
float g_LaunchWaveSpeed = 1.0f;
float g_PlayMs = 0.0f;
unsigned int g_BoltFrame = 0;
int g_GluePaddle = 0;
int g_SecondPaddleOn = 0;
int g_ShieldTimer = 0;
float g_BallTopLine = -0.1f;
int g_BrickHitThisFrame = 0;
int g_SecondPaddleHit = 0;
int g_MultiplierShowTimer = 0;
int g_MultiplierShowLength = 0;
int g_DeathTimer = 0;
int g_SafeTimer = 0;
int g_DeathRingLength = 0;
int g_LevelEndCode = 0;
int g_LevelEndTimer = 0;
int g_LevelEndRequested = 0;
int g_LevelStartTimer = 0;
char g_StageTitle[STAGE_TITLE_SIZE];
float g_StageTitleTimer = 0.0f;
float g_StageTitleBlink = 0.0f;
float g_HudGemAngles[3] = { 0.0f, 0.0f, 0.0f };
float g_BrickShinePhase = 0.0f;
float g_BallPulsePhase = 0.0f;
int g_SecretKeyIndex = 0;
int g_CheatsOn = 0;
int g_ShowFps = 0;
int g_ShowBricks = 1;
int g_ShowBackdropTiles = 1;
int g_FpsShown = 60;

float BoundFrameFactor(float factor)
{
    // Not-a-number fails every comparison, so without its own test it would pass through both
    // bounds.
    if (std::isnan(factor) || factor < MIN_FRAME_FACTOR) return MIN_FRAME_FACTOR;
    return factor > MAX_FRAME_FACTOR ? MAX_FRAME_FACTOR : factor;
}

int FrameRateForFactor(float factor)
{
    // Factor 1 gives 70 and factor 3 gives 23.
    const int rate = (int)(70.0f / BoundFrameFactor(factor));
    return rate < 10 ? 10 : rate;
}

bool LevelBossInPlay()
{
    return g_Level.bossNumber != 0 && g_BossScriptReady != 0;
}

namespace {
int ClampedCell(float v, int size)
{
    // The negated test also catches not-a-number, and both bounds come before the cast because
    // converting an out-of-range float to int is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= (float)(size - 1)) return size - 1;
    return (int)v;
}
} // namespace

int GridColumnClamped(float x)
{
    return ClampedCell(x * 40.0f, GRID_COLUMNS);
}
int GridRowClamped(float y)
{
    return ClampedCell(y * 30.0f, GRID_ROWS);
}
