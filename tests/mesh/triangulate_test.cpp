// Triangulation of single loops and of outlines with holes.

#include "mesh/object3d.h"
#include "mesh/polygon.h"
#include "mesh/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Outputs {
    std::vector<Vertex3D> vertices = std::vector<Vertex3D>(64);
    std::vector<ClipTriangle> triangles = std::vector<ClipTriangle>(64);
    int vertexCount = 0;
    int triangleCount = 0;
};

std::vector<Vertex3D> Points(std::initializer_list<Vector3> ps)
{
    std::vector<Vertex3D> v;
    for (const Vector3& p : ps) {
        Vertex3D x;
        x.position = p;
        v.push_back(x);
    }
    return v;
}

void Fill(CIntList& loop, std::initializer_list<int> values)
{
    for (const int v : values) loop.Append(v);
}

// Area of output triangle t, signed as it turns about +z.
double TriangleArea(const Outputs& o, int t)
{
    const Vector3 a = o.vertices[o.triangles[t].index[0]].position;
    const Vector3 b = o.vertices[o.triangles[t].index[1]].position;
    const Vector3 c = o.vertices[o.triangles[t].index[2]].position;
    return ((double)(b.x - a.x) * (c.y - a.y) - (double)(b.y - a.y) * (c.x - a.x)) / 2;
}

// Area of the output triangles, each signed as it turns about +z.
double Area(const Outputs& o)
{
    double sum = 0;
    for (int t = 0; t < o.triangleCount; ++t) sum += TriangleArea(o, t);
    return sum;
}

// Triangulates an outline and its holes (their vertex numbers in v) and expects success, the
// signed area given and no triangle turned over.
void ExpectTiled(std::vector<Vertex3D>& v, std::initializer_list<std::initializer_list<int>> loops, double area)
{
    CPolygonList list;
    for (const std::initializer_list<int>& loop : loops) Fill(list.AppendEmpty()->value.loop, loop);
    Outputs o;
    EXPECT_TRUE(TriangulatePolygonsWithHoles(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount,
                                             &o.triangleCount, 0, 0, 0, v.data(), list));
    EXPECT_NEAR(Area(o), area, 1e-5);
    for (int t = 0; t < o.triangleCount; ++t) EXPECT_LE(TriangleArea(o, t), 0.0) << "triangle " << t << " turns over";
}

} // namespace

TEST(Triangulate, SmallLoopsAndTheClosingFan)
{
    // Clockwise about +z: (0,0), (0,1), (1,1), (1,0).
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    {
        Outputs o;
        CIntList two;
        Fill(two, {0, 1});
        EXPECT_TRUE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount, &o.triangleCount,
                                       0, 0, 0, 0, v.data(), two));
        EXPECT_EQ(o.triangleCount, 0);
        EXPECT_EQ(o.vertexCount, 0);
        two.Clear();
    }
    {
        Outputs o;
        CIntList tri;
        Fill(tri, {0, 1, 2});
        EXPECT_TRUE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount, &o.triangleCount,
                                       0, 0, 0, 0, v.data(), tri));
        EXPECT_EQ(o.triangleCount, 1);
        EXPECT_EQ(o.vertexCount, 3);
        tri.Clear();
    }
    {
        // A convex quad is fanned from its first entry: no edge has a vertex beyond it.
        Outputs o;
        CIntList quad;
        Fill(quad, {0, 1, 2, 3});
        EXPECT_TRUE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount, &o.triangleCount,
                                       0, 0, 0, 0, v.data(), quad));
        ASSERT_EQ(o.triangleCount, 2);
        const int expected[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(o.triangles[t].index[k], expected[t][k]);
        quad.Clear();
    }
    {
        // Turned the other way: the same fan, reported as wrong.
        Outputs o;
        CIntList quad;
        Fill(quad, {3, 2, 1, 0});
        EXPECT_FALSE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount,
                                        &o.triangleCount, 0, 0, 0, 0, v.data(), quad));
        EXPECT_EQ(o.triangleCount, 2);
        quad.Clear();
    }
}

TEST(Triangulate, TrianglesCarryTheCallersAttributes)
{
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Outputs o;
    o.triangles[0].attribute2 = 77;
    CIntList tri;
    Fill(tri, {0, 1, 2});
    TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount, &o.triangleCount, 12, 34, (uint8_t)56,
                       (int16_t)-3, v.data(), tri);
    EXPECT_EQ(o.triangles[0].material, 12);
    EXPECT_EQ(o.triangles[0].attribute, 34);
    EXPECT_EQ(o.triangles[0].drawFlags, 56);
    EXPECT_EQ(o.triangles[0].state, -3);
    EXPECT_EQ(o.triangles[0].attribute2, 77);
    tri.Clear();
}

TEST(Triangulate, SquareWithAHoleBridgesAtTheFirstShortestPair)
{
    // Outline (0,0), (0,3), (3,3), (3,0) clockwise about +z; hole (1,1), (2,1), (2,2), (1,2).
    std::vector<Vertex3D> v = Points(
        {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    CPolygonList list;
    Fill(list.AppendEmpty()->value.loop, {0, 1, 2, 3});
    Fill(list.AppendEmpty()->value.loop, {4, 5, 6, 7});
    Outputs o;
    EXPECT_TRUE(TriangulatePolygonsWithHoles(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount,
                                             &o.triangleCount, 0, 0, 0, v.data(), list));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(o.triangleCount, 8);
    EXPECT_EQ(o.vertexCount, 8);
    EXPECT_NEAR(Area(o), -8.0, 1e-5);
    // The bridge joins (0,3) to (1,2): the loop copies the outline up to (0,3), then the hole.
    EXPECT_EQ(o.vertices[2].position.x, 1.0f);
    EXPECT_EQ(o.vertices[2].position.y, 2.0f);
}

// Holes touching the outline and one another at corners, as a merged grid region gives them
// (vertex y * 5 + x lies at (x, y)): the triangular hole touches the outline at (1,1) and the
// square hole at (2,2). A bridge from (1,1) to (2,2) for the square hole would run down the
// triangle's side and leave the triangle no corner to bridge from: it would be dropped and
// filled over.
TEST(Triangulate, HolesTouchingOtherLoopsAreAllCutOut)
{
    std::vector<Vertex3D> v(25);
    for (int i = 0; i < 25; ++i) v[i].position = Vector3{(float)(i % 5), (float)(i / 5), 0};
    ExpectTiled(v, {{1, 6, 5, 10, 16, 15, 20, 24, 4}, {7, 8, 13, 12}, {11, 6, 12}}, -14.5 + 1.0 + 0.5);
}

// The triangle hole (2,3), (2,1), (3,0) touches the outline at (3,0) and (2,3), and its side
// from (2,3) to (2,1) passes through the corner (2,2) of the other hole. Once that hole has
// joined the outline, the only bridge left for the triangle runs from (2,2) down its own side
// to (2,1): a sweep that refuses bridges along the sides of waiting holes bridges nothing, and
// the triangle is cut out only by the sweep after it, which takes that bridge.
TEST(Triangulate, AHoleWhoseOnlyBridgeRunsAlongItsOwnSideIsCutOut)
{
    std::vector<Vertex3D> v = Points({{3, 0, 0}, {0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {2, 2, 0}, {1, 1, 0}, {1, 0, 0},
                                      {2, 3, 0}, {2, 1, 0}, {3, 0, 0}});
    ExpectTiled(v, {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, -9.0 + 0.5 + 1.0);
}

// A unit square 10000 from the origin with a slit 1/256 wide cut in from its right side. At that
// distance an ear's triangle takes in points up to a hundredth outside it (the side slack is a
// millionth of the coordinates): each corner at the slit's mouth falls inside the ears beside
// the other, the slit's tip lies in the ears at the left corners, and every ear is refused. A fan
// over the whole loop would turn a triangle over across the slit; the exact ear tests that finish
// a stalled clipping tile it.
TEST(Triangulate, ASlitNarrowerThanTheSideSlackIsClippedExactly)
{
    std::vector<Vertex3D> v = Points({{10000, 0, 0}, {10000, 1, 0}, {10001, 1, 0}, {10001, 0.5f + 1.0f / 256, 0},
                                      {10000.5f, 0.5f, 0}, {10001, 0.5f, 0}, {10001, 0, 0}});
    Outputs o;
    CIntList loop;
    Fill(loop, {0, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount, &o.triangleCount,
                                   0, 0, 0, 0, v.data(), loop));
    EXPECT_EQ(o.triangleCount, 5);
    for (int t = 0; t < o.triangleCount; ++t) EXPECT_LE(TriangleArea(o, t), 0.0) << "triangle " << t << " turns over";
    EXPECT_NEAR(Area(o), -(1.0 - 0.25 / 256), 1e-6);
    loop.Clear();
}

TEST(Triangulate, TinyHolesAreDroppedButSmallRoundOnesKept)
{
    // Outline 0..3 (a 3 x 3 square); a speck hole of 0.005 and a 0.1 wide octagonal hole whose
    // edges are all shorter than 0.05.
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1, 1, 0}, {1.005f, 1, 0},
                                      {1.005f, 1.005f, 0}});
    const int ring = (int)v.size();
    for (int i = 0; i < 8; ++i) {
        const double a = -2 * M_PI * i / 8; // counter-clockwise about +z, as a hole turns
        Vertex3D x;
        x.position = Vector3{(float)(2 + 0.05 * std::cos(-a)), (float)(2 + 0.05 * std::sin(-a)), 0};
        v.push_back(x);
    }
    CPolygonList list;
    Fill(list.AppendEmpty()->value.loop, {0, 1, 2, 3});
    Fill(list.AppendEmpty()->value.loop, {4, 5, 6});
    CIntList& round = list.AppendEmpty()->value.loop;
    for (int i = 0; i < 8; ++i) round.Append(ring + i);
    Outputs o;
    o.vertices.resize(128);
    o.triangles.resize(128);
    EXPECT_TRUE(TriangulatePolygonsWithHoles(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount,
                                             &o.triangleCount, 0, 0, 0, v.data(), list));
    double octagon = 0;
    for (int i = 0; i < 8; ++i) {
        const Vector3 p = v[ring + i].position, q = v[ring + (i + 1) % 8].position;
        octagon += ((double)p.x * q.y - (double)q.x * p.y) / 2;
    }
    EXPECT_NEAR(Area(o), -9.0 + octagon, 1e-5);
    EXPECT_EQ(o.vertexCount, 12); // the speck's vertices are never copied
}

// A finely divided round hole, whose edges are all shorter than the speck limit, is still a
// hole: it is cut out of the 3 x 3 outline, not filled.
TEST(Triangulate, FinelyDividedHolesAreCutOut)
{
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}});
    CPolygonList list;
    Fill(list.AppendEmpty()->value.loop, {0, 1, 2, 3});
    CIntList& hole = list.AppendEmpty()->value.loop;
    const int sides = 400; // edges of about 0.008
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * M_PI * i / sides; // counter-clockwise about +z, as a hole turns
        Vertex3D x;
        x.position = Vector3{(float)(1.5 + 0.5 * std::cos(a)), (float)(1.5 + 0.5 * std::sin(a)), 0};
        hole.Append((int)v.size());
        v.push_back(x);
    }
    double holeArea = 0;
    for (int i = 0; i < sides; ++i) {
        const Vector3 p = v[4 + i].position, q = v[4 + (i + 1) % sides].position;
        holeArea += ((double)p.x * q.y - (double)q.x * p.y) / 2;
    }
    Outputs o;
    o.vertices.resize(1024);
    o.triangles.resize(1024);
    EXPECT_TRUE(TriangulatePolygonsWithHoles(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount,
                                             &o.triangleCount, 0, 0, 0, v.data(), list));
    EXPECT_NEAR(Area(o), -9.0 + holeArea, 1e-4);
    EXPECT_EQ(o.vertexCount, (int)v.size());
}

TEST(Triangulate, AFullOutputIsRefused)
{
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    Outputs o;
    CIntList quad;
    Fill(quad, {0, 1, 2, 3});
    EXPECT_FALSE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount, &o.triangleCount, 0,
                                    0, 0, 0, v.data(), quad, 64, 1));
    EXPECT_EQ(o.triangleCount, 1);
    quad.Clear();
    Outputs p;
    Fill(quad, {0, 1, 2, 3});
    EXPECT_FALSE(TriangulatePolygon(0, 0, 1, p.vertices.data(), p.triangles.data(), &p.vertexCount, &p.triangleCount, 0,
                                    0, 0, 0, v.data(), quad, 3, 64));
    EXPECT_EQ(p.vertexCount, 3);
    EXPECT_EQ(p.triangleCount, 0);
    quad.Clear();
}

TEST(Triangulate, IndexVariantClipsLongLoopsCompletely)
{
    // A comb of 300 teeth: far more than a fixed step budget would clip.
    std::vector<Vertex3D> v;
    CIntList loop;
    auto add = [&](float x, float y) {
        Vertex3D p;
        p.position = Vector3{x, y, 0};
        loop.Append((int)v.size());
        v.push_back(p);
    };
    add(0, 0);
    for (int i = 0; i < 300; ++i) {
        add((float)i, 1);
        add(i + 0.5f, 2);
    }
    add(300, 1);
    add(300, 0);
    const int n = loop.count;
    std::vector<ClipTriangle> out(2 * n);
    int count = 0;
    TriangulatePolygonIndices(v.data(), loop, 0, 0, 1, out.data(), 0, &count, (int)out.size());
    EXPECT_EQ(count, n - 2);
    double area = 0;
    for (int t = 0; t < count; ++t) {
        const Vector3 a = v[out[t].index[0]].position, b = v[out[t].index[1]].position, c = v[out[t].index[2]].position;
        const double s = ((double)(b.x - a.x) * (c.y - a.y) - (double)(b.y - a.y) * (c.x - a.x)) / 2;
        EXPECT_LE(s, 1e-9) << t;
        area += s;
    }
    EXPECT_NEAR(area, -(300.0 + 300 * 0.5), 1e-3);
    loop.Clear();
}

TEST(Triangulate, RaggedStarsTileExactlyAtEveryLength)
{
    // Star-shaped outlines with ragged radii: many corners are reflex and many candidate ears
    // hold other vertices. Short and long rings take different search structures; each must
    // give a tiling: every triangle turns the outline's way and, over the triangles, every
    // inner edge cancels while each outline edge is left once, in the outline's direction.
    for (const int n : {60, 800, 2500}) {
        std::vector<Vertex3D> v(n);
        CIntList loop;
        unsigned seed = 12345;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const double r = 0.5 + 0.5 * ((seed >> 8) & 0xffff) / 65535.0;
            const double angle = -2 * M_PI * i / n;
            v[i].position = Vector3{(float)(r * std::cos(angle)), (float)(r * std::sin(angle)), 0};
            loop.Append(i);
        }
        Outputs o;
        o.vertices.resize(n);
        o.triangles.resize(n);
        EXPECT_TRUE(TriangulatePolygon(0, 0, 1, o.vertices.data(), o.triangles.data(), &o.vertexCount,
                                       &o.triangleCount, 0, 0, 0, 0, v.data(), loop, n, n))
            << n;
        ASSERT_EQ(o.triangleCount, n - 2) << n;
        ASSERT_EQ(o.vertexCount, n) << n;
        std::map<std::pair<int, int>, int> edges;
        for (int t = 0; t < o.triangleCount; ++t) {
            const int* k = o.triangles[t].index;
            const Vector3 a = o.vertices[k[0]].position, b = o.vertices[k[1]].position, c = o.vertices[k[2]].position;
            EXPECT_LT(((double)(b.x - a.x) * (c.y - a.y) - (double)(b.y - a.y) * (c.x - a.x)) / 2, 0.0)
                << n << " triangle " << t;
            for (int e = 0; e < 3; ++e) {
                const int from = k[e], to = k[(e + 1) % 3];
                if (from < to) ++edges[{from, to}];
                else --edges[{to, from}];
            }
        }
        // The copies are made in loop order, so outline edge i runs from copy i to copy i + 1.
        int leftOver = 0;
        for (const auto& [edge, balance] : edges) {
            const int from = edge.first, to = edge.second;
            const int expected = to == from + 1 ? 1 : (from == 0 && to == n - 1 ? -1 : 0);
            if (balance != expected) ++leftOver;
        }
        EXPECT_EQ(leftOver, 0) << n;
        loop.Clear();
    }
}
