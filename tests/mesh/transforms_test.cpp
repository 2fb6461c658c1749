/*
 * Checks how CObject3D measures, centres and transforms its vertices, with expected values small
 * enough to work out by hand. Measuring and centring read and move the stored positions.
 * TransformByMatrices and TransformByPose write only the transformed copies, while BakeMatrices
 * overwrites the stored geometry. Each test frees its objects at the end.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A cube from (1, 1, 1) to (3, 3, 3).
void OffsetCube(CObject3D& o) { o.MakeBoxFromBounds(1, 1, 1, 3, 3, 3); }

TEST(Transforms, MeasuresOfABox)
{
    CObject3D o;
    OffsetCube(o);
    Vector3 c;
    EXPECT_VEC3_NEAR(o.GetBoundingBoxCentre(c), 2, 2, 2, 0);
    for (int axis = 0; axis < 3; axis++) EXPECT_EQ(o.GetExtent(axis), 2.0f);
    EXPECT_EQ(o.GetExtent(3), -1.0f);
    EXPECT_EQ(o.GetBoxVolume(), 8.0f);
    // The radius is taken from the origin to the farthest corner (3, 3, 3), so sqrt(27); the
    // bounding sphere is taken from the box centre, so sqrt(3).
    EXPECT_NEAR(o.GetRadius(), 5.196152f, 1e-5);
    EXPECT_NEAR(o.ComputeBoundingSphere(), 1.7320508f, 1e-6);
    EXPECT_VEC3_NEAR(o.boxCentre, 2, 2, 2, 0);
    EXPECT_VEC3_NEAR(o.boxMin, 1, 1, 1, 0);
    EXPECT_VEC3_NEAR(o.GetCentroid(c), 2, 2, 2, 1e-6);
    o.modified = 0;
    o.CenterOnBoundingBoxKeepPlace();
    // The centre moves into position and the vertices shift by -2, so position plus vertex still
    // gives the old place.
    EXPECT_VEC3_NEAR(o.position, 2, 2, 2, 0);
    EXPECT_EQ(o.modified, 1);
    Vector3 lo, hi;
    BoxOf(o, lo, hi);
    EXPECT_VEC3_NEAR(lo, -1, -1, -1, 0);
    EXPECT_VEC3_NEAR(hi, 1, 1, 1, 0);
    o.Free();

    CObject3D unit;
    unit.MakeCube(1, 1, 1);
    EXPECT_NEAR(unit.GetMinFacePlaneDistance(), 0.5f, 1e-6);
    unit.Free();
}

TEST(Transforms, EmptyObjectsAndFarVertices)
{
    CObject3D empty;
    empty.Allocate(0, 0);
    Vector3 c{5, 5, 5};
    EXPECT_VEC3_NEAR(empty.GetBoundingBoxCentre(c), 0, 0, 0, 0);
    // With no vertices the limits keep their starting values, 100000 for the minimum and -100000
    // for the maximum.
    EXPECT_EQ(empty.GetExtent(1), -200000.0f);
    EXPECT_EQ(empty.GetRadius(), 0.0f);
    EXPECT_EQ(empty.GetBoxVolume(), -8.0e18f);
    EXPECT_EQ(empty.GetMinFacePlaneDistance(), 16777216.0f);
    // The centroid of nothing is the origin, not a NaN.
    EXPECT_VEC3_NEAR(empty.GetCentroid(c), 0, 0, 0, 0);
    empty.CenterOnCentroid();
    empty.Free();

    CObject3D far;
    far.Allocate(1, 0);
    far.vertices[0].position = Vector3{200000, 0, 0};
    // A vertex beyond 100000 never lowers the starting minimum, so x gives (100000 + 200000) / 2.
    EXPECT_EQ(far.GetBoundingBoxCentre(c).x, 150000.0f);
    far.Free();
}

// Centring moves the morph keys by the same offset and leaves their normals.
TEST(Transforms, CentringMovesMorphKeys)
{
    CObject3D o;
    OffsetCube(o);
    o.morphKeyCount = 1;
    o.morphKeys[0] = new MorphKeyVertex[8];
    for (int v = 0; v < 8; v++) {
        o.morphKeys[0][v].position = o.vertices[v].position;
        o.morphKeys[0][v].normal = Vector3{0, 1, 0};
    }
    o.CenterOnCentroid();
    EXPECT_VEC3_NEAR(o.morphKeys[0][0].position, o.vertices[0].position.x, o.vertices[0].position.y,
                     o.vertices[0].position.z, 0);
    EXPECT_VEC3_NEAR(o.morphKeys[0][0].normal, 0, 1, 0, 0);
    Vector3 c;
    EXPECT_VEC3_NEAR(o.GetCentroid(c), 0, 0, 0, 1e-6);
    o.Free();
}

TEST(Transforms, TransformByMatricesAddsTheNormalMatrixTranslation)
{
    CObject3D o;
    o.MakeCube(2, 2, 2);
    Matrix4x4 m;
    m.Translate(10, 0, 0);
    Matrix4x4 n;
    n.Translate(0, 1, 0);
    o.TransformByMatrices(m, n);
    const Vector3 p = o.vertices[0].position;
    EXPECT_VEC3_NEAR(o.vertices[0].transformedPosition, p.x + 10, p.y, p.z, 1e-6);
    const Vector3 fn = o.faces[0].normal;
    // Normals take the whole matrix, translation included, so a matrix meant only to turn them
    // must have none.
    EXPECT_VEC3_NEAR(o.faces[0].transformedNormal, fn.x, fn.y + 1, fn.z, 1e-6);
    Vector3 c;
    EXPECT_VEC3_NEAR(o.GetTransformedCentroid(c), 10, 0, 0, 1e-5);
    o.Free();
}

TEST(Transforms, PoseRotatesThenMovesAndBakeChangesGeometry)
{
    CObject3D o;
    o.MakeBox(2, 4, 6);
    o.rotation = Vector3{0, 0, 90};
    o.position = Vector3{1, 2, 3};
    o.TransformByPose();
    // Vertex 0 at (-1, 2, 3) turns to (2, 1, 3), then moves by (1, 2, 3). Moving first would give
    // (4, 0, 6).
    EXPECT_VEC3_NEAR(o.vertices[0].transformedPosition, 3, 3, 6, 1e-5);
    EXPECT_VEC3_NEAR(o.vertices[0].position, -1, 2, 3, 0);

    Matrix4x4 m;
    m.Scale(2, 2, 2);
    Matrix4x4 n;
    o.modified = 0;
    o.BakeMatrices(m, n);
    // Only the matrix passed in is baked: the rotation and position set above do not enter the
    // result.
    EXPECT_VEC3_NEAR(o.vertices[0].position, -2, 4, 6, 0);
    EXPECT_EQ(o.modified, 1);
    o.Free();
}

} // namespace
