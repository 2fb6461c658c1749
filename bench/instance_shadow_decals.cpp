// Cost of the shadow decals of a 112-face sphere on a 2,048-face grid, with "E" = 0 (filled, not
// drawn). Ours is CRenderContext::DrawInstanceShadowDecals, which visits only the faces the
// grid's face tree offers inside a pyramid around the sphere; the all-faces side is
// CRenderContext::DrawShadowDecals, which tests every face of the grid.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "mesh/object3d.h"
#include "mesh/object_instance.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace {

LRESULT BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

CObject3D* g_Sphere = nullptr;
CObject3D* g_Grid = nullptr;
CObjectInstance* g_Instance = nullptr;

bool OpenDevice()
{
    static int opened = -1;
    if (opened >= 0) {
        return opened == 1;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.lpszClassName = "DECALBENCH";
    RegisterClassA(&windowClass);
    CRenderContext& c = g_RenderContext;
    c.window = CreateWindowExA(0, "DECALBENCH", "bench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
        nullptr);
    c.VariableRef("L") = 0;
    opened = c.window != nullptr && c.InitDevice(640, 480, 0) ? 1 : 0;
    if (!opened) {
        return false;
    }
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
        g_RenderContext.Shutdown();
    });
    c.SetFullViewport();
    c.SetPointLight(0, Vector3{ 1.0f, 8.0f, 0.5f }, 1, 1, 1, 0.01f, 1000.0f);
    c.SetVariable("E", 0);
    return true;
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
}

}  // namespace

BENCHMARK(BM_InstanceShadowDecals_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstanceShadowDecals_AllFaces)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
