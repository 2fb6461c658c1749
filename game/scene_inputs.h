// Play state the scene drawing reads whose owners (the paddle's weapons and looks, the bonuses,
// the enemies, the turret and ray levels, the level start and end) keep it. Declared here for the
// drawing; scene_inputs.cpp holds the storage until each owner defines its own.
#pragma once

#include <cstdint>

// Paddle looks: the look shown (0..3), the one it replaces (-1 none) and the blends between them.
extern int g_PaddleLook;
extern int g_PreviousPaddleLook;
extern float g_PaddleLookBlend2;
// Reverse and freeze maluses fade the end caps in and out; the ice cover of the paddle.
extern float g_ReverseLevel;
extern float g_FreezeLevel;
extern int g_IcePaddle;
extern float g_IceLook;
// The laser: its charge (0..100), the beam and its width level (0..4).
extern float g_LaserCharge;
extern int g_LaserActive;
extern float g_LaserX, g_LaserY;
extern int g_LaserWidthLevel;
// Frames of protection after a new ball (the paddle blinks) and of the paddle's explosion.
extern int g_SafeTimer;
extern int g_DeathTimer;
// The shield's blink-out counter.
extern int g_ShieldFade;
// The score multiplier badge: frames it still shows.
extern int g_MultiplierShowTimer;
// The boss's gigablitz: falling, where, and its charge (90 down to 0).
extern int g_GigablitzFalling;
extern float g_GigablitzX, g_GigablitzY;
extern int g_GigablitzTimer;
// Display switches of play: bricks and backdrop tiles (F2, F3).
extern int g_ShowBricks;
extern int g_ShowBackdropTiles;
// The vertical-move bonus.
extern int g_PaddleVerticalMove;
// The shine sweeping over unbreakable bricks, 0..10.
extern float g_BrickShinePhase;

// Turret levels: four turrets of parts on a circle, their fire timers and how many parts are awake.
struct Turret {
    float x, y;
    int partCount;
    float rotation; // radians
    float fadeIn;   // 0..1
};
constexpr int TURRET_COUNT = 4;
extern Turret g_Turrets[TURRET_COUNT];
extern int g_TurretFireTimers[TURRET_COUNT];
extern int g_TurretsAwake;
// The ray emitter of ray levels and the brick it stands on.
extern int g_RayTimer;
extern float g_RayX, g_RayY;
extern int g_RayColumn, g_RayRow;

// The level start and end: the stage title and its blink phase, the black fade in, the fades out.
constexpr int STAGE_TITLE_SIZE = 256;
extern char g_StageTitle[STAGE_TITLE_SIZE];
extern int g_StageTitleTimer;
extern float g_StageTitleBlink;
extern int g_LevelStartTimer;
extern int g_LevelEndTimer;
extern int g_LevelEndRequested;
// The turning gems of the HUD, degrees.
extern float g_HudGemAngles[3];
