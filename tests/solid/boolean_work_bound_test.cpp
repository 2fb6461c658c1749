// The work bound of a boolean counts each kind of work it does: for each kind a pair of operands
// whose boolean that kind of work carries past a limit the rest of its work stays within.

#include "solid_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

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

// Four kinds stay a small share of a whole boolean beside the kinds that come with them: the
// planes the plane list compares, the outline entries triangulated, the scans for a loop's first
// edge and the pieces the tree clip makes. Each has its case in the table of units below.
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

// A square of two triangles. The merge copies out each vertex and face of what it is given
// (300 steps each) and triangulates each outline entry (50 each); an outline of n entries needs
// at least n - 2 faces and n vertices, so the triangulation's share is largest for the square.
CObject3D* Square()
{
    CObject3D* o = new CObject3D();
    o->Allocate(4, 2);
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int v = 0; v < 4; v++) o->vertices[v].position = corners[v];
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; f++)
        for (int k = 0; k < 3; k++) o->faces[f].index[k] = faces[f][k];
    return Posed(o, {0, 0, 0});
}

// Fan(n) with a sliver of no area on each rim edge, two of its corners at the edge's far end,
// listed after the fan from the last edge back. The merge takes the slivers into the disc's
// region, and each leaves an edge from a rim point to itself that no other boundary edge
// follows: the region's outline holds n + 1 loops, each found by a scan of the edge list.
CObject3D* FanWithRimSlivers(int n)
{
    CObject3D* fan = Fan(n);
    CObject3D* o = new CObject3D();
    o->Allocate(fan->vertexCount, 2 * n);
    for (int v = 0; v < fan->vertexCount; v++) o->vertices[v].position = fan->vertices[v].position;
    for (int f = 0; f < n; f++) std::memcpy(o->faces[f].index, fan->faces[f].index, sizeof o->faces[f].index);
    for (int j = n - 1, f = n; j >= 0; j--, f++) {
        const int from = 1 + j, to = 1 + (j + 1) % n;
        o->faces[f].index[0] = to;
        o->faces[f].index[1] = to;
        o->faces[f].index[2] = from;
    }
    FreeObject(fan);
    return Posed(o, {0, 0, 0});
}

// A tree of n parallel planes x = (i + 0.5) / n, from the largest x down a chain of back
// sides, the space in front of each plane outside: n distinct planes for the plane list, and n
// cuts through the triangle of HalfSquareArrays.
SolidTreeNode* ParallelPlaneChain(int n)
{
    auto leaf = [](int kind) { return new SolidTreeNode{nullptr, nullptr, 0, 0, 0, 0, kind}; };
    SolidTreeNode* root = leaf(SOLID_INSIDE);
    for (int i = 0; i < n; i++) {
        const float x = (float)(i + 0.5f) / (float)n; // built from the innermost plane out
        root = new SolidTreeNode{leaf(SOLID_OUTSIDE), root, 1.0f, 0.0f, 0.0f, -x, SOLID_SPLIT};
    }
    return root;
}

// Working arrays holding the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) with room for its pieces.
struct HalfSquareArrays {
    std::vector<Vertex3D> vertices;
    std::vector<ClipTriangle> triangles;

    HalfSquareArrays(CCSGContext& c, int room) : vertices((size_t)room), triangles((size_t)room)
    {
        const Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        ClipTriangle& t = triangles[0];
        for (int k = 0; k < 3; k++) {
            std::memset((void*)&vertices[(size_t)k], 0, sizeof(Vertex3D));
            vertices[(size_t)k].position = vertices[(size_t)k].transformedPosition = corners[k];
            t.index[k] = k;
            t.vertex[k] = &vertices[(size_t)k];
        }
        c.vertexArray = vertices.data();
        c.triangles = triangles.data();
        c.vertexCapacity = c.triangleCapacity = room;
        c.vertexCount = 3;
        c.triangleCount = 1;
    }
};

// Each case: one unit that counts a kind of work, run with a limit (0: none); true when it
// finished. The limit lies below the unit's work by less than that kind's share.
struct UnitCase {
    const char* work;
    std::function<bool(long long limit, long long& work)> run;
    long long limit;
};

bool Merge(CObject3D* o, long long limit, long long& work)
{
    CObject3D* merged = o->CreateCoplanarMergedCopy(&work, limit);
    FreeObject(o);
    const bool finished = merged != nullptr;
    FreeObject(merged);
    return finished;
}

const UnitCase UNIT_CASES[] = {
    // 200 steps of triangulation beside 1,800 of copying and 62 of region and edges.
    {"merge triangulation", [](long long limit, long long& work) { return Merge(Square(), limit, work); }, 1960},
    // 401 scans for a loop's first edge, each over 800 edges: 321,201 steps of 2,027,895.
    {"merge loop starts",
     [](long long limit, long long& work) { return Merge(FanWithRimSlivers(400), limit, work); }, 1870000},
    // 200 planes, each compared with those before it: 100,500 steps, all of the collection's.
    {"plane comparisons",
     [](long long limit, long long& work) {
         CCSGContext c;
         c.root = ParallelPlaneChain(200);
         c.workLimit = limit;
         c.CollectTreePlanes(c.root);
         work = c.workDone;
         const bool finished = c.planes.count == 200;
         c.FreeTreeAndPlanes();
         return finished;
     },
     50000},
    // 20 planes cut one triangle into 421 pieces on its way down the chain: 168,000 steps for
    // the pieces made, 4,200 for the triangles examined at the nodes.
    {"tree clip pieces",
     [](long long limit, long long& work) {
         CCSGContext c;
         HalfSquareArrays arrays(c, 4000);
         c.root = ParallelPlaneChain(20);
         c.workLimit = limit;
         const bool finished = c.ClipTrianglesByTree(0, 0, c.root, -1.0f);
         work = c.workDone;
         c.FreeTreeAndPlanes();
         return finished;
     },
     86000},
};

TEST(BooleanWorkBound, EachKindOfWorkCarriesItsUnitPastTheLimit)
{
    for (const UnitCase& c : UNIT_CASES) {
        long long unlimited = 0;
        EXPECT_TRUE(c.run(0, unlimited)) << c.work;
        EXPECT_GT(unlimited, c.limit) << c.work << ": the unit fits the limit";
        long long limited = 0;
        if (unlimited > c.limit) {
            EXPECT_FALSE(c.run(c.limit, limited)) << c.work;
        }
    }
}

} // namespace boolean_work_bound
