// Face-tree volume queries, as the shadow builders run them per light and per frame, against a
// scan of every face's box; and the four-way subdivision of a large mesh.

#include "foundation/matrix4x4.h"
#include "mesh/face_tree.h"
#include "mesh/object3d.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

// Times the same stream of volume queries on a large sphere twice, once through CFaceTree and once
// by testing each face's box, and separately times copying a mesh with its faces subdivided. Both
// query benchmarks walk 64 prepared volumes in a cycle and report the average number of faces
// found, so their selectivity can be compared along with their speed.
constexpr int SPHERE_SEGMENTS = 224; // 99,904 faces

// Small pyramids (a light and four far corners) around random points of the sphere's surface.
std::vector<std::array<float, 15>> Volumes(int count)
{
    // The fixed seed gives both query benchmarks the same volumes in the same order.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dir(-1.0f, 1.0f);
    std::vector<std::array<float, 15>> out;
    while ((int)out.size() < count) {
        Vector3 d{dir(rng), dir(rng), dir(rng)};
        // A very short vector has a poorly defined direction, and a zero one has none, so it is
        // drawn again.
        if (d.Length() < 0.1f) continue;
        d.Normalize();
        // The sphere has radius 50, so hit lies on its surface and the light 10 units outside it.
        const Vector3 light = d * 60.0f, hit = d * 50.0f;
        std::array<float, 15> p{light.x, light.y, light.z};
        const float o[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
        for (int k = 0; k < 4; k++) {
            // Slots 0 to 2 hold the light; corner k starts at 3 + 3k, so the last one fills 12 to
            // 14. The corners form a 4 by 4 square at constant z, whatever the direction of the
            // light.
            p[3 + 3 * k] = hit.x + o[k][0];
            p[4 + 3 * k] = hit.y + o[k][1];
            p[5 + 3 * k] = hit.z;
        }
        out.push_back(p);
    }
    return out;
}

void BM_FaceVolumeQuery_Ours(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(50.0f, SPHERE_SEGMENTS);
    CFaceTree tree{};
    // Built before the loop, so the figures cover queries only and not the cost of the tree.
    tree.Build(16, &sphere);
    const auto volumes = Volumes(64);
    const Matrix4x4 world;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += (size_t)tree.CollectFacesInVolume(volumes[i++ % volumes.size()].data(), world)->count;
    }
    state.counters["faces_found"] = (double)found / (double)state.iterations();
    tree.Free();
    sphere.Free();
}
BENCHMARK(BM_FaceVolumeQuery_Ours)->Unit(benchmark::kMicrosecond);

// The straightforward form: every face's corner box against the volume's box.
void BM_FaceVolumeQuery_Scan(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(50.0f, SPHERE_SEGMENTS);
    const auto volumes = Volumes(64);
    std::vector<int> result;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& p = volumes[i++ % volumes.size()];
        // The bounds start inverted, so the first point replaces both ends on each axis.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int k = 0; k < 5; k++)
            for (int a = 0; a < 3; a++) {
                lo[a] = std::min(lo[a], p[(size_t)(3 * k + a)]);
                hi[a] = std::max(hi[a], p[(size_t)(3 * k + a)]);
            }
        // Clearing keeps the vector's capacity, so later passes seldom allocate.
        result.clear();
        for (int f = 0; f < sphere.faceCount; f++) {
            bool meets = true;
            for (int a = 0; a < 3 && meets; a++) {
                float flo = 1e30f, fhi = -1e30f;
                for (int c = 0; c < 3; c++) {
                    const Vector3 q = sphere.faces[f].vertex[c]->position;
                    const float v = a == 0 ? q.x : a == 1 ? q.y : q.z;
                    flo = std::min(flo, v);
                    fhi = std::max(fhi, v);
                }
                // Boxes that only touch still meet, and the first axis that separates them ends
                // the axis loop.
                meets = fhi >= lo[a] && flo <= hi[a];
            }
            if (meets) result.push_back(f);
        }
        found += result.size();
    }
    state.counters["faces_found"] = (double)found / (double)state.iterations();
    sphere.Free();
}
BENCHMARK(BM_FaceVolumeQuery_Scan)->Unit(benchmark::kMicrosecond);

void BM_SubdividedCopy_Ours(benchmark::State& state)
{
    CObject3D sphere;
    sphere.MakeSphere(1.0f, SPHERE_SEGMENTS);
    for (auto _ : state) {
        CObject3D* s = sphere.CreateSubdividedCopy();
        benchmark::DoNotOptimize(s->vertexCount);
        // Releasing the copy is inside the loop, so its cost is included in the time.
        s->Free();
        delete s;
    }
    // The rate counts faces of the source sphere, not those of the larger copy.
    state.counters["faces_per_second"] =
        benchmark::Counter((double)sphere.faceCount * (double)state.iterations(), benchmark::Counter::kIsRate);
    sphere.Free();
}
BENCHMARK(BM_SubdividedCopy_Ours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
