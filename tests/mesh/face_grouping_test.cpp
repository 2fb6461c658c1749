/*
 * Spreads tags over faces, starting from one face and crossing shared edges while a rule on
 * normals, materials, attributes or plain connectivity holds. Neighbours are found through vertex
 * indices, so whether two faces share vertices decides how far a fill gets. Tags double as the
 * visited marks, which is why the tests clear them between fills on the same object.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Triangles over the given points; normals computed, tags cleared.
void Build(CObject3D& o, const std::vector<Vector3>& points, const std::vector<std::array<int, 3>>& tris)
{
    o.Allocate((int)points.size(), (int)tris.size());
    for (size_t v = 0; v < points.size(); v++) o.vertices[v].position = points[v];
    for (size_t f = 0; f < tris.size(); f++) o.faces[f].SetIndices(tris[f][0], tris[f][1], tris[f][2]);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    o.ResetFaceAttributes();
}

// A fill will not start on a face that is already tagged, so leftovers from an earlier fill would
// make the next one do nothing.
void ClearTags(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].tag = 0;
        o.faces[f].tag2 = 0;
    }
}

int Tagged(const CObject3D& o, int value, bool second = false)
{
    int n = 0;
    for (int f = 0; f < o.faceCount; f++) n += (second ? o.faces[f].tag2 : o.faces[f].tag) == value;
    return n;
}

TEST(FaceGrouping, EdgeLookUpsFindTheReversedEdgeOnly)
{
    CObject3D o;
    // All three faces touch the edge between 1 and 2. Faces 0 and 2 run it as 1 -> 2 and face 1 as
    // 2 -> 1, so face 0 finds face 1 and not face 2. Looking back from face 1, both others match
    // and the lower index is returned.
    Build(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 1, 2}, {2, 1, 3}, {1, 2, 4}});
    EXPECT_EQ(o.FindFaceAcrossEdge12(0), 1);
    EXPECT_EQ(o.FindFaceAcrossEdge01(1), 0);
    EXPECT_EQ(o.FindFaceAcrossEdge01(2), 1); // (1, 2) reversed is face 1's edge 2 -> 1
    EXPECT_EQ(o.FindFaceAcrossEdge20(0), -1);
    o.Free();
}

TEST(FaceGrouping, FillsFollowNormalsOrConnectivity)
{
    CObject3D box;
    box.MakeBox(1, 1, 1);
    box.FloodTagByNormal(0, 0, 5);
    EXPECT_EQ(Tagged(box, 5), 2);
    ClearTags(box);
    // The box's sides share their corner vertices, so connectivity alone reaches all 12 faces. The
    // cube below has separate vertices for each side, and the same fill stops after that side's 2
    // faces.
    box.FloodTagConnected(0, 0, 5);
    EXPECT_EQ(Tagged(box, 5), 12);
    box.Free();

    CObject3D cube;
    cube.MakeCube(1, 1, 1);
    cube.FloodTagByNormal(4, 4, 5);
    EXPECT_EQ(Tagged(cube, 5), 2);
    ClearTags(cube);
    cube.FloodTagConnected(4, 4, 5);
    EXPECT_EQ(Tagged(cube, 5), 2);
    // A tagged start stops a fill, and a value of 0 is refused.
    cube.FloodTagByNormal(4, 4, 7);
    EXPECT_EQ(Tagged(cube, 7), 0);
    ClearTags(cube);
    cube.FloodTagByNormalStrict(0, 0, 0);
    EXPECT_EQ(Tagged(cube, 0), 12);
    cube.Free();
}

// Two faces across the x axis, the second turned about it by the given angle.
void Fold(CObject3D& o, double degrees)
{
    const double r = degrees * 3.14159265358979 / 180.0;
    // At 0 degrees the fourth point is (0.5, -1, 0) and the faces lie flat. The second face runs
    // the shared edge as 1 -> 0, the reverse of the first, as the edge look-ups require.
    Build(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, (float)-std::cos(r), (float)std::sin(r)}},
          {{0, 1, 2}, {1, 0, 3}});
}

TEST(FaceGrouping, LooseFillCrossesThirtyButNotFortyDegrees)
{
    struct Case {
        double degrees;
        int tagged;
    };
    // The normals' dot products are 1, about 0.866 and about 0.766, so the fill's limit lies
    // between the last two.
    for (const Case c : {Case{0, 2}, Case{30, 2}, Case{40, 1}}) {
        CObject3D o;
        Fold(o, c.degrees);
        const Vector3 n0 = o.faces[0].normal, n1 = o.faces[1].normal;
        EXPECT_NEAR(n0.Dot(n1), std::cos(c.degrees * 3.14159265358979 / 180.0), 1e-5);
        o.FloodTagByNormalLoose(0, 0, 3);
        EXPECT_EQ(Tagged(o, 3), c.tagged) << c.degrees;
        o.Free();
    }
}

TEST(FaceGrouping, AttributeMaterialAndSecondTagFills)
{
    CObject3D grid;
    grid.MakeGrid(2, 2, 2); // 8 coplanar faces
    for (int f = 0; f < 8; f++) grid.faces[f].material = f < 4 ? 1 : 2;
    grid.FloodTagByMaterial(0, 0, 4);
    EXPECT_EQ(Tagged(grid, 4), 4);
    ClearTags(grid);
    grid.faces[1].attribute = 9;
    grid.FloodTagByAttributes(0, 0, 4);
    EXPECT_EQ(Tagged(grid, 4), 3); // face 1 differs; the other material-1 faces are reached around it
    EXPECT_EQ(grid.faces[1].tag, 0);
    ClearTags(grid);
    grid.FloodTag2ByNormal(0, 0, 6);
    EXPECT_EQ(Tagged(grid, 6, true), 8);
    ClearTags(grid);
    grid.StartTag2Fill(3, 3, 2);
    EXPECT_EQ(Tagged(grid, 2, true), 8);
    ClearTags(grid);
    grid.FloodTagConnected(0, 0, 1); // stores the neighbours
    // Only the tags are overwritten. The neighbours stored by the fill above remain for the next
    // one to walk.
    for (int f = 0; f < 8; f++) grid.faces[f].tag = f % 2 == 0 ? 1 : 2;
    grid.FloodTag2WithinTag(0, 0, 3, 1);
    // The even faces need not touch one another, so only the start face is certain to be reached.
    EXPECT_GE(Tagged(grid, 3, true), 1);
    for (int f = 0; f < 8; f++)
        if (grid.faces[f].tag2 == 3) {
            EXPECT_EQ(grid.faces[f].tag, 1);
        }
    grid.Free();
}

// Neighbours stored by the connectivity fill are those of the three linear look-ups.
TEST(FaceGrouping, StoredNeighboursMatchTheLookUps)
{
    CObject3D o;
    o.MakeSphere(1, 9);
    o.FloodTagConnected(0, 0, 1);
    EXPECT_EQ(Tagged(o, 1), o.faceCount);
    for (int f = 0; f < o.faceCount; f++) {
        // Slots 0, 1 and 2 belong to the edges 0 -> 1, 1 -> 2 and 2 -> 0 in that order.
        EXPECT_EQ(o.faces[f].neighbour[0], o.FindFaceAcrossEdge01(f));
        EXPECT_EQ(o.faces[f].neighbour[1], o.FindFaceAcrossEdge12(f));
        EXPECT_EQ(o.faces[f].neighbour[2], o.FindFaceAcrossEdge20(f));
    }
    o.Free();
}

// A region of 180,000 faces is filled without one call level per face.
TEST(FaceGrouping, LargeRegionsFillWithoutDeepRecursion)
{
    CObject3D o;
    o.MakeGrid(10, 10, 300);
    o.FloodTagByNormal(0, 0, 1);
    EXPECT_EQ(Tagged(o, 1), o.faceCount);
    ClearTags(o);
    o.FloodTagConnected(0, 0, 2);
    EXPECT_EQ(Tagged(o, 2), o.faceCount);
    o.Free();
}

TEST(FaceGrouping, CoplanarTagsIgnoreConnectivity)
{
    CObject3D o;
    Build(o,
          {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {0, 0, 0.002f}, {1, 0, 0.002f},
           {0, 1, 0.002f}},
          {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    // Face 1 shares no vertex with face 0 but lies in its plane, so it is tagged. Face 2 has the
    // same normal but sits 0.002 higher, which is already too far.
    o.TagCoplanarFaces(0, 4);
    EXPECT_EQ(o.faces[0].tag, 4);
    EXPECT_EQ(o.faces[1].tag, 4);
    EXPECT_EQ(o.faces[2].tag, 0);
    o.TagCoplanarFaces2(1, 8);
    EXPECT_EQ(o.faces[0].tag2, 8);
    EXPECT_EQ(o.faces[2].tag2, 0);
    o.Free();
}

} // namespace
