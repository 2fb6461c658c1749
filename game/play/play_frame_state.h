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
// Play time since the last second's tick, and the frame counter the bolts' shapes change by.
extern float g_PlayMs;
extern unsigned int g_BoltFrame;
extern int g_GluePaddle;
extern int g_SecondPaddleOn;
extern int g_ShieldTimer;
// The line balls turn back at while the COLLISION setting is on (the top of the view).
extern float g_BallTopLine;
// Set when a ball or shot hit a brick this frame (the paddle's advance reads it).
extern int g_BrickHitThisFrame;

// Set by a ball that met the second paddle in the current sub-step (it then holds still).
extern int g_SecondPaddleHit;

// Frame bookkeeping of play; the scene drawing reads most of it.
extern int g_MultiplierShowTimer;
extern int g_MultiplierShowLength;
// Frames from the paddle's explosion to the loss of the life.
extern int g_DeathTimer;
// Frames after a new ball during which hostile hits do not hurt the paddle.
extern int g_SafeTimer;
extern int g_DeathRingLength;
// 0 none, 1 next stage, -1 back, 5 skip ahead; frames left before the level ends; 1 when the
// running end timer comes from a request; frames since the level began, counting down from 100.
extern int g_LevelEndCode;
extern int g_LevelEndTimer;
extern int g_LevelEndRequested;
extern int g_LevelStartTimer;
// "<menu text line 27> <stage>!", made when a level starts.
constexpr int STAGE_TITLE_SIZE = 544;
extern char g_StageTitle[STAGE_TITLE_SIZE];
extern float g_StageTitleTimer;
extern float g_StageTitleBlink;
// Clocks the drawing reads.
extern float g_HudGemAngles[3];
extern float g_BrickShinePhase;
extern float g_BallPulsePhase;
// The hidden stage-jump key sequence and the debug switches it unlocks.
extern int g_SecretKeyIndex;
extern int g_CheatsOn;
extern int g_ShowFps;
extern int g_ShowBricks;
extern int g_ShowBackdropTiles;
extern int g_FpsShown;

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

// True when the level has a boss whose script loaded (a boss that failed to load never plays).
bool LevelBossInPlay();
// The grid column and row of a point, clamped to the grid (not-a-number gives 0).
int GridColumnClamped(float x);
int GridRowClamped(float y);
