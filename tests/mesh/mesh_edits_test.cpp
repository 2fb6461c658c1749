/*
 * Checks edge neighbour look-ups, the coincidence test, offsetting along normals and tag clearing
 * on very small meshes. SplitPair builds one surface with duplicated vertices, so a look-up by
 * index finds nothing where a look-up by position succeeds. Each test changes its mesh in place
 * and frees it at the end, so the order of calls within a test matters.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

namespace {

// Two triangles (0, 1, 2) and (3, 5, 4) whose vertices 3, 4, 5 repeat 0, 1, 2.
void SplitPair(CObject3D& o)
{
    o.Allocate(6, 2);
    const Vector3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 6; v++) o.vertices[v].position = p[v % 3];
    o.faces[0].SetIndices(0, 1, 2);
    // By position this face runs 0, 2, 1, so its edge 4 to 3 is face 0's edge 0 to 1 walked
    // backwards.
    o.faces[1].SetIndices(3, 5, 4);
    o.LinkFaceVertices();
}

TEST(MeshEdits, PositionalLookUpsFindSplitNeighbours)
{
    CObject3D o;
    SplitPair(o);
    EXPECT_EQ(o.FindFaceAcrossEdge01ByPosition(0), 1);
    EXPECT_EQ(o.FindFaceAcrossEdge01(0), -1);
    EXPECT_EQ(o.FindFaceAcrossEdge12ByPosition(0), 1);
    EXPECT_EQ(o.FindFaceAcrossEdge20ByPosition(1), 0);
    // The same winding along an edge is no neighbour.
    o.faces[1].SetIndices(3, 4, 5);
    o.LinkFaceVertices();
    EXPECT_EQ(o.FindFaceAcrossEdge01ByPosition(0), -1);
    o.Free();
}

TEST(MeshEdits, PositionsCoincideBelowAThousandth)
{
    EXPECT_TRUE(PositionsCoincide(Vector3{0, 0, 0}, Vector3{0.0009f, 0, 0}));
    EXPECT_FALSE(PositionsCoincide(Vector3{0, 0, 0}, Vector3{0.0011f, 0, 0}));
}

TEST(MeshEdits, OffsetAlongNormalsAndClearTags)
{
    CObject3D o;
    o.MakeCube(2, 2, 2);
    CObject3D* still = o.Clone();
    o.OffsetAlongNormals(0);
    for (int v = 0; v < o.vertexCount; v++) EXPECT_EQ(memcmp(&o.vertices[v].position, &still->vertices[v].position, 12), 0);
    o.vertices[0].normal = Vector3{0, 0, 0};
    o.vertices[1].normal = Vector3{0, 3, 0};
    // A zero normal leaves its vertex in place, and a normal of length 3 still moves it by 0.5, so
    // only the direction counts.
    o.OffsetAlongNormals(0.5f);
    EXPECT_VEC3_NEAR(o.vertices[0].position, still->vertices[0].position.x, still->vertices[0].position.y,
                     still->vertices[0].position.z, 0);
    EXPECT_NEAR(o.vertices[1].position.y, still->vertices[1].position.y + 0.5f, 1e-6);
    o.faces[3].tag = 4;
    EXPECT_EQ(o.ClearFaceTags(0), 0);
    EXPECT_EQ(o.faces[3].tag, 0);
    still->Free();
    delete still;
    o.Free();
    CObject3D empty;
    empty.Allocate(0, 0);
    EXPECT_EQ(empty.ClearFaceTags(1), 0);
    EXPECT_EQ(empty.FindFaceAcrossEdge01ByPosition(0), -1);
    empty.Free();
}

} // namespace
