// The scene drawing on the offscreen device: boxes and sprites of the bricks, what a missing
// object or a sleeping turret draws, fades and particles read back against values computed here,
// and merged draws against draws sent one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/level/shadow_map.h"
#include "game/play/play_frame_state.h"
#include "game/scene/play_scene.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "game_fixtures.h"
#include "platform/d3d9.h"
#include "play_fixture.h"
#include "renderer/render_context.h"
#include "renderer/render_counters.h"
#include "scene_fixture.h"
#include "screens2d/layer2d.h"

namespace {

class SceneDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSceneState();
        PrepareSceneDevice();
        FlatLayer(0.0f, 320.0f);
    }
    void TearDown() override
    {
        FreeBrickInstances();
        FreeShadowMap();
        g_Config.flatDisplay = 1;
        ReleaseSceneDevice();
    }
    static void Begin(float r, float g, float b)
    {
        g_RenderContext.ClearFrameColor(r, g, b);
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        ResetDrawCounters();
        ResetQuadCounters();
    }
    static float ViewZ()
    {
        D3DMATRIX m;
        g_RenderContext.device->GetTransform(D3DTS_VIEW, &m);
        return m.m[3][2];
    }
    static int Channel(uint32_t pixel) { return (int)(pixel & 0xFF); }
};

// A live brick of value v is v boxes stepping towards the viewer by a row height; an unbreakable
// one is one box and its shine.
TEST_F(SceneDrawing, LiveBricksAreStackedBoxesAndUnbreakableOnesShine)
{
    g_Config.flatDisplay = 0;
    PutBrick(&g_Level, 4, 3, 1, 1, 1, 3, 1);
    BuildBrickInstances();
    Begin(0, 0, 0);
    DrawBricks3D();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 3);
    EXPECT_NEAR(ViewZ(), 2.5f - 2.0f / 30.0f, 1e-5f);
    GridCell(g_Level.cells, 4, 3)->value = 6000;
    ResetDrawCounters();
    ResetQuadCounters();
    DrawBricks3D();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 2);
    EXPECT_EQ(g_QuadCounters.quads, 1);
    g_RenderContext.EndFrame();
}

// A type whose box object is missing draws nothing, and neither does a boss without body energy
// or a turret while no part is awake.
TEST_F(SceneDrawing, NothingIsDrawnThroughAMissingOrHiddenObject)
{
    g_Config.flatDisplay = 0;
    PutBrick(&g_Level, 4, 3, 1, 1, 3, 2, 1);
    DefineBrickType(3, 16, 16);
    BuildBrickInstances();
    Begin(0, 0, 0);
    DrawBricks3D();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
    g_Level.bossNumber = 1;
    g_Boss.NRJ = 0, g_Boss.NBSATS = 2, g_Boss.NRJSAT1 = g_Boss.NRJSAT2 = 5;
    g_Boss.zoom = g_Boss.bodyRadius = g_Boss.sat1Radius = g_Boss.sat2Radius = 0.05f;
    DrawBoss();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
    g_Boss.NRJ = 3;
    DrawBoss();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 3); // three shadow discs; the models are not loaded
    ResetDrawCounters();
    g_LevelKind = 2;
    g_Turrets[0] = Turret{ 0.5f, 1.0f, 0.0f, 3, 0.0f, 1.0f };
    g_TurretsAwake = 0;
    DrawTurrets();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
    g_TurretsAwake = 3;
    DrawTurrets();
    EXPECT_EQ(ReadDrawCounters().drawCalls, 3);
    g_RenderContext.EndFrame();
}

// 320 pixels a unit: a cell is 8 x 10.67 pixels. Wear picks the theme's image; a dying brick at
// half its fade shows at half alpha; a band brick of the intro shrinks about its centre.
TEST_F(SceneDrawing, FlatBricksShowWearFadeAndTheIntroBand)
{
    SolidTexture(300, 0, 255, 0);
    SolidTexture(303, 255, 0, 0);
    g_DyingBrickFadeLength = 20;
    PutBrick(&g_Level, 2, 3, 1, 1, 1, 2, 1);
    PutBrick(&g_LevelReference, 2, 3, 1, 1, 1, 5, 1);
    PutBrick(&g_Level, 6, 3, 1, 1, 1, 1, 2); // placed by a malus: reference 0
    PutBrick(&g_Level, 10, 3, 1, 1, 1, -10, 3);
    PutBrick(&g_LevelReference, 10, 3, 1, 1, 1, 1, 3);
    Begin(0, 0, 0);
    DrawFlatBricks();
    g_RenderContext.EndFrame();
    EXPECT_EQ(ScenePixel(2 * 8 + 4, 37), 0xFF0000u);
    EXPECT_EQ(ScenePixel(6 * 8 + 4, 37), 0x00FF00u);
    const uint32_t dying = ScenePixel(10 * 8 + 4, 37);
    EXPECT_NEAR((int)((dying >> 8) & 0xFF), 127, 3);
    EXPECT_EQ(dying & 0xFF00FF, 0u);
    SolidTexture(300, 255, 255, 255);

    ClearLevel(&g_Level);
    ClearLevel(&g_LevelReference);
    PutBrick(&g_Level, 0, 14, 2, 1, 2, 1, 1);  // in the band: 16 x 10.67 shrunk to half
    PutBrick(&g_Level, 10, 20, 1, 1, 1, 1, 2); // below the band: hidden
    g_LevelIntroPhase = 1;
    g_LevelIntroBand = 0.5f;
    g_LevelIntroTimer = 1.75f;
    Begin(0, 0, 0);
    DrawFlatBricks();
    g_RenderContext.EndFrame();
    EXPECT_EQ(ScenePixel(8, 154), 0xFFFFFFu);
    EXPECT_EQ(ScenePixel(1, 150), 0u);
    EXPECT_EQ(ScenePixel(14, 150), 0u);
    EXPECT_EQ(ScenePixel(10 * 8 + 4, 218), 0u);
}

// A requested end flashes white, then goes down through grey; a completed level fades to black;
// the level start fades in from black.
TEST_F(SceneDrawing, EndAndStartFadesOverTheScreen)
{
    const struct {
        int start, end, requested;
        float clear;
        int expected;
    } cases[] = {
        { 0, 180, 1, 0.0f, 51 }, { 0, 100, 1, 0.0f, 255 }, { 0, 40, 1, 0.0f, 102 }, { 0, 25, 0, 1.0f, 63 },
        { 50, 0, 0, 1.0f, 127 },
    };
    g_ViewDepth = 0.75f;
    for (const auto& c : cases) {
        g_LevelStartTimer = c.start, g_LevelEndTimer = c.end, g_LevelEndRequested = c.requested;
        Begin(c.clear, c.clear, c.clear);
        DrawHud();
        g_RenderContext.EndFrame();
        EXPECT_NEAR(Channel(ScenePixel(160, 20)), c.expected, 3) << c.end << " " << c.start;
    }
}

// The HUD over a band of depth 0.75 under a flat layer of 320 pixels a unit: the view's left edge
// at 0.035 (the paddle centred), Wv 0.93. The energy gauge's frame spans Wv / 5 from
// left + Wv / 3; its fill is Wv x energy / 500 wide and shows the image's fill row cut at
// energy / 150. Three lives stand in a column at left + Wv / 30.
TEST_F(SceneDrawing, EnergyGaugeAndLifeIcons)
{
    std::vector<uint8_t> bar((size_t)64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &bar[((size_t)y * 64 + x) * 4];
            p[3] = 255;
            if (y < 4) p[1] = x < 43 ? 255 : 0; // fill row, cut two thirds across
            else if (y < 8) p[0] = 255;         // frame row
        }
    }
    g_RenderContext.FreeTexture(101);
    g_RenderContext.CreateSquareTextureInSlot(101, 64, bar.data(), 64, 1);
    g_ViewDepth = 0.75f;
    const float left = 0.45f * 0.07f / 0.9f, wv = 0.93f;
    const float x0 = (left + wv / 3.0f) * 320.0f, width = wv / 5.0f * 320.0f;
    const int y = (int)((-0.1f + 0.9f * 0.75f + 0.06f * 0.75f + 0.0075f) * 320.0f);
    const struct {
        int energy;
        uint32_t quarter, threeQuarters;
    } cases[] = { { 100, 0x00FF00u, 0x00FF00u }, { 50, 0x00FF00u, 0xFF0000u }, { 0, 0xFF0000u, 0xFF0000u } };
    for (const auto& c : cases) {
        g_PaddleEnergy = c.energy;
        Begin(0, 0, 0);
        DrawHud();
        g_RenderContext.EndFrame();
        EXPECT_EQ(ScenePixel((int)(x0 + 0.25f * width), y), c.quarter) << c.energy;
        EXPECT_EQ(ScenePixel((int)(x0 + 0.75f * width), y), c.threeQuarters) << c.energy;
        EXPECT_EQ(ScenePixel((int)(x0 + width + 3.0f), y), 0u) << c.energy;
    }
    // Life icons: paddle sprites 0 and 8 (texture 6) in a column growing upwards.
    g_Lives = 3;
    g_PaddleEnergy = 0;
    Begin(0, 0, 0);
    DrawHud();
    g_RenderContext.EndFrame();
    const int ix = (int)((left + wv / 30.0f) * 320.0f);
    for (int i = 0; i < 3; ++i) {
        const int iy = (int)((-0.1f + 0.675f + 0.015f - 0.0225f * (float)i + 0.01f) * 320.0f);
        // Two overlapping strips at alpha 0.8 over black: 96 % of the paddle's colour.
        const uint32_t pixel = ScenePixel(ix, iy);
        EXPECT_NEAR((int)(pixel & 0xFF), 245, 4) << i;
        EXPECT_EQ(pixel >> 16, 0u) << i;
    }
    EXPECT_EQ(ScenePixel(ix, (int)((-0.1f + 0.675f + 0.015f - 0.0225f * 3.0f + 0.01f) * 320.0f)), 0u);
}

// The HUD is drawn flat, but the 3D display stays tilted for the frames after it: a paused game
// draws frame after frame without setting the tilt again.
TEST_F(SceneDrawing, TheHudLeavesTheDisplayTilted)
{
    g_Layer2D.tilt = 1;
    Begin(0, 0, 0);
    DrawHud();
    g_RenderContext.EndFrame();
    EXPECT_TRUE(PlayViewTilted());
    g_Layer2D.tilt = 0;
}

// The boss bar is as long as the energy left, and a boss beaten below 0 leaves none.
TEST_F(SceneDrawing, BossBarFollowsTheEnergyLeft)
{
    std::vector<uint8_t> bar((size_t)64 * 64 * 4, 0);
    for (size_t i = 0; i < bar.size(); i += 4) bar[i + 1] = bar[i + 3] = 255;
    g_RenderContext.FreeTexture(101);
    g_RenderContext.CreateSquareTextureInSlot(101, 64, bar.data(), 64, 1);
    g_ViewDepth = 0.75f;
    g_Level.bossNumber = 1;
    g_BossStartEnergy = 100;
    g_Scroll = 0.2f; // the band's top, where the bar lies, on the screen
    const float left = 0.45f * 0.07f / 0.9f, wv = 0.93f;
    const float x0 = (left + wv / 6.0f) * 320.0f, full = 2.0f * wv / 3.0f * 320.0f;
    const int y = (int)((0.1f + 0.03f * 0.75f) * 320.0f);
    const struct {
        int energy;
        uint32_t before, quarter, threeQuarters;
    } cases[] = { { 100, 0u, 0x00FF00u, 0x00FF00u }, { 50, 0u, 0x00FF00u, 0u }, { -50, 0u, 0u, 0u } };
    for (const auto& c : cases) {
        g_Boss.NRJ = c.energy;
        Begin(0, 0, 0);
        DrawHud();
        g_RenderContext.EndFrame();
        EXPECT_EQ(ScenePixel((int)(x0 - 0.25f * full), y), c.before) << c.energy;
        EXPECT_EQ(ScenePixel((int)(x0 + 0.25f * full), y), c.quarter) << c.energy;
        EXPECT_EQ(ScenePixel((int)(x0 + 0.75f * full), y), c.threeQuarters) << c.energy;
    }
    g_Level.bossNumber = 0;
    g_Scroll = 0.0f;
}

// Particles by kind: a flagged kind-7 item uses the spark image on ray and turret levels.
TEST_F(SceneDrawing, ParticleImagesByKindAndLevel)
{
    SolidTexture(62, 255, 0, 0);
    SolidTexture(299, 0, 0, 255);
    g_FallingItems[0] = FallingItem{};
    g_FallingItems[0].kind = 7, g_FallingItems[0].x = 0.5f, g_FallingItems[0].y = 0.3f;
    g_FallingItems[0].size = 1.0f, g_FallingItems[0].flag = 1;
    g_FallingItemCount = 1;
    for (int kind : { 0, 1 }) {
        g_LevelKind = kind;
        Begin(0, 0, 0);
        DrawParticlesStep();
        g_RenderContext.EndFrame();
        EXPECT_EQ(ScenePixel(160, 96), kind == 0 ? 0x0000FFu : 0xFF0000u);
    }
    g_FallingItemCount = 0;
}

} // namespace
