/*
 * Plays one frame of the scene, drawn or undrawn. DrawGameScene runs the drawing steps in a fixed
 * order, with the shadows first and the HUD last, so later steps are painted after earlier ones.
 * AdvanceUndrawnSceneState runs just the steps that change play state. The two must be kept in
 * step: a drawing step that gains a countdown needs a counterpart in the undrawn frame, or the two
 * kinds of run drift apart.
 */
#include "game/scene/play_scene.h"

#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_camera.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"

void DrawGameScene()
{
    CRenderContext& context = g_RenderContext;
    BeginSceneFrame();
    context.SetState(6, 0);
    SetIdentityView();
    DrawShadowMapSprite();
    DrawEnemyShadows();
    DrawPaddleAndBallShadows();
    DrawFieldFrame();
    if (g_ShowBricks == 1) {
        if (SceneFlatDisplay()) DrawFlatBricks();
        else DrawBricks3D();
    }
    DrawPaddleStep();
    DrawShieldStep();
    DrawBallsStep();
    context.SetState(6, 0);
    DrawEnemies();
    if (g_LevelKind == 2) DrawTurrets();
    DrawRayEmitter();
    DrawGigablitzStep();
    DrawParticlesStep();
    context.SetState(6, 0);
    if (g_Level.bossNumber != 0) DrawBoss();
    DrawGlowsStep();
    DrawBrickReflections();
    DrawCapsules();
    DrawPaddleShots();
    DrawLaunchAim();
    DrawLaserStep();
    context.SetState(6, 1);
    context.SetState(6, 0);
    context.SetState(6, 1);
    DrawLightningBolts();
    // Kept apart from the drawing so that the undrawn frame can make the same advance.
    AdvanceBoltCursor();
    context.SetState(6, 1);
    DrawRings();
    DrawMultiplierBadge();
    DrawHud();
}

void AdvanceUndrawnSceneState()
{
    BeginBackdropFrame();
    BeginSceneFrame();
    // With false nothing is drawn, but the sprite slots and the shadows of dying bricks are still
    // updated. DrawBricks3D changes no play state, so the 3D display needs no call here.
    if (g_ShowBricks == 1 && SceneFlatDisplay()) DrawFlatBricks(false);
    TakeShieldFrame();
    AdvanceEnemyFlashes();
    if (g_Level.bossNumber != 0) AdvanceBossFlashes();
    AdvanceBoltCursor();
    FixShockwaveLength();
    FixExplosionRingLength();
    FixDeathRingLength();
    FixMultiplierShowLength();
    TakeTitleFrame(SceneScreenWidth(), SceneScreenHeight(), (float)g_FontBig.GetTextWidth(g_StageTitle));
    g_FontBig.SetAlpha(1.0f);
    EndSceneFrame();
}

