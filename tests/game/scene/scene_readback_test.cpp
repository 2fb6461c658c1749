// Scene pieces read back from the offscreen device and compared with values worked out here:
// boxes in depth, fading and growing in, the shield and paddle blinks, the launch aim, capsule
// pictures, enemy and boss looks, turret aims, the backdrop tiles and the shadow rows sent, the
// bonus icons, the title's blink and the reveal ships.
//
// 320 x 240 pixels, the layer flat at 320 pixels a unit from (0, 0); the 3D pieces go through
// the layer's projection, which maps the plane z = 2.5 onto the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "game/scene/play_scene.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "platform/d3d9.h"
#include "play_fixture.h"
#include "renderer/render_context.h"
#include "renderer/render_counters.h"
#include "renderer/texture_manager.h"
#include "scene_fixture.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"

namespace {

constexpr float PIXELS_PER_UNIT = 320.0f;

int Red(uint32_t pixel)
{
    return (int)((pixel >> 16) & 0xFF);
}
int Green(uint32_t pixel)
{
    return (int)((pixel >> 8) & 0xFF);
}
int Blue(uint32_t pixel)
{
    return (int)(pixel & 0xFF);
}

// Objects with a picture on stage 1 go through the renderer's combine effect, which adds the
// picture signed: stage 0 (environment x vertex grey) + picture - 0.5, clamped; in 0..255.
float Combined(float environment, float grey, float picture)
{
    return 255.0f * std::clamp(environment * grey + picture - 0.5f, 0.0f, 1.0f);
}

// Channels of 4-bit textures come back exact at multiples of 17.
constexpr uint8_t GREY = 136;
constexpr float GREY_UNIT = 136.0f / 255.0f;

class SceneReadback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSceneState();
        PrepareSceneDevice();
        FlatLayer(0.0f, PIXELS_PER_UNIT);
        g_Layer2D.SetupView(0.0f, 0.0f);
    }
    void TearDown() override
    {
        FreeBrickInstances();
        FreeShadowMap();
        g_Config.flatDisplay = 1;
        g_LevelIntroPhase = 4;
        ReleaseSceneDevice();
    }
    static void Begin()
    {
        g_RenderContext.ClearFrameColor(0, 0, 0);
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        ResetDrawCounters();
        ResetQuadCounters();
    }
    static void End() { g_RenderContext.EndFrame(); }
    static D3DMATRIX View()
    {
        D3DMATRIX m;
        g_RenderContext.device->GetTransform(D3DTS_VIEW, &m);
        return m;
    }
    // The pixel of a layer point.
    static uint32_t At(float x, float y)
    {
        return ScenePixel((int)(x * PIXELS_PER_UNIT), (int)(y * PIXELS_PER_UNIT));
    }
    // The brightest channel around a pixel (lines are one pixel wide and may round either way).
    static int LitAround(const std::vector<uint32_t>& pixels, int x, int y)
    {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t p = pixels[(size_t)(y + dy) * g_RenderContext.width + (x + dx)];
                best = std::max({ best, Red(p), Green(p), Blue(p) });
            }
        }
        return best;
    }
};

// Box j of a live brick stands j row heights in front of the plane: the last box drawn for a
// value v lies at 2.5 - (v - 1) / 30, one draw each.
TEST_F(SceneReadback, LiveBrickBoxesStepTowardsTheViewer)
{
    g_Config.flatDisplay = 0;
    PutBrick(&g_Level, 4, 3, 1, 1, 1, 1, 1);
    BuildBrickInstances();
    for (int value : { 1, 2, 3, 5 }) {
        GridCell(g_Level.cells, 4, 3)->value = value;
        Begin();
        DrawBricks3D();
        End();
        EXPECT_EQ(ReadDrawCounters().drawCalls, value);
        EXPECT_NEAR(View().m[3][2], 2.5f - (float)(value - 1) / 30.0f, 1e-5f) << value;
    }
}

// In 3D a dying brick shows at -value / fade length of a live one (clamped at 1); during the
// intro a brick in the band is drawn scaled about its centre and one at or below it not at all.
TEST_F(SceneReadback, BricksIn3DFadeOutAndGrowInDuringTheIntro)
{
    g_Config.flatDisplay = 0;
    g_DyingBrickFadeLength = 20;
    PutBrick(&g_Level, 20, 10, 1, 1, 1, 1, 1);
    BuildBrickInstances();
    const float cx = 20.5f * 0.025f, cy = 10.5f / 30.0f;
    Begin();
    DrawBricks3D();
    End();
    const uint32_t live = At(cx, cy);
    ASSERT_GT(Blue(live) + Green(live) + Red(live), 150) << std::hex << live;
    const struct {
        int value;
        float alpha;
    } fades[] = { { -10, 0.5f }, { -5, 0.25f }, { -20, 1.0f }, { -30, 1.0f } };
    for (const auto& f : fades) {
        GridCell(g_Level.cells, 20, 10)->value = f.value;
        Begin();
        DrawBricks3D();
        End();
        const uint32_t dying = At(cx, cy);
        EXPECT_NEAR(Red(dying), Red(live) * f.alpha, 4) << f.value;
        EXPECT_NEAR(Green(dying), Green(live) * f.alpha, 4) << f.value;
        EXPECT_NEAR(Blue(dying), Blue(live) * f.alpha, 4) << f.value;
    }

    // A 2 x 1 brick at the left edge inside the band grows in from the right: scale
    // 2 (1 - timer / 7) - 1, a half at timer 1.75, so 8 x 5.3 pixels about (8, 154.7).
    ClearLevel(&g_Level);
    FreeBrickInstances();
    PutBrick(&g_Level, 0, 14, 2, 1, 2, 1, 1);
    PutBrick(&g_Level, 10, 20, 1, 1, 1, 1, 2);
    BuildBrickInstances();
    g_LevelIntroPhase = 1;
    g_LevelIntroBand = 0.5f;
    const struct {
        float timer;
        bool bandCentre, bandCorner, below;
    } intro[] = { { 1.75f, true, false, false }, { 3.5f, false, false, false }, { 0.0f, true, true, false } };
    for (const auto& c : intro) {
        g_LevelIntroTimer = c.timer;
        Begin();
        DrawBricks3D();
        End();
        EXPECT_EQ(ScenePixel(8, 154) != 0, c.bandCentre) << c.timer;
        EXPECT_EQ(ScenePixel(2, 152) != 0, c.bandCorner) << c.timer;
        EXPECT_EQ(ScenePixel(10 * 8 + 4, 218) != 0, c.below) << c.timer;
    }
    g_LevelIntroPhase = 4;
    Begin();
    DrawBricks3D();
    End();
    EXPECT_NE(ScenePixel(2, 152), 0u);
    EXPECT_NE(ScenePixel(10 * 8 + 4, 218), 0u);
}

// Above 200 the shield shows every frame; at exactly 200 it skips; below, only while the blink
// counter is above 10; each drawn frame lowers the timer.
TEST_F(SceneReadback, ShieldShowsByItsTimerAndTheBlink)
{
    g_Shield.y = 0.5f;
    const struct {
        int timer, blink;
        bool shown;
    } cases[] = { { 201, 0, true }, { 201, 15, true }, { 200, 15, false }, { 150, 15, true }, { 150, 5, false },
        { 0, 15, false } };
    for (const auto& c : cases) {
        g_ShieldTimer = c.timer, g_BlinkCounter = c.blink, g_ShieldFade = 0;
        Begin();
        DrawShieldStep();
        End();
        EXPECT_EQ(At(0.5f, 0.525f), c.shown ? 0xFFFF00u : 0u) << c.timer << " " << c.blink;
        EXPECT_EQ(g_ShieldTimer, std::max(0, c.timer - 1));
    }
}

// The middle of the paddle is drawn at the blink factor of its safe timer (halved above 50, then
// 1, 0.6, 0, 0.3 by k mod 4) over black: 120 -> 1, 61 -> 0, 58 -> 0.6, 62 -> 0.3.
TEST_F(SceneReadback, PaddleBlinksByItsSafeTimer)
{
    g_PaddleEnergy = 50;
    g_Paddle.x = 0.5f, g_Paddle.y = 0.5f, g_Paddle.yOffset = 0.0f, g_Paddle.shownWidth = 1.0f;
    g_PaddleLookBlend = 1.0f, g_PaddleLookBlend2 = 0.0f;
    const struct {
        int timer;
        float factor;
    } cases[] = { { 0, 1.0f }, { 120, 1.0f }, { 61, 0.0f }, { 58, 0.6f }, { 62, 0.3f }, { 49, 0.6f } };
    uint32_t full = 0;
    for (const auto& c : cases) {
        g_SafeTimer = c.timer;
        Begin();
        DrawPaddleStep();
        End();
        // In the middle piece, clear of the light sprite over its centre.
        const uint32_t pixel = At(0.475f, 0.53f);
        if (c.timer == 0) {
            full = pixel;
            ASSERT_GT(Blue(full), 200);
        }
        EXPECT_NEAR(Blue(pixel), Blue(full) * c.factor, 3) << c.timer;
        EXPECT_NEAR(Green(pixel), Green(full) * c.factor, 3) << c.timer;
        EXPECT_EQ(Red(pixel), 0) << c.timer;
    }
}

// The aim line leaves the paddle at (wave x 140 / 64 + 20) degrees, 0.1 long: wave 32 straight
// up, 0 at 20 degrees to the right, 64 at 160.
TEST_F(SceneReadback, LaunchAimFollowsTheWave)
{
    g_BallHeld = 1;
    g_Paddle.x = 0.5f, g_Paddle.y = 0.5f, g_Paddle.yOffset = 0.0f;
    for (float wave : { 32.0f, 0.0f, 64.0f, 16.0f }) {
        g_LaunchWave = wave;
        Begin();
        DrawLaunchAim();
        End();
        const std::vector<uint32_t> pixels = SceneBackBuffer();
        const float angle = (wave * 140.0f / 64.0f + 20.0f) * 3.14159265f / 180.0f;
        const float dx = 0.1f * std::cos(angle) * PIXELS_PER_UNIT, dy = -0.1f * std::sin(angle) * PIXELS_PER_UNIT;
        for (float along : { 0.3f, 0.6f, 0.9f, 1.05f }) {
            const int x = (int)std::lround(160.0f + dx * along), y = (int)std::lround(160.0f + dy * along);
            EXPECT_GT(LitAround(pixels, x, y), 60) << wave << " at " << along;
        }
        // Nothing across the line at mid length, a tenth of the length to either side.
        for (float side : { -1.0f, 1.0f }) {
            const int x = (int)std::lround(160.0f + dx * 0.6f - side * dy * 0.25f);
            const int y = (int)std::lround(160.0f + dy * 0.6f + side * dx * 0.25f);
            EXPECT_EQ(LitAround(pixels, x, y), 0) << wave << " side " << side;
        }
        // Vertical at 32: the column above the paddle is lit, its neighbours 5 pixels off are not.
        if (wave == 32.0f) {
            for (int k = 4; k <= 30; k += 2) {
                const int column[3] = { Blue(pixels[(size_t)(160 - k) * 320 + 159]),
                    Blue(pixels[(size_t)(160 - k) * 320 + 160]), Blue(pixels[(size_t)(160 - k) * 320 + 161]) };
                EXPECT_GT(*std::max_element(column, column + 3), 60) << k;
                EXPECT_EQ(pixels[(size_t)(160 - k) * 320 + 155], 0u) << k;
                EXPECT_EQ(pixels[(size_t)(160 - k) * 320 + 165], 0u) << k;
            }
        }
    }
    g_BallHeld = 0;
    Begin();
    DrawLaunchAim();
    End();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
}

// A malus capsule shows its malus's picture added to a black environment: maluses 1..13 use
// 86 + {0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 5, 5, 6}.
TEST_F(SceneReadback, MalusCapsulesShowTheirPicture)
{
    PrepareSceneModels(0);
    SolidTexture(103, 0, 0, 0);
    // Picture 86 + k: red 136 + 17 k, blue 238 - 17 k.
    for (int k = 0; k < 7; ++k) SolidTexture(86 + k, (uint8_t)(136 + 17 * k), 0, (uint8_t)(238 - 17 * k));
    const struct {
        int malus, texture;
    } cases[] = { { 7, 89 }, { 1, 86 }, { 4, 87 }, { 10, 90 }, { 13, 92 } };
    for (const auto& c : cases) {
        g_FallingCapsules[0] = FallingCapsule{ 0.5f, 0.5f, 0.01f, (int16_t)~c.malus, 0.0f };
        g_FallingCapsuleCount = 1;
        Begin();
        DrawCapsules();
        End();
        const uint32_t pixel = At(0.5f, 0.5f);
        const int k = c.texture - 86;
        EXPECT_NEAR(Red(pixel), Combined(0.0f, 0.5f, (136.0f + 17.0f * (float)k) / 255.0f), 3) << c.malus;
        EXPECT_NEAR(Blue(pixel), Combined(0.0f, 0.5f, (238.0f - 17.0f * (float)k) / 255.0f), 3) << c.malus;
    }
    // A malus number with no picture draws nothing.
    for (int malus : { 14, 32767 }) {
        g_FallingCapsules[0] = FallingCapsule{ 0.5f, 0.5f, 0.01f, (int16_t)~malus, 0.0f };
        Begin();
        DrawCapsules();
        End();
        EXPECT_EQ(ReadDrawCounters().drawCalls, 0) << malus;
    }
    g_FallingCapsuleCount = 0;
}

// The model boxes have no normals, so the environment look is grey 0.5, blended towards white by
// the fade. An enemy fades by its counter after lowering it (1 -> fade 0, left at 0); a two-mesh
// type shows its second picture once the phase passes its FLIP point.
TEST_F(SceneReadback, EnemiesFlashAndSwitchPictureAtTheirFlipPoint)
{
    PrepareSceneModels(0);
    g_FrameRateRef = 70;
    g_EnemyCount = 1;
    EnemyInstance& enemy = g_Enemies[0];
    std::memset(&enemy, 0, sizeof enemy);
    enemy.x = 0.5f, enemy.y = 0.5f, enemy.zoom = 1.0f;
    SolidTexture(103, GREY, GREY, GREY);
    SolidTexture(160, GREY, GREY, GREY);
    SolidTexture(161, 0, 0, 0);
    const struct {
        int flash, left;
        float fade;
    } flashes[] = { { 0, 0, 0.0f }, { 1, 0, 0.0f }, { 53, 52, 52.0f / 105.0f }, { 106, 105, 1.0f } };
    for (const auto& c : flashes) {
        enemy.hitFlash = c.flash;
        Begin();
        DrawEnemies();
        End();
        EXPECT_EQ(enemy.hitFlash, c.left);
        EXPECT_NEAR(Green(At(0.5f, 0.5f)), Combined(GREY_UNIT, 0.5f + 0.5f * c.fade, GREY_UNIT), 3) << c.flash;
    }

    SolidTexture(103, 0, 0, 0);
    SolidTexture(160, 255, 0, 0);
    SolidTexture(161, 0, 0, 255);
    const struct {
        int flip;
        float phase;
        bool second;
    } flips[] = { { 1, 0.7f, false }, { 1, 0.8f, true }, { 2, 0.2f, false }, { 2, 0.3f, true }, { 0, 0.45f, false },
        { 0, 0.55f, true }, { 3, 0.45f, false }, { 3, 0.55f, true } };
    for (const auto& c : flips) {
        g_EnemyTypeMeshes[0][0]->flipMode = c.flip;
        enemy.phase = c.phase;
        Begin();
        DrawEnemies();
        End();
        const uint32_t pixel = At(0.5f, 0.5f);
        const float shown = Combined(0.0f, 0.5f, 1.0f);
        EXPECT_NEAR(Red(pixel), c.second ? 0.0f : shown, 3) << c.flip << " " << c.phase;
        EXPECT_NEAR(Blue(pixel), c.second ? shown : 0.0f, 3) << c.flip << " " << c.phase;
    }
    g_EnemyCount = 0;
}

// The boss body glows flat while the gigablitz charges: 75 -> 0.5, 45 -> 1, 15 -> 0.5; a body
// without energy draws nothing at all.
TEST_F(SceneReadback, BossGlowsWhileChargingTheGigablitz)
{
    PrepareSceneModels(0);
    g_FrameRateRef = 70;
    SolidTexture(103, GREY, GREY, GREY);
    SolidTexture(150, GREY, GREY, GREY);
    std::memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.x = 0.5f, g_Boss.y = 0.5f, g_Boss.zoom = 1.0f, g_Boss.bodyRadius = 0.1f;
    g_Boss.animFrame = -2, g_Boss.animGroup = g_Boss.previousAnimGroup = -1;
    const struct {
        int energy, timer;
        float grey;
    } cases[] = { { 10, 0, 0.5f }, { 10, 75, 0.75f }, { 10, 45, 1.0f }, { 10, 15, 0.75f }, { 10, 60, 1.0f },
        { 0, 45, -1.0f } };
    for (const auto& c : cases) {
        g_Boss.NRJ = c.energy;
        g_GigablitzTimer = c.timer;
        Begin();
        DrawBoss();
        End();
        const float expected = c.grey < 0.0f ? 0.0f : Combined(GREY_UNIT, c.grey, GREY_UNIT);
        EXPECT_NEAR(Green(At(0.5f, 0.5f)), expected, 3) << c.energy << " " << c.timer;
        if (c.energy == 0) {
            EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
        }
    }
    g_GigablitzTimer = 0;
}

// A boss with animation groups morphs within its group, and right after a group change from the
// previous group's last frame; an empty previous group has no last frame, so the body keeps the
// vertices it had. Frames are boxes of side 0.5 or 1 (x 0.1 on screen): a point 0.04 from the
// centre shows only the larger one.
TEST_F(SceneReadback, BossBodyMorphsBetweenGroupFrames)
{
    PrepareSceneModels(0);
    SolidTexture(103, GREY, GREY, GREY);
    SolidTexture(150, GREY, GREY, GREY);
    const auto box = [](float side) {
        CObject3D* mesh = new CObject3D;
        mesh->MakeBox(side, side, side);
        for (int i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].normal = Vector3{ 0.0f, 0.0f, 0.0f };
        return mesh;
    };
    g_BossGroupMeshes[0][0] = box(0.5f);
    g_BossGroupMeshes[1][0] = box(0.5f);
    g_BossGroupMeshes[1][1] = box(1.0f);
    g_BossGroupFrameCounts[0] = 1, g_BossGroupFrameCounts[1] = 2, g_BossGroupFrameCounts[2] = 0;
    std::memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.x = 0.5f, g_Boss.y = 0.5f, g_Boss.zoom = 1.0f, g_Boss.bodyRadius = 0.1f, g_Boss.NRJ = 10;
    const struct {
        int frame, previous, group, next;
        float phase;
        bool large;
    } cases[] = {
        { -1, 1, 0, 0, 0.0f, true }, { -1, 1, 0, 0, 1.0f, false }, { 0, -1, 1, 1, 0.0f, false },
        { 0, -1, 1, 1, 1.0f, true }, { 0, -1, 1, 1, 0.0f, false }, { -1, 2, 0, 0, 1.0f, false },
        { -1, -1, 1, 1, 1.0f, false },
    };
    for (const auto& c : cases) {
        g_Boss.animFrame = c.frame, g_Boss.previousAnimGroup = c.previous;
        g_Boss.animGroup = c.group, g_Boss.nextAnimFrame = c.next, g_Boss.animPhase = c.phase;
        Begin();
        DrawBoss();
        End();
        const float lit = Combined(GREY_UNIT, 0.5f, GREY_UNIT);
        EXPECT_NEAR(Green(At(0.5f, 0.5f)), lit, 3) << c.frame << " " << c.group << " " << c.phase;
        EXPECT_NEAR(Green(At(0.54f, 0.5f)), c.large ? lit : 0.0f, 3) << c.frame << " " << c.group << " " << c.phase;
    }
    for (CObject3D** mesh : { &g_BossGroupMeshes[0][0], &g_BossGroupMeshes[1][0], &g_BossGroupMeshes[1][1] }) {
        (*mesh)->Free();
        delete *mesh;
        *mesh = nullptr;
    }
}

// Models the loader left out draw nothing; the enemy's hit flash still runs down, as it does
// in a frame played without a device.
TEST_F(SceneReadback, MissingModelsDrawNothing)
{
    g_FrameRateRef = 70;
    g_EnemyCount = 1;
    std::memset(&g_Enemies[0], 0, sizeof g_Enemies[0]);
    g_Enemies[0].x = g_Enemies[0].y = 0.5f, g_Enemies[0].zoom = 1.0f, g_Enemies[0].hitFlash = 3;
    g_FallingCapsules[0] = FallingCapsule{ 0.5f, 0.5f, 0.01f, (int16_t)~7, 0.0f };
    g_FallingCapsuleCount = 1;
    g_LevelIntroTimer = 3.0f, g_LevelIntroBand = 0.5f;
    Begin();
    DrawEnemies();
    DrawCapsules();
    End();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
    EXPECT_EQ(g_Enemies[0].hitFlash, 2);
    const long long withoutShips = [] {
        Begin();
        DrawHud();
        End();
        return ReadDrawCounters().drawCalls;
    }();
    g_LevelIntroTimer = 0.0f;
    Begin();
    DrawHud();
    End();
    EXPECT_EQ(ReadDrawCounters().drawCalls, withoutShips);
    g_EnemyCount = 0;
    g_FallingCapsuleCount = 0;
}

// Each cannon looks along its view's z row. Three parts look at the far point 5 units from the
// centre towards the paddle whatever the timer; four look at the paddle at timer 100; none
// awake draws no part.
TEST_F(SceneReadback, TurretCannonsAimWhereTheirPartCountSays)
{
    PrepareSceneModels(0);
    g_LevelKind = 2;
    for (Turret& turret : g_Turrets) turret = Turret{ 0.0f, 0.0f, 0.0f, 0, 0.0f, 1.0f };
    g_Turrets[0] = Turret{ 0.3f, 0.3f, 0.0f, 3, 0.4f, 1.0f };
    g_Paddle.x = 0.8f, g_Paddle.y = 0.6f, g_Paddle.yOffset = 0.0f;
    const float kx = 0.8f, ky = 0.6f;
    const float length = std::hypot(kx - 0.3f, ky - 0.3f);
    const float ax = 0.3f + 5.0f * (kx - 0.3f) / length, ay = 0.3f + 5.0f * (ky - 0.3f) / length;
    const struct {
        int parts, awake;
        float timer;
        bool atPaddle;
    } cases[] = { { 3, 3, 100.0f, false }, { 3, 3, -20.0f, false }, { 3, 3, -150.0f, false }, { 3, 5, 80.0f, false },
        { 4, 4, 100.0f, true } };
    for (const auto& c : cases) {
        g_Turrets[0].partCount = c.parts;
        g_TurretsAwake = c.awake;
        g_TurretFireTimers[0] = c.timer;
        Begin();
        DrawTurrets();
        const D3DMATRIX view = View();
        End();
        const int n = std::min(c.awake, c.parts);
        // Shadow and cannon for each part.
        EXPECT_EQ(ReadDrawCounters().drawCalls, 2 * n);
        // The last cannon drawn is part n - 1.
        const float a = 2.0f * (float)(n - 1) * 3.14159265f / (float)n + 0.4f;
        const float px = 0.3f + (float)n * 0.0075f * std::cos(a), py = 0.3f + (float)n * 0.0075f * std::sin(a);
        const float tx = c.atPaddle ? kx : ax, ty = c.atPaddle ? ky : ay;
        const float dl = std::hypot(tx - px, ty - py);
        const float zl = std::hypot(view.m[2][0], view.m[2][1]);
        ASSERT_GT(zl, 0.0f);
        EXPECT_NEAR(view.m[2][0] / zl, (tx - px) / dl, 1e-3f) << c.parts << " " << c.timer;
        EXPECT_NEAR(view.m[2][1] / zl, (ty - py) / dl, 1e-3f) << c.parts << " " << c.timer;
        EXPECT_NEAR(view.m[3][0], px, 1e-4f);
        EXPECT_NEAR(view.m[3][2], 2.48f, 1e-4f);
    }
    g_TurretsAwake = 0;
    Begin();
    DrawTurrets();
    End();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
}

// A rebuild of grid rows 0..4 sends shadow rows 0..13 to the texture and rows 110..119 send
// 218..239; every other row keeps what the texture held. Without a rebuild nothing is sent.
TEST_F(SceneReadback, ShadowRebuildSendsOnlyTheRowsItTouched)
{
    const auto markTexture = [] {
        std::vector<uint8_t> marker((size_t)256 * 256 * 4);
        for (size_t i = 0; i < marker.size(); i += 4) marker[i] = 10, marker[i + 1] = 20, marker[i + 2] = 200, marker[i + 3] = 255;
        g_RenderContext.FreeTexture(SHADOW_TEXTURE_SLOT);
        g_RenderContext.CreateSquareTextureInSlot(SHADOW_TEXTURE_SLOT, 256, marker.data(), 256, 1);
    };
    const auto sentRows = [] {
        CTexture* texture = g_RenderContext.textureObjects[SHADOW_TEXTURE_SLOT];
        std::vector<int> rows;
        if (texture == nullptr) return rows;
        uint8_t* pixels = texture->ReadPixels();
        for (int y = 0; y < 256; ++y) {
            int kept = 0, copied = 0;
            for (int x = 0; x < SHADOW_UPLOAD_WIDTH; ++x) {
                const uint8_t* p = pixels + ((size_t)y * texture->width + x) * 4;
                const uint8_t* map = g_ShadowMap + ((size_t)y * SHADOW_MAP_SIZE + x) * 4;
                kept += p[3] >= 240 && p[2] > 150;
                copied += std::abs((int)p[3] - (int)map[3]) <= 17;
            }
            if (kept != SHADOW_UPLOAD_WIDTH) {
                EXPECT_EQ(copied, SHADOW_UPLOAD_WIDTH) << "row " << y << " is neither kept nor the map's";
                rows.push_back(y);
            }
        }
        std::free(pixels);
        return rows;
    };
    const struct {
        int firstRow, lastRow;
        int firstSent, lastSent;
    } cases[] = { { 0, 4, 0, 13 }, { 110, 119, 218, 239 } };
    for (const auto& c : cases) {
        BreakBricksAtRows(c.firstRow, c.lastRow);
        markTexture();
        BeginBackdropFrame();
        const std::vector<int> rows = sentRows();
        ASSERT_FALSE(rows.empty()) << c.firstRow;
        // Rows the map leaves clear differ from the marker, so every sent row shows.
        EXPECT_EQ(rows.front(), c.firstSent);
        EXPECT_EQ(rows.back(), c.lastSent);
        EXPECT_EQ((int)rows.size(), c.lastSent - c.firstSent + 1);
    }
    // Live bricks as the instances were built: nothing to rebuild.
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 3, 3, 1, 1, 1, 2, 1);
    FreeBrickInstances();
    BuildBrickInstances();
    markTexture();
    BeginBackdropFrame();
    EXPECT_EQ(g_ShadowRebuilt, 0);
    EXPECT_TRUE(sentRows().empty());
}

// The background picture fills the view; the tiles lie over it at alpha 0.8 (x the tile's own
// alpha), and with the tile switch off only the picture is drawn.
TEST_F(SceneReadback, BackdropTilesOverThePictureFollowTheirSwitch)
{
    SolidTexture(1601, 0, 0, 255);
    for (int slot = 10; slot <= 13; ++slot) SolidTexture(slot, 255, 0, 0, 255);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 13; ++i) g_BackdropTiles[j][i] = 10 + (i + j) % 4;
    }
    for (int tiles : { 1, 0 }) {
        g_ShowBackdropTiles = tiles;
        Begin();
        DrawBackdropAndShadows();
        End();
        // Every row i with i / 12 + 0.1 below the view depth 1 + 0.25 is drawn: all 13, four
        // quads each, after the picture.
        EXPECT_EQ(g_QuadCounters.quads, tiles ? 1 + 13 * 4 : 1) << tiles;
        for (const float x : { 0.1f, 0.6f, 0.9f }) {
            const uint32_t pixel = At(x, 0.5f);
            EXPECT_NEAR(Red(pixel), tiles ? 204 : 0, 3) << tiles << " " << x;
            EXPECT_NEAR(Blue(pixel), tiles ? 51 : 255, 3) << tiles << " " << x;
        }
    }
    g_ShowBackdropTiles = 1;
}

// Gun, glue and two balls: icons 403, 409 and 404 at half alpha in a column at the right edge,
// from the bottom up, 1.3 icon sides apart, the first 10 pixels above bottom + 0.02 of the band.
TEST_F(SceneReadback, BonusIconsStandBottomUpAtTheRightEdge)
{
    SolidTexture(403, 255, 0, 0);
    SolidTexture(409, 0, 255, 0);
    SolidTexture(404, 0, 0, 255);
    g_ViewDepth = 0.75f;
    g_GunLevel = 1;
    g_GluePaddle = 1;
    AddTestBall(0.5f, 3.0f, 0, 0);
    AddTestBall(0.4f, 3.0f, 0, 0);
    Begin();
    DrawHud();
    End();
    const float side = 32.0f;
    const float bottom = -0.1f + 0.9f * 0.75f;
    const float y0 = (bottom + 0.02f * 0.75f) * PIXELS_PER_UNIT - 10.0f;
    const int x = (int)(320.0f - 1.3f * side + side / 2.0f);
    const uint32_t expected[4] = { 0x800000u, 0x008000u, 0x000080u, 0u };
    for (int n = 0; n < 4; ++n) {
        const uint32_t pixel = ScenePixel(x, (int)(y0 - 1.3f * side * (float)n + side / 2.0f));
        EXPECT_NEAR(Red(pixel), Red(expected[n]), 3) << n;
        EXPECT_NEAR(Green(pixel), Green(expected[n]), 3) << n;
        EXPECT_NEAR(Blue(pixel), Blue(expected[n]), 3) << n;
    }
    g_GunLevel = 0, g_GluePaddle = 0, g_BallCount = 0;
}

// While its time runs the title shows in the middle for phases 16..29 of every 30 and is gone
// for 0..15; once the time is over it stays.
TEST_F(SceneReadback, StageTitleBlinksWithPeriodThirty)
{
    LoadSceneBigFont();
    std::strcpy(g_StageTitle, "STAGE 1!");
    const float width = (float)g_FontBig.GetTextWidth(g_StageTitle);
    ASSERT_GT(width, 40.0f);
    // Inside the first letter of the white title (scale 1.3), above the level code's line.
    const int x = (int)(160.0f - width * 1.3f / 2.0f + 3.0f);
    const int y = (int)(240.0f * 80.0f / 768.0f + 120.0f - 0.15f * width + 3.0f);
    ASSERT_LT(y, 145);
    const struct {
        float blink;
        int timer;
        bool shown;
    } cases[] = { { 10.0f, 100, false }, { 16.0f, 100, true }, { 29.0f, 100, true }, { 30.0f, 100, false },
        { 45.0f, 100, false }, { 46.0f, 100, true }, { 76.5f, 100, true }, { 90.0f, 100, false }, { 5.0f, 0, true } };
    for (const auto& c : cases) {
        g_StageTitleTimer = c.timer;
        g_StageTitleBlink = c.blink;
        if (c.timer == 0) g_StageTitleX = 160.0f, g_StageTitleY = (float)y - 3.0f, g_StageTitleScale = 1.3f;
        Begin();
        DrawHud();
        End();
        EXPECT_EQ(ScenePixel(x, y), c.shown ? 0xFFFFFFu : 0u) << c.blink << " " << c.timer;
    }
    g_StageTitleTimer = 0;
    g_StageTitleBlink = 0.0f;
}

// The reveal ships fly over the band while the intro timer is above 1.4: ship i (row i / 5 from
// the band's top) is drawn when band - 1 <= i / 5 - scroll + 0.1 < band + 8 cell heights, at
// x = (1 - t) (0.1 v + 1.8) - (0.05 v + 0.4), t = (7 - timer) / 5.6, three times as fast outside
// the field; none on turret levels.
TEST_F(SceneReadback, RevealShipsFlyOverTheBand)
{
    PrepareSceneModels(0);
    for (int i = 0; i < 20; ++i) g_LevelIntroShips[i] = i % 4;
    const auto drawsOfHud = [] {
        Begin();
        DrawHud();
        const D3DMATRIX view = View();
        End();
        return std::make_pair(ReadDrawCounters().drawCalls, view);
    };
    g_LevelIntroTimer = 0.0f;
    const long long base = drawsOfHud().first;
    const struct {
        int kind, showBricks;
        float timer, band;
        int ships, last;
    } cases[] = { { 0, 1, 3.0f, 0.5f, 4, 3 }, { 0, 0, 3.0f, 0.55f, 3, 2 }, { 1, 1, 6.0f, 1.45f, 7, 8 },
        { 2, 1, 3.0f, 0.5f, 0, -1 }, { 0, 1, 1.3f, 0.5f, 0, -1 }, { 0, 1, 1.5f, 0.5f, 4, 3 } };
    for (const auto& c : cases) {
        g_LevelKind = c.kind;
        g_ShowBricks = c.showBricks;
        g_LevelIntroTimer = c.timer;
        g_LevelIntroBand = c.band;
        const auto [draws, view] = drawsOfHud();
        EXPECT_EQ(draws - base, c.ships) << c.kind << " " << c.timer << " " << c.band;
        if (c.last < 0) continue;
        const float t = (7.0f - c.timer) / 5.6f, v = (float)(c.last % 4);
        float shipX = (1.0f - t) * (0.1f * v + 1.8f) - (0.05f * v + 0.4f);
        if (shipX < 0.0f) shipX *= 3.0f;
        if (shipX > 1.0f) shipX = 3.0f * (shipX - 1.0f) + 1.0f;
        EXPECT_NEAR(view.m[3][0], shipX, 1e-4f) << c.timer;
        EXPECT_NEAR(view.m[3][1], 0.175f * (float)c.last, 1e-4f);
        EXPECT_NEAR(view.m[3][2], 1.5f, 1e-5f);
    }
    g_LevelIntroTimer = 0.0f;
    g_LevelKind = 0;
    g_ShowBricks = 1;
}


// Every bolt's strip shows the thunder picture (red here), the halos the halo picture (green):
// the second bolt is not drawn with the halo picture the first one's halos left bound.
TEST_F(SceneReadback, EveryBoltShowsTheThunderPicture)
{
    SolidTexture(253, 255, 0, 0);
    SolidTexture(252, 0, 255, 0);
    const auto redPixels = [](int bolts) {
        g_LightningBoltCount = 0;
        g_RandomCursor = 40;
        for (int i = 0; i < bolts; ++i) AddLightningBolt(0.1f + 0.4f * (float)i, 0.1f, 2.5f, 0.1f + 0.4f * (float)i, 0.6f, 2.5f);
        Begin();
        DrawLightningBolts();
        End();
        int red = 0;
        for (uint32_t pixel : SceneBackBuffer()) red += Red(pixel) > 100 && Green(pixel) < 50;
        return red;
    };
    const int one = redPixels(1), two = redPixels(2);
    EXPECT_GT(one, 50);
    // The two bolts have one shape, 128 pixels apart: twice the red, give or take an edge pixel.
    EXPECT_NEAR(two, 2 * one, one / 20);
    g_LightningBoltCount = 0;
    FillSceneTextures();
}

} // namespace
