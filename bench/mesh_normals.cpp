// Smooth vertex normals of a large sphere: every face adds its normal to the vertices lying at
// its corners (found through a point grid rather than a pass over all vertices per face).

#include "mesh/object3d.h"

#include <benchmark/benchmark.h>

namespace {

// A sphere of n segments has 2n(n - 1) faces: n = 224 gives 99,904.
constexpr int SPHERE_SEGMENTS = 224;

void BM_SmoothNormals_Ours(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SPHERE_SEGMENTS);
    for (auto _ : state) {
        sphere.ComputeSmoothNormals();
        benchmark::DoNotOptimize(sphere.vertices[0].normal);
    }
    state.counters["faces"] = sphere.faceCount;
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_SmoothNormals_Ours)->Unit(benchmark::kMillisecond);

// The same smoothing on a 10k-face sphere, ours and the pass over every vertex for every face
// (the straightforward form of the proximity rule), side by side.
constexpr int SMALL_SEGMENTS = 71; // 9,940 faces

void BM_SmoothNormals10k_Ours(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SMALL_SEGMENTS);
    for (auto _ : state) {
        sphere.ComputeSmoothNormals();
        benchmark::DoNotOptimize(sphere.vertices[0].normal);
    }
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_SmoothNormals10k_Ours)->Unit(benchmark::kMillisecond);

void BM_SmoothNormals10k_AllVertexPass(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SMALL_SEGMENTS);
    for (auto _ : state) {
        for (int v = 0; v < sphere.vertexCount; v++) {
            sphere.vertices[v].mark = 0;
            sphere.vertices[v].normal = Vector3{0, 0, 0};
            sphere.vertices[v].select = 1;
        }
        for (int f = 0; f < sphere.faceCount; f++) AccumulateSmoothFaceNormal(sphere.faces[f], sphere);
        benchmark::DoNotOptimize(sphere.vertices[0].normal);
    }
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_SmoothNormals10k_AllVertexPass)->Unit(benchmark::kMillisecond);

// The plain per-face pass over the same sphere, as the floor for any smoothing.
void BM_HardNormals_Ours(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SPHERE_SEGMENTS);
    for (auto _ : state) {
        sphere.ComputeNormals(-1);
        benchmark::DoNotOptimize(sphere.vertices[0].normal);
    }
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_HardNormals_Ours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
