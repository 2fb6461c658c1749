// The play state the scene drawing changes, one small step per change. The drawing calls each
// step where it draws; a frame played without a device calls the same steps in the same order
// (AdvanceUndrawnSceneState), so a drawn and an undrawn run stay equal.
#pragma once

#include "game/play/play_frame_state.h"

#include <cstdint>

struct EnemyInstance;

// Counts drawn frames, 0..100 (the backdrop and the scene each add one).
extern int g_SceneFrameCounter;

// Where the stage title and the level code were last drawn, in pixels, and their scales; they
// glide to the top corners once the title time is over.
extern float g_StageTitleX, g_StageTitleY, g_StageTitleScale;
extern float g_LevelCodeX, g_LevelCodeY, g_LevelCodeScale;
// Turns the generator models of the level editor, degrees.
extern float g_EditorSpinAngle;

// The backdrop's start: frame counter, up vector, the whole dirty area, the brick shadows
// rebuilt where needed and their rows uploaded.
void BeginBackdropFrame();
// The scene's start: frame counter, up vector, divisors never 0, the whole dirty area.
void BeginSceneFrame();
// True when the shield shows this frame; runs its timer and blink-out counter down.
bool TakeShieldFrame();
// An enemy's hit flash: -1 for the plain look, else the fade (the counter lowered first).
float TakeEnemyFlash(EnemyInstance& enemy);
// A boss part's hit flash: -1 for the plain look, else the fade (the counter lowered after).
float TakeBossFlash(int32_t& counter);
// Whether the boss body (part 0) or satellite 1 or 2 is shown.
bool BossPartShown(int part);
// The boss's parts the drawing shows lower their flash counters.
void AdvanceBossFlashes();
void AdvanceEnemyFlashes();
// The random cursor as drawing the bolts leaves it.
void AdvanceBoltCursor();
// Ring lengths that are not positive take the timer's value; multiplier badge length likewise.
void FixShockwaveLength();
void FixExplosionRingLength();
void FixDeathRingLength();
void FixMultiplierShowLength();
// The stage title and the level code of this frame on a screen of w x h pixels, the title being
// titleWidth pixels wide at scale 1 in g_FontBig: where they are drawn (the title's box above the
// code's), and their glide toward the corners.
struct TitleFrame {
    bool blinking;                  // the title time runs: the title blinks in the centre
    bool titleShown;                // the title is drawn this frame
    float titleX, titleY, titleScale; // centre x, top y and scale of the white title
    bool codeShown;                 // the level code is drawn this frame
    float codeX, codeY, codeScale;  // centre x, top y and scale of the code
};
TitleFrame TakeTitleFrame(int screenWidth, int screenHeight, float titleWidth);
// The pixel y where the title and the code settle: the top of the screen, or on a boss level
// just below the boss bar and its label, which lie along the top.
float TitleSettleY(int screenHeight);
// The shadow map's dirty area emptied: the end of a drawn frame.
void EndSceneFrame();
// The screen size the HUD lays out for.
int SceneScreenWidth();
int SceneScreenHeight();
