/*
 * Bakes a pose into geometry, fills a blend weight slot by position along an axis, and blends two
 * transforms by such weights. The blend reads the slot that SetBlendWeightByAxis fills, so the two
 * run in that order, on meshes small enough to work out by hand.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BlendWeights, BakePoseTurnsAndMovesGeometry)
{
    CObject3D o;
    o.MakeBox(2, 4, 6);
    o.rotation = Vector3{0, 0, 90};
    o.position = Vector3{1, 2, 3};
    o.faces[8].normal = Vector3{1, 0, 0};
    o.morphKeyCount = 1;
    o.morphKeys[0] = new MorphKeyVertex[8];
    for (int v = 0; v < 8; v++) {
        o.morphKeys[0][v].position = o.vertices[v].position;
        o.morphKeys[0][v].normal = Vector3{1, 0, 0};
    }
    o.modified = 0;
    o.BakePose();
    // Corner 0 starts at (-1, 2, 3). The turn takes (x, y) to (y, -x), giving (2, 1, 3), and the
    // move then gives (3, 3, 6). Normals take the turn but not the move.
    EXPECT_VEC3_NEAR(o.vertices[0].position, 3, 3, 6, 1e-5);
    EXPECT_VEC3_NEAR(o.faces[8].normal, 0, -1, 0, 1e-6);
    EXPECT_VEC3_NEAR(o.morphKeys[0][0].position, 3, 3, 6, 1e-5);
    EXPECT_VEC3_NEAR(o.morphKeys[0][0].normal, 0, -1, 0, 1e-6);
    EXPECT_VEC3_NEAR(o.position, 1, 2, 3, 0);
    EXPECT_EQ(o.modified, 1);
    o.Free();
}

TEST(BlendWeights, WeightsRunAlongTheAxisInTheirSlot)
{
    CObject3D o;
    o.MakeBox(2, 4, 6);
    for (int v = 0; v < 8; v++)
        for (int s = 0; s < 4; s++) o.vertices[v].blendWeights[s] = 0.25f;
    o.SetBlendWeightByAxis(1, 'X');
    for (int v = 0; v < 8; v++) {
        EXPECT_EQ(o.vertices[v].blendWeights[1], o.vertices[v].position.x < 0 ? 0.0f : 1.0f);
        EXPECT_EQ(o.vertices[v].blendWeights[0], 0.25f);
        EXPECT_EQ(o.vertices[v].blendWeights[2], 0.25f);
    }
    o.SetBlendWeightByAxis(2, 'Q');
    EXPECT_EQ(o.vertices[3].blendWeights[2], 0.25f);
    // A slot past the four weights writes nothing (the blend indices follow the weights).
    o.vertices[7].blendIndices[0] = 9;
    o.SetBlendWeightByAxis(4, 'X');
    EXPECT_EQ(o.vertices[7].blendIndices[0], 9);
    // Every corner is equally far from the origin: a zero range gives weight 0, not NaN.
    o.SetBlendWeightByAxis(3, 'R');
    for (int v = 0; v < 8; v++) EXPECT_EQ(o.vertices[v].blendWeights[3], 0.0f);
    o.Free();
}

TEST(BlendWeights, TwoTransformBlendInterpolates)
{
    CObject3D o;
    o.MakeGrid(2, 2, 2);
    o.SetBlendWeightByAxis(0, 'X');
    Matrix4x4 a;
    a.Translate(0, 10, 0);
    Matrix4x4 b;
    o.BlendTwoTransforms(0, a, b);
    for (int v = 0; v < o.vertexCount; v++) {
        const Vector3 p = o.vertices[v].position;
        // The weight is the share of a: 0 at x = -1 and 1 at x = 1, so a vertex at x = 0 gets 0.5
        // and rises to 5.
        EXPECT_NEAR(p.y, (p.x + 1) * 0.5f * 10, 1e-5);
    }
    CObject3D same;
    same.MakeGrid(2, 2, 2);
    same.SetBlendWeightByAxis(0, 'Z');
    // With one transform on both sides the weight must cancel out, so the two shares have to add
    // up to 1.
    same.BlendTwoTransforms(0, a, a);
    for (int v = 0; v < same.vertexCount; v++) EXPECT_NEAR(same.vertices[v].position.y, 10, 1e-5);
    o.Free();
    same.Free();
}

} // namespace
