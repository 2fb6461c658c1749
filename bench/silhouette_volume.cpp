// Cost of one silhouette shadow volume of a 4,900-face sphere at 640 x 480. Ours is the whole
// CRenderContext::DrawSilhouetteShadowVolume call (pose, classification, silhouette through an
// edge index and a hashed edge set, fill and two stencil passes). The linear side is only the
// silhouette search done with the mesh's linear neighbour look-ups and a linear scan of the
// edges found so far, which alone grows with the square of the face count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench_device.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace {

CObject3D* g_Sphere = nullptr;

bool MakeSphere()
{
    g_Sphere = new CObject3D();
    g_Sphere->MakeSphere(1.0f, 50);   // 2 x 50 x 49 = 4,900 faces
    g_Sphere->position = Vector3{ 0.0f, 0.0f, 6.0f };
    atexit([] {
        g_Sphere->Free();
        delete g_Sphere;
    });
    g_RenderContext.SetPointLight(0, Vector3{ 3.0f, 4.0f, 0.0f }, 1, 1, 1, 0.01f, 1000.0f);
    return true;
}

bool OpenDevice()
{
    BenchDeviceOptions options;
    options.width = 640;
    options.height = 480;
    options.stencil = true;
    options.trueColourTextures = false;
    return OpenBenchDevice(options, MakeSphere);
}

void BM_SilhouetteVolume_Ours(benchmark::State& state)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    c.BeginFrame();
    c.SetPerspectiveProjection();
    for (auto _ : state) {
        c.DrawSilhouetteShadowVolume(0, g_Sphere);
    }
    c.EndFrame();
    state.counters["edges"] = (double)c.builtInObjects[0]->drawVertexCount / 4;
}

void BM_SilhouetteVolume_LinearLookUps(benchmark::State& state)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    CRenderContext& c = g_RenderContext;
    c.DrawSilhouetteShadowVolume(0, g_Sphere);   // poses the sphere and tags its faces
    CObject3D& mesh = *g_Sphere;
    size_t found = 0;
    for (auto _ : state) {
        std::vector<std::pair<int, int>> edges;
        for (int f = 0; f < mesh.faceCount; ++f) {
            if (mesh.faces[f].tag != 1) {
                continue;
            }
            const int across[3] = { mesh.FindFaceAcrossEdge01(f), mesh.FindFaceAcrossEdge12(f),
                mesh.FindFaceAcrossEdge20(f) };
            for (int e = 0; e < 3; ++e) {
                if (across[e] < 0 || mesh.faces[across[e]].tag != 0) {
                    continue;
                }
                const int a = mesh.faces[f].index[e], b = mesh.faces[f].index[(e + 1) % 3];
                bool known = false;
                for (const auto& edge : edges) {
                    known = known || (edge.first == a && edge.second == b) || (edge.first == b && edge.second == a);
                }
                if (!known) {
                    edges.emplace_back(a, b);
                }
            }
        }
        found = edges.size();
        benchmark::DoNotOptimize(edges.data());
    }
    state.counters["edges"] = (double)found;
}

BENCHMARK(BM_SilhouetteVolume_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilhouetteVolume_LinearLookUps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
