// The drawing steps of the play scene, in the files that draw them: the backdrop, the bricks, the
// enemies with the turrets and the boss, the paddle with the balls and the flying items, the HUD.
#pragma once

#include "scripts/sprite_frame.h"

struct CImageFont;

// A white sprite of a texture over the given texture rectangle.
SpriteFrame SceneSprite(int texture, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f);
// The flat display setting.
bool SceneFlatDisplay();
// Sets the view matrix to the identity.
void SetIdentityView();

// The phase above which a two-mesh enemy shows its second texture, by its FLIP mode.
float FlipSwitchPoint(int flip);
// How flat the boss glows at a gigablitz charge of g (90 down to 1).
float GigablitzGlow(int g);
// Where a cannon of turret k looks: its outward point Q, the paddle K and the far point A
// towards the paddle.
void TurretAimPoint(int k, float qx, float qy, float kx, float ky, float ax, float ay, float* tx, float* ty);
void DrawEnemyShadows();
void DrawEnemies();
void DrawBoss();
void DrawTurrets();
void DrawRayEmitter();
void DrawEditorEnemyGenerators();
void DrawEditorGeneratorShadows();

void DrawBricks3D();
// The flat bricks; with draw false only their state changes (marks, sprite slots, the dying
// bricks' shadows) are made.
void DrawFlatBricks(bool draw = true);
// The height of a brick cell as the scene draws it: 1/30, or 0 while the bricks are hidden.
float SceneCellHeight();
float SceneCellWidth();
// Wear stage (0..4) of a flat brick: how far its value is below the level's.
int FlatBrickWear(int referenceValue, int value);

// Steps of the scene before and after the bricks.
void DrawShadowMapSprite();
void DrawPaddleAndBallShadows();
void DrawFieldFrame();
// The paddle's blink factor for a safe-timer value.
float PaddleBlinkFactor(int safeTimer);
void DrawPaddleStep();
void DrawShieldStep();
void DrawBallsStep();
void DrawGigablitzStep();
void DrawParticlesStep();
void DrawGlowsStep();
void DrawBrickReflections();
void DrawCapsules();
void DrawPaddleShots();
void DrawLaunchAim();
void DrawLaserStep();
void DrawRings();
void DrawMultiplierBadge();
// The HUD, the fades, the stage title and the level code (the end of the scene).
void DrawHud();
// A text of the HUD: its font, its top-left corner in pixels and its scale.
struct HudText {
    CImageFont* font;
    const char* text;
    float x, y, scale;
};
constexpr int HUD_LABEL_COUNT = 5;
// The labels the HUD draws this frame in this order: the boss bar's label (boss levels only),
// the energy and laser labels, the score and its label. Returns their number.
int HudLabels(HudText labels[HUD_LABEL_COUNT]);
// The bonus icons the HUD shows, bottom-up; returns their number (at most 14).
int ActiveBonusIcons(int icons[14]);
// Texture of a malus capsule's picture (maluses 1..13).
int MalusCapsuleTexture(int malus);
