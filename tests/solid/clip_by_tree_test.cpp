#include "solid_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Working arrays pointed into a context, with a flat grid of triangles at height z over the
// square [-2, 2]²; UV0 holds each vertex's x and y so that interpolation can be checked.
struct Arrays {
    std::vector<Vertex3D> vertices;
    std::vector<ClipTriangle> triangles;

    Arrays(int vertexRoom, int triangleRoom) : vertices(vertexRoom), triangles(triangleRoom) {}

    int AddVertex(CCSGContext& c, Vector3 p)
    {
        Vertex3D& v = vertices[c.vertexCount];
        std::memset((void*)&v, 0, sizeof v);
        v.position = p;
        v.transformedPosition = p;
        v.uv0[0] = p.x;
        v.uv0[1] = p.y;
        return c.vertexCount++;
    }
    void AddTriangle(CCSGContext& c, int a, int b, int d)
    {
        ClipTriangle& t = triangles[c.triangleCount++];
        t = ClipTriangle{};
        const int corners[3] = {a, b, d};
        for (int k = 0; k < 3; k++) {
            t.index[k] = corners[k];
            t.vertex[k] = &vertices[corners[k]];
        }
        t.material = 7;
    }
    void Attach(CCSGContext& c)
    {
        c.vertexArray = vertices.data();
        c.triangles = triangles.data();
        c.vertexCapacity = (int)vertices.size();
        c.triangleCapacity = (int)triangles.size();
        c.vertexCount = 0;
        c.triangleCount = 0;
    }
    // n × n cells, two triangles each, turning towards +z.
    void Grid(CCSGContext& c, int n, float z)
    {
        const int base = c.vertexCount;
        for (int j = 0; j <= n; j++)
            for (int i = 0; i <= n; i++) AddVertex(c, Vector3{-2.0f + 4.0f * i / n, -2.0f + 4.0f * j / n, z});
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                const int v = base + j * (n + 1) + i;
                AddTriangle(c, v, v + 1, v + n + 2);
                AddTriangle(c, v, v + n + 2, v + n + 1);
            }
    }
    double Area(const ClipTriangle& t) const
    {
        return TriangleArea(vertices[t.index[0]].position, vertices[t.index[1]].position,
                            vertices[t.index[2]].position);
    }
};

// A cube of side 2 centred at the origin, as a solid tree.
struct CubeTree {
    CObject3D* cube;
    CubeTree(CCSGContext& c, float sign = 1.0f)
    {
        cube = MakePlaced([](CObject3D& o) { o.MakeCube(2, 2, 2); });
        c.BuildSolidTree(sign, -1.0f, cube);
    }
    ~CubeTree() { FreeObject(cube); }
};

// A tree of one polygon: the plane z = 0 with the inside below it.
void HalfSpaceTree(CCSGContext& c)
{
    CSolidPolygonList polygons;
    SolidPolygon& p = polygons.AppendEmpty()->value;
    p.triangles.Append(SolidTriangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}});
    p.nx = 0, p.ny = 0, p.nz = 1;
    c.root = c.BuildTreeFromPolygons(-1.0f, &polygons);
    polygons.Clear();
}

bool InsideCube(Vector3 p) { return std::fabs(p.x) < 1.0001f && std::fabs(p.y) < 1.0001f && std::fabs(p.z) < 1.0001f; }

} // namespace

// Both array clips cut a grid across the cube so that the pieces inside cover exactly the
// cube's cross-section, every piece lies on one side of the cube, the total area is kept, and
// new vertices carry interpolated positions (and UV0 for the UV clip).
TEST(ClipByTree, ArrayClipsSeparateTheSurfaceInsideAndOutside)
{
    for (const bool withUV : {false, true}) {
        SCOPED_TRACE(withUV ? "with UV" : "plain");
        CCSGContext c;
        CubeTree tree(c);
        Arrays arrays(4000, 4000);
        arrays.Attach(c);
        arrays.Grid(c, 3, 0.3f);
        ASSERT_TRUE(withUV ? c.ClipTrianglesByTreeWithUV(0, 0, c.root, -1.0f)
                           : c.ClipTrianglesByTree(0, 0, c.root, -1.0f));
        double inside = 0, total = 0;
        for (int i = 0; i < c.triangleCount; i++) {
            const ClipTriangle& t = c.triangles[i];
            ASSERT_TRUE(t.state == CLIP_INSIDE || t.state == CLIP_OUTSIDE) << t.state;
            EXPECT_EQ(t.material, 7);
            const Vector3 centroid = Centroid3(t.vertex[0]->position, t.vertex[1]->position, t.vertex[2]->position);
            EXPECT_EQ(t.state == CLIP_INSIDE, InsideCube(centroid));
            total += arrays.Area(t);
            if (t.state == CLIP_INSIDE) inside += arrays.Area(t);
        }
        EXPECT_NEAR(total, 16.0, 1e-4);
        EXPECT_NEAR(inside, 4.0, 1e-4);
        EXPECT_GT(c.triangleCount, 18);
        for (int v = 16; v < c.vertexCount; v++) {
            const Vertex3D& vert = c.vertexArray[v];
            EXPECT_EQ(vert.mark, 0);
            EXPECT_NEAR(vert.position.z, 0.3f, 1e-6);
            if (withUV) {
                EXPECT_NEAR(vert.uv0[0], vert.position.x, 1e-5);
                EXPECT_NEAR(vert.uv0[1], vert.position.y, 1e-5);
            }
        }
        c.FreeTreeAndPlanes();
    }
}

TEST(ClipByTree, TrianglesOnAPlaneAndNearlyUncutTrianglesStayWhole)
{
    CCSGContext c;
    HalfSpaceTree(c);
    Arrays arrays(64, 64);
    struct Case {
        const char* name;
        Vector3 a, b, d;
        float sign;
        int16_t expected;
    };
    const Case cases[] = {
        // In the plane: values 0 count as in front with sign -1, behind with sign 1.
        {"on plane, sign -1", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -1.0f, CLIP_OUTSIDE},
        {"on plane, sign 1", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0f, CLIP_INSIDE},
        // The lone corner pokes through the plane by less than 1% of its edges: not cut, it
        // follows its two other corners.
        {"lone corner just in front", {0, 0, 0.005f}, {1, 0, -1}, {0, 1, -1}, -1.0f, CLIP_INSIDE},
        {"lone corner just behind", {0, 0, -0.005f}, {1, 0, 1}, {0, 1, 1}, -1.0f, CLIP_OUTSIDE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        arrays.Attach(c);
        arrays.AddTriangle(c, arrays.AddVertex(c, k.a), arrays.AddVertex(c, k.b), arrays.AddVertex(c, k.d));
        ASSERT_TRUE(c.ClipTrianglesByTree(0, 0, c.root, k.sign));
        EXPECT_EQ(c.triangleCount, 1);
        EXPECT_EQ(c.triangles[0].state, k.expected);
        EXPECT_EQ(c.triangles[0].clipMark, 0);
    }
    c.FreeTreeAndPlanes();
}

TEST(ClipByTree, CutPiecesKeepWindingAndCarryTheMark)
{
    CCSGContext c;
    HalfSpaceTree(c);
    Arrays arrays(16, 16);
    arrays.Attach(c);
    arrays.AddTriangle(c, arrays.AddVertex(c, {0, 0, 1}), arrays.AddVertex(c, {1, 0, -1}),
                       arrays.AddVertex(c, {0, 1, -1}));
    c.triangles[0].drawFlags = 3;
    ASSERT_TRUE(c.ClipTrianglesByTree(0, 0, c.root, -1.0f));
    ASSERT_EQ(c.triangleCount, 3);
    EXPECT_EQ(c.vertexCount, 5);
    const Vector3 n0{2, 2, 1}; // (b - a) × (c - a) of the original triangle
    for (int i = 0; i < 3; i++) {
        const ClipTriangle& t = c.triangles[i];
        EXPECT_EQ(t.clipMark, 1);
        EXPECT_EQ(t.drawFlags, 3);
        const Vector3 a = t.vertex[0]->position, b = t.vertex[1]->position, d = t.vertex[2]->position;
        EXPECT_GT((b - a).Cross(d - a).Dot(n0), 0.0f);
    }
    EXPECT_EQ(c.triangles[0].state, CLIP_OUTSIDE); // the lone corner's piece lies in front
    c.FreeTreeAndPlanes();
}

TEST(ClipByTree, FullArraysFailCleanly)
{
    CCSGContext c;
    CubeTree tree(c);
    Arrays arrays(40, 40);
    arrays.Attach(c);
    arrays.Grid(c, 3, 0.3f);
    c.triangleCapacity = c.triangleCount + 3; // room for one cut only
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.ClipTrianglesByTree(0, 0, c.root, -1.0f));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("full"), std::string::npos);
    EXPECT_LE(c.triangleCount, c.triangleCapacity);
    EXPECT_LE(c.vertexCount, c.vertexCapacity);

    // The vertex array's room is checked as well.
    arrays.Attach(c);
    arrays.Grid(c, 3, 0.3f);
    c.vertexCapacity = c.vertexCount + 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.ClipTrianglesByTreeWithUV(0, 0, c.root, -1.0f));
    testing::internal::GetCapturedStderr();
    EXPECT_LE(c.vertexCount, c.vertexCapacity);
    c.FreeTreeAndPlanes();
}

TEST(ClipByTree, ClassifyingByCentroidDoesNotCut)
{
    CCSGContext c;
    CubeTree tree(c);
    Arrays arrays(100, 100);
    arrays.Attach(c);
    arrays.Grid(c, 3, 0.3f);
    const int count = c.triangleCount;
    c.ClassifyTrianglesByTree(0, 0, c.root, -1.0f);
    EXPECT_EQ(c.triangleCount, count);
    for (int i = 0; i < count; i++) {
        const ClipTriangle& t = c.triangles[i];
        EXPECT_EQ(t.state == CLIP_INSIDE, c.IsTriangleInside(c.root, &c.triangles[i]));
    }
    c.FreeTreeAndPlanes();
}

TEST(ClipByTree, ClassifyingIntoListsCountsCorners)
{
    // One corner in front: a positive sign counts it front (outside), a negative sign only
    // sends all-front triangles front.
    for (const float sign : {1.0f, -1.0f}) {
        CCSGContext c;
        HalfSpaceTree(c);
        Arrays arrays(8, 8);
        arrays.Attach(c);
        arrays.AddTriangle(c, arrays.AddVertex(c, {0, 0, 0.5f}), arrays.AddVertex(c, {1, 0, -1}),
                           arrays.AddVertex(c, {0, 1, -1}));
        c.ClassifyTrianglesIntoLists(sign, c.root, c.triangles, 0, 0, c.triangleCount);
        EXPECT_EQ(c.outsideTriangles.GetCount(), sign > 0 ? 1 : 0);
        EXPECT_EQ(c.insideTriangles.GetCount(), sign > 0 ? 0 : 1);
        c.insideTriangles.Clear();
        c.outsideTriangles.Clear();
        c.FreeTreeAndPlanes();
    }
}

// Cut edges are told apart by both indices in full: edges (0, 65541) and (1, 5), which a key
// of smaller x 65536 + larger would confuse, are each cut at their own vertex.
TEST(ClipByTree, ListClipTellsApartEdgesOfFarVertexIndices)
{
    CCSGContext c;
    HalfSpaceTree(c);
    std::vector<Vector3> at(65542, Vector3{0, 0, 0});
    at[0] = {-1, -1, -1}, at[65541] = {1, -1, 1}, at[2] = {-1, 1, -1};
    at[1] = {5, 5, -1}, at[5] = {6, 5, 1}, at[6] = {5, 6, -1};
    for (const Vector3& p : at) {
        Vertex3D v;
        std::memset((void*)&v, 0, sizeof v);
        v.position = v.transformedPosition = p;
        c.vertices.Append(v);
    }
    CClipTriangleList list;
    const int faces[2][3] = {{0, 65541, 2}, {1, 5, 6}};
    double before = 0;
    for (const auto& f : faces) {
        ClipTriangle t{};
        for (int k = 0; k < 3; k++) {
            t.index[k] = f[k];
            t.vertex[k] = &c.vertices.GetAt(f[k])->value;
        }
        before += TriangleArea(at[(size_t)f[0]], at[(size_t)f[1]], at[(size_t)f[2]]);
        list.Append(t);
    }
    c.ClipTriangleListByTree(-1.0f, c.root, &list);
    EXPECT_EQ(c.vertices.GetCount(), 65542 + 4);
    double after = 0;
    for (CClipTriangleList* l : {&c.insideTriangles, &c.outsideTriangles})
        for (auto* n = l->first; n; n = n->next)
            after += TriangleArea(n->value.vertex[0]->position, n->value.vertex[1]->position, n->value.vertex[2]->position);
    EXPECT_NEAR(after, before, 1e-4);
    list.Clear();
    c.insideTriangles.Clear();
    c.outsideTriangles.Clear();
    c.vertices.Clear();
    c.FreeTreeAndPlanes();
}

// The list clip makes one vertex per cut edge: two triangles of a quad cut across share the
// vertex on their common edge.
TEST(ClipByTree, ListClipSharesTheVertexOfACommonEdge)
{
    CCSGContext c;
    HalfSpaceTree(c);
    const Vector3 corners[4] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, 1}};
    for (const Vector3& p : corners) {
        Vertex3D v;
        std::memset((void*)&v, 0, sizeof v);
        v.position = v.transformedPosition = p;
        v.uv1[0] = p.y;
        c.vertices.Append(v);
    }
    CClipTriangleList list;
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& f : faces) {
        ClipTriangle t{};
        for (int k = 0; k < 3; k++) {
            t.index[k] = f[k];
            t.vertex[k] = &c.vertices.GetAt(f[k])->value;
        }
        list.Append(t);
    }
    c.ClipTriangleListByTree(-1.0f, c.root, &list);
    // Cut edges: 1-2, 0-2 (shared) and 3-0.
    EXPECT_EQ(c.vertices.GetCount(), 7);
    EXPECT_EQ(c.vertexCount, 7);
    EXPECT_EQ(list.GetCount(), 2);
    double inside = 0, outside = 0;
    for (CClipTriangleList* l : {&c.insideTriangles, &c.outsideTriangles})
        for (auto* n = l->first; n; n = n->next) {
            const ClipTriangle& t = n->value;
            EXPECT_EQ(t.vertex[0], &c.vertices.GetAt(t.index[0])->value);
            const double area =
                TriangleArea(t.vertex[0]->position, t.vertex[1]->position, t.vertex[2]->position);
            (l == &c.insideTriangles ? inside : outside) += area;
            for (int k = 0; k < 3; k++) {
                const Vertex3D& v = *t.vertex[k];
                EXPECT_NEAR(v.uv1[0], v.position.y, 1e-5);
                if (l == &c.insideTriangles) EXPECT_LE(v.position.z, 1e-5f);
                else EXPECT_GE(v.position.z, -1e-5f);
            }
        }
    const double half = 2.0 * std::sqrt(8.0) / 2.0;
    EXPECT_NEAR(inside, half, 1e-4);
    EXPECT_NEAR(outside, half, 1e-4);

    // The whole-triangle classifications of the same list: by corners and by centroid.
    c.insideTriangles.Clear();
    c.outsideTriangles.Clear();
    c.ClassifyTriangleListByTree(1.0f, c.root, &list);
    EXPECT_EQ(c.outsideTriangles.GetCount(), 2);
    c.insideTriangles.Clear();
    c.outsideTriangles.Clear();
    c.ClassifyTriangleListByCentroid(-1.0f, c.root, &list);
    EXPECT_EQ(c.insideTriangles.GetCount(), 1); // centroid of 0-1-2 lies below z = 0
    EXPECT_EQ(c.outsideTriangles.GetCount(), 1);

    list.Clear();
    c.insideTriangles.Clear();
    c.outsideTriangles.Clear();
    c.vertices.Clear();
    c.FreeTreeAndPlanes();
}

TEST(ClipByTree, SamplingFindsInsideAndOutsidePoints)
{
    CCSGContext c;
    CubeTree tree(c);
    Vertex3D v[3];
    ClipTriangle t{};
    for (int k = 0; k < 3; k++) t.vertex[k] = &v[k];
    struct Case {
        const char* name;
        Vector3 a, b, d;
        bool anyInside, anyOutside;
    };
    const Case cases[] = {
        {"inside", {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, true, false},
        {"outside", {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, false, true},
        {"across", {0, 0, 0}, {3, 0, 0}, {0, 3, 0}, true, true},
        // Only the far corner pokes in: found by the samples at parameter 1.
        {"corner in", {0.9f, 0.9f, 0.9f}, {3, 1, 3}, {1, 3, 3}, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        v[0].transformedPosition = k.a;
        v[1].transformedPosition = k.b;
        v[2].transformedPosition = k.d;
        EXPECT_EQ(c.HasSampleInside(&t), k.anyInside);
        EXPECT_EQ(c.HasSampleOutside(&t), k.anyOutside);
    }
    c.FreeTreeAndPlanes();
    EXPECT_TRUE(c.HasSampleInside(&t));
    EXPECT_TRUE(c.HasSampleOutside(&t));
}

// A tree whose back children form a chain far deeper than any stack could recurse: the
// queries, the walks and the freeing go down it without running out of stack.
TEST(ClipByTree, DeepBackChainsNeedNoDeepStack)
{
    constexpr int DEPTH = 300000;
    CCSGContext c;
    SolidTreeNode** link = &c.root;
    for (int i = 0; i < DEPTH; i++) {
        // Planes x = -i / DEPTH facing +x: each cuts off a thin slab in front.
        SolidTreeNode* n = new SolidTreeNode{};
        n->kind = SOLID_SPLIT;
        n->a = 1;
        n->d = (float)i / DEPTH;
        n->front = new SolidTreeNode{nullptr, nullptr, 0, 0, 0, 0, SOLID_OUTSIDE};
        *link = n;
        link = &n->back;
    }
    *link = new SolidTreeNode{nullptr, nullptr, 0, 0, 0, 0, SOLID_INSIDE};
    EXPECT_TRUE(c.IsPointInside(-2, 0, 0));
    EXPECT_TRUE(c.IsPointOutside(0.5f, 0, 0));

    Arrays arrays(16, 16);
    arrays.Attach(c);
    arrays.AddTriangle(c, arrays.AddVertex(c, {-3, 0, 0}), arrays.AddVertex(c, {-3, 1, 0}),
                       arrays.AddVertex(c, {-3, 0, 1}));
    // The walk state (depth × 2 + side) has room for 16,383 levels; deeper walks stop with a
    // message instead of running on with wrapped states.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.ClipTrianglesByTree(0, 0, c.root, -1.0f));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("deeper"), std::string::npos);

    CClipTriangleList list;
    list.Append(c.triangles[0]);
    c.ClipTriangleListByTree(-1.0f, c.root, &list);
    c.ClassifyTriangleListByCentroid(-1.0f, c.root, &list);
    EXPECT_EQ(c.insideTriangles.GetCount(), 2);
    list.Clear();
    c.insideTriangles.Clear();
    c.FreeTreeAndPlanes();
}
