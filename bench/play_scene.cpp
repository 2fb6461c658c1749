// One frame of the play scene at 1024 x 768: a full grid of 1 x 1 bricks of values 1 to 3,
// 16 balls, 128 enemies, a thousand particles and the HUD, in the 3D (argument 0) and the flat
// (argument 1) display, with the quad batch off as the game shell leaves it (each sprite a draw
// call). Reports frames per second and the draw calls, batch flushes and quads of a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_device.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_camera.h"
#include "game/scene/play_scene.h"
#include "game/scene/scene_inputs.h"
#include "mesh/object3d.h"
#include "platform/d3d9.h"
#include "renderer/render_counters.h"
#include "renderer/render_object.h"
#include "screens2d/layer2d.h"

namespace {

// Measures whole frames of the play scene drawn on the benchmark device. The scene is written once
// into the game's global tables and both display runs share it, so what the benchmark itself
// changes between them is the display flag and the layer's tilt. Each frame updates the camera,
// sets up the 2D layer, draws backdrop and shadows, sets the layer up again and draws the scene.
// The draw and quad counters are reset just before the first of these drawing passes, and the
// figures reported are those of the last frame drawn, not an average.
void Solid(int slot, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
    g_RenderContext.CreateSquareTextureInSlot(slot, 16, pixels.data(), 16, 1);
}

void BuildScene()
{
    static bool built = false;
    if (built) return;
    built = true;
    for (int slot : { 6, 7, 8, 9, 62, 63, 64, 101, 102, 103, 104, 110, 250, 251, 252, 253, 299, 1023, 1505, 1601,
             1603 }) {
        Solid(slot, 200, 200, 200);
    }
    // The red wraps modulo 256: slot 300 gives 12000, stored as 224, and slots 301 to 304 give 8,
    // 48, 88 and 128, so the five textures differ in colour.
    for (int slot = 300; slot < 305; ++slot) Solid(slot, (uint8_t)(slot * 40), 120, 60);
    for (int slot = 10; slot < 14; ++slot) Solid(slot, 30, 30, 60);
    BuildEffectMeshes();
    InitEffectTables();
    g_Layer2D.context = &g_RenderContext;
    // The whole table is cleared before type 1 is filled in; the other order would wipe the one
    // type the grid uses.
    for (SpriteFrame& s : g_BrickSprites) s = SpriteFrame{ 0, 0, 0, 0, 0, 0, 0, 0, -1 };
    g_BrickSprites[1] = SpriteFrame{ 1, 1, 1, 1, 0, 0, 15.0f / 255.0f, 15.0f / 255.0f, BRICK_TYPE_DEFINED_SLOT };
    g_BrickBoxMeshes[1] = BuildBrickBoxMesh(0.025f, 1.0f / 30.0f, 0.025f);
    g_BrickBoxObjects[1] = new CRenderObject;
    g_BrickBoxObjects[1]->CreateFromMesh(g_BrickBoxMeshes[1], 0x200087);
    // One enemy type: two box meshes morphed into each other.
    g_EnemyTypeMeshes[0][0] = BuildBrickBoxMesh(0.3f, 0.3f, 0.3f);
    g_EnemyTypeMeshes[0][1] = BuildBrickBoxMesh(0.4f, 0.2f, 0.3f);
    g_EnemyTypeMeshes[0][0]->textureSlot = g_EnemyTypeMeshes[0][1]->textureSlot = 110;
    g_EnemyRenderObjects[0] = new CRenderObject;
    g_EnemyRenderObjects[0]->CreateFromMesh(g_EnemyTypeMeshes[0][0], 0x200087);
    g_EnemyTypeGroups[0] = -1;
    for (SpriteFrame& sprite : g_PaddleSprites) sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 6 };
    for (SpriteFrame& sprite : g_BallSprites) sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 9 };

    std::memset(&g_Level, 0, sizeof g_Level);
    for (int c = 0; c < GRID_COLUMNS; ++c) {
        for (int r = 0; r < GRID_ROWS; ++r) {
            // Ids start at 1 and follow the storage order, so a cell's index is its id less one
            // and no brick has id 0. The id takes the low bits and the 1 starts at bit 24.
            const int id = 1 + c * GRID_ROWS + r;
            g_Level.cells[c * GRID_ROWS + r] = BrickCell{ (uint32_t)id | (1u << 24), 1 + (c + r) % 3 };
        }
    }
    // Copied after the loop, as an earlier copy would hold the zeroed cells.
    g_LevelReference = g_Level;
    CreateShadowMap();
    BuildBrickInstances();
    g_Paddle = Paddle{ 0.5f, 3.9f, 0, 0, 0, 0, 1.0f, 1.0f, 0.5f };
    g_PaddleEnergy = 80;
    g_LaserCharge = 50.0f;
    g_Lives = 3;
    g_Score = 123456;
    g_BallCount = MAX_BALLS;
    for (int i = 0; i < MAX_BALLS; ++i) {
        g_Balls[i] = GameBall{};
        // Sixteen balls span x 0.05 to 0.95, in five heights from 3.3 to 3.38.
        g_Balls[i].x = 0.05f + 0.06f * (float)i, g_Balls[i].y = 3.3f + 0.02f * (float)(i % 5);
        g_Balls[i].kind = 1 + i % 3, g_Balls[i].level = 1;
    }
    g_EnemyCount = MAX_ENEMIES;
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        EnemyInstance& e = g_Enemies[i];
        std::memset(&e, 0, sizeof e);
        // With 128 enemies x runs from 0.04 to 0.9925, and y cycles through eight rows from 3.2 to
        // 3.55.
        e.x = 0.04f + 0.0075f * (float)i, e.y = 3.2f + 0.05f * (float)(i % 8), e.zoom = 0.5f, e.phase = 0.3f;
    }
    g_FallingItemCount = 1000;
    for (int i = 0; i < 1000; ++i) {
        FallingItem& item = g_FallingItems[i];
        item = FallingItem{};
        // Ten rows of a hundred items: x from 0 to 0.99, y from 3.0 to 3.72. Item 250 lands at x
        // 0.5, y 3.16.
        item.kind = i % 8, item.x = (float)(i % 100) * 0.01f, item.y = 3.0f + (float)(i / 100) * 0.08f;
        item.size = 0.5f + (float)(i % 5) * 0.1f;
    }
    g_LevelIntroPhase = 4;
    g_ShowBricks = 1;
    g_DyingBrickFadeLength = 20;
    g_Scroll = 3.0f;
}

void BM_PlayScene_FullGrid(benchmark::State& state)
{
    if (!OpenBenchDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    // Needs the open device, since the scene creates its textures through the render context.
    BuildScene();
    CRenderContext& c = g_RenderContext;
    const bool flat = state.range(0) != 0;
    g_Config.flatDisplay = flat ? 1 : 0;
    g_Config.tekno = 1;
    DrawCounters draws{};
    QuadCounters quads{};
    auto frame = [&]() {
        if (!c.BeginFrame()) return;
        c.ClearFrame();
        // State 27 switches the quad batch; it is set to 0 before anything is drawn.
        c.SetState(27, 0);
        g_Layer2D.tilt = flat ? 0 : 1;
        g_Layer2D.tiltAngle = 25.0f;
        const PlayCameraView view = UpdatePlayCamera(false, 1.0f, c.width, c.height);
        // Keeps the layer as the camera update left it: its size and scales are put back from this
        // copy after the backdrop and shadow pass, before the scene's own set-up.
        const CLayer2D laid = g_Layer2D;
        ResetDrawCounters();
        ResetQuadCounters();
        g_Layer2D.SetupView(view.originX, view.viewTop);
        DrawBackdropAndShadows();
        // The projection call takes no arguments, so the near plane has to be in the context
        // before it.
        c.nearPlane = 0.1f;
        c.SetPerspectiveProjection();
        g_Layer2D.width = laid.width, g_Layer2D.height = laid.height;
        g_Layer2D.scaleX = laid.scaleX, g_Layer2D.scaleY = laid.scaleY;
        g_Layer2D.SetupView(view.originX, view.viewTop);
        DrawGameScene();
        c.EndFrame();
        draws = ReadDrawCounters();
        quads = g_QuadCounters;
        c.PresentFrame();
    };
    // The first frame compiles the rasteriser's shader variants; it is not timed.
    frame();
    for (auto _ : state) frame();
    // kIsRate divides the count by the elapsed time: 120 iterations in 2 seconds are reported as
    // 60.
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = (double)draws.drawCalls;
    state.counters["gl_draws"] = (double)draws.glDraws;
    state.counters["flushes"] = (double)quads.flushes;
    state.counters["quads"] = (double)quads.quads;
}

} // namespace

// Real time is used because work done on other threads would not show in this thread's CPU time.
BENCHMARK(BM_PlayScene_FullGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
