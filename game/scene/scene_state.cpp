#include "game/scene/scene_state.h"

#include <algorithm>

#include "foundation/matrix4x4.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_inputs.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"

int g_SceneFrameCounter = 0;

float g_StageTitleX = 0.0f, g_StageTitleY = 0.0f, g_StageTitleScale = 1.0f;
float g_LevelCodeX = 0.0f, g_LevelCodeY = 0.0f, g_LevelCodeScale = 1.0f;
float g_EditorSpinAngle = 0.0f;

namespace {
constexpr int BOLT_RANDOM_VALUES = 130;

void CountSceneFrame()
{
    g_SceneFrameCounter += 1;
    if (g_SceneFrameCounter > 100) g_SceneFrameCounter = 0;
    g_FrameUpVector = Vector3{ 0.0f, 0.0f, -1.0f };
}

void NeverZero(int& divisor)
{
    if (divisor == 0) divisor = 1;
}
} // namespace

void BeginBackdropFrame()
{
    CountSceneFrame();
    g_ShadowDirtyMinX = 0;
    g_ShadowDirtyMaxX = SHADOW_UPLOAD_WIDTH;
    g_ShadowDirtyMinY = 0;
    g_ShadowDirtyMaxY = 240;
    UpdateBrickShadows();
    if (g_ShadowRebuilt != 0) {
        // Two pixel rows per grid row, with room for the shadow's offset above and below.
        g_ShadowDirtyMinX = 0;
        g_ShadowDirtyMaxX = SHADOW_UPLOAD_WIDTH;
        g_ShadowDirtyMinY = std::max(0, g_ShadowRowMin * 2 - 2);
        g_ShadowDirtyMaxY = std::min(240, g_ShadowRowMax * 2 + 4);
        UploadShadowMapRows();
    }
}

void BeginSceneFrame()
{
    CountSceneFrame();
    NeverZero(g_DyingBrickFadeLength);
    NeverZero(g_ExplosionRingLength);
    NeverZero(g_DeathRingLength);
    NeverZero(g_MultiplierShowLength);
    NeverZero(g_BossStartEnergy);
    g_ShadowDirtyMinX = 0;
    g_ShadowDirtyMaxX = SHADOW_UPLOAD_WIDTH;
    g_ShadowDirtyMinY = 0;
    g_ShadowDirtyMaxY = SHADOW_MAP_SIZE;
}

bool TakeShieldFrame()
{
    if (g_ShieldTimer <= 0) return false;
    const int t = g_ShieldTimer;
    const bool blinkOn = g_BlinkCounter > 10;
    const bool timeShows = t > 200 || (t < 200 && blinkOn);
    const bool fadeShows = g_ShieldFade == 0 || (g_ShieldFade > 0 && blinkOn);
    const bool shown = timeShows && fadeShows;
    if (shown && g_ShieldFade > 0) g_ShieldFade -= 1;
    g_ShieldTimer -= 1;
    return shown;
}

float TakeEnemyFlash(EnemyInstance& enemy)
{
    if (enemy.hitFlash <= 0) return -1.0f;
    enemy.hitFlash -= 1;
    return (float)enemy.hitFlash / ((float)g_FrameRateRef * 1.5f);
}

float TakeBossFlash(int32_t& counter)
{
    if (counter < 1) return -1.0f;
    const float fade = (float)counter / ((float)g_FrameRateRef * 1.5f);
    counter -= 1;
    return fade;
}

bool BossPartShown(int part)
{
    if (g_Boss.NRJ <= 0) return false;
    if (part == 1) return g_Boss.NBSATS > 0 && g_Boss.NRJSAT1 > 0;
    if (part == 2) return g_Boss.NBSATS > 1 && g_Boss.NRJSAT2 > 0;
    return true;
}

void AdvanceEnemyFlashes()
{
    for (int i = 0; i < g_EnemyCount; ++i) TakeEnemyFlash(g_Enemies[i]);
}

void AdvanceBossFlashes()
{
    if (BossPartShown(0)) TakeBossFlash(g_Boss.bodyFlash);
    if (BossPartShown(1)) TakeBossFlash(g_Boss.sat1Flash);
    if (BossPartShown(2)) TakeBossFlash(g_Boss.sat2Flash);
}

void AdvanceBoltCursor()
{
    // Each drawn bolt restarts the cursor at its own saved place and reads 130 values.
    if (g_BoltStripMesh == nullptr) return;
    for (int i = 0; i < g_LightningBoltCount; ++i) {
        g_RandomCursor = (g_LightningBolts[i].randomCursor + BOLT_RANDOM_VALUES) % RANDOM_TABLE_SIZE;
    }
}

void FixShockwaveLength()
{
    if (g_ShockwaveTimer > 0.0f && g_ShockwaveLength <= 0) g_ShockwaveLength = std::max(1, (int)g_ShockwaveTimer);
}

void FixExplosionRingLength()
{
    if (g_ExplosionRingTimer > 0 && g_ExplosionRingLength <= 0) g_ExplosionRingLength = g_ExplosionRingTimer;
}

void FixDeathRingLength()
{
    if (g_DeathTimer > 0 && g_DeathRingLength <= 0) g_DeathRingLength = g_DeathTimer;
}

void FixMultiplierShowLength()
{
    if (g_MultiplierShowTimer > 0 && g_ScoreMultiplier > 1 && g_MultiplierShowLength <= 0) {
        g_MultiplierShowLength = std::max(1, g_MultiplierShowTimer);
    }
}

float TitleSettleY(int screenHeight)
{
    if (g_Level.bossNumber == 0) return 0.0f;
    // At the top edge the settled title and code would lie over the boss bar and its label, so on
    // boss levels they settle just below them. The HUD's band spans the screen: the bar lies at 2..4 % of its height, the label starts
    // at 1 % (see the HUD's layout).
    const float h = (float)screenHeight;
    return std::max(0.04f * h, 0.01f * h + (float)g_FontGame.imageHeight * g_UiScaleX);
}

TitleFrame TakeTitleFrame(int screenWidth, int screenHeight, float titleWidth)
{
    const float w = (float)screenWidth, h = (float)screenHeight;
    const float u = g_UiScaleX;
    const int phase = (int)g_StageTitleBlink % 30;
    const bool blinkOn = phase > 15;
    const float centreY = h * 80.0f / 768.0f + h / 2.0f;
    const float corner = (float)(screenWidth * 150 / 1024);
    const float settle = TitleSettleY(screenHeight);
    TitleFrame frame{};
    frame.blinking = g_StageTitleTimer > 0;
    if (frame.blinking) {
        if (blinkOn) {
            frame.titleShown = true;
            g_StageTitleX = w / 2.0f;
            // The title stands above the code by a share of its width, yet is drawn 0.3 larger
            // than the code: on a screen narrower than about 1,300 pixels, or with a font high for
            // its width, its lower part would lie over the code. Its box ends where the code's
            // begins at the lowest.
            g_StageTitleY =
                std::min(centreY - 0.15f * titleWidth * u, centreY - (float)g_FontBig.imageHeight * (u + 0.3f));
            g_StageTitleScale = u + 0.3f;
            g_LevelCodeX = w / 2.0f;
            g_LevelCodeY = centreY;
            g_LevelCodeScale = u;
        }
        frame.titleX = g_StageTitleX, frame.titleY = g_StageTitleY, frame.titleScale = g_StageTitleScale;
    } else {
        frame.titleShown = true;
        frame.titleX = g_StageTitleX, frame.titleY = g_StageTitleY, frame.titleScale = g_StageTitleScale;
        g_StageTitleX = 0.975f * g_StageTitleX + 0.025f * corner;
        g_StageTitleY = 0.975f * g_StageTitleY + 0.025f * settle;
        g_StageTitleScale = 0.975f * g_StageTitleScale + 0.025f * w / 2048.0f;
    }
    if (g_StageTitleBlink > 0.0f) {
        if (frame.blinking) {
            frame.codeShown = blinkOn;
            frame.codeX = w / 2.0f, frame.codeY = centreY, frame.codeScale = u;
            if (blinkOn) g_LevelCodeX = w / 2.0f, g_LevelCodeY = centreY, g_LevelCodeScale = u;
        } else {
            frame.codeShown = blinkOn;
            frame.codeX = g_LevelCodeX, frame.codeY = g_LevelCodeY, frame.codeScale = g_LevelCodeScale;
            g_LevelCodeX = 0.975f * g_LevelCodeX + 0.025f * (w - corner);
            g_LevelCodeY = 0.975f * g_LevelCodeY + 0.025f * settle;
            g_LevelCodeScale = 0.975f * g_LevelCodeScale + 0.025f * w / 2048.0f;
        }
    }
    return frame;
}

void EndSceneFrame()
{
    ResetShadowDirtyArea();
}

int SceneScreenWidth()
{
    return g_RenderContext.width;
}

int SceneScreenHeight()
{
    return g_RenderContext.height;
}
