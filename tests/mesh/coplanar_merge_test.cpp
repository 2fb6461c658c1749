// Coplanar region merge.

#include "mesh/object3d.h"
#include "tests/mesh/mesh_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ObjectDeleter {
    void operator()(CObject3D* o) const
    {
        o->Free();
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<CObject3D, ObjectDeleter>;

void MakeTriangles(CObject3D& o, std::initializer_list<Vector3> corners, std::initializer_list<std::array<int, 3>> faces)
{
    o.Allocate((int)corners.size(), (int)faces.size());
    int i = 0;
    for (const Vector3& p : corners) {
        Vertex3D& v = o.vertices[i++];
        std::memset((void*)&v, 0, sizeof v);
        v.position = p;
    }
    i = 0;
    for (const std::array<int, 3>& f : faces) {
        Face3D& face = o.faces[i++];
        std::memset((void*)&face, 0, sizeof face);
        face.SetIndices(f[0], f[1], f[2]);
    }
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
}

// Total area of the faces, and of those facing along a direction.
double Area(const CObject3D& o)
{
    double sum = 0;
    for (int f = 0; f < o.faceCount; ++f) {
        const Vector3 a = P(o, o.faces[f].index[0]), b = P(o, o.faces[f].index[1]), c = P(o, o.faces[f].index[2]);
        sum += (double)(b - a).Cross(c - a).Length() / 2;
    }
    return sum;
}

} // namespace

TEST(CoplanarMerge, SquareOfTwoTrianglesStaysTwoTriangles)
{
    CObject3D o;
    MakeTriangles(o, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    ObjectPtr m(o.CreateCoplanarMergedCopy());
    EXPECT_EQ(m->faceCount, 2);
    EXPECT_EQ(m->vertexCount, 4);
    EXPECT_NEAR(Area(*m), 1.0, 1e-6);
    EXPECT_TRUE(FacesLinked(*m));
    o.Free();
}

TEST(CoplanarMerge, CubeGivesSixRegionsOfTwoTriangles)
{
    CObject3D cube;
    cube.MakeCube(2, 2, 2);
    ObjectPtr m(cube.CreateCoplanarMergedCopy());
    EXPECT_EQ(m->faceCount, 12);
    EXPECT_EQ(m->vertexCount, 24);
    EXPECT_NEAR(Area(*m), 24.0, 1e-4);
    EXPECT_TRUE(NormalsConsistent(*m));
    cube.Free();
}

TEST(CoplanarMerge, IsolatedTriangleIsCopiedInOrder)
{
    CObject3D o;
    MakeTriangles(o, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
    o.flipMode = 2;
    o.userWords[3] = 99;
    o.userInt1 = 7;
    o.userFlag = 1;
    ObjectPtr m(o.CreateCoplanarMergedCopy());
    ASSERT_EQ(m->faceCount, 1);
    ASSERT_EQ(m->vertexCount, 3);
    for (int k = 0; k < 3; ++k) {
        const Vector3 p = P(*m, m->faces[0].index[k]);
        const Vector3 q = P(o, k);
        EXPECT_TRUE(Near3(p, q.x, q.y, q.z, 0));
    }
    EXPECT_EQ(m->flipMode, 2);
    EXPECT_EQ(m->userWords[3], 99u);
    EXPECT_EQ(m->userInt1, 2);
    EXPECT_EQ(m->userFlag, 0);
    o.Free();
}

// A ring (a 3 x 3 square with a 1 x 1 hole) of 8 triangles keeps its hole open.
TEST(CoplanarMerge, RingKeepsItsHole)
{
    CObject3D o;
    MakeTriangles(o,
                  {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}},
                  {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
    ObjectPtr m(o.CreateCoplanarMergedCopy());
    EXPECT_NEAR(Area(*m), 8.0, 1e-5);
    EXPECT_EQ(m->vertexCount, 8);
    o.Free();
}

// A flat disc of 300 rim vertices fanned around its centre: one region whose outline runs 300
// edges is triangulated whole, covering the disc once.
TEST(CoplanarMerge, LongOutlinesStayOneLoop)
{
    const int n = 300;
    CObject3D o;
    o.Allocate(n + 1, n);
    std::memset((void*)o.vertices, 0, sizeof(Vertex3D) * (n + 1));
    std::memset((void*)o.faces, 0, sizeof(Face3D) * n);
    o.vertices[n].position = Vector3{0, 0, 0};
    double polygon = 0;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * M_PI * i / n;
        o.vertices[i].position = Vector3{(float)std::cos(a), (float)std::sin(a), 0};
    }
    for (int i = 0; i < n; ++i) {
        o.faces[i].SetIndices(n, i, (i + 1) % n);
        const Vector3 p = P(o, i), q = P(o, (i + 1) % n);
        polygon += std::fabs((double)p.x * q.y - (double)q.x * p.y) / 2;
    }
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    ObjectPtr m(o.CreateCoplanarMergedCopy());
    EXPECT_NEAR(Area(*m), polygon, 1e-4);
    // The centre is gone: only the rim is triangulated.
    EXPECT_EQ(m->vertexCount, n);
    EXPECT_EQ(m->faceCount, n - 2);
    o.Free();
}

TEST(CoplanarMerge, TagwiseMergeKeepsGroupsApartAndDropsOthers)
{
    // Two squares side by side in one plane, tagged 0 and 1, and a third square tagged 2.
    CObject3D o;
    MakeTriangles(o,
                  {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 1, 0}, {2, 0, 0}, {3, 1, 0}, {3, 0, 0}},
                  {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}, {3, 4, 5}, {5, 4, 6}, {5, 6, 7}});
    const int16_t tags[6] = {0, 0, 1, 1, 2, 2};
    for (int f = 0; f < 6; ++f) o.faces[f].tag = tags[f];
    ObjectPtr m(o.CreateTagwiseCoplanarMergedCopy(2));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->faceCount, 4);
    EXPECT_NEAR(Area(*m), 2.0, 1e-6);
    int perTag[2] = {0, 0};
    for (int f = 0; f < m->faceCount; ++f) {
        ASSERT_GE(m->faces[f].tag, 0);
        ASSERT_LE(m->faces[f].tag, 1);
        ++perTag[m->faces[f].tag];
        EXPECT_EQ(m->faces[f].tag2, 0);
    }
    EXPECT_EQ(perTag[0], 2);
    EXPECT_EQ(perTag[1], 2);

    ObjectPtr none(o.CreateTagwiseCoplanarMergedCopy(0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->faceCount, 0);
    o.Free();
}

TEST(CoplanarMerge, WeldedMergeJoinsSeparateCorners)
{
    // Two triangles of a square that share no vertices until welded.
    CObject3D o;
    MakeTriangles(o, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {3, 4, 5}});
    ObjectPtr m(o.CreateWeldedMergedCopy());
    EXPECT_EQ(m->faceCount, 2);
    EXPECT_EQ(m->vertexCount, 4);
    EXPECT_NEAR(Area(*m), 1.0, 1e-6);
    o.Free();
}

// The same ring on a tilted plane: the merge works in the plane of the faces, whatever it is.
TEST(CoplanarMerge, TiltedRingKeepsItsHole)
{
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    auto tilt = [&](float x, float y) { return Vector3{x, y * c, y * s}; };
    CObject3D o;
    MakeTriangles(o,
                  {tilt(0, 0), tilt(0, 3), tilt(3, 3), tilt(3, 0), tilt(1, 1), tilt(1, 2), tilt(2, 2), tilt(2, 1)},
                  {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
    ObjectPtr m(o.CreateCoplanarMergedCopy());
    EXPECT_NEAR(Area(*m), 8.0, 1e-4);
    EXPECT_EQ(m->vertexCount, 8);
    o.Free();
}

// Unit squares of a grid, two triangles each, on shared corners; every merged face must turn as
// the squares do and together cover them once. In the 5 x 5 grid the region has a hole and
// squares that touch only at a corner, and after bridging its ear clipping stalls with corners
// still turning the wrong way. The 4 x 4 grid is a plain outline with one square hole, whose
// bridged ring offers a flat ear at a bridge end that would leave the rest of the ring folded
// over itself. In the third grid two square holes touch at a corner, and the bridge between them
// joins two entries of that one vertex. In the first 6 x 6 grid an ear's diagonal runs exactly
// through another corner of the grid, which rounding can put a hair outside the ear. In the other
// three, holes touch each other and the outline at corners: the first two could be bridged along
// a side of the other hole, and clipping any of them can leave the ring running out to an entry
// and straight back to the shared corner.
TEST(CoplanarMerge, StalledClippingFoldsNoFace)
{
    struct Grid {
        int n;
        std::vector<int> cells;
    };
    const Grid grids[] = {
        {5, {2, 3, 5, 6, 7, 8, 9, 11, 13, 16, 17, 18, 19, 20, 23}},
        {4, {1, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15}},
        {5, {1, 6, 7, 8, 10, 11, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24}},
        {6, {0, 3, 4, 7, 8, 10, 11, 12, 15, 18, 19, 20, 22, 24, 26, 27, 31, 32, 35}},
        {6, {0, 1, 7, 8, 9, 10, 12, 13, 14, 16, 17, 19, 21, 22, 24, 25, 26, 29, 30, 34}},
        {6, {1, 2, 3, 4, 7, 8, 10, 12, 13, 15, 16, 19, 20, 23, 24, 25, 26, 29, 30, 32, 33, 35}},
        {6, {0, 1, 4, 6, 7, 8, 9, 11, 13, 15, 16, 18, 19, 21, 22, 24, 26, 27, 28, 30, 31, 33, 34, 35}},
    };
    for (const Grid& g : grids) {
        const int n = g.n;
        const int cellCount = (int)g.cells.size();
        CObject3D o;
        o.Allocate((n + 1) * (n + 1), 2 * cellCount);
        std::memset((void*)o.vertices, 0, sizeof(Vertex3D) * (n + 1) * (n + 1));
        std::memset((void*)o.faces, 0, sizeof(Face3D) * 2 * cellCount);
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) o.vertices[y * (n + 1) + x].position = Vector3{(float)x, (float)y, 0};
        for (int i = 0; i < cellCount; ++i) {
            const int a = (g.cells[i] / n) * (n + 1) + g.cells[i] % n, b = a + 1, d = a + n + 1, e = d + 1;
            o.faces[2 * i].SetIndices(a, d, e);
            o.faces[2 * i + 1].SetIndices(a, e, b);
        }
        o.LinkFaceVertices();
        o.ComputeNormals(-1);
        ObjectPtr m(o.CreateCoplanarMergedCopy());
        double area = 0;
        for (int f = 0; f < m->faceCount; ++f) {
            const Vector3 a = P(*m, m->faces[f].index[0]), b = P(*m, m->faces[f].index[1]),
                          c = P(*m, m->faces[f].index[2]);
            // Twice the area about +z, positive for a face turning as the squares do.
            const double turn = (double)(c.x - a.x) * (b.y - a.y) - (double)(c.y - a.y) * (b.x - a.x);
            EXPECT_GE(turn, 0.0) << n << " x " << n << " grid: face " << f << " folds over";
            area += turn / 2;
        }
        EXPECT_NEAR(area, (double)cellCount, 1e-4) << n << " x " << n << " grid";
        o.Free();
    }
}

// Every triangle of eight points in general position (no four in a plane): 56 regions of one
// face each, so each point is copied into 21 regions, more than a fixed room of 16 copies per
// source vertex holds. Every face comes through as it was.
TEST(CoplanarMerge, VerticesSharedByManyRegionsAreAllCopied)
{
    const int points = 8;
    std::vector<std::array<int, 3>> triangles;
    for (int a = 0; a < points; ++a)
        for (int b = a + 1; b < points; ++b)
            for (int c = b + 1; c < points; ++c) triangles.push_back({a, b, c});
    CObject3D o;
    o.Allocate(points, (int)triangles.size());
    std::memset((void*)o.vertices, 0, sizeof(Vertex3D) * points);
    std::memset((void*)o.faces, 0, sizeof(Face3D) * triangles.size());
    for (int i = 0; i < points; ++i) {
        const float t = (float)(i + 1);
        o.vertices[i].position = Vector3{t, t * t / 8, t * t * t / 64};
    }
    for (size_t f = 0; f < triangles.size(); ++f)
        o.faces[f].SetIndices(triangles[f][0], triangles[f][1], triangles[f][2]);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    const double area = Area(o);
    ObjectPtr m(o.CreateCoplanarMergedCopy());
    EXPECT_EQ(m->faceCount, (int)triangles.size());
    EXPECT_EQ(m->vertexCount, 3 * (int)triangles.size());
    EXPECT_NEAR(Area(*m), area, 1e-3);
    o.Free();
}

// 32,768 faces on one triangle's corners, the first turned the other way and the rest stacked:
// faces that run the same way share no edge, so each is its own region, one more than the 16-bit
// region numbers hold, and each finds its neighbours at the front of the array, so numbering
// them all is quick. Both merges refuse the object rather than drop the faces past the last
// number.
TEST(CoplanarMerge, RegionsBeyondSixteenBitsAreRefused)
{
    const int faces = 32768;
    CObject3D o;
    StackFacesOnOneTriangle(o, faces);
    EXPECT_EQ(o.CreateCoplanarMergedCopy(), nullptr);
    for (int f = 0; f < faces; ++f) o.faces[f].tag = 0;
    EXPECT_EQ(o.CreateTagwiseCoplanarMergedCopy(1), nullptr);
    o.Free();
}
