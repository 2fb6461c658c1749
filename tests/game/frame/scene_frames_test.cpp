// Whole frames of the scripted scene: drawn and undrawn runs leave the same play state, merged
// draws give the pixels of draws sent one by one, the picture of each display mode matches its
// committed image, and the frozen frame moves nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "foundation/png_writer.h"
#include "game/frame/play_frame.h"
#include "game/level/play_view.h"
#include "game/level/brick_instances.h"
#include "game/level/game_config.h"
#include "game/level/level_start.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/play_camera.h"
#include "game/scene/play_scene.h"
#include "game/scene/scene_inputs.h"
#include "platform/d3d9.h"
#include "renderer/render_context.h"
#include "renderer/render_counters.h"
#include "scene_fixture.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"

#if defined(__SANITIZE_ADDRESS__)
#define SCENE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCENE_SANITIZED 1
#endif
#endif

namespace {

#ifdef SCENE_SANITIZED
// Run splits this number into a flat half and a 3D half, so both modes are covered at either
// length.
constexpr int SCRIPTED_FRAMES = 300;
#else
constexpr int SCRIPTED_FRAMES = 2000;
#endif

class SceneFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareSceneDevice();
        SetupScriptedScene();
    }
    // Puts back flat display, no tilt and merged draws for the tests that follow. The device is
    // released last because SetDrawMerging still needs it.
    void TearDown() override
    {
        FreeBrickInstances();
        FreeShadowMap();
        g_Config.flatDisplay = 1;
        g_PlayFlatDisplay = 1;
        g_Layer2D.tilt = 0;
        SetDrawMerging(g_RenderContext.device, 1);
        ReleaseSceneDevice();
    }
    // Keeps the configuration, play's own flag and the layer's tilt in agreement; tilt is the
    // inverse of flat. The tests call it again after each SetupScriptedScene.
    static void DisplayMode(bool flat)
    {
        g_Config.flatDisplay = flat ? 1 : 0;
        g_PlayFlatDisplay = flat ? 1 : 0;
        g_Layer2D.tilt = flat ? 0 : 1;
        g_Layer2D.tiltAngle = 25.0f;
    }
    // The camera and the two drawing calls, as the frame update makes them.
    static void DrawFrame()
    {
        CRenderContext& context = g_RenderContext;
        const PlayCameraView view = UpdatePlayCamera(true, 1.0f, context.width, context.height);
        // Width, height and scale as they were before the backdrop pass. They are put back before
        // the second SetupView, so the scene is laid out by them whatever that pass leaves in the
        // layer.
        const CLayer2D laid = g_Layer2D;
        context.ClearFrameColor(0, 0, 0);
        // A failure here returns from DrawFrame only; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(context.BeginFrame());
        g_Layer2D.SetupView(view.originX, view.viewTop);
        DrawBackdropAndShadows();
        context.nearPlane = 0.1f;
        context.SetPerspectiveProjection();
        g_Layer2D.width = laid.width, g_Layer2D.height = laid.height;
        g_Layer2D.scaleX = laid.scaleX, g_Layer2D.scaleY = laid.scaleY;
        g_Layer2D.SetupView(view.originX, view.viewTop);
        DrawGameScene();
        context.EndFrame();
    }
    // The counterpart of DrawFrame for play state: the camera takes the same step with the same
    // arguments, and AdvanceUndrawnSceneState stands in for the changes that drawing would make.
    static void UndrawnFrame()
    {
        UpdatePlayCamera(true, 1.0f, g_RenderContext.width, g_RenderContext.height);
        AdvanceUndrawnSceneState();
    }
    static std::vector<uint64_t> Run(bool drawn)
    {
        SetupScriptedScene();
        std::vector<uint64_t> digests;
        for (int f = 0; f < SCRIPTED_FRAMES; ++f) {
            if (f == 0) DisplayMode(true);
            // With 2000 frames, 0 to 999 are flat and 1000 to 1999 in 3D. The switch comes in
            // mid-run, so state carried from one mode into the other is compared as well.
            if (f == SCRIPTED_FRAMES / 2) DisplayMode(false);
            StepScriptedScene(f);
            if (drawn) DrawFrame();
            else UndrawnFrame();
            digests.push_back(ScenePlayStateDigest());
        }
        return digests;
    }
};

TEST_F(SceneFrames, DrawnAndUndrawnRunsLeaveTheSamePlayState)
{
    const std::vector<uint64_t> drawn = Run(true);
    const std::vector<uint64_t> undrawn = Run(false);
    ASSERT_EQ(drawn.size(), undrawn.size());
    for (size_t f = 0; f < drawn.size(); ++f) ASSERT_EQ(drawn[f], undrawn[f]) << "frame " << f;
    // The run changes state: the digests are not all the same.
    EXPECT_NE(drawn.front(), drawn.back());
}

// The frame update draws when a device is there and frames are drawn, and advances the same state
// without a device, with frames left undrawn, or drawn only now and then; undrawn frames send the
// device nothing.
TEST_F(SceneFrames, UpdateGameFrameDrawnOrNotStaysEqual)
{
    // One way of running the update. device says whether it finds a device at all, drawnEvery
    // which frames are marked as drawn: 20 marks frames 0, 20, 40 and so on.
    struct Way {
        const char* name;
        bool device;
        int drawnEvery; // 0: no frame drawn
    };
    // Draw calls in the frames drawn and in those not drawn.
    struct Calls {
        long long drawn = 0, undrawn = 0;
    };
    const auto run = [](const Way& way, Calls* calls) {
        SetupScriptedScene();
        // The scripted scene is mid-level: no first-frame setup; factor 1 whatever clock an
        // earlier test left.
        g_FirstPlayFrame = 0;
        SetPlayClock(nullptr);
        DisplayMode(true);
        // Held here while the context's pointer may be null, and put back before returning,
        // because the next run and TearDown need it.
        IDirect3DDevice9* const device = g_RenderContext.device;
        if (!way.device) g_RenderContext.device = nullptr;
        std::vector<uint64_t> digests;
        *calls = Calls{};
        for (int f = 0; f < SCRIPTED_FRAMES; ++f) {
            // Changes every 40 frames: up in 0 to 39, down in 40 to 79, then up again.
            g_Input.leftButton = (f / 40) % 2;
            // The test for 0 comes first, since f % 0 is undefined.
            const bool drawn = way.drawnEvery != 0 && f % way.drawnEvery == 0;
            SetPlayFramesDrawn(drawn);
            // Reset in each frame, so the reading after the update holds this frame's draws alone
            // and can be added to the right total.
            ResetDrawCounters();
            UpdateGameFrame();
            (drawn ? calls->drawn : calls->undrawn) += ReadDrawCounters().drawCalls;
            digests.push_back(ScenePlayStateDigest());
        }
        SetPlayFramesDrawn(true);
        g_RenderContext.device = device;
        g_Input.leftButton = 0;
        return digests;
    };
    Calls calls;
    const std::vector<uint64_t> drawn = run({ "drawn", true, 1 }, &calls);
    // Without this check the comparisons below could succeed with nothing drawn in the reference
    // run.
    EXPECT_GT(calls.drawn, 0) << "drawn frames draw";
    for (const Way& way : { Way{ "without a device", false, 1 }, Way{ "undrawn", true, 0 },
             Way{ "drawn every twentieth frame", true, 20 } }) {
        // run clears the totals at its start, so each way is judged by its own draws.
        const std::vector<uint64_t> digests = run(way, &calls);
        ASSERT_EQ(drawn.size(), digests.size());
        for (size_t f = 0; f < drawn.size(); ++f) ASSERT_EQ(drawn[f], digests[f]) << way.name << ", frame " << f;
        EXPECT_EQ(calls.undrawn, 0) << way.name << ": draws in frames not drawn";
    }
}

TEST_F(SceneFrames, MergedDrawsGiveThePixelsOfDrawsOneByOne)
{
    for (bool flat : { true, false }) {
        SetupScriptedScene();
        DisplayMode(flat);
        SetDrawMerging(g_RenderContext.device, 1);
        ResetDrawCounters();
        DrawFrame();
        const DrawCounters merged = ReadDrawCounters();
        const std::vector<uint32_t> a = SceneBackBuffer();
        // The scene is set up afresh because the first DrawFrame has already moved the camera and
        // other drawn state; both pictures must start from the same point.
        SetupScriptedScene();
        DisplayMode(flat);
        SetDrawMerging(g_RenderContext.device, 0);
        ResetDrawCounters();
        DrawFrame();
        const DrawCounters single = ReadDrawCounters();
        const std::vector<uint32_t> b = SceneBackBuffer();
        SetDrawMerging(g_RenderContext.device, 1);
        // Both runs must ask for the same draws, while the merged one sends fewer to the driver.
        // If nothing had been merged, equal pixels would prove nothing.
        EXPECT_EQ(merged.drawCalls, single.drawCalls);
        EXPECT_LT(merged.glDraws, single.glDraws);
        ASSERT_EQ(a.size(), b.size());
        size_t differing = 0;
        // The comparison adds 1 for each unequal pixel, so a failure tells how many differ.
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << (flat ? "flat" : "3D");
    }
}

// Set RUVEX_WRITE_SCENE_IMAGES=1 to write the images again after an intended change of the
// drawing; the test then compares against what it wrote.
TEST_F(SceneFrames, EachDisplayModeMatchesItsCommittedPicture)
{
    for (bool flat : { true, false }) {
        SetupScriptedScene();
        DisplayMode(flat);
        // Three frames: the last starts from the render states the scene itself leaves.
        for (int f = 0; f < 3; ++f) {
            StepScriptedScene(f);
            DrawFrame();
        }
        const std::vector<uint32_t> pixels = SceneBackBuffer();
        const int w = g_RenderContext.width, h = g_RenderContext.height;
        const std::string path = std::string(RUVEX_TEST_DIR) + (flat ? "/scene_flat.png" : "/scene_3d.png");
        if (std::getenv("RUVEX_WRITE_SCENE_IMAGES") != nullptr) {
            std::vector<uint8_t> rgba((size_t)w * h * 4);
            for (size_t i = 0; i < pixels.size(); ++i) {
                // The back buffer holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
                // while the image wants the bytes in the order R, G, B, A. 0xFF204060 becomes 32,
                // 64, 96 and a fixed 255.
                rgba[i * 4] = (uint8_t)(pixels[i] >> 16), rgba[i * 4 + 1] = (uint8_t)(pixels[i] >> 8);
                rgba[i * 4 + 2] = (uint8_t)pixels[i], rgba[i * 4 + 3] = 255;
            }
            Image image{ rgba.data(), w, h, 0, 0 };
            SavePngRgb(path.c_str(), &image);
        }
        // Starts with null pixels, so a load that brings nothing is caught by the assertion below.
        Image expected{ nullptr, 0, 0, 0, 0 };
        LoadPngFile(path.c_str(), &expected, 0);
        ASSERT_NE(expected.pixels, nullptr) << path;
        ASSERT_EQ(expected.width, w);
        ASSERT_EQ(expected.height, h);
        const int stride = expected.singleChannel ? 1 : 4;
        size_t off = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t* p = expected.pixels + i * (size_t)stride;
            const int dr = std::abs((int)((pixels[i] >> 16) & 0xFF) - p[0]);
            const int dg = std::abs((int)((pixels[i] >> 8) & 0xFF) - p[1]);
            const int db = std::abs((int)(pixels[i] & 0xFF) - p[2]);
            // A pixel counts by its worst channel: a difference of 8 still passes, 9 does not.
            off += std::max(dr, std::max(dg, db)) > 8;
        }
        // The loaded pixels belong to the test and come from the C heap; the buffer written above
        // is a vector and frees itself.
        std::free(expected.pixels);
        // A few edge pixels may round differently on another rasteriser.
        EXPECT_LE(off, pixels.size() / 200) << path;
    }
}

TEST_F(SceneFrames, FrozenFrameMovesNothingAndFreesTheCursor)
{
    DisplayMode(true);
    // Copies taken before the first frozen frame, since the global lists are what the frames could
    // change.
    const std::vector<GameBall> balls(g_Balls, g_Balls + g_BallCount);
    const std::vector<EnemyInstance> enemies(g_Enemies, g_Enemies + g_EnemyCount);
    const std::vector<FallingItem> items(g_FallingItems, g_FallingItems + g_FallingItemCount);
    // Raised first, so that the 0 found afterwards shows the frozen frame cleared it.
    g_Input.captureMouse = 1;
    // Several frames in a row, compared once at the end, so that a small movement per frame would
    // add up.
    for (int i = 0; i < 5; ++i) {
        g_RenderContext.ClearFrameColor(0, 0, 0);
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        DrawFrozenGameFrame();
        g_RenderContext.EndFrame();
    }
    EXPECT_EQ(g_Input.captureMouse, 0);
    // The count is asserted before the loop, so the indices stay within the balls still in play.
    ASSERT_EQ(g_BallCount, (int)balls.size());
    for (size_t i = 0; i < balls.size(); ++i) {
        EXPECT_EQ(g_Balls[i].x, balls[i].x);
        EXPECT_EQ(g_Balls[i].y, balls[i].y);
    }
    for (size_t i = 0; i < enemies.size(); ++i) {
        EXPECT_EQ(g_Enemies[i].x, enemies[i].x);
        EXPECT_EQ(g_Enemies[i].y, enemies[i].y);
    }
    ASSERT_EQ(g_FallingItemCount, (int)items.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(g_FallingItems[i].y, items[i].y);
}

} // namespace
