// Frames per second of the object renderer: each frame draws 2,000 unit cubes (12 triangles
// each, their own render objects) at 1024 x 768, each with its own world matrix. Ours goes
// through CRenderContext::DrawCurrentObject; the direct side issues the same buffers to the
// device by hand (stream, format, indices, one indexed draw), the least any path can do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench_device.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace {

constexpr int OBJECTS = 2000;

std::vector<CRenderObject*> g_Cubes;

// Makes the texture and the cubes.
bool MakeCubes()
{
    // The objects go before the device at exit.
    atexit([] {
        for (CRenderObject* cube : g_Cubes) {
            cube->Release();
            delete cube;
        }
        g_Cubes.clear();
    });
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = (uint8_t)(i * 7);
    }
    g_RenderContext.CreateSquareTextureInSlot(1, 32, pixels.data(), 32, 0);
    for (int i = 0; i < OBJECTS; ++i) {
        CRenderObject* cube = new CRenderObject();
        cube->AttachContext(&g_RenderContext);
        cube->MakeUnitCube();
        g_Cubes.push_back(cube);
    }
    return true;
}

// Opens the context's device once for the whole program.
bool OpenDevice()
{
    BenchDeviceOptions options;
    options.trueColourTextures = false;
    return OpenBenchDevice(options, MakeCubes);
}

// A grid of cubes in front of the camera.
Matrix4x4 Placement(int i)
{
    Matrix4x4 m;
    m.Translate((float)(i % 50) * 2.0f - 50.0f, (float)(i / 50) * 2.0f - 40.0f, 120.0f);
    return m;
}

void DrawFrames(benchmark::State& state, bool ours)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    IDirect3DDevice9* device = c.device;
    for (auto _ : state) {
        if (!c.BeginFrame()) {
            continue;
        }
        c.ClearFrame();
        c.SetState(1, 0);
        c.SetPerspectiveProjection();
        c.BindTexture(1);
        for (int i = 0; i < OBJECTS; ++i) {
            CRenderObject* cube = g_Cubes[i];
            c.SetWorldMatrix(Placement(i));
            if (ours) {
                c.currentObject = cube;
                c.DrawCurrentObject();
            } else {
                device->SetStreamSource(0, cube->vertexBuffer, 0, (UINT)cube->stride);
                device->SetFVF(GetVertexFormat(cube->layout));
                device->SetIndices(cube->indexBuffer);
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)cube->drawVertexCount, 0,
                    (UINT)(cube->drawIndexCount / 3));
            }
        }
        c.currentObject = nullptr;
        c.EndFrame();
        c.PresentFrame();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void BM_DrawCurrentObject_Ours(benchmark::State& state)
{
    DrawFrames(state, true);
}

void BM_DrawCurrentObject_DirectDevice(benchmark::State& state)
{
    DrawFrames(state, false);
}

BENCHMARK(BM_DrawCurrentObject_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawCurrentObject_DirectDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
