// The work bound of a boolean counts each kind of work it does: for each kind a pair of operands
// whose boolean that kind of work carries past a limit the rest of its work stays within.

#include "solid_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Named rather than anonymous: the test files are compiled in batches that share one namespace.
namespace boolean_work_bound {

CObject3D* Posed(CObject3D* o, Vector3 at)
{
    o->position = at;
    o->ComputeNormals(-1);
    o->TransformByPose();
    return o;
}

CObject3D* Box(float size, Vector3 at)
{
    CObject3D* o = new CObject3D();
    o->MakeCube(size, size, size);
    return Posed(o, at);
}

CObject3D* Ball(float radius, int segments, Vector3 at)
{
    CObject3D* o = new CObject3D();
    o->MakeSphere(radius, segments);
    return Posed(o, at);
}

// A unit cube that also holds vertices its faces do not use, placed `spacing` apart on a grid of
// 100 columns (spacing 0: all at one point).
CObject3D* CubeWithSpareVertices(int spare, float spacing)
{
    CObject3D cube;
    cube.MakeCube(1, 1, 1);
    CObject3D* o = new CObject3D();
    o->Allocate(cube.vertexCount + spare, cube.faceCount);
    for (int v = 0; v < cube.vertexCount; v++) o->vertices[v].position = cube.vertices[v].position;
    for (int i = 0; i < spare; i++)
        o->vertices[cube.vertexCount + i].position = Vector3{0.3f + spacing * (float)(i % 100),
                                                             0.2f + spacing * (float)(i / 100), 0.1f};
    for (int f = 0; f < cube.faceCount; f++) {
        for (int k = 0; k < 3; k++) o->faces[f].index[k] = cube.faces[f].index[k];
        o->faces[f].material = cube.faces[f].material;
    }
    cube.Free();
    return Posed(o, {0, 0, 0});
}

// A flat square of n x n cells, two triangles a cell, in the plane z = 0 from -1 to 1: all the
// lower triangles first, then the upper ones. No two lower triangles share an edge, so the
// merge's boundary list holds every edge of the first half while the second half is added.
CObject3D* SheetInAlternateOrder(int n)
{
    CObject3D* o = new CObject3D();
    o->Allocate((n + 1) * (n + 1), 2 * n * n);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++)
            o->vertices[j * (n + 1) + i].position = Vector3{-1.0f + 2.0f * (float)i / (float)n,
                                                            -1.0f + 2.0f * (float)j / (float)n, 0.0f};
    int f = 0;
    for (int upper = 0; upper < 2; upper++)
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                const int corners[3] = {a, upper ? d : b, upper ? c : d};
                for (int k = 0; k < 3; k++) o->faces[f].index[k] = corners[k];
                f++;
            }
    return Posed(o, {0, 0, 0});
}

// A flat disc of radius 1 and n triangles around its centre in the plane z = 0: one region with
// an outline of n edges (for n up to about 1,980; beyond, the weld joins neighbouring rim points).
CObject3D* Fan(int n)
{
    CObject3D* o = new CObject3D();
    o->Allocate(n + 1, n);
    o->vertices[0].position = Vector3{0, 0, 0};
    for (int i = 0; i < n; i++) {
        const float angle = 6.2831853f * (float)i / (float)n;
        o->vertices[i + 1].position = Vector3{std::cos(angle), std::sin(angle), 0.0f};
    }
    for (int i = 0; i < n; i++) {
        o->faces[i].index[0] = 0;
        o->faces[i].index[1] = 1 + i;
        o->faces[i].index[2] = 1 + (i + 1) % n;
    }
    return Posed(o, {0, 0, 0});
}

constexpr float KEEP_OUTSIDE = 1.0f; // the tree sign that keeps A's surface outside B
constexpr float KEEP_INSIDE = -1.0f;

// Each case: A clipped by B, and a limit below the steps the boolean needs by less than the
// share of each kind named, so that with any one of them left uncounted the boolean would fit.
// The figures in the comments are steps as the work count weighs them.
struct Case {
    const char* work;
    std::function<CObject3D*()> a, b;
    float treeSign;
    long long limit;
};

const Case CASES[] = {
    // Two boxes need 2.44M steps, 2M of them the set-up of the working arrays and trees.
    {"set-up", [] { return Box(1, {0, 0, 0}); }, [] { return Box(0.8f, {0.5f, 0, 0}); }, KEEP_OUTSIDE, 1200000},
    // 2,000 coincident vertices are each compared with all of them: 4M of 7.04M.
    {"weld comparisons", [] { return CubeWithSpareVertices(2000, 0.0f); },
     [] { return Box(0.8f, {0.5f, 0, 0}); }, KEEP_OUTSIDE, 5000000},
    // 20,000 vertices that stay apart are copied by the weld and again by the merge: 6M each of
    // 14.65M.
    {"weld copy and merge copy", [] { return CubeWithSpareVertices(20000, 0.01f); },
     [] { return Box(0.8f, {0.5f, 0, 0}); }, KEEP_OUTSIDE, 11600000},
    // A 24-segment sphere has a region per quad, and each region's flood scans all the faces:
    // 6.66M of 13.15M.
    {"merge face scans", [] { return Ball(0.8f, 24, {0, 0, 0}); }, [] { return Box(0.01f, {3, 0.1f, 0.2f}); },
     KEEP_OUTSIDE, 9800000},
    // 2,048 triangles whose boundary list grows to half their edges: 9.55M of 13.69M.
    {"merge edge list", [] { return SheetInAlternateOrder(32); }, [] { return Box(0.8f, {0.5f, 0, 0}); },
     KEEP_OUTSIDE, 9000000},
    // An outline of 1,500 edges, traced edge by edge through the list: 2.25M of 13.65M, beside
    // 3.39M for its edge list.
    {"outline tracing and edge list", [] { return Fan(1500); }, [] { return Box(0.3f, {0.5f, 0, 0}); },
     KEEP_INSIDE, 12520000},
    // The same disc cut by a larger box keeps 3,302 triangles to copy out: 3.96M of 16.2M.
    {"result copy", [] { return Fan(1500); }, [] { return Box(0.8f, {0.5f, 0, 0}); }, KEEP_OUTSIDE, 14200000},
    // A 12-segment sphere's tree sorts its faces down a long chain, a new piece for each at each
    // node: 3.51M of triangles and 10.53M of pieces in 16.94M.
    {"tree triangles and pieces", [] { return Box(0.01f, {3, 0.1f, 0.2f}); },
     [] { return Ball(0.8f, 12, {0, 0, 0}); }, KEEP_OUTSIDE, 15200000},
    // A box cut by an 8-segment sphere's planes, its pieces clipped down the sphere's tree: 4.5M
    // of splitting, 4.76M of clipping, 3.73M of tree pieces in 18.47M.
    {"splitting, clipping and tree pieces", [] { return Box(1, {0, 0, 0}); },
     [] { return Ball(0.8f, 8, {0, 0, 0}); }, KEEP_INSIDE, 16500000},
    // A disc of 400 slivers crossing a small box: each cut makes triangles and vertices anew,
    // 1.19M of 5.14M.
    {"pieces the splits make", [] { return Fan(400); }, [] { return Box(0.3f, {0.5f, 0, 0}); }, KEEP_INSIDE,
     4550000},
};

// Four kinds have no case: the planes the plane list compares (5 steps a plane at each tree
// node, beside 800 for each triangle the node sorts), the outline entries triangulated (50 an
// entry, beside 300 for each vertex the merge copies), the scans for a loop's first edge (one
// a loop, beside at least two for the steps that close it) and the pieces the tree clip makes
// (the splits have already cut along every plane of the tree). Each stays a small share of the
// kind beside it, so no operands make it carry a boolean past a limit the rest fits.
TEST(BooleanWorkBound, EachKindOfWorkCarriesABooleanPastTheLimit)
{
    for (const Case& c : CASES) {
        CObject3D* a = c.a();
        CObject3D* b = c.b();
        CCSGContext unlimited;
        CObject3D* part = unlimited.ClipObjectBySolid(a, b, 0, c.treeSign, -1.0f);
        EXPECT_NE(part, nullptr) << c.work;
        EXPECT_GT(unlimited.workDone, c.limit) << c.work << ": the boolean fits the limit";
        if (unlimited.workDone > c.limit) {
            CCSGContext limited;
            limited.workLimit = c.limit;
            CObject3D* refused = limited.ClipObjectBySolid(a, b, 0, c.treeSign, -1.0f);
            EXPECT_EQ(refused, nullptr) << c.work;
            EXPECT_TRUE(limited.WorkExceeded()) << c.work;
            FreeObject(refused);
        }
        FreeObject(part);
        FreeObject(a);
        FreeObject(b);
    }
}

} // namespace boolean_work_bound
