// Play state that the frame update, the ball and paddle steps and the drawing share, and the
// bounded time factor play runs on.
#pragma once

// Frames per second the durations of play are counted in: max((int)(70 / factor), 10).
extern int g_FrameRateRef;
// The factor of the frame being played (elapsed ms / 17, bounded).
extern float g_FrameFactor;
// Where the last big explosion (paddle or boss) went off, and the boss explosion ring.
extern float g_ExplosionX, g_ExplosionY;
extern int g_ExplosionRingTimer, g_ExplosionRingLength;
// Below 1 while no laser charge may start; -1 after a ball rested on or touched the paddle.
extern int g_LaserChargeState;
// Set in a frame in which a ball rested on the paddle.
extern int g_BallHeld;
// The launch oscillator: the launch angle is g_LaunchWave * 140 / 64 + 20 degrees.
extern float g_LaunchWave;
extern float g_LaunchWaveSpeed;
extern int g_GluePaddle;
extern int g_SecondPaddleOn;
extern int g_ShieldTimer;
// The line balls turn back at while the COLLISION setting is on (the top of the view).
extern float g_BallTopLine;
// Set when a ball or shot hit a brick this frame (the paddle's advance reads it).
extern int g_BrickHitThisFrame;

// The buttons one frame of play reads.
struct PlayInput {
    int leftButton;
    int rightButton;
};

// Play never runs on a factor outside these bounds: a zero factor would divide by zero and a
// stalled frame would move balls past whole cells; a stall slows play instead.
constexpr float MIN_FRAME_FACTOR = 0.01f;
constexpr float MAX_FRAME_FACTOR = 3.0f;
float BoundFrameFactor(float factor);
// g_FrameRateRef for a (bounded) factor.
int FrameRateForFactor(float factor);
