// The mesh merge builder.

#include "mesh/mesh_builder.h"
#include "tests/mesh/mesh_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace {

// One builder for all tests: its pools are large.
CMeshBuilder& Builder()
{
    // The same object comes back each time, emptied, so a second call within a test discards what
    // was appended before. Reset does not promise cleared pool entries, only that they are no
    // longer counted.
    static CMeshBuilder builder;
    builder.Reset();
    return builder;
}

// Triangles (a, b, c) over the given corners, with normals and transformed copies set.
void MakeTriangles(CObject3D& o, std::initializer_list<Vector3> corners, std::initializer_list<std::array<int, 3>> faces)
{
    // Allocates the object's arrays, so it expects a fresh object, and the caller has to free it.
    o.Allocate((int)corners.size(), (int)faces.size());
    int i = 0;
    for (const Vector3& p : corners) {
        Vertex3D& v = o.vertices[i++];
        // Clears the fields that are not set here, so results do not depend on what the allocation
        // held.
        std::memset((void*)&v, 0, sizeof v);
        v.position = p;
        v.transformedPosition = p;
    }
    i = 0;
    for (const std::array<int, 3>& f : faces) {
        Face3D& face = o.faces[i++];
        std::memset((void*)&face, 0, sizeof face);
        face.SetIndices(f[0], f[1], f[2]);
    }
    // Normals need the positions and corner indices in place, so this and the next call come after
    // both loops.
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    // Stands in for a pose that changes nothing: the transformed normals, like the transformed
    // positions above, equal the originals until a test changes them.
    for (int k = 0; k < o.faceCount; ++k) o.faces[k].transformedNormal = o.faces[k].normal;
}

// BuildObject hands its result to the caller, and both steps are needed: Free for the object's
// arrays, delete for the object itself.
struct ObjectDeleter {
    void operator()(CObject3D* o) const
    {
        o->Free();
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<CObject3D, ObjectDeleter>;

} // namespace

TEST(MeshBuilder, AppendShiftsIndicesAndTakesTransformedPositions)
{
    CMeshBuilder& b = Builder();
    CObject3D a;
    MakeTriangles(a, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    // Makes the transformed position differ from the plain one, so vertex 4 below shows which of
    // them was read.
    a.vertices[1].transformedPosition = Vector3{5, 6, 7};
    ASSERT_TRUE(b.AppendObject(a));
    ASSERT_TRUE(b.AppendObject(a));
    ObjectPtr built(b.BuildObject());
    EXPECT_EQ(built->vertexCount, 6);
    EXPECT_EQ(built->faceCount, 2);
    // The second copy starts after three vertices, so its corners 0, 1, 2 become 3, 4, 5.
    EXPECT_EQ(built->faces[1].index[0], 3);
    EXPECT_EQ(built->faces[1].index[2], 5);
    EXPECT_TRUE(Near3(built->vertices[4].position, 5, 6, 7, 0));
    EXPECT_TRUE(FacesLinked(*built));
    EXPECT_TRUE(Near3(built->position, 0, 0, 0, 0));

    // Building again without appending gives the same object.
    ObjectPtr again(b.BuildObject());
    ASSERT_EQ(again->faceCount, built->faceCount);
    // 12 bytes are the three 32-bit corner indices.
    for (int f = 0; f < 2; ++f) EXPECT_EQ(std::memcmp(again->faces[f].index, built->faces[f].index, 12), 0);
    for (int v = 0; v < 6; ++v) EXPECT_TRUE(Near3(again->vertices[v].position, P(*built, v).x, P(*built, v).y, P(*built, v).z, 0));
    a.Free();
}

TEST(MeshBuilder, ReversedAppendFlipsTheCornerOrder)
{
    CMeshBuilder& b = Builder();
    CObject3D a;
    MakeTriangles(a, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    b.AppendObjectReversed(a);
    // The first corner stays and the other two swap: 0, 1, 2 becomes 0, 2, 1.
    EXPECT_EQ(b.facePool[0].index[1], 2);
    EXPECT_EQ(b.facePool[0].index[2], 1);
    a.Free();
}

TEST(MeshBuilder, ReversedAppendKeepsEachCornerUVWithItsCorner)
{
    CObject3D quad;
    MakeTriangles(quad, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    const float uv[2][6] = {{0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 0}};
    // The pool first holds other values, as it does after earlier builds.
    CMeshBuilder& b = Builder();
    for (int f = 0; f < 2; ++f)
        for (float& v : quad.faces[f].cornerUV) v = 9.0f;
    ASSERT_TRUE(b.AppendObject(quad));
    // Only the counts need to go back to zero; the 9s may stay in the pool entries, where a
    // coordinate that the next append fails to write would show up as 9.
    b.Reset();
    for (int f = 0; f < 2; ++f) std::memcpy(quad.faces[f].cornerUV, uv[f], sizeof uv[f]);
    ASSERT_TRUE(b.AppendObjectReversed(quad));
    ObjectPtr built(b.BuildObject());
    ASSERT_EQ(built->faceCount, 2);
    for (int f = 0; f < 2; ++f) {
        // The coordinate pairs follow the swapped corners: face 0 turns from (0,0) (0,1) (1,1)
        // into (0,0) (1,1) (0,1).
        const float want[6] = {uv[f][0], uv[f][1], uv[f][4], uv[f][5], uv[f][2], uv[f][3]};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(built->faces[f].cornerUV[k], want[k]) << f << " " << k;
    }
    quad.Free();
}

TEST(MeshBuilder, WeldedAppendReusesPooledVerticesAndDropsCollapsedFaces)
{
    CMeshBuilder& b = Builder();
    CObject3D square;
    MakeTriangles(square, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    square.morphKeyCount = 0;
    ASSERT_TRUE(b.AppendObjectWelded(0.01f, square));
    EXPECT_EQ(b.vertexCount, 4);
    EXPECT_EQ(b.faceCount, 2);

    // The same square again, moved by less than the tolerance: no new vertices.
    CObject3D near;
    MakeTriangles(near, {{0.001f, 0, 0}, {0, 1.001f, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    ASSERT_TRUE(b.AppendObjectWelded(0.01f, near));
    EXPECT_EQ(b.vertexCount, 4);
    // Welding merges vertices, not faces: the two new faces are kept even though they now have the
    // same corners as the first two.
    EXPECT_EQ(b.faceCount, 4);
    for (int f = 2; f < 4; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_LT(b.facePool[f].index[k], 4);

    // A face whose corners all land on one pooled vertex is dropped.
    CObject3D speck;
    MakeTriangles(speck, {{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}}, {{0, 1, 2}});
    ASSERT_TRUE(b.AppendObjectWelded(0.01f, speck));
    // All three corners lie within 0.001 of pooled vertex 0, well under the tolerance of 0.01.
    EXPECT_EQ(b.faceCount, 4);
    square.Free();
    near.Free();
    speck.Free();
}

TEST(MeshBuilder, WeldedAppendLeavesTheMorphKeysOfItsSource)
{
    CMeshBuilder& b = Builder();
    CObject3D a;
    MakeTriangles(a, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    a.morphKeys[0] = new MorphKeyVertex[3]();
    a.morphKeyCount = 1;
    // The source is taken as it is, so its morph keys must still be there when the append is done.
    b.AppendObjectWelded(0.01f, a);
    EXPECT_EQ(a.morphKeyCount, 1);
    a.Free();
}

TEST(MeshBuilder, NeighboursAreSymmetric)
{
    CMeshBuilder& b = Builder();
    CObject3D square;
    MakeTriangles(square, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    b.AppendObjectUntransformed(square);
    b.BuildNeighbours();
    // Face 0 holds 2 -> 0 (its edge 2), face 1 holds 0 -> 2 (its edge 0).
    EXPECT_EQ(b.facePool[0].neighbour[2], 1);
    EXPECT_EQ(b.facePool[1].neighbour[0], 0);
    // A side with no face across it holds -1.
    EXPECT_EQ(b.facePool[0].neighbour[0], -1);
    EXPECT_EQ(b.facePool[0].neighbour[1], -1);
    EXPECT_EQ(b.facePool[1].neighbour[1], -1);
    EXPECT_EQ(b.facePool[1].neighbour[2], -1);
    // The edge from corner 2 to corner 0 is the square's diagonal. It has exactly one face on the
    // other side, so the search for a second one finds nothing.
    EXPECT_EQ(b.FindFaceAcrossEdge20(0), 1);
    EXPECT_EQ(b.FindSecondFaceAcrossEdge20(0), -1);
    square.Free();
}

// A closed mesh merged from pieces welds into one closed mesh whose neighbour links all pair.
TEST(MeshBuilder, MergedCubeKeepsEveryFaceAndLinksSymmetrically)
{
    CMeshBuilder& b = Builder();
    CObject3D cube;
    cube.MakeCube(2, 2, 2);
    cube.TransformByPose();
    const int faces = cube.faceCount;
    // Each face as its own object, welded into the pool.
    for (int f = 0; f < faces; ++f) {
        CObject3D piece;
        const Face3D& s = cube.faces[f];
        // Every piece brings three vertices of its own, so 36 corners go in and must weld down to
        // the cube's 8.
        MakeTriangles(piece, {P(cube, s.index[0]), P(cube, s.index[1]), P(cube, s.index[2])}, {{0, 1, 2}});
        ASSERT_TRUE(b.AppendObjectWelded(0.001f, piece));
        piece.Free();
    }
    EXPECT_EQ(b.faceCount, faces);
    EXPECT_EQ(b.vertexCount, 8);
    b.BuildNeighbours();
    for (int f = 0; f < b.faceCount; ++f)
        for (int e = 0; e < 3; ++e) {
            const int g = b.facePool[f].neighbour[e];
            // A closed mesh has a face across every side. This is an assert because g indexes the
            // pool just below.
            ASSERT_GE(g, 0);
            bool back = false;
            // The link back may sit on whichever side of g, so all three are searched.
            for (int k = 0; k < 3; ++k) back = back || b.facePool[g].neighbour[k] == f;
            EXPECT_TRUE(back) << f << " " << e;
        }
    ObjectPtr built(b.BuildObject());
    EXPECT_TRUE(IsClosed(*built));
    cube.Free();
}

TEST(MeshBuilder, FillsAndCoplanarTags)
{
    CMeshBuilder& b = Builder();
    // A flat square (two faces) and a third face folded up along the square's edge 1 -> 2.
    CObject3D o;
    // The third face runs the shared edge as 2 -> 1, against face 0's 1 -> 2, as two neighbours
    // with matching winding do.
    MakeTriangles(o, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0.5f, 1.5f, 1}}, {{0, 1, 2}, {0, 2, 3}, {2, 1, 4}});
    b.AppendObjectUntransformed(o);
    b.LinkFaceVertices();
    for (int f = 0; f < b.faceCount; ++f) b.facePool[f].tag = 0;
    // The fill starts at face 0 and crosses the diagonal to face 1, which has the same normal, but
    // stops at the fold.
    b.FloodTagByNormal(0, 0, 5);
    EXPECT_EQ(b.facePool[0].tag, 5);
    EXPECT_EQ(b.facePool[1].tag, 5);
    EXPECT_EQ(b.facePool[2].tag, 0);
    b.FloodTagByNormal(2, 2, 0); // tag 0 is refused
    EXPECT_EQ(b.facePool[2].tag, 0);
    for (int f = 0; f < b.faceCount; ++f) b.facePool[f].tag = 0;
    // This fill looks at connection alone, so it gets past the fold and reaches face 2.
    b.FloodTagConnected(0, 0, 3);
    EXPECT_EQ(b.facePool[2].tag, 3);

    for (int f = 0; f < b.faceCount; ++f) b.facePool[f].tag = 0;
    b.TagCoplanarFaces(0, 7, 1);
    EXPECT_EQ(b.facePool[0].tag, 7);
    EXPECT_EQ(b.facePool[1].tag, 7);
    EXPECT_EQ(b.facePool[2].tag, 0);
    for (int f = 0; f < b.faceCount; ++f) b.facePool[f].tag = 0;
    // The same call with 0 as its last argument does not reach the coplanar face 1, which it
    // tagged with 1.
    b.TagCoplanarFaces(0, 7, 0);
    EXPECT_EQ(b.facePool[1].tag, 0);
    o.Free();
}

TEST(MeshBuilder, HasFaceCollinearEdgesAndSorts)
{
    CMeshBuilder& b = Builder();
    CObject3D o;
    MakeTriangles(o,
                  {{0, 0, 0}, {1, 0, 0}, {5, 0.005f, 0}, {6, 0.005f, 0}, {5, 0.02f, 0}, {6, 0.02f, 0}, {0, 1, 0}},
                  {{0, 1, 2}});
    b.AppendObjectUntransformed(o);
    // A rotated corner order is the same face, a reversed one is not.
    EXPECT_TRUE(b.HasFace(1, 2, 0));
    EXPECT_FALSE(b.HasFace(0, 2, 1));
    // The edges lie 0.005 apart sideways and count as one line, although they do not overlap along
    // x. At 0.02 apart they no longer do, so the tolerance lies between the two.
    EXPECT_TRUE(b.EdgesAreCollinear(0, 1, 2, 3));
    EXPECT_FALSE(b.EdgesAreCollinear(0, 1, 4, 5));
    o.Free();

    // Faces at distances 3, 1 and 2 from the origin come out nearest first.
    b.Reset();
    // Each face is collapsed to a point, which makes its centroid exactly that point.
    CObject3D s;
    MakeTriangles(s, {{3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}},
                  {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    b.AppendObjectUntransformed(s);
    b.LinkFaceVertices();
    b.SortFacesByCentroidDistance(0, 0, 0);
    // The first corner index tells which face this was: 3 is the one at distance 1, 6 the one at 2
    // and 0 the one at 3.
    EXPECT_EQ(b.facePool[0].index[0], 3);
    EXPECT_EQ(b.facePool[1].index[0], 6);
    EXPECT_EQ(b.facePool[2].index[0], 0);
    s.Free();
}

TEST(MeshBuilder, GroupedAppendsSplitVerticesAtCreases)
{
    CObject3D cube;
    cube.MakeCube(2, 2, 2);
    {
        CMeshBuilder& b = Builder();
        ASSERT_TRUE(b.AppendObjectByNormalGroups(cube));
        EXPECT_EQ(b.faceCount, 12);
        // Corners are shared within a side but not across a crease: 6 sides times 4 corners.
        EXPECT_EQ(b.vertexCount, 24);
    }
    {
        CMeshBuilder& b = Builder();
        ASSERT_TRUE(b.AppendObjectByPlanes(cube));
        EXPECT_EQ(b.faceCount, 12);
        EXPECT_EQ(b.vertexCount, 24);
    }
    {
        CMeshBuilder& b = Builder();
        ASSERT_TRUE(b.AppendObjectPerFace(cube));
        EXPECT_EQ(b.faceCount, 12);
        // Nothing is shared here: 12 faces times 3 corners.
        EXPECT_EQ(b.vertexCount, 36);
        for (int v = 0; v < b.vertexCount; ++v) {
            EXPECT_LE(b.vertexPool[v].uv0[0], 0.0f);
            EXPECT_GT(b.vertexPool[v].uv0[0], -2.0f);
        }
    }
    {
        CMeshBuilder& b = Builder();
        for (int f = 0; f < cube.faceCount; ++f) cube.faces[f].tag = f < 2 ? 9 : 0;
        ASSERT_TRUE(b.AppendFacesWithTag(cube, 9));
        EXPECT_EQ(b.faceCount, 2);
        // The two tagged faces share an edge, so they need four vertices and not six.
        EXPECT_EQ(b.vertexCount, 4);
    }
    cube.Free();
}

TEST(MeshBuilder, FullPoolsRefuseAppends)
{
    CMeshBuilder& b = Builder();
    CObject3D o;
    MakeTriangles(o, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    // The count is set by hand, which leaves room for two vertices when the object needs three. No
    // pool has to be filled for this.
    b.vertexCount = CMeshBuilder::VERTEX_CAPACITY - 2;
    EXPECT_FALSE(b.AppendObject(o));
    EXPECT_FALSE(b.AppendObjectUntransformed(o));
    EXPECT_FALSE(b.AppendObjectWelded(0.001f, o));
    // A refused append must leave the count as it was, with nothing half added.
    EXPECT_EQ(b.vertexCount, CMeshBuilder::VERTEX_CAPACITY - 2);
    b.Reset();
    b.faceCount = CMeshBuilder::FACE_CAPACITY;
    EXPECT_FALSE(b.AppendObjectPerFace(o));
    // Here the vertices would fit and only the faces do not, so room for the faces has to be
    // checked before a vertex is taken.
    EXPECT_EQ(b.vertexCount, 0);
    b.Reset();
    o.Free();
}

// Group numbers live in a 16-bit field: an object with more planes than it can number is
// refused whole rather than appended without the faces past the last number.
TEST(MeshBuilder, PlaneGroupsBeyondSixteenBitsAreRefused)
{
    const int faces = 32768;
    CObject3D o;
    o.Allocate(3 * faces, faces);
    for (int i = 0; i < faces; ++i) {
        const float z = 0.01f * (float)i; // parallel planes, each its own group
        // All the triangles have the same normal, so only the plane's distance, 0.01 from one to
        // the next, tells the groups apart.
        const Vector3 corners[3] = {{0, 0, z}, {0, 1, z}, {1, 1, z}};
        for (int k = 0; k < 3; ++k) {
            Vertex3D& v = o.vertices[3 * i + k];
            std::memset((void*)&v, 0, sizeof v);
            v.position = corners[k];
        }
        Face3D& f = o.faces[i];
        std::memset((void*)&f, 0, sizeof f);
        f.SetIndices(3 * i, 3 * i + 1, 3 * i + 2);
    }
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    CMeshBuilder& b = Builder();
    EXPECT_FALSE(b.AppendObjectByPlanes(o));
    EXPECT_EQ(b.faceCount, 0);
    // Nothing is left behind, neither faces nor their vertices.
    EXPECT_EQ(b.vertexCount, 0);
    o.Free();
}

TEST(MeshBuilder, NormalRegionsEndOnDegenerateFaces)
{
    CObject3D o;
    MakeTriangles(o, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 2, 2}},
                  {{4, 4, 4}, {0, 1, 2}, {0, 2, 3}});
    // Face 0 uses vertex 4 three times and has no direction. Setting the zero normal by hand fixes
    // the case, whatever ComputeNormals gives for such a face.
    o.faces[0].normal = Vector3{0, 0, 0};
    TagNormalRegions(o);
    // Regions are numbered from 1. The degenerate face takes a number of its own, and the two
    // halves of the square share the next.
    EXPECT_EQ(o.faces[0].tag2, 1);
    EXPECT_EQ(o.faces[1].tag2, 2);
    EXPECT_EQ(o.faces[2].tag2, 2);
    o.Free();
}

TEST(MeshBuilder, FaceNormalFromAnyCorner)
{
    std::vector<Vertex3D> v(3);
    v[0].position = Vector3{0, 0, 0};
    v[1].position = Vector3{0, 1, 0};
    v[2].position = Vector3{1, 0, 0};
    Face3D f;
    f.SetIndices(0, 1, 2);
    ASSERT_TRUE(ComputeFaceNormalAnyCorner(f, v.data()));
    // The corners run clockwise seen from +z, and the normal points towards that side.
    EXPECT_TRUE(Near3(f.normal, 0, 0, 1, 1e-6));
    // With one vertex in all three places no corner gives a direction, so the function reports
    // failure.
    f.SetIndices(0, 0, 0);
    EXPECT_FALSE(ComputeFaceNormalAnyCorner(f, v.data()));
}
