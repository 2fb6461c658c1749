/*
 * Defines the state the frame steps share, and turns a raw time factor into a bounded factor and a
 * frame rate.
 */
#include "game/play_frame_state.h"

#include <cmath>

int g_FrameRateRef = 60;
float g_FrameFactor = 1.0f;
float g_ExplosionX = 0.0f, g_ExplosionY = 0.0f;
int g_ExplosionRingTimer = 0, g_ExplosionRingLength = 0;
int g_LaserChargeState = 0;
int g_BallHeld = 0;
float g_LaunchWave = 16.0f;
float g_LaunchWaveSpeed = 1.0f;
int g_GluePaddle = 0;
int g_SecondPaddleOn = 0;
int g_ShieldTimer = 0;
float g_BallTopLine = -0.1f;
int g_BrickHitThisFrame = 0;

float BoundFrameFactor(float factor)
{
    // NaN fails every comparison, so without its own test it would pass through unchanged.
    if (std::isnan(factor) || factor < MIN_FRAME_FACTOR) return MIN_FRAME_FACTOR;
    return factor > MAX_FRAME_FACTOR ? MAX_FRAME_FACTOR : factor;
}

int FrameRateForFactor(float factor)
{
    // Factor 1 gives 70 and factor 3 gives 23.
    const int rate = (int)(70.0f / BoundFrameFactor(factor));
    return rate < 10 ? 10 : rate;
}
