/*
 * Checks the spatial trees, their regions and the object instances built on them, in good part by
 * brute force: a query runs on random geometry and whatever an independent geometric test finds
 * must be in its answer. Those random checks are one-sided, so a query may return extra faces or
 * regions but may not miss one. SplitPlanes reads the planes out of a built tree and RandomVolume
 * puts query points exactly on them, because ties are where a descent could skip a child.
 * Generators are seeded with constants, so failures repeat. Trees and objects are released by
 * hand, the tree before its object.
 */
#include "mesh/edge_list.h"
#include "mesh/face_tree.h"
#include "mesh/object3d.h"
#include "mesh/object_instance.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

// Random triangles of up to two units in a ten-unit box, linked.
void MakeRandomTriangles(CObject3D& o, std::mt19937& rng, int n)
{
    // Centres stay within 5 of the origin and corners within 1 of their centre on each axis, so
    // coordinates reach 6 at most. The queries below draw their centres from the same -6 to 6.
    std::uniform_real_distribution<float> where(-5.0f, 5.0f), offset(-1.0f, 1.0f);
    o.Allocate(3 * n, n);
    for (int f = 0; f < n; f++) {
        const Vector3 c{where(rng), where(rng), where(rng)};
        // Braced initialisers are evaluated left to right, which keeps the order of the draws
        // fixed for a given seed.
        for (int k = 0; k < 3; k++) o.vertices[3 * f + k].position = c + Vector3{offset(rng), offset(rng), offset(rng)};
        // No two faces share a vertex: face 2 uses 6, 7 and 8.
        o.faces[f].SetIndices(3 * f, 3 * f + 1, 3 * f + 2);
        o.faces[f].tag = 0;
    }
    o.LinkFaceVertices();
}

// Separating-axis test between a triangle and the convex hull of five points: the candidate axes
// are the triangle's normal, the normals of every triple of points and the crosses of every
// point-to-point direction with every triangle edge. Touching counts as meeting.
bool TriangleMeetsHull(const Vector3 t[3], const Vector3 p[5])
{
    // Comes to 41 axes: 1 triangle normal, 10 triples of points and 10 point pairs times 3 edges.
    // Some triples and pairs are not faces or edges of the hull, but an extra axis does no harm,
    // since a gap along whichever axis proves the shapes apart.
    std::vector<Vector3> axes;
    axes.push_back((t[1] - t[0]).Cross(t[2] - t[0]));
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++) {
            for (int k = j + 1; k < 5; k++) axes.push_back((p[j] - p[i]).Cross(p[k] - p[i]));
            for (int e = 0; e < 3; e++) axes.push_back((p[j] - p[i]).Cross(t[(e + 1) % 3] - t[e]));
        }
    for (const Vector3 a : axes) {
        const double len = a.Length();
        // Repeated or collinear points give a zero cross product, which has no direction and would
        // divide by zero below. Skipping it can only push the answer towards "meets".
        if (len < 1e-9) continue;
        // Both intervals start inverted, so the first projected point sets both ends.
        double tlo = 1e30, thi = -1e30, plo = 1e30, phi = -1e30;
        for (int k = 0; k < 3; k++) {
            // Dividing by the axis length turns the projection into a distance, so the tolerance
            // below means the same on a long axis as on a short one.
            const double d = (double)a.Dot(t[k]) / len;
            tlo = std::min(tlo, d);
            thi = std::max(thi, d);
        }
        for (int k = 0; k < 5; k++) {
            const double d = (double)a.Dot(p[k]) / len;
            plo = std::min(plo, d);
            phi = std::max(phi, d);
        }
        // Only a gap wider than 1e-4 separates the shapes; intervals that end 0.00005 apart still
        // count as touching.
        if (thi < plo - 1e-4 || phi < tlo - 1e-4) return false;
    }
    return true;
}

// Collects each split as an axis and the coordinate where it cuts, parent before children. Leaves
// and null children end the recursion, so a tree that is one leaf yields an empty list.
void SplitPlanes(const FaceTreeNode* n, std::vector<std::pair<int, float>>& out)
{
    if (!n || n->kind != FACE_TREE_SPLIT) return;
    const int axis = n->plane[0] != 0 ? 0 : n->plane[1] != 0 ? 1 : 2;
    // The plane is stored as normal and offset, with normal * x + offset = 0. For a normal of 1
    // along x and an offset of -3 the cut is at x = 3, hence the sign change.
    out.push_back({axis, -n->plane[3]});
    SplitPlanes(n->front, out);
    SplitPlanes(n->back, out);
}

// A small random volume near a random spot; often one or more points lie exactly on a split plane.
void RandomVolume(std::mt19937& rng, const std::vector<std::pair<int, float>>& planes, float points[15])
{
    // The five points are stored flat, as x, y, z of point 0, then of point 1 and so on.
    std::uniform_real_distribution<float> where(-6.0f, 6.0f), spread(-1.5f, 1.5f);
    const float cx = where(rng), cy = where(rng), cz = where(rng);
    for (int i = 0; i < 5; i++) {
        points[3 * i] = cx + spread(rng);
        points[3 * i + 1] = cy + spread(rng);
        points[3 * i + 2] = cz + spread(rng);
    }
    // Without this the modulo below would divide by zero for a tree that never split.
    if (planes.empty()) return;
    // Zero, one or two coordinates are pinned. Two pins may fall on the same point, and on the
    // same axis the later one wins.
    const int pinned = (int)(rng() % 3);
    for (int k = 0; k < pinned; k++) {
        const auto& pl = planes[rng() % planes.size()];
        const int i = (int)(rng() % 5);
        // The float is copied straight from the tree, so the point's distance to that plane is an
        // exact tie and not merely close to one.
        points[3 * i + pl.first] = pl.second;
    }
}

// A set drops repeats, so comparing its size with the list's count shows whether a face was listed
// twice. The values are copied, so later queries cannot change a set already taken.
std::set<int> ToSet(const CIntList* l)
{
    std::set<int> s;
    for (const auto* n = l->first; n; n = n->next) s.insert(n->value);
    return s;
}

} // namespace

TEST(FaceTree, VolumeQueryHoldsEveryFaceTheVolumeMeets)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; trial++) {
        CObject3D o;
        // Over the 20 trials the face count grows from 40 to 230, while the depth passed to Build
        // cycles through 3 to 10.
        MakeRandomTriangles(o, rng, 40 + trial * 10);
        CFaceTree tree{};
        tree.Build(3 + trial % 8, &o);
        std::vector<std::pair<int, float>> planes;
        SplitPlanes(tree.root, planes);
        for (int q = 0; q < 50; q++) {
            float pts[15];
            RandomVolume(rng, planes, pts);
            Matrix4x4 world;
            const std::set<int> got = ToSet(tree.CollectFacesInVolume(pts, world));
            // The count is read after the query has filled the result list, and it includes
            // repeats that the set has dropped.
            EXPECT_EQ(got.size(), (size_t)tree.result->count) << "a face listed twice";
            Vector3 p[5];
            for (int i = 0; i < 5; i++) p[i] = Vector3{pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]};
            for (int f = 0; f < o.faceCount; f++) {
                const Vector3 t[3] = {P(o, o.faces[f].index[0]), P(o, o.faces[f].index[1]), P(o, o.faces[f].index[2])};
                // Faces that the reference test finds apart are not looked at, so a tree that
                // returns whole leaves passes.
                if (TriangleMeetsHull(t, p)) {
                    EXPECT_TRUE(got.count(f)) << "trial " << trial << " query " << q << " face " << f;
                }
            }
        }
        tree.Free();
        o.Free();
    }
}

TEST(FaceTree, VolumeOnASplitPlaneReachesTheFacesInFront)
{
    // Two faces far apart along x: one split at the centroid, one face on each side.
    CObject3D o;
    o.Allocate(6, 2);
    const float xs[2] = {-4, 4};
    for (int f = 0; f < 2; f++) {
        o.vertices[3 * f].SetPosition(xs[f], 0, 0);
        o.vertices[3 * f + 1].SetPosition(xs[f], 1, 0);
        o.vertices[3 * f + 2].SetPosition(xs[f] + 1, 0, 0);
        o.faces[f].SetIndices(3 * f, 3 * f + 1, 3 * f + 2);
    }
    o.LinkFaceVertices();
    CFaceTree tree{};
    tree.Build(4, &o);
    ASSERT_EQ(tree.root->kind, FACE_TREE_SPLIT);
    EXPECT_FLOAT_EQ(tree.root->plane[0], 1.0f);
    // The mean x of the six corners is (-11 + 13) / 6, about 0.33, but the cut is read from the
    // tree so that point 0 below ties with it exactly.
    const float cx = -tree.root->plane[3];
    // Point 0 lies on the plane, the others in front: the face in front must come back.
    const float pts[15] = {cx, 0, 0, 5, 0, 0, 5, 1, 0, 5, 0, 1, 5, 1, 1};
    const std::set<int> got = ToSet(tree.CollectFacesInVolume(pts, Matrix4x4{}));
    // Face 0 is left unchecked here, as a point on the plane may rightly lead to either side.
    EXPECT_TRUE(got.count(1));
    // Wholly in front: the back face is not visited.
    const float front[15] = {3, 0, 0, 5, 0, 0, 5, 1, 0, 5, 0, 1, 5, 1, 1};
    // The whole set is compared this time: every x is 3 or more, past the cut, so face 0 must be
    // absent.
    EXPECT_EQ(ToSet(tree.CollectFacesInVolume(front, Matrix4x4{})), std::set<int>{1});
    // Radius 0 on the plane reaches both children.
    EXPECT_EQ(ToSet(tree.CollectFacesNearPoint(0.0f, cx, 0, 0, Matrix4x4{})), (std::set<int>{0, 1}));
    // A moved world: the query is taken into object space.
    Matrix4x4 moved;
    moved.Translate(10, 0, 0);
    // The earlier front points moved by 10 along x: in object space 13 becomes 3 again, so the
    // same answer is due.
    const float movedFront[15] = {13, 0, 0, 15, 0, 0, 15, 1, 0, 15, 0, 1, 15, 1, 1};
    EXPECT_EQ(ToSet(tree.CollectFacesInVolume(movedFront, moved)), std::set<int>{1});
    tree.Free();
    o.Free();
}

TEST(FaceTree, NearPointQueryHoldsEveryFaceWithinTheRadius)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> where(-6.0f, 6.0f), rad(0.0f, 2.0f), bary(0.0f, 1.0f);
    for (int trial = 0; trial < 10; trial++) {
        CObject3D o;
        MakeRandomTriangles(o, rng, 80);
        CFaceRegionTree tree;
        tree.Build(8, &o);
        CFaceTree faces{};
        faces.Build(8, &o);
        for (int q = 0; q < 50; q++) {
            const Vector3 c{where(rng), where(rng), where(rng)};
            const float r = rad(rng);
            const std::set<int> got = ToSet(faces.CollectFacesNearPoint(r, c.x, c.y, c.z, Matrix4x4{}));
            // The last argument picks the result slot, and q % 8 uses slots 0 to 7 in turn.
            const std::set<int> slot = ToSet(tree.CollectFacesNearPoint(r, c.x, c.y, c.z, Matrix4x4{}, q % 8));
            for (int f = 0; f < o.faceCount; f++) {
                bool within = false;
                // Samples up to 30 random points on the face and stops at the first one inside the
                // sphere. A face that only just reaches in may be missed by the samples; it then
                // goes unchecked, so sampling cannot cause a false failure.
                for (int s = 0; s < 30 && !within; s++) {
                    float a = bary(rng), b = bary(rng);
                    // Folds the far half of the parallelogram back onto the triangle: a = 0.8 and
                    // b = 0.7 would lie outside, and become 0.2 and 0.3.
                    if (a + b > 1) {
                        a = 1 - a;
                        b = 1 - b;
                    }
                    const Vector3 t0 = P(o, o.faces[f].index[0]);
                    const Vector3 pt = t0 + (P(o, o.faces[f].index[1]) - t0) * a + (P(o, o.faces[f].index[2]) - t0) * b;
                    within = (pt - c).Length() < r;
                }
                if (!within) continue;
                EXPECT_TRUE(got.count(f)) << "face tree misses face " << f;
                EXPECT_TRUE(slot.count(f)) << "region tree misses face " << f;
            }
        }
        // A slot outside 0 to 7 answers as slot 0 and writes into no other field of the tree.
        if (trial == 0) {
            const int regions = tree.regionList->count;
            // Taken as a copy before the calls below, so they cannot alter what they are compared
            // with.
            const std::set<int> zero = ToSet(tree.CollectFacesNearPoint(2, 0, 0, 0, Matrix4x4{}, 0));
            for (const int outside : {-1, 8, 9})
                EXPECT_EQ(ToSet(tree.CollectFacesNearPoint(2, 0, 0, 0, Matrix4x4{}, outside)), zero) << outside;
            EXPECT_EQ(tree.regionList->count, regions);
        }
        faces.Free();
        tree.Free();
        o.Free();
    }
}

TEST(FaceTree, LeafShapes)
{
    CObject3D o;
    std::mt19937 rng(3);
    MakeRandomTriangles(o, rng, 30);
    CFaceTree tree{};
    // Depth 0 allows no split, so all 30 faces stay in the root.
    tree.Build(0, &o);
    ASSERT_EQ(tree.root->kind, FACE_TREE_LEAF);
    EXPECT_EQ(tree.root->faces->count, 30);
    tree.Free();
    // Faces all within 0.5 of their centroid: one leaf whatever the depth.
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].position = o.vertices[v].position * 0.04f;
    // The scaling brought coordinates from at most 6 down to at most 0.24. Depth 10 leaves ample
    // room to split, so the single leaf must come from the small extent.
    tree.Build(10, &o);
    ASSERT_EQ(tree.root->kind, FACE_TREE_LEAF);
    EXPECT_EQ(tree.root->faces->count, 30);
    tree.Free();
    o.Free();
}

TEST(FaceRegionTree, RegionsOfBoxesAndTheirLoops)
{
    for (const bool shared : {false, true}) {
        CObject3D o;
        if (shared) o.MakeBox(2, 2, 2);
        else o.MakeCube(2, 2, 2);
        // All faces get the same material, attribute and tag, which leaves only the geometry to
        // tell regions apart. The tag is nonzero so that a build that cleared it would show.
        for (int f = 0; f < o.faceCount; f++) {
            o.faces[f].material = 0;
            o.faces[f].attribute = 0;
            o.faces[f].tag = 3;
        }
        CFaceRegionTree tree;
        tree.Build(4, &o);
        ASSERT_EQ(tree.regionList->count, 6) << (shared ? "box" : "cube");
        int number = 1;
        for (auto* n = tree.regionList->first; n; n = n->next, number++) {
            // Regions are numbered from 1, in list order.
            EXPECT_EQ(n->value.number, number);
            EXPECT_EQ(n->value.faces->count, 2);
            EXPECT_EQ(n->value.savedTag, 3);
            ASSERT_EQ(n->value.loops->count, 1);
            // Two triangles have six sides; the diagonal takes up two of them and is no part of
            // the outline, which leaves four.
            EXPECT_EQ(n->value.loops->first->value.loop.count, 4);
        }
        for (int f = 0; f < o.faceCount; f++) EXPECT_EQ(o.faces[f].tag, 3) << "tags restored";
        // Every region once, whether the volume is everything or nothing in particular.
        const float all[15] = {-9, -9, -9, 9, -9, -9, -9, 9, -9, -9, -9, 9, 9, 9, 9};
        EXPECT_EQ(tree.CollectRegionsInVolume(all, Matrix4x4{})->count, 6);
        EXPECT_EQ(tree.CollectAllRegions()->count, 6);
        tree.Free();
        o.Free();
    }
}

TEST(FaceRegionTree, RegionVolumeQueryHoldsEveryRegionTheVolumeMeets)
{
    std::mt19937 rng(5);
    CObject3D o;
    o.MakeSphere(5.0f, 12);
    CFaceRegionTree tree;
    tree.Build(8, &o);
    std::vector<std::pair<int, float>> planes;
    SplitPlanes(tree.root, planes);
    for (int q = 0; q < 200; q++) {
        float pts[15];
        RandomVolume(rng, planes, pts);
        std::set<int> got;
        const CFaceRegionPointerList* l = tree.CollectRegionsInVolume(pts, Matrix4x4{});
        // Inserting fails for a number already present, so a region reported twice fails here.
        for (const auto* n = l->first; n; n = n->next) EXPECT_TRUE(got.insert(n->value->number).second);
        Vector3 p[5];
        for (int i = 0; i < 5; i++) p[i] = Vector3{pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]};
        for (auto* r = tree.regionList->first; r; r = r->next) {
            bool meets = false;
            // A region meets the volume as soon as one of its faces does, so the search stops
            // there.
            for (auto* f = r->value.faces->first; f && !meets; f = f->next) {
                const Face3D& face = o.faces[f->value];
                const Vector3 t[3] = {P(o, face.index[0]), P(o, face.index[1]), P(o, face.index[2])};
                meets = TriangleMeetsHull(t, p);
            }
            if (meets) {
                EXPECT_TRUE(got.count(r->value.number)) << "query " << q << " region " << r->value.number;
            }
        }
    }
    tree.Free();
    o.Free();
}

TEST(FaceRegionTree, TaggedFacesOnlyAndDegenerateFaces)
{
    CObject3D o;
    o.MakeCube(2, 2, 2);
    CFaceRegionTree tree;
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    // With no face tagged the build still leaves a region list that can be read, only empty.
    tree.BuildForTaggedFaces(0, &o);
    EXPECT_EQ(tree.regionList->count, 0);
    tree.Free();
    // A face collapsed to a point is its own region; the build ends.
    Vertex3D* v = o.vertices;
    const int32_t* x = o.faces[4].index;
    // The face is collapsed by moving vertices, not by changing indices, so other faces that use
    // those vertices change shape too. The normals are recomputed afterwards for that reason.
    v[x[1]].position = v[x[0]].position;
    v[x[2]].position = v[x[0]].position;
    o.ComputeNormals(-1);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = f < 6 ? 1 : 0;
    tree.BuildForTaggedFaces(0, &o);
    // Only a lower bound, because the moved vertices may also alter how the neighbouring faces
    // group.
    EXPECT_GE(tree.regionList->count, 3);
    for (int f = 0; f < o.faceCount; f++) EXPECT_EQ(o.faces[f].tag, f < 6 ? 1 : 0);
    tree.Free();
    o.Free();
}

TEST(FaceRegion, BoundaryEdgesMeetTwiceAcrossRegions)
{
    CObject3D o;
    o.MakeCube(2, 2, 2);
    CFaceRegionTree tree;
    tree.Build(2, &o);
    CBoundaryEdgeList edges;
    for (auto* r = tree.regionList->first; r; r = r->next) r->value.AddBoundaryEdges(edges, o.vertices);
    // Six regions with four outline edges each add 24 edges. Each edge of the cube is added from
    // two sides, which gives 12 entries, all with state 2.
    EXPECT_EQ(edges.count, 12);
    for (auto* e = edges.first; e; e = e->next) EXPECT_EQ(e->value.state, 2);
    edges.Clear();
    tree.Free();
    o.Free();
}

TEST(VertexPairKeys, UnorderedPairsAndLargeIndices)
{
    VertexPairKeys keys(2);
    // A plain Find adds nothing: the next call still gets index 0.
    EXPECT_EQ(keys.Find(7, 3), -1);
    EXPECT_EQ(keys.FindOrAdd(3, 7), 0);
    EXPECT_EQ(keys.FindOrAdd(7, 3), 0);
    // Pairs that a 16-bit packed key would confuse stay apart; the store grows past its room.
    EXPECT_EQ(keys.FindOrAdd(0, 65536), 1);
    // Packed as first * 65536 + second, the pairs (0, 65536) and (1, 0) would both be 65536. This
    // is the third pair in a store made for two, and the next line shows that an index given out
    // before the growth still holds.
    EXPECT_EQ(keys.FindOrAdd(1, 0), 2);
    EXPECT_EQ(keys.Find(65536, 0), 1);
}

TEST(ObjectInstance, WorldBoundsAndExplicitMatrix)
{
    CObject3D o;
    o.Allocate(3, 1);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(3, 0, 0);
    o.vertices[2].SetPosition(0, 3, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    o.position = Vector3{0, 0, 0};
    o.rotation = Vector3{0, 0, 0};
    CObjectInstance in;
    in.BuildFaceTree(&o, 4, 1.5f, 2.5f);
    EXPECT_EQ(in.built, 1);
    EXPECT_EQ(in.buildParamA, 1.5f);
    in.UpdateWorldFaces();
    // Slightly below 1 in float. The exact comparisons hold only if the centroid is the corner
    // sum, 0 + 3 + 0, times this same factor.
    const float third = 3.0f * 0.3333333f;
    EXPECT_EQ(o.faces[0].cornerUV[0], third);
    EXPECT_EQ(o.faces[0].cornerUV[1], third);
    EXPECT_EQ(o.faces[0].cornerUV[2], 0.0f);
    // The last three values are the largest distance from the centroid along each axis, not half
    // the extent: the corner at 3 is 2 away from 1, while half the extent would be 1.5.
    EXPECT_FLOAT_EQ(o.faces[0].cornerUV[3], 2.0f);
    EXPECT_FLOAT_EQ(o.faces[0].cornerUV[4], 2.0f);
    EXPECT_EQ(o.faces[0].cornerUV[5], 0.0f);
    Matrix4x4 m;
    m.Translate(10, 0, 0);
    in.SetMatrix(m);
    in.UpdateWorldFaces();
    EXPECT_FLOAT_EQ(o.faces[0].cornerUV[0], 10 + third);
    const Vector3 n = o.faces[0].transformedNormal;
    // The corners run counterclockwise seen from +z, yet the normal points to -z: faces here are
    // wound clockwise as seen from their front.
    EXPECT_VEC3_NEAR(n, 0, 0, -1, 1e-6);
    in.spatialIndex.regionTree.Free();
    o.Free();
}

TEST(ObjectInstance, FaceBoundsAndEdgesOfBoxes)
{
    for (const bool shared : {true, false}) {
        CObject3D o;
        if (shared) o.MakeBox(2, 2, 2);
        else o.MakeCube(2, 2, 2);
        o.position = Vector3{0, 0, 0};
        o.rotation = Vector3{0, 0, 0};
        o.BuildFaceBoundsAndEdges();
        // The second call must replace the first result; edges added on top of it would raise the
        // count above 18.
        o.BuildFaceBoundsAndEdges();
        ASSERT_NE(o.edgeList, nullptr);
        // Twelve triangles have 36 sides, shared in pairs: the 12 edges of the box and 6
        // diagonals.
        EXPECT_EQ(o.edgeList->count, 18);
        // Each edge is owned by exactly one of its faces.
        int owned = 0;
        for (int f = 0; f < o.faceCount; f++)
            for (int k = 0; k < 3; k++) owned += o.faces[f].neighbour[k];
        EXPECT_EQ(owned, 18);
        EXPECT_GT(o.faces[0].workLength, 0.0f);
        o.Free();
    }
}

TEST(FaceRegionTree, LongOutlinesCloseIntoOneLoop)
{
    // A cap of 600 segments: its outline is traced whole, not cut after a few hundred steps.
    CObject3D o;
    o.MakeCylinder(2.0f, 50.0f, 600);
    CFaceRegionTree tree;
    tree.Build(6, &o);
    int longest = 0;
    for (auto* r = tree.regionList->first; r; r = r->next)
        for (auto* l = r->value.loops->first; l; l = l->next) longest = std::max(longest, l->value.loop.count);
    // Equality rules out both a trace cut short and one that runs past its start.
    EXPECT_EQ(longest, 600);
    tree.Free();
    o.Free();
}

namespace {
int g_releasedLists = 0;
// Counts calls without touching the pointer, which lets the test pass an address that holds no
// real list.
void CountRelease(CCSGContextList*) { g_releasedLists++; }
} // namespace

TEST(FaceRegion, ContextsAreReleasedThroughTheSolidModellersHook)
{
    // The hook is a global, so it is set back to null at the end of the test.
    g_FreeCSGContextList = CountRelease;
    alignas(8) static char dummy[64];
    {
        CFaceRegionList regions;
        FaceRegion& r = regions.AppendEmpty()->value;
        r.contexts = (CCSGContextList*)dummy;
        // A region without contexts must not reach the hook, otherwise the count below would be 2.
        FaceRegion& bare = regions.AppendEmpty()->value;
        (void)bare;
        regions.Clear();
    }
    // Read after the region list has been destroyed, so a second release from its destructor would
    // be counted as well.
    EXPECT_EQ(g_releasedLists, 1);
    g_FreeCSGContextList = nullptr;
}

// 32,768 faces on one triangle's corners, the first turned the other way and the rest stacked:
// each is its own region, one more than the 16-bit region numbers hold. The build refuses the
// object and leaves an empty tree rather than one that leaves the last face out.
TEST(FaceRegionTree, RegionsBeyondSixteenBitsAreRefused)
{
    // One more than 32767, the largest signed 16-bit value.
    const int faces = 32768;
    CObject3D o;
    StackFacesOnOneTriangle(o, faces);
    CFaceRegionTree tree;
    tree.Build(4, &o);
    EXPECT_EQ(tree.regionList->count, 0);
    // A refused build leaves no root, but the queries and Free can still be called on the tree.
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.CollectAllRegions()->count, 0);
    tree.Free();
    o.Free();
}
