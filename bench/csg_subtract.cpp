// Subtractions between brick-sized meshes (a few hundred faces each): our two clips through
// solid trees against CGAL's corefinement on the same meshes. Case 0 bites a sphere out of a
// cylinder's cap; case 1 drills a cylinder through a sphere.

#include "mesh/object3d.h"
#include "solid/csg_context.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#ifdef RUVEX_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

// The two operands of a case: the object cut, then the one subtracted from it.
CObject3D* Operand(int which, int caseNumber)
{
    CObject3D* o = new CObject3D();
    const bool sphere = (which == 0) == (caseNumber == 1);
    if (caseNumber == 0 && sphere) {
        o->MakeSphere(0.7f, 14); // 364 faces
        o->position = Vector3{0.55f, 0.2f, 0.6f};
    } else if (caseNumber == 0) {
        o->MakeCylinder(1.6f, 0.8f, 48); // 192 faces
    } else if (sphere) {
        o->MakeSphere(1.0f, 12); // 264 faces
    } else {
        o->MakeCylinder(3.0f, 0.4f, 32); // 128 faces
        o->position = Vector3{0.1f, 0.15f, 0.0f};
        o->rotation = Vector3{20.0f, 0.0f, 0.0f};
    }
    o->ComputeNormals(-1);
    o->TransformByPose();
    return o;
}

void Release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// Faces kept by the difference: the cylinder's outside the sphere, the sphere's inside the
// cylinder.
int Subtract(CCSGContext& c, CObject3D* a, CObject3D* b)
{
    CObject3D* outside = c.ClipObjectBySolid(a, b, 0, 1.0f, -1.0f);
    CObject3D* inside = c.ClipObjectBySolid(b, a, 0, -1.0f, 1.0f);
    const int faces = (outside ? outside->faceCount : 0) + (inside ? inside->faceCount : 0);
    Release(outside);
    Release(inside);
    return faces;
}

void BM_CsgSubtract_Ours(benchmark::State& state)
{
    CObject3D* a = Operand(0, (int)state.range(0));
    CObject3D* b = Operand(1, (int)state.range(0));
    CCSGContext c;
    int faces = 0;
    for (auto _ : state) {
        faces = Subtract(c, a, b);
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
    Release(a);
    Release(b);
}
BENCHMARK(BM_CsgSubtract_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef RUVEX_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The posed faces as a surface mesh, with coincident corners (the primitives repeat them along
// seams and cap rims) joined into one vertex.
Mesh ToMesh(const CObject3D& o)
{
    Mesh mesh;
    std::map<std::tuple<long, long, long>, Mesh::Vertex_index> joined;
    std::vector<Mesh::Vertex_index> index((size_t)o.vertexCount);
    for (int v = 0; v < o.vertexCount; v++) {
        const Vector3 p = o.vertices[v].transformedPosition;
        const auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
        auto it = joined.find(key);
        if (it == joined.end()) it = joined.emplace(key, mesh.add_vertex(Kernel::Point_3(p.x, p.y, p.z))).first;
        index[(size_t)v] = it->second;
    }
    // The engine's faces turn clockwise seen from outside; the mesh wants counter-clockwise.
    for (int f = 0; f < o.faceCount; f++) {
        const int* i = o.faces[f].index;
        mesh.add_face(index[(size_t)i[0]], index[(size_t)i[2]], index[(size_t)i[1]]);
    }
    return mesh;
}

void BM_CsgSubtract_Cgal(benchmark::State& state)
{
    CObject3D* a = Operand(0, (int)state.range(0));
    CObject3D* b = Operand(1, (int)state.range(0));
    const Mesh ma = ToMesh(*a);
    const Mesh mb = ToMesh(*b);
    if (!CGAL::is_closed(ma) || !CGAL::is_closed(mb)) {
        state.SkipWithError("operands are not closed meshes");
        Release(a);
        Release(b);
        return;
    }
    size_t faces = 0;
    for (auto _ : state) {
        Mesh x = ma;
        Mesh y = mb;
        Mesh out;
        CGAL::Polygon_mesh_processing::corefine_and_compute_difference(x, y, out);
        faces = out.number_of_faces();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = (double)faces;
    Release(a);
    Release(b);
}
BENCHMARK(BM_CsgSubtract_Cgal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
