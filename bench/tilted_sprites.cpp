// 2,000 sprites a frame at 1024 x 768 through the 2D layer. Ours draws them tilted, as textured
// 3D quads each between its depth switches; Flat draws them as flat screen quads.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_device.h"
#include "screens2d/layer2d.h"

namespace {

constexpr int SPRITES = 2000;
constexpr int SLOT = 40;

void DrawSprites(benchmark::State& state, bool tilted)
{
    if (!OpenBenchDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = (uint8_t)(i * 5);
    }
    c.CreateSquareTextureInSlot(SLOT, 64, pixels.data(), 64, 0);
    CLayer2D layer;
    layer.context = &c;
    layer.tilt = tilted ? 1 : 0;
    layer.tiltAngle = 30;
    layer.width = 1.0f;
    layer.height = 0.75f;
    layer.scaleX = 1024.0f;
    layer.scaleY = 1024.0f;
    const SpriteFrame sprite = { 1, 1, 1, 1, 0, 0, 1, 1, SLOT };
    auto frame = [&]() {
        if (!c.BeginFrame()) {
            return;
        }
        c.ClearFrame();
        c.SetState(27, 0);
        layer.SetupView(0, 0);
        c.SetViewMatrix(Matrix4x4());
        for (int i = 0; i < SPRITES; ++i) {
            // The 40 x 50 cells of a brick grid.
            const float x = (float)(i % 40) * 0.025f, y = (float)(i / 40) * (1.0f / 30.0f) * 0.45f;
            layer.DrawSprite(x, y, &sprite, 0.025f, 1.0f / 30.0f * 0.45f);
        }
        c.EndFrame();
        c.PresentFrame();
    };
    // The first frame compiles the rasteriser's shader variants; it is not timed.
    frame();
    for (auto _ : state) {
        frame();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * SPRITES);
}

void BM_TiltedSprites_Ours(benchmark::State& state)
{
    DrawSprites(state, true);
}

void BM_TiltedSprites_Flat(benchmark::State& state)
{
    DrawSprites(state, false);
}

} // namespace

BENCHMARK(BM_TiltedSprites_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiltedSprites_Flat)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
