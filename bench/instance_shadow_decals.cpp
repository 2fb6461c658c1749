// Cost of the shadow decals of a 112-face sphere on a 2,048-face grid, with "E" = 0 (filled, not
// drawn). Ours is CRenderContext::DrawInstanceShadowDecals, which visits only the faces the
// grid's face tree offers inside a pyramid around the sphere; the all-faces side is
// CRenderContext::DrawShadowDecals, which clips the sphere against every face of the grid.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_device.h"
#include "mesh/object3d.h"
#include "mesh/object_instance.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace {

CObject3D* g_Sphere = nullptr;
CObject3D* g_Grid = nullptr;
CObjectInstance* g_Instance = nullptr;

bool MakeObjects()
{
    CRenderContext& c = g_RenderContext;
    g_Sphere = new CObject3D();
    g_Sphere->MakeSphere(1.0f, 8);   // 2 x 8 x 7 = 112 faces
    g_Sphere->position = Vector3{ 0.0f, 2.0f, 0.0f };
    g_Grid = new CObject3D();
    g_Grid->MakeGrid(40.0f, 40.0f, 32);   // 2 x 32 x 32 = 2,048 faces
    g_Instance = new CObjectInstance();
    g_Instance->BuildFaceTree(g_Grid, 8, 0.0f, 0.0f);
    atexit([] {
        g_Instance->spatialIndex.faceTree.Free();
        delete g_Instance;
        g_Sphere->Free();
        delete g_Sphere;
        g_Grid->Free();
        delete g_Grid;
    });
    c.SetPointLight(0, Vector3{ 1.0f, 8.0f, 0.5f }, 1, 1, 1, 0.01f, 1000.0f);
    c.SetVariable("E", 0);
    return true;
}

bool OpenDevice()
{
    BenchDeviceOptions options;
    options.width = 640;
    options.height = 480;
    options.trueColourTextures = false;
    return OpenBenchDevice(options, MakeObjects);
}

void BM_InstanceShadowDecals_Ours(benchmark::State& state)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    for (auto _ : state) {
        c.DrawInstanceShadowDecals(0, g_Sphere, g_Instance);
    }
    state.counters["triangles"] = (double)c.projectionObject->drawIndexCount / 3;
    const CIntList* offered = g_Instance->spatialIndex.faceTree.result;
    state.counters["faces"] = offered != nullptr ? (double)offered->count : 0.0;
}

void BM_InstanceShadowDecals_AllFaces(benchmark::State& state)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    for (auto _ : state) {
        c.DrawShadowDecals(0, g_Sphere, g_Grid);
    }
    state.counters["triangles"] = (double)c.projectionObject->drawIndexCount / 3;
    state.counters["faces"] = (double)g_Grid->faceCount;
}

}  // namespace

BENCHMARK(BM_InstanceShadowDecals_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstanceShadowDecals_AllFaces)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
