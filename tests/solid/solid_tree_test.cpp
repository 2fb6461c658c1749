#include "solid_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace {

void Cube(CObject3D& o) { o.MakeCube(2, 2, 2); }
void Sphere(CObject3D& o) { o.MakeSphere(1.0f, 12); }
void Cylinder(CObject3D& o) { o.MakeCylinder(2.0f, 1.0f, 16); }
// The torus generator turns its faces inward.
void Torus(CObject3D& o)
{
    o.MakeTorus(1.0f, 0.4f, 12);
    o.FlipFaces();
}

SolidTriangle Tri(Vector3 a, Vector3 b, Vector3 c)
{
    return SolidTriangle{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}};
}

Vector3 Corner(const SolidTriangle& t, int k) { return Vector3{t.p[3 * k], t.p[3 * k + 1], t.p[3 * k + 2]}; }

double Area(const SolidTriangle& t) { return TriangleArea(Corner(t, 0), Corner(t, 1), Corner(t, 2)); }

Vector3 Normal(const SolidTriangle& t) { return (Corner(t, 1) - Corner(t, 0)).Cross(Corner(t, 2) - Corner(t, 0)); }

} // namespace

TEST(SolidTree, WithoutUsableFacesThereIsNoTreeAndEveryQueryIsFalse)
{
    CObject3D empty;
    CCSGContext c;
    c.BuildSolidTree(1.0f, -1.0f, &empty);
    EXPECT_EQ(c.root, nullptr);
    EXPECT_FALSE(c.IsPointInside(0, 0, 0));
    EXPECT_FALSE(c.IsPointOutside(0, 0, 0));

    // Faces whose stored normal is degenerate take no part and are tagged -1.
    CObject3D* cube = MakePlaced(Cube);
    for (int f = 0; f < cube->faceCount; f++) cube->faces[f].normal = Vector3{0, 0, 0};
    c.BuildSolidTree(1.0f, -1.0f, cube);
    EXPECT_EQ(c.root, nullptr);
    EXPECT_EQ(cube->faces[0].tag, -1);
    FreeObject(cube);
}

// A face naming a vertex the object does not have takes no part in either builder: the rest of
// the cube still makes its tree.
TEST(SolidTree, FacesNamingMissingVerticesTakeNoPart)
{
    for (const bool coplanar : {false, true}) {
        CObject3D* cube = MakePlaced(Cube);
        cube->faces[0].index[1] = cube->vertexCount + 1000;
        CCSGContext c;
        if (coplanar)
            c.BuildSolidTreeFromCoplanarGroups(1.0f, -1.0f, cube);
        else
            c.BuildSolidTree(1.0f, -1.0f, cube);
        EXPECT_EQ(cube->faces[0].tag, -1) << coplanar;
        ASSERT_NE(c.root, nullptr) << coplanar;
        EXPECT_TRUE(c.IsPointOutside(0, 3, 0)) << coplanar;
        c.FreeTreeAndPlanes();
        FreeObject(cube);
    }
}

TEST(SolidTree, OnePolygonGivesTheHalfSpaceBehindItsPlane)
{
    CCSGContext c;
    CSolidPolygonList polygons;
    SolidPolygon& p = polygons.AppendEmpty()->value;
    p.triangles.Append(Tri({0, 0, 1}, {1, 0, 1}, {0, 1, 1}));
    p.nx = 0, p.ny = 0, p.nz = 1;
    c.root = c.BuildTreeFromPolygons(-1.0f, &polygons);
    polygons.Clear();
    ASSERT_NE(c.root, nullptr);
    EXPECT_EQ(c.root->kind, SOLID_SPLIT);
    EXPECT_FLOAT_EQ(c.root->d, -1.0f);
    EXPECT_EQ(c.root->front->kind, SOLID_OUTSIDE);
    EXPECT_EQ(c.root->back->kind, SOLID_INSIDE);
    EXPECT_TRUE(c.IsPointInside(50, -3, 0.5f));
    EXPECT_TRUE(c.IsPointOutside(0, 0, 1.5f));
    // On the plane the point queries go front.
    EXPECT_TRUE(c.IsPointOutside(0, 0, 1.0f));
    c.FreeTreeAndPlanes();
    EXPECT_EQ(c.root, nullptr);
}

// Trees of closed shapes, convex and not, classify points as a ray-crossing count does; with
// sign -1 every answer is reversed.
TEST(SolidTree, PointQueriesAgreeWithRayCasting)
{
    struct Case {
        const char* name;
        void (*make)(CObject3D&);
    };
    const Case cases[] = {{"cube", Cube}, {"sphere", Sphere}, {"cylinder", Cylinder}, {"torus", Torus}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CObject3D* o = MakePlaced(k.make, 0.25f, -0.5f, 0.1f);
        CCSGContext inside;
        inside.BuildSolidTree(1.0f, -1.0f, o);
        for (int f = 0; f < o->faceCount; f++) o->faces[f].tag = 0;
        CCSGContext outside;
        outside.BuildSolidTree(-1.0f, -1.0f, o);
        ASSERT_NE(inside.root, nullptr);
        TestRandom rnd;
        int checked = 0;
        int insideCount = 0;
        for (int i = 0; i < 400; i++) {
            const Vector3 p{rnd.Next(-1.8f, 2.2f), rnd.Next(-2.4f, 1.6f), rnd.Next(-1.8f, 2.0f)};
            if (DistanceToSurface(*o, p) < 1e-3f) continue;
            const bool expected = RayInside(*o, p);
            EXPECT_EQ(inside.IsPointInside(p.x, p.y, p.z), expected) << p.x << " " << p.y << " " << p.z;
            EXPECT_EQ(inside.IsPointOutside(p.x, p.y, p.z), !expected);
            EXPECT_EQ(outside.IsPointInside(p.x, p.y, p.z), !expected);
            checked++;
            insideCount += expected;
        }
        EXPECT_GT(checked, 350);
        EXPECT_GT(insideCount, 20);
        inside.FreeTreeAndPlanes();
        outside.FreeTreeAndPlanes();
        FreeObject(o);
    }
}

TEST(SolidTree, FaceAndTriangleQueriesUseTheCentroid)
{
    CObject3D* cube = MakePlaced(Cube);
    CCSGContext c;
    c.BuildSolidTree(1.0f, -1.0f, cube);
    CObject3D* small = MakePlaced([](CObject3D& o) { o.MakeCube(0.5f, 0.5f, 0.5f); });
    CObject3D* far = MakePlaced([](CObject3D& o) { o.MakeCube(0.5f, 0.5f, 0.5f); }, 5, 0, 0);
    EXPECT_TRUE(c.IsFaceInside(1.0f, c.root, &small->faces[0]));
    EXPECT_FALSE(c.IsFaceOutside(1.0f, c.root, &small->faces[0]));
    EXPECT_TRUE(c.IsFaceOutside(1.0f, c.root, &far->faces[0]));
    EXPECT_FALSE(c.IsFaceInside(1.0f, nullptr, &small->faces[0]));

    ClipTriangle t{};
    for (int k = 0; k < 3; k++) t.vertex[k] = &small->vertices[small->faces[0].index[k]];
    EXPECT_TRUE(c.IsTriangleInside(c.root, &t));
    EXPECT_FALSE(c.IsTriangleOutside(c.root, &t));
    // A centroid exactly on a face plane goes to the back child: inside.
    Vertex3D v[3];
    v[0].transformedPosition = Vector3{1, 0, 0};
    v[1].transformedPosition = Vector3{1, 0.3f, 0};
    v[2].transformedPosition = Vector3{1, 0, 0.3f};
    for (int k = 0; k < 3; k++) t.vertex[k] = &v[k];
    EXPECT_TRUE(c.IsTriangleInside(c.root, &t));
    EXPECT_FALSE(c.IsTriangleInside(nullptr, &t));
    c.FreeTreeAndPlanes();
    FreeObject(cube);
    FreeObject(small);
    FreeObject(far);
}

TEST(SolidTree, FacesCarryingAPolygonNumberJoinThatPolygon)
{
    // Two faces of the cube carry tag 1 on entry: both go into the first polygon, so the tree
    // has one split node fewer than faces.
    CObject3D* cube = MakePlaced(Cube);
    for (int f = 0; f < cube->faceCount; f++) cube->faces[f].tag = 0;
    cube->faces[5].tag = 1;
    CCSGContext c;
    c.BuildSolidTree(1.0f, -1.0f, cube);
    EXPECT_EQ(cube->faces[0].tag, 1);
    EXPECT_EQ(cube->faces[5].tag, 1);
    EXPECT_EQ(cube->faces[1].tag, 2);
    c.FreeTreeAndPlanes();
    FreeObject(cube);
}

// Triangles in the planes z = 0 .. n - 1, facing +z, in the level order of a balanced search
// tree of their heights: each plane's node takes half the rest on either side, so the tree is
// about log2(n) deep and quick to build whatever n.
void StackOfPlanes(CObject3D& o, int n)
{
    std::vector<int> order;
    std::vector<std::pair<int, int>> ranges{{0, n}};
    for (size_t i = 0; i < ranges.size(); i++) {
        const auto [lo, hi] = ranges[i];
        if (lo >= hi)
            continue;
        const int mid = (lo + hi) / 2;
        order.push_back(mid);
        ranges.push_back({lo, mid});
        ranges.push_back({mid + 1, hi});
    }
    o.Allocate(3 * n, n);
    for (int f = 0; f < n; f++) {
        const float z = (float)order[f];
        o.vertices[3 * f].position = Vector3{0, 0, z};
        o.vertices[3 * f + 1].position = Vector3{0, 1, z};
        o.vertices[3 * f + 2].position = Vector3{1, 0, z};
        for (int k = 0; k < 3; k++) o.faces[f].index[k] = 3 * f + k;
    }
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    o.TransformByPose();
}

int SplitNodes(const SolidTreeNode* root)
{
    int count = 0;
    std::vector<const SolidTreeNode*> stack{root};
    while (!stack.empty()) {
        const SolidTreeNode* n = stack.back();
        stack.pop_back();
        if (!n || n->kind != SOLID_SPLIT)
            continue;
        count++;
        stack.push_back(n->front);
        stack.push_back(n->back);
    }
    return count;
}

// Polygon numbers live in 16-bit face tags: past 32,767 polygons the tags wrap, and each seed
// still makes its polygon, so every face is a node of the tree.
TEST(SolidTree, EveryFaceIsANodePastSixteenBitPolygonNumbers)
{
    CObject3D o;
    StackOfPlanes(o, 33000);
    CCSGContext c;
    c.BuildSolidTree(1.0f, -1.0f, &o);
    EXPECT_EQ(SplitNodes(c.root), 33000);
    // Just below the top face and just above it.
    EXPECT_TRUE(c.IsPointInside(0.2f, 0.2f, 32998.5f));
    EXPECT_TRUE(c.IsPointOutside(0.2f, 0.2f, 32999.5f));
    c.FreeTreeAndPlanes();
    o.Free();
}

TEST(SolidTree, CoplanarGroupsMakeOnePolygonEach)
{
    CObject3D cube;
    cube.MakeCube(2, 2, 2);
    cube.ComputeNormals(-1);
    CCSGContext c;
    c.BuildSolidTreeFromCoplanarGroups(1.0f, -1.0f, &cube);
    // One polygon per side: the six sides carry the numbers 1 to 6, two faces each.
    for (int f = 0; f < cube.faceCount; f++) EXPECT_EQ(cube.faces[f].tag, f / 2 + 1);
    EXPECT_TRUE(c.IsPointInside(0.9f, -0.9f, 0.5f));
    EXPECT_TRUE(c.IsPointOutside(1.1f, 0, 0));
    c.FreeTreeAndPlanes();
    cube.Free();
}

TEST(SolidTree, SplittingATriangleKeepsItsAreaWindingAndSides)
{
    // Plane x = 0.25 cuts the triangle; every piece lies on its side and turns the same way.
    const SolidTriangle t = Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    CSolidTriangleList front, back;
    SplitSolidTriangle(t, &front, -1.0f, 1, 0, 0, -0.25f, &back);
    EXPECT_EQ(front.GetCount() + back.GetCount(), 3);
    double area = 0;
    for (CSolidTriangleList* list : {&front, &back})
        for (auto* n = list->first; n; n = n->next) {
            area += Area(n->value);
            EXPECT_GT(Normal(n->value).Dot(Normal(t)), 0) << "winding";
            for (int k = 0; k < 3; k++) {
                const float x = Corner(n->value, k).x;
                if (list == &front) EXPECT_GE(x, 0.25f - 1e-5f);
                else EXPECT_LE(x, 0.25f + 1e-5f);
            }
        }
    EXPECT_NEAR(area, Area(t), 1e-6);
    front.Clear();
    back.Clear();

    // A lone corner within the tolerance of the plane is not cut: the triangle goes whole to
    // the side of its centroid.
    SplitSolidTriangle(Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &front, -1.0f, 1, 0, 0, -0.999999f, &back);
    EXPECT_EQ(front.GetCount(), 0);
    EXPECT_EQ(back.GetCount(), 1);
    front.Clear();
    back.Clear();

    // With a tolerance sign of 0, a corner exactly on the plane while the two others lie in
    // front is the lone corner; the triangle stays whole, in front.
    SplitSolidTriangle(Tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &front, 0.0f, 1, 1, 0, 0.0f, &back);
    EXPECT_EQ(front.GetCount(), 1);
    EXPECT_EQ(back.GetCount(), 0);
    front.Clear();
    back.Clear();

    EXPECT_TRUE(IsSolidTriangleInFront(t, 0, 0, 1, 0.0005f));
    EXPECT_FALSE(IsSolidTriangleInFront(t, 0, 0, 1, -0.002f));
}

// Outside the sanitizer builds (whose leak checker sees every block, and whose runtimes define
// new and delete themselves), the objects made with new while counting is on are counted, so
// that a test can check they are all deleted again.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RUVEX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RUVEX_TEST_ASAN 1
#endif

namespace {
bool g_CountingNews = false;
long g_LiveNews = 0;
} // namespace

#ifndef RUVEX_TEST_ASAN
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (g_CountingNews) g_LiveNews++;
    return p;
}
void operator delete(void* p) noexcept
{
    if (p && g_CountingNews) g_LiveNews--;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#endif

// Three contexts with a cube's tree and a plane each; the nodes of each tree are counted.
static CCSGContextList* ContextsOfCubes(CObject3D* cube, int nodes[3])
{
    CCSGContextList* list = new CCSGContextList;
    for (int key = 0; key < 3; key++) {
        CCSGContext& c = list->FindOrAdd(key)->value;
        c.BuildSolidTree(1.0f, -1.0f, cube);
        c.planes.Append(Vector4{1, 0, 0, 0});
        for (int f = 0; f < cube->faceCount; f++) cube->faces[f].tag = 0;
        std::vector<const SolidTreeNode*> open{c.root};  // counted too, and gone before the return
        while (!open.empty()) {
            const SolidTreeNode* n = open.back();
            open.pop_back();
            if (!n) continue;
            nodes[key]++;
            if (n->kind == SOLID_SPLIT) {
                open.push_back(n->front);
                open.push_back(n->back);
            }
        }
    }
    return list;
}

TEST(SolidTree, RegionReleaserFreesEveryContextOfAList)
{
    CObject3D* cube = MakePlaced(Cube);
    int nodes[3] = {};
    // A first round fills the list-node free lists, so that the counted round sees only the
    // blocks that must go back to the allocator.
    g_FreeCSGContextList(ContextsOfCubes(cube, nodes));
    for (int& n : nodes) n = 0;
    g_LiveNews = 0;
    g_CountingNews = true;
    CCSGContextList* list = ContextsOfCubes(cube, nodes);
    const long made = g_LiveNews;
    g_FreeCSGContextList(list);
    const long left = g_LiveNews;
    g_CountingNews = false;
    for (int key = 0; key < 3; key++) EXPECT_GE(nodes[key], 7) << key;  // a cube's tree: six planes at least
#ifndef RUVEX_TEST_ASAN
    EXPECT_GE(made, nodes[0] + nodes[1] + nodes[2] + 1);
    EXPECT_EQ(left, 0);  // every tree node, context and the list itself are deleted
#else
    (void)made;
    (void)left;
#endif
    FreeObject(cube);
}
