// The paddle in play: its glide under the mouse with friction between the walls, the freeze,
// reverse and ice maluses, the energy gauge, the gun and its shots, the wide laser, the second
// paddle that follows the lowest ball, and the advance up the level once the rows ahead are clear.
#pragma once

#include "game/play/play_frame_state.h"

// 1 while the mouse's vertical movement drives the paddle's yOffset.
extern int g_PaddleVerticalMove;
// Frozen and reversed paddle: fade-in frames left and the 0..1 look (the timers are in paddle.h).
extern int g_FreezeFadeIn;
extern float g_FreezeLevel;
extern int g_ReverseFadeIn;
extern float g_ReverseLevel;
// Low friction and its 0..1 look.
extern int g_IcePaddle;
extern float g_IceLook;
// Texture variant 0..3 of the paddle, the one it blends from (-1 none), and the second blend.
extern int g_PaddleLook;
extern int g_PreviousPaddleLook;
extern float g_PaddleLookBlend2;
extern int g_ShieldFade;
// Laser charge 0..100 (its state is g_LaserChargeState) and the flying laser.
extern float g_LaserCharge;
extern int g_LaserActive;
extern float g_LaserX, g_LaserY;
extern int g_LaserWidthLevel;
extern int g_LaserPower;

// Half-width of the laser's sweep for each width level.
float LaserHalfWidth(int widthLevel);

// Before the frame's steps: remembers x and eases yOffset back while vertical movement is off.
void BeginPaddleFrame();
// The look the paddle shows for glue and gun, and its blend clocks.
void UpdatePaddleLook(float factor);
// The freeze and reverse looks from their timers, and the icy look.
void UpdateMalusLooks();
// Energy regeneration, the laser button state and the shown width.
void UpdatePaddleEnergyAndLaserState(const PlayInput& input, float factor);
// The paddle shots fly, hit bricks, the boss and enemies.
void UpdatePaddleShots(float factor);

// One sub-step of the laser (before the balls) and of the paddles (after them).
void MoveLaserSubStep(float h);
void MovePaddlesSubStep(float h);

// After the sub-steps: the paddle's climb up the level when a hit or a second's tick happened
// this frame and the rows ahead are nearly clear (turrets may hold it back).
void AdvancePaddle(float factor, bool advanceEvent);
// Laser charging and firing, then the gun's shots on a click.
void ChargeAndFireLaser(float factor);
void FireGun(PlayInput& input);
