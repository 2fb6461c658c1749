// One pass of the level editor at 1920 x 1080 with every cell of the grid holding a brick: the
// field, the backdrop, the bricks with their values, the panel, and the shadow map uploaded.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/level/brick_grid.h"
#include "game/level/brick_types.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/shell/editor/level_editor.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"

namespace {

// Leaves every message to the default handling; the benchmark takes no input from this window,
// which is there to give the device something to present to.
LRESULT EditorBenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

bool OpenFullHdDevice()
{
    // -1 means not tried yet, 0 failed and 1 open. The benchmark function can be entered several
    // times while the library settles on an iteration count, so the window and device are created
    // once and a failure is not retried.
    static int opened = -1;
    if (opened >= 0)
        return opened == 1;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = EditorBenchWindowProc;
    windowClass.lpszClassName = "EDITORBENCH";
    RegisterClassA(&windowClass);
    g_RenderContext.window = CreateWindowExA(0, "EDITORBENCH", "bench", WS_POPUP, 0, 0, 1920, 1080, nullptr, nullptr,
        nullptr, nullptr);
    // The device is initialised only if the window was created.
    opened = g_RenderContext.window != nullptr && g_RenderContext.InitDevice(1920, 1080, 0) ? 1 : 0;
    if (opened) {
        atexit([] { g_RenderContext.Shutdown(); });
        g_RenderContext.SetFullViewport();
    }
    return opened == 1;
}

void BM_LevelEditorFrame_Ours(benchmark::State& state)
{
    if (!OpenFullHdDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    g_UiScaleX = 1.0f;
    ReadMainScript();
    LoadEditorResources();
    // Without the data set the types are defined here: one cell each.
    if (g_BrickTypeList[0] < 0) {
        g_BrickSprites[0] = SpriteFrame { 1, 1, 1, 1, 0, 0, 15.0f / 255.0f, 15.0f / 255.0f, BRICK_TYPE_DEFINED_SLOT };
        FillBrickTypeList();
    }
    // The grid is filled afresh on each entry, with ids starting from 1 again.
    g_NextBrickId = 1;
    for (int c = 0; c < GRID_COLUMNS; c++) {
        for (int r = 0; r < GRID_ROWS; r++)
            PlaceBrick(g_Level.cells, c, r, g_BrickTypeList[0], 1 + (c + r) % 60);
    }
    // A blank input state keeps leftover clicks or keys from acting on the editor during the
    // passes.
    g_Input = InputState {};
    auto frame = [&]() {
        if (!g_RenderContext.BeginFrame())
            return;
        g_RenderContext.ClearFrame();
        LevelEditorScreen();
        // Quads still waiting in the batch have to be drawn before the frame is closed.
        g_RenderContext.FlushQuadBatch();
        g_RenderContext.EndFrame();
        g_RenderContext.PresentFrame();
    };
    // One pass runs untimed, to keep first-use costs out of the measurement.
    frame();
    for (auto _ : state)
        frame();
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    UnloadEditorResources();
}

} // namespace

// Wall-clock time is used because time spent waiting on the device would not show up as CPU time.
BENCHMARK(BM_LevelEditorFrame_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
