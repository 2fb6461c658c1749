// Weld copies and edge adjacency at 1k, 10k and 100k faces. Ours finds candidates through a
// point grid and an edge index; the references are the straightforward passes (every vertex
// against all earlier ones, every edge against all faces), run at the two smaller sizes only.

#include "mesh/object3d.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Sphere segment counts giving about 1k, 10k and 100k faces.
int SegmentsFor(int64_t faces) { return faces <= 1000 ? 23 : faces <= 10000 ? 71 : 224; }

// A sphere as a triangle soup: every face with three vertices of its own, to be welded. With
// farFace, the first face is moved ten thousand units away, so that the positions spread over a
// box far larger than the sphere (as the pieces of a boolean between distant objects do).
void Soup(CObject3D& soup, int64_t faces, bool farFace = false)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SegmentsFor(faces));
    soup.Allocate(3 * sphere.faceCount, sphere.faceCount);
    memset((void*)soup.vertices, 0, sizeof(Vertex3D) * (size_t)soup.vertexCount);
    memset((void*)soup.faces, 0, sizeof(Face3D) * (size_t)soup.faceCount);
    for (int f = 0; f < sphere.faceCount; f++) {
        for (int k = 0; k < 3; k++) soup.vertices[3 * f + k].position = sphere.vertices[sphere.faces[f].index[k]].position;
        soup.faces[f].SetIndices(3 * f, 3 * f + 1, 3 * f + 2);
    }
    if (farFace)
        for (int k = 0; k < 3; k++) soup.vertices[k].position.x += 10000.0f;
    soup.LinkFaceVertices();
    sphere.Free();
}

void BM_WeldCopy_Ours(benchmark::State& state)
{
    CObject3D soup;
    Soup(soup, state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        CObject3D* w = soup.CreateWeldedCopy(1.0f);
        benchmark::DoNotOptimize(w->vertexCount);
        w->Free();
        delete w;
    }
    state.counters["faces"] = soup.faceCount;
    state.counters["faces_per_second"] =
        benchmark::Counter((double)soup.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    soup.Free();
}
// Second argument 1: the same soup with one face far away.
BENCHMARK(BM_WeldCopy_Ours)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// The plain weld's matching: each vertex against every earlier vertex that stayed.
void BM_WeldCopy_AllEarlierPass(benchmark::State& state)
{
    CObject3D soup;
    Soup(soup, state.range(0));
    const int n = soup.vertexCount;
    for (auto _ : state) {
        int kept = 0;
        for (int i = 0; i < n; i++) {
            soup.vertices[i].mark = 1;
            for (int j = 0; j < i; j++) {
                if (soup.vertices[j].mark != 1) continue;
                const Vector3 d = soup.vertices[i].position - soup.vertices[j].position;
                if (d.LengthSquared() < 1e-5f) {
                    soup.vertices[i].mark = 0;
                    break;
                }
            }
            kept += soup.vertices[i].mark;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["faces_per_second"] =
        benchmark::Counter((double)soup.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    soup.Free();
}
BENCHMARK(BM_WeldCopy_AllEarlierPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every face's three neighbours, stored by the connectivity fill, and the fill over all faces.
void BM_Adjacency_Ours(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SegmentsFor(state.range(0)));
    for (auto _ : state) {
        for (int f = 0; f < sphere.faceCount; f++) sphere.faces[f].tag = 0;
        sphere.FloodTagConnected(0, 0, 1);
        benchmark::DoNotOptimize(sphere.faces[0].neighbour[0]);
    }
    state.counters["faces"] = sphere.faceCount;
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_Adjacency_Ours)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The three linear look-ups for every face.
void BM_Adjacency_LinearLookUps(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SegmentsFor(state.range(0)));
    for (auto _ : state) {
        for (int f = 0; f < sphere.faceCount; f++) {
            sphere.faces[f].neighbour[0] = sphere.FindFaceAcrossEdge01(f);
            sphere.faces[f].neighbour[1] = sphere.FindFaceAcrossEdge12(f);
            sphere.faces[f].neighbour[2] = sphere.FindFaceAcrossEdge20(f);
        }
        benchmark::DoNotOptimize(sphere.faces[0].neighbour[0]);
    }
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_Adjacency_LinearLookUps)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
