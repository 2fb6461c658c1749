/*
 * Tests how segments meet the faces of a CObject3D: a single face, a face under an extra matrix,
 * and a search over a whole cube. Each mesh goes through TransformByMatrices with identities
 * before it is queried, so expected values can be read straight from the source positions. A query
 * returns a bool and leaves its details in the object's hit fields.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

namespace {

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), transformed to itself, normal (0, 0, -1).
void Triangle(CObject3D& o)
{
    o.Allocate(3, 1);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(1, 0, 0);
    o.vertices[2].SetPosition(0, 1, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[0].tag = 0;
    o.LinkFaceVertices();
    // By the right-hand rule the order 0, 1, 2 gives +z; the normal expected here is the opposite.
    o.ComputeNormals(-1);
    Matrix4x4 identity;
    o.TransformByMatrices(identity, identity);
    for (int v = 0; v < 3; v++) o.vertices[v].savedPosition = o.vertices[v].position;
}

TEST(SegmentTests, SegmentThroughTheFaceHits)
{
    CObject3D o;
    Triangle(o);
    EXPECT_TRUE(o.IntersectSegmentWithFace(0.2f, 0.2f, 1, 0.2f, 0.2f, -1, o.faces[0]));
    EXPECT_VEC3_NEAR(o.hitPoint, 0.2f, 0.2f, 0, 1e-6);
    // z runs from 1 to -1 and meets the plane at 0: 1 / (1 - (-1)) = 0.5.
    EXPECT_EQ(o.hitParameter, 0.5f);
    EXPECT_VEC3_NEAR(o.hitNormal, 0, 0, -1, 0);
    // An end in the plane is no crossing.
    EXPECT_FALSE(o.IntersectSegmentWithFace(0.2f, 0.2f, 1, 0.2f, 0.2f, 0, o.faces[0]));
    EXPECT_FALSE(o.IntersectSegmentWithFace(2, 2, 1, 2, 2, -1, o.faces[0]));
    Matrix4x4 m;
    EXPECT_TRUE(o.IntersectSegmentWithMatrixFace(0.2f, 0.2f, 1, 0.2f, 0.2f, -1, o.faces[0], m));
    m.Scale(2, 2, 2);
    EXPECT_TRUE(o.IntersectSegmentWithMatrixFace(0.2f, 0.2f, 1, 0.2f, 0.2f, -1, o.faces[0], m));
    // The scale reaches the normal, which is not brought back to unit length: -1 * 2 = -2.
    EXPECT_VEC3_NEAR(o.hitNormal, 0, 0, -2, 1e-6);
    // A normal turned the other way puts the point outside every edge.
    m.SetIdentity();
    m.RotateDegrees(0, 180, 0);
    EXPECT_FALSE(o.IntersectSegmentWithMatrixFace(0.2f, 0.2f, 1, 0.2f, 0.2f, -1, o.faces[0], m));
    o.Free();
}

// 0.0005 outside the edge x = 0: inside with tolerance, outside without.
TEST(SegmentTests, ToleranceOfTheInsideTest)
{
    CObject3D o;
    Triangle(o);
    EXPECT_TRUE(IsPointInTransformedFace(-0.0005f, 0.5f, 0, o.faces[0]));
    // Together with the line above, this puts the tolerance between 0.0005 and 0.002.
    EXPECT_FALSE(IsPointInTransformedFace(-0.002f, 0.5f, 0, o.faces[0]));
    EXPECT_TRUE(o.IntersectSegmentWithFace(-0.0005f, 0.5f, 1, -0.0005f, 0.5f, -1, o.faces[0]));
    EXPECT_FALSE(o.IntersectSegmentWithFaceStrict(-0.0005f, 0.5f, 1, -0.0005f, 0.5f, -1, o.faces[0]));
    o.Free();
}

TEST(SegmentTests, SearchStopsBeyondTheReference)
{
    CObject3D o;
    o.MakeCube(2, 2, 2);
    Matrix4x4 identity;
    o.TransformByMatrices(identity, identity);
    // From outside at z = 5 down through the cube: faces at z = +1 and z = -1.
    EXPECT_TRUE(o.FindHitBeyond(0.1f, 0.2f, 5, 0.1f, 0.2f, -5, 0.1f, 0.2f, 5));
    const int first = o.hitFace;
    // The last three arguments are the reference point. With it at z = 0 the face at z = +1 comes
    // too early and is passed over, leaving z = -1.
    EXPECT_TRUE(o.FindHitBeyondStrict(0.1f, 0.2f, 5, 0.1f, 0.2f, -5, 0.1f, 0.2f, 0));
    EXPECT_VEC3_NEAR(o.hitPoint, 0.1f, 0.2f, -1, 1e-5);
    // The reference is the segment's own end, so both crossings lie before it.
    EXPECT_FALSE(o.FindHitBeyond(0.1f, 0.2f, 5, 0.1f, 0.2f, -5, 0.1f, 0.2f, -5));
    EXPECT_GE(first, 0);
    o.Free();
}

} // namespace
