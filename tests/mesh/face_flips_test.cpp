#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using Owned = std::unique_ptr<CObject3D, void (*)(CObject3D*)>;
Owned Own(CObject3D* o)
{
    return Owned(o, [](CObject3D* p) {
        p->Free();
        delete p;
    });
}

TEST(FaceFlips, FlipTurnsFacesAndTwiceRestores)
{
    CObject3D o;
    o.MakeCube(1, 1, 1);
    CObject3D* before = o.Clone();
    o.FlipFaces();
    EXPECT_EQ(o.faces[0].index[1], before->faces[0].index[2]);
    EXPECT_EQ(o.faces[0].index[2], before->faces[0].index[1]);
    EXPECT_EQ(memcmp(o.faces[0].cornerUV, before->faces[0].cornerUV, sizeof(o.faces[0].cornerUV)), 0);
    EXPECT_VEC3_NEAR(o.faces[0].normal, -before->faces[0].normal.x, -before->faces[0].normal.y,
                     -before->faces[0].normal.z, 0);
    EXPECT_TRUE(FacesLinked(o));
    EXPECT_LT(SignedVolume6(o), 0.0);
    FlipFaces(o);
    for (int f = 0; f < o.faceCount; f++) EXPECT_EQ(memcmp(o.faces[f].index, before->faces[f].index, 12), 0);
    before->Free();
    delete before;
    o.Free();
}

TEST(FaceFlips, FindIntIndex)
{
    const int values[4] = {5, 2, 5, 9};
    EXPECT_EQ(FindIntIndex(0, values, 5), -1);
    EXPECT_EQ(FindIntIndex(4, values, 5), 0);
    EXPECT_EQ(FindIntIndex(4, values, 9), 3);
    EXPECT_EQ(FindIntIndex(4, values, 7), -1);
}

// Faces of materials 5, 2, 5: group 0 is material 5, so the vertices whose last face is of
// material 5 come first.
TEST(FaceFlips, GroupedByMaterialOrdersVerticesByGroup)
{
    CObject3D o;
    o.Allocate(7, 3);
    for (int v = 0; v < 7; v++) o.vertices[v].SetPosition((float)v, (float)(v % 2), 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[1].SetIndices(3, 4, 5);
    o.faces[2].SetIndices(6, 0, 1);
    const int16_t materials[3] = {5, 2, 5};
    for (int f = 0; f < 3; f++) o.faces[f].material = materials[f];
    o.LinkFaceVertices();
    Owned g = Own(o.CreateCopyGroupedByMaterial());
    // Group 0: 0, 1, 2, 6; group 1: 3, 4, 5.
    const float expected[7] = {0, 1, 2, 6, 3, 4, 5};
    for (int v = 0; v < 7; v++) EXPECT_EQ(g->vertices[v].position.x, expected[v]) << v;
    EXPECT_EQ(g->faces[2].index[0], 3);
    EXPECT_TRUE(FacesLinked(*g));
    o.Free();
}

// A square of two faces in z = 1 with one planar mapping, then with a seam.
void Square(CObject3D& o, float seam)
{
    o.Allocate(4, 2);
    const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; v++) {
        o.vertices[v].SetPosition(p[v][0], p[v][1], 1);
        o.vertices[v].uv0[0] = p[v][0];
        o.vertices[v].uv0[1] = p[v][1];
    }
    o.vertices[3].uv0[0] += seam;
    o.SetQuadFaces(0, 0, 1, 2, 3);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
}

TEST(FaceFlips, UVRegionsFollowTheMapping)
{
    struct Case {
        float seam;
        float z;
        int regions, vertices;
    };
    // The same squares in the plane z = 0, through the origin, where the corner matrix is
    // singular and the weights come from the face's plane.
    for (const Case c : {Case{0, 1, 1, 4}, Case{0.02f, 1, 2, 6}, Case{0, 0, 1, 4}, Case{0.02f, 0, 2, 6}}) {
        CObject3D o;
        Square(o, c.seam);
        for (int v = 0; v < 4; v++) o.vertices[v].position.z = c.z;
        Owned split = Own(o.CreateCopySplitByUVRegions());
        std::set<int> tags;
        for (int f = 0; f < o.faceCount; f++) tags.insert(o.faces[f].tag);
        EXPECT_EQ((int)tags.size(), c.regions) << c.seam << " " << c.z;
        EXPECT_EQ(split->vertexCount, c.vertices) << c.seam << " " << c.z;
        EXPECT_EQ(split->faces[0].tag, 1);
        o.Free();
    }
    CObject3D cube;
    cube.MakeCube(1, 1, 1);
    Owned split = Own(cube.CreateCopySplitByUVRegions());
    EXPECT_EQ(split->faces[11].tag, 6);
    EXPECT_EQ(split->vertexCount, 24);
    // A face already tagged is left alone.
    cube.TagUVRegion(0, 0, 9);
    EXPECT_EQ(cube.faces[0].tag, 1);
    cube.Free();
}

// More regions than a 16-bit tag counts (each band quad of a sphere is about one region), and
// more result vertices than a 16-bit index holds.
TEST(FaceFlips, UVRegionSplitServesLargeMeshes)
{
    CObject3D o;
    o.MakeSphere(1, 200); // 79,600 faces
    Owned split = Own(o.CreateCopySplitByUVRegions());
    EXPECT_EQ(split->faceCount, o.faceCount);
    EXPECT_GT(split->vertexCount, 65536);
    for (int f = 0; f < split->faceCount; f++)
        for (int k = 0; k < 3; k++) ASSERT_LT(split->faces[f].index[k], split->vertexCount);
    EXPECT_TRUE(IsClosed(*split));
    EXPECT_NEAR(SignedVolume6(*split), SignedVolume6(o), 1e-3);
    o.Free();
}

} // namespace
