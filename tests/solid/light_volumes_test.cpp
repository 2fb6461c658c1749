#include "solid/csg_context.h"

#include "mesh/edge_list.h"
#include "mesh/face_tree.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A flat caster in the plane z = 0 from a grid of unit squares; each square is two faces wound so
// that the engine's face normal, normalise((v2 - v0) x (v1 - v0)), points up to +z.
struct Caster {
    CObject3D object;
    std::vector<std::pair<int, int>> squares;

    explicit Caster(std::vector<std::pair<int, int>> cells) : squares(std::move(cells))
    {
        object.Allocate(4 * (int)squares.size(), 2 * (int)squares.size());
        std::memset((void*)object.vertices, 0, sizeof(Vertex3D) * (size_t)object.vertexCount);
        for (size_t s = 0; s < squares.size(); s++) {
            const float x = (float)squares[s].first, y = (float)squares[s].second;
            const int v = 4 * (int)s;
            object.vertices[v].SetPosition(x, y, 0);
            object.vertices[v + 1].SetPosition(x, y + 1, 0);
            object.vertices[v + 2].SetPosition(x + 1, y + 1, 0);
            object.vertices[v + 3].SetPosition(x + 1, y, 0);
            object.faces[2 * s].SetIndices(v, v + 1, v + 2);
            object.faces[2 * s + 1].SetIndices(v, v + 2, v + 3);
        }
        Weld();
        object.LinkFaceVertices();
        object.ComputeNormals(-1);
        object.TransformByPose();
    }
    ~Caster() { object.Free(); }

    // Corners at one place share one index, so the squares form one connected surface.
    void Weld()
    {
        for (int f = 0; f < object.faceCount; f++)
            for (int k = 0; k < 3; k++) {
                const Vector3 p = object.vertices[object.faces[f].index[k]].position;
                for (int v = 0; v < object.vertexCount; v++) {
                    const Vector3 q = object.vertices[v].position;
                    if (q.x == p.x && q.y == p.y && q.z == p.z) {
                        object.faces[f].index[k] = v;
                        break;
                    }
                }
            }
    }

    // Whether the ray from the light through the point meets the caster.
    bool RayHits(Vector3 light, Vector3 point) const
    {
        const float t = light.z / (light.z - point.z);
        const float x = light.x + t * (point.x - light.x), y = light.y + t * (point.y - light.y);
        for (const auto& s : squares)
            if (x > s.first && x < s.first + 1 && y > s.second && y < s.second + 1) return true;
        return false;
    }

    // Distance of the ray's crossing from the caster's outline, to leave out grazing rays.
    float MarginOfRay(Vector3 light, Vector3 point) const
    {
        const float t = light.z / (light.z - point.z);
        const float x = light.x + t * (point.x - light.x), y = light.y + t * (point.y - light.y);
        float margin = 1e9f;
        for (float g = -10; g <= 10; g += 1.0f) margin = std::min({margin, std::fabs(x - g), std::fabs(y - g)});
        return margin;
    }
};

float Area(const ShadowTriangle& t)
{
    const Vector3 a{t.corner[0], t.corner[1], t.corner[2]}, b{t.corner[3], t.corner[4], t.corner[5]},
                  c{t.corner[6], t.corner[7], t.corner[8]};
    return 0.5f * (b - a).Cross(c - a).Length();
}

// Random points below the caster (beyond it, seen from a light above).
std::vector<Vector3> PointsBelow(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xy(-3.0f, 5.0f), z(-4.0f, -0.05f);
    std::vector<Vector3> points;
    for (int i = 0; i < count; i++) points.push_back({xy(rng), xy(rng), z(rng)});
    return points;
}

} // namespace

TEST(BuildFaceLightVolume, PointsBeyondTheFaceAreInsideExactlyWhenTheirRayMeetsIt)
{
    Caster caster({{0, 0}});
    const Vector3 light{0.3f, 0.2f, 3.0f};
    CCSGContext c;
    SolidTreeNode* front = c.BuildFaceLightVolume(&caster.object, 0, 0, light.x, light.y, light.z);
    ASSERT_NE(c.root, nullptr);
    EXPECT_EQ(front, c.root->front);
    EXPECT_EQ(front->kind, SOLID_OUTSIDE);
    // Three planes in a chain, all through the light.
    SolidTreeNode* n = c.root;
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(n->kind, SOLID_SPLIT);
        EXPECT_NEAR(n->a * light.x + n->b * light.y + n->c * light.z + n->d, 0.0f, 1e-5f);
        EXPECT_EQ(n->front->kind, SOLID_OUTSIDE);
        n = n->back;
    }
    EXPECT_EQ(n->kind, SOLID_INSIDE);

    // Face 0 is the triangle (0,0) (0,1) (1,1) of the unit square.
    Caster triangle({{0, 0}});
    triangle.object.faceCount = 1;
    int inside = 0, checked = 0;
    for (const Vector3& p : PointsBelow(3000, 5)) {
        const float t = light.z / (light.z - p.z);
        const float x = light.x + t * (p.x - light.x), y = light.y + t * (p.y - light.y);
        const float margin = std::min({std::fabs(x), std::fabs(y - 1), std::fabs(y - x)});
        if (margin < 1e-3f) continue;
        const bool hits = x > 0 && y < 1 && y > x;
        EXPECT_EQ(c.IsPointInside(p.x, p.y, p.z), hits) << p.x << " " << p.y << " " << p.z;
        inside += hits;
        checked++;
    }
    EXPECT_GT(inside, 50);
    EXPECT_GT(checked - inside, 50);
    // Between the light and the face the pyramid is inside too; beside it, outside.
    EXPECT_TRUE(c.IsPointInside(0.3f * 0.5f + 0.3f * 0.5f, 0.2f * 0.5f + 0.7f * 0.5f, 1.5f));
    EXPECT_FALSE(c.IsPointInside(5, 5, 1.5f));
    c.FreeTree(c.root);
    c.root = nullptr;

    // An index that names no face builds nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.BuildFaceLightVolume(&caster.object, 7, 0, light.x, light.y, light.z), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(c.root, nullptr);
}

// A region's tree agrees with a ray test against the region on random points beyond it, for a
// convex and for a non-convex (L-shaped) caster; the sign swaps inside and outside.
TEST(BuildRegionShadowTree, ShadowedPointsAgreeWithRayTest)
{
    const std::vector<std::vector<std::pair<int, int>>> shapes = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}},
    };
    for (const auto& shape : shapes) {
        Caster caster(shape);
        // The region's outline: the faces' edges that are met once, traced in face winding.
        FaceRegion region;
        region.loops = new CPolygonList;
        {
            CEdgeList edges(3 * caster.object.faceCount);
            for (int f = 0; f < caster.object.faceCount; f++)
                for (int k = 0; k < 3; k++) edges.Add(caster.object.faces[f].index[k], caster.object.faces[f].index[(k + 1) % 3]);
            CIntList& loop = region.loops->AppendEmpty()->value.loop;
            int at = edges.items[0].a;
            for (int i = 0; i < edges.count; i++) {
                loop.Append(at);
                at = edges.items[edges.FindUnflaggedFrom(at)].b;
            }
        }
        const Vector3 light{0.7f, 1.1f, 4.0f};
        for (const float sign : {-1.0f, 1.0f}) {
            CCSGContext c;
            c.BuildRegionShadowTree(sign, &caster.object, &region, 1.0f, light.x, light.y, light.z);
            ASSERT_NE(c.root, nullptr);
            int shadowed = 0;
            for (const Vector3& p : PointsBelow(3000, 11)) {
                if (caster.MarginOfRay(light, p) < 1e-3f) continue;
                const bool hits = caster.RayHits(light, p);
                // With the sign -1 the side planes face out of the shadow, whose cells are inside.
                EXPECT_EQ(sign < 0 ? c.IsPointInside(p.x, p.y, p.z) : c.IsPointOutside(p.x, p.y, p.z), hits)
                    << p.x << " " << p.y << " " << p.z;
                shadowed += hits;
            }
            EXPECT_GT(shadowed, 100);
            c.FreeTree(c.root);
            c.root = nullptr;
        }
    }
}

TEST(BuildRegionShadowTree, OneTriangleGivesThreeSidesWithTheFirstAtTheRoot)
{
    Caster caster({{0, 0}});
    FaceRegion region;
    region.loops = new CPolygonList;
    CIntList& loop = region.loops->AppendEmpty()->value.loop;
    for (int k = 0; k < 3; k++) loop.Append(caster.object.faces[0].index[k]);
    const Vector3 light{0.2f, 0.5f, 2.0f};
    CCSGContext c;
    c.BuildRegionShadowTree(-1.0f, &caster.object, &region, 1.0f, light.x, light.y, light.z);
    ASSERT_NE(c.root, nullptr);
    // The root's plane holds the light and the first loop edge.
    const Vector3 f = caster.object.vertices[caster.object.faces[0].index[0]].transformedPosition;
    const Vector3 s = caster.object.vertices[caster.object.faces[0].index[1]].transformedPosition;
    for (const Vector3& p : {light, f, s})
        EXPECT_NEAR(c.root->a * p.x + c.root->b * p.y + c.root->c * p.z + c.root->d, 0.0f, 1e-5f);
    c.CollectTreePlanes(c.root);
    EXPECT_EQ(c.planes.count, 3);
    c.FreeTreeAndPlanes();
}

TEST(BuildRegionShadowTree, OversizedRegionFailsCleanly)
{
    // A loop of 600 vertices round a circle does not fit the 512-entry pools.
    const int n = 600;
    CObject3D o;
    o.Allocate(n, 0);
    std::memset((void*)o.vertices, 0, sizeof(Vertex3D) * n);
    FaceRegion region;
    region.loops = new CPolygonList;
    CIntList& loop = region.loops->AppendEmpty()->value.loop;
    for (int i = 0; i < n; i++) {
        const float a = 6.2831853f * (float)i / n;
        o.vertices[i].transformedPosition = Vector3{std::cos(a), std::sin(a), 0};
        loop.Append(i);
    }
    CCSGContext c;
    testing::internal::CaptureStderr();
    c.BuildRegionShadowTree(-1.0f, &o, &region, 1.0f, 0, 0, 3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.root, nullptr);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    o.Free();
}

// A face number or a loop vertex the object does not have gives no tree and one line.
TEST(BuildRegionShadowTree, IndicesOutsideTheObjectAreRefused)
{
    CObject3D o;
    o.MakeCube(1, 1, 1);
    o.TransformByPose();
    CCSGContext c;
    for (const int face : {-1, o.faceCount}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.BuildFaceLightVolume(&o, face, 0, 0, 0, 5), nullptr) << face;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << face;
        EXPECT_EQ(c.root, nullptr);
    }
    for (const int vertex : {-1, o.vertexCount}) {
        FaceRegion region;
        region.loops = new CPolygonList;
        CIntList& loop = region.loops->AppendEmpty()->value.loop;
        for (const int i : {0, 1, vertex}) loop.Append(i);
        testing::internal::CaptureStderr();
        c.BuildRegionShadowTree(-1.0f, &o, &region, 1.0f, 0, 0, 5);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << vertex;
        EXPECT_EQ(c.root, nullptr) << vertex;
    }
    o.Free();
}

TEST(SplitShadowTriangle, AssignsSidesAndCutsStraddlingTriangles)
{
    std::vector<ShadowTriangle> pool(SHADOW_POOL_SIZE);
    auto make = [](Vector3 a, Vector3 b, Vector3 d) {
        ShadowTriangle t{};
        const Vector3 p[3] = {a, b, d};
        for (int k = 0; k < 3; k++) {
            t.corner[3 * k] = p[k].x;
            t.corner[3 * k + 1] = p[k].y;
            t.corner[3 * k + 2] = p[k].z;
        }
        t.normal[2] = 1;
        return t;
    };
    // Plane x = 0; depth 1 gives the back state 4 and the front state 5.
    const struct {
        const char* what;
        Vector3 a, b, d;
        int state, back, front, added;
    } cases[] = {
        {"wholly behind", {-1, 0, 0}, {-2, 0, 0}, {-1, 1, 0}, 4, 1, 0, 0},
        {"wholly in front", {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, 5, 0, 1, 0},
        {"one corner barely in front", {0.001f, 0, 0}, {-1, 0, 0}, {-1, 1, 0}, 4, 1, 0, 0},
        {"one corner barely behind", {-0.001f, 0, 0}, {1, 0, 0}, {1, 1, 0}, 5, 0, 1, 0},
        {"one corner in front, cut", {1, 0, 0}, {-1, 0, 0}, {-1, 1, 0}, 5, 2, 1, 2},
        {"one corner behind, cut", {-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, 4, 1, 2, 2},
    };
    for (const auto& k : cases) {
        ShadowTriangle t = make(k.a, k.b, k.d);
        int count = 10, back = 0, front = 0;
        ASSERT_TRUE(SplitShadowTriangle(&t, pool.data(), 1.0f, 1, 0, 0, 0, &count, 1, &back, &front)) << k.what;
        EXPECT_EQ(t.state, k.state) << k.what;
        EXPECT_EQ(back, k.back) << k.what;
        EXPECT_EQ(front, k.front) << k.what;
        EXPECT_EQ(count, 10 + k.added) << k.what;
        if (k.added) {
            EXPECT_EQ(pool[10].state, pool[11].state) << k.what;
            EXPECT_NE(pool[10].state, t.state) << k.what;
            // The three pieces tile the triangle, each on one side of x = 0.
            const ShadowTriangle original = make(k.a, k.b, k.d);
            float area = 0.0f;
            for (const ShadowTriangle* piece : {&t, &pool[10], &pool[11]}) {
                area += Area(*piece);
                float lo = 1e9f, hi = -1e9f;
                for (int c = 0; c < 3; c++) {
                    lo = std::min(lo, piece->corner[3 * c]);
                    hi = std::max(hi, piece->corner[3 * c]);
                }
                EXPECT_TRUE(lo >= -1e-6f || hi <= 1e-6f) << k.what;
            }
            EXPECT_NEAR(area, Area(original), 1e-6f) << k.what;
        }
    }
    // A cut that needs two more entries of a full pool fails and changes nothing.
    ShadowTriangle t = make({1, 0, 0}, {-1, 0, 0}, {-1, 1, 0});
    const ShadowTriangle before = t;
    int count = SHADOW_POOL_SIZE - 1, back = 0, front = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SplitShadowTriangle(&t, pool.data(), 1.0f, 1, 0, 0, 0, &count, 1, &back, &front));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(count, SHADOW_POOL_SIZE - 1);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

TEST(ShadowTriangleMatches, SideMinusOneTakesEveryAssignedState)
{
    const struct {
        int side, depth, state;
        bool expected;
    } cases[] = {
        {-1, 0, 0, true}, {-1, 3, 7, true}, {-1, 0, -1, false}, {0, 2, 4, true},
        {1, 2, 5, true},  {0, 2, 5, false}, {1, 1, 5, false},  {0, 0, -1, false},
    };
    for (const auto& k : cases) EXPECT_EQ(ShadowTriangleMatches(k.side, k.depth, k.state), k.expected);
}

TEST(BuildEdgeShadowTree, OutlineOfATaggedGroupGivesOneSidePerBoundaryEdge)
{
    Caster caster({{0, 0}, {1, 0}});
    // Tag the first square (two faces with a common edge) only.
    for (int f = 0; f < caster.object.faceCount; f++) caster.object.faces[f].tag = f < 2 ? 4 : 0;
    const Vector3 light{0.5f, 0.5f, 3.0f};
    CCSGContext c;
    c.BuildEdgeShadowTree(&caster.object, 0, 1.0f, light.x, light.y, light.z, 4, -1.0f);
    ASSERT_NE(c.root, nullptr);
    c.CollectTreePlanes(c.root);
    EXPECT_EQ(c.planes.count, 4);
    // Points below the tagged square are inside, points below the other one are not.
    Caster tagged({{0, 0}});
    int shadowed = 0;
    for (const Vector3& p : PointsBelow(2000, 3)) {
        if (tagged.MarginOfRay(light, p) < 1e-3f) continue;
        const bool hits = tagged.RayHits(light, p);
        EXPECT_EQ(c.IsPointInside(p.x, p.y, p.z), hits) << p.x << " " << p.y << " " << p.z;
        shadowed += hits;
    }
    EXPECT_GT(shadowed, 30);
    c.FreeTreeAndPlanes();

    // No tagged face: no tree.
    c.BuildEdgeShadowTree(&caster.object, 0, 1.0f, light.x, light.y, light.z, 9, -1.0f);
    EXPECT_EQ(c.root, nullptr);
}

// What a shadow builder does with a light volume: collect its planes, cut a receiver by them and
// keep the pieces whose centroid lies inside. The shadowed area is the caster's outline projected
// from the light onto the receiver.
TEST(BuildFaceLightVolume, CutsAReceiverIntoItsProjectedShadow)
{
    Caster caster({{0, 0}});
    const Vector3 light{0.3f, 0.2f, 3.0f};
    CCSGContext c;
    c.BuildFaceLightVolume(&caster.object, 0, light.x, light.y, light.z);
    c.CollectTreePlanes(c.root);
    ASSERT_EQ(c.planes.count, 3);

    // A receiver square of side 8 at z = -1, as two triangles.
    std::vector<Vertex3D> vertices(64);
    std::vector<ClipTriangle> triangles(64);
    const Vector3 corners[4] = {{-4, -4, -1}, {-4, 4, -1}, {4, 4, -1}, {4, -4, -1}};
    for (int v = 0; v < 4; v++) {
        std::memset((void*)&vertices[(size_t)v], 0, sizeof(Vertex3D));
        vertices[(size_t)v].transformedPosition = corners[v];
        vertices[(size_t)v].uv0[0] = corners[v].x;
    }
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; t++) {
        std::memset((void*)&triangles[(size_t)t], 0, sizeof(ClipTriangle));
        for (int k = 0; k < 3; k++) {
            triangles[(size_t)t].index[k] = faces[t][k];
            triangles[(size_t)t].vertex[k] = &vertices[(size_t)faces[t][k]];
        }
    }
    c.vertexArray = vertices.data();
    c.vertexCount = 4;
    c.vertexCapacity = (int)vertices.size();
    c.triangles = triangles.data();
    c.triangleCapacity = (int)triangles.size();
    const int n = c.SplitTrianglesByPlanesWithUV(0, triangles.data(), 2, -1.0f);
    ASSERT_GT(n, 2);

    float shadowed = 0.0f, total = 0.0f;
    for (int i = 0; i < n; i++) {
        const Vector3 a = triangles[(size_t)i].vertex[0]->transformedPosition;
        const Vector3 b = triangles[(size_t)i].vertex[1]->transformedPosition;
        const Vector3 d = triangles[(size_t)i].vertex[2]->transformedPosition;
        const float area = 0.5f * (b - a).Cross(d - a).Length();
        total += area;
        if (c.IsTriangleInside(c.root, &triangles[(size_t)i])) shadowed += area;
    }
    for (int v = 4; v < c.vertexCount; v++)
        EXPECT_NEAR(vertices[(size_t)v].uv0[0], vertices[(size_t)v].transformedPosition.x, 1e-5f);
    EXPECT_NEAR(total, 64.0f, 1e-3f);
    // The shadow is the caster triangle (area 1/2) scaled by 4/3 about the light.
    EXPECT_NEAR(shadowed, 0.5f * (4.0f / 3.0f) * (4.0f / 3.0f), 1e-4f);
    c.FreeTreeAndPlanes();
}
