/*
 * Checks the bevelled copy of a mesh, in which a bevelled triangle is replaced by 13 faces and
 * untagged faces are carried over. Each test builds a small mesh, copies it and checks counts,
 * positions and links; source and copy are freed separately.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

namespace {

void Release(CObject3D* o)
{
    // The copy comes from the heap and belongs to the caller, so it needs both steps; meshes on
    // the stack need only Free.
    o->Free();
    delete o;
}

} // namespace

TEST(Bevel, OneTriangleBecomesThirteenFaces)
{
    CObject3D o;
    o.Allocate(3, 1);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 3);
    memset((void*)o.faces, 0, sizeof(Face3D));
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(2, 0, 0);
    o.vertices[2].SetPosition(0, 2, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    CObject3D* b = o.CreateBevelledCopy();
    EXPECT_EQ(o.faces[0].tag, 1);
    EXPECT_EQ(b->vertexCount, 18);
    EXPECT_EQ(b->faceCount, 13);
    // Boundary edges: the points near the ends stay on the edge, 5 % from its ends.
    EXPECT_VEC3_NEAR(P(*b, 3), 0.1, 0, 0, 1e-6);
    // The edge is 2 long and 5 % of it is 0.1, hence 0.1 and 1.9.
    EXPECT_VEC3_NEAR(P(*b, 4), 1.9, 0, 0, 1e-6);
    EXPECT_TRUE(FacesLinked(*b));
    Release(b);
    o.Free();
}

TEST(Bevel, OnlyTaggedFacesAndClosedBoxes)
{
    CObject3D sq;
    sq.MakePlane(1);
    sq.faces[0].tag = 1;
    sq.faces[1].tag = 0;
    const int i0 = sq.faces[1].index[0], i1 = sq.faces[1].index[1], i2 = sq.faces[1].index[2];
    CObject3D* b = sq.CreateBevelledCopy();
    // Room is made for 15 new vertices per face, the untagged one included: 4 + 2 * 15.
    EXPECT_EQ(b->vertexCount, 4 + 30);
    EXPECT_EQ(b->faceCount, 14);
    EXPECT_EQ(b->faces[13].index[0], i0);
    EXPECT_EQ(b->faces[13].index[1], i1);
    EXPECT_EQ(b->faces[13].index[2], i2);
    Release(b);
    sq.Free();

    CObject3D box;
    box.MakeBox(2, 2, 2);
    // With no face tagged, the whole mesh is bevelled: 12 triangles give 13 * 12 = 156 faces.
    for (int f = 0; f < box.faceCount; f++) box.faces[f].tag = 0;
    CObject3D* bb = box.CreateBevelledCopy();
    EXPECT_EQ(bb->faceCount, 13 * 12);
    // On a closed box the edge points are pushed inside, against the vertex normals.
    for (int v = box.vertexCount; v < bb->vertexCount; v++) {
        const Vector3 p = P(*bb, v);
        EXPECT_LE(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 1.0f + 1e-5f);
    }
    EXPECT_TRUE(NormalsConsistent(*bb));
    Release(bb);
    box.Free();
}
