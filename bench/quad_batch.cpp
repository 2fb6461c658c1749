// Frames per second of the 2D quad batch: each frame draws 10,000 textured 8 x 8 screen quads
// at 1024 x 768 under one texture. Ours gathers them in the batch (one draw per 256 quads); the
// immediate side draws each quad with its own call, as the game does with batching off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/window.h"
#include "renderer/render_context.h"

namespace {

constexpr int QUADS = 10000;

LRESULT BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Opens the context's device once for the whole program.
bool OpenDevice()
{
    static int opened = -1;
    if (opened >= 0) {
        return opened == 1;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.lpszClassName = "QUADBENCH";
    RegisterClassA(&windowClass);
    g_RenderContext.window = CreateWindowExA(0, "QUADBENCH", "bench", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr,
        nullptr, nullptr);
    g_RenderContext.VariableRef("L") = 0;
    opened = g_RenderContext.window != nullptr && g_RenderContext.InitDevice(1024, 768, 0) ? 1 : 0;
    if (opened) {
        // The device goes before the context's destructor frees the textures at exit.
        atexit([] { g_RenderContext.Shutdown(); });
        g_RenderContext.SetFullViewport();
        std::vector<uint8_t> pixels(32 * 32 * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = (uint8_t)(i * 7);
        }
        g_RenderContext.CreateSquareTextureInSlot(1, 32, pixels.data(), 32, 0);
    }
    return opened == 1;
}

void DrawFrames(benchmark::State& state, bool batched)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    for (auto _ : state) {
        if (!c.BeginFrame()) {
            continue;
        }
        c.ClearFrame();
        c.SetState(1, 0);
        c.SetState(27, batched ? 1 : 0);
        c.BindTexture(1);
        for (int i = 0; i < QUADS; ++i) {
            const float x = (float)(i * 37 % 1016), y = (float)(i * 53 % 760);
            c.DrawQuad2D(x, y, 8, 8, 0, 0, 1, 1, 1, 1, 1);
        }
        c.EndFrame();
        c.PresentFrame();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * QUADS);
}

void BM_QuadBatch_Ours(benchmark::State& state)
{
    DrawFrames(state, true);
}

void BM_QuadBatch_Immediate(benchmark::State& state)
{
    DrawFrames(state, false);
}

} // namespace

BENCHMARK(BM_QuadBatch_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuadBatch_Immediate)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
