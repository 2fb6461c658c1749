/*
 * Checks how face, vertex and morph key normals are computed, on meshes small enough to work out
 * by hand. Build fills an object with points and tagged triangles and seeds the normals with
 * values no computation here yields, so a test can tell untouched normals from recomputed ones.
 * The plain forms join faces only through shared vertex indices, while the smooth forms also join
 * vertices that lie close together. Several tests run one form after another on the same object,
 * so later expectations depend on earlier calls.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// An object with the given positions and triangles, linked, work fields cleared.
void Build(CObject3D& o, const std::vector<Vector3>& points, const std::vector<std::array<int, 4>>& faces)
{
    o.Allocate((int)points.size(), (int)faces.size());
    for (size_t v = 0; v < points.size(); v++) {
        o.vertices[v].position = points[v];
        // The seeds (9, 9, 9) here and (7, 7, 7) for faces are deliberately not unit length, so a
        // normal that was skipped stands out.
        o.vertices[v].normal = Vector3{9, 9, 9};
        o.vertices[v].mark = 0;
        o.vertices[v].select = 0;
    }
    for (size_t f = 0; f < faces.size(); f++) {
        o.faces[f].SetIndices(faces[f][0], faces[f][1], faces[f][2]);
        // The fourth number of each face entry is its tag, not a vertex.
        o.faces[f].tag = (int16_t)faces[f][3];
        o.faces[f].normal = Vector3{7, 7, 7};
    }
    o.LinkFaceVertices();
}

bool HasNaN(Vector3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

TEST(Normals, FaceNormalFollowsTheCornerOrder)
{
    CObject3D o;
    Build(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
    o.ComputeNormals(-1);
    // (P2 - P0) x (P1 - P0) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so corners running anticlockwise
    // as seen from +z give a normal pointing away from the viewer.
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, -1, 1e-6);
    for (int v = 0; v < 3; v++) EXPECT_VEC3_NEAR(o.vertices[v].normal, 0, 0, -1, 1e-6);
    o.Free();
}

// A sliver too narrow at corner 0 takes its normal from corner 1; collinear corners give a zero
// normal, false, and vertex normals that are zero rather than NaN.
TEST(Normals, DegenerateFacesFallBackOrGiveZero)
{
    CObject3D o;
    Build(o, {{0, 0, 0}, {1000, 0, 0}, {1000, 1, 0}, {0, 0, 5}, {1, 0, 5}, {2, 0, 5}},
          {{0, 1, 2, 0}, {3, 4, 5, 0}});
    for (int v = 0; v < 6; v++) o.vertices[v].normal = Vector3{0, 0, 0};
    EXPECT_TRUE(ComputeFaceNormal(o.faces[0], o));
    // At corner 1 the two edges run along the x and y axes, so the result is exact and the
    // tolerance can be 0.
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, -1, 0);
    EXPECT_FALSE(ComputeFaceNormal(o.faces[1], o));
    EXPECT_VEC3_NEAR(o.faces[1].normal, 0, 0, 0, 0);
    o.ComputeNormals(-1);
    // Vertices 3 to 5 belong only to the collinear face, so their sum is zero and normalising it
    // must not divide by a zero length.
    for (int v = 3; v < 6; v++) {
        EXPECT_FALSE(HasNaN(o.vertices[v].normal));
        EXPECT_VEC3_NEAR(o.vertices[v].normal, 0, 0, 0, 0);
    }
    o.Free();
}

TEST(Normals, TagLeavesOtherFacesAndTheirVerticesAlone)
{
    CObject3D o;
    Build(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 0, 1}},
          {{0, 1, 2, 3}, {3, 4, 5, 1}});
    o.ComputeNormals(3);
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, -1, 1e-6);
    EXPECT_VEC3_NEAR(o.faces[1].normal, 7, 7, 7, 0);
    // Vertices 3 to 5 are only used by the other tag: normalised, but not recomputed.
    const float r = 1.0f / std::sqrt(243.0f);
    // The seed (9, 9, 9) has length sqrt(243), about 15.59, so each component becomes about 0.577.
    EXPECT_VEC3_NEAR(o.vertices[4].normal, 9 * r, 9 * r, 9 * r, 1e-6);
    o.Free();
}

// Two faces meeting at a crease through split vertices 1e-6 apart.
void Crease(CObject3D& o)
{
    // Vertices 0 and 3 form one split pair, 1 and 4 the other. The gap of 1e-6 is far below the
    // distance at which positions count as coincident, yet the indices differ, so only position
    // can join the faces.
    Build(o, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1e-6f, 0, 0}, {0, 1 + 1e-6f, 0}, {0, 0, 1}},
          {{0, 1, 2, 0}, {3, 5, 4, 0}});
}

TEST(Normals, SmoothNormalsJoinSplitVerticesHardNormalsDoNot)
{
    CObject3D o;
    Crease(o);
    o.ComputeSmoothNormals();
    // Face 0 faces +z, face 1 faces +x; the split corners share the averaged normal.
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, 1, 1e-5);
    EXPECT_VEC3_NEAR(o.faces[1].normal, 1, 0, 0, 1e-5);
    // (0, 0, 1) + (1, 0, 0) scaled to unit length gives 0.707 in x and z on both sides of the
    // split.
    EXPECT_VEC3_NEAR(o.vertices[0].normal, r, 0, r, 1e-5);
    EXPECT_VEC3_NEAR(o.vertices[3].normal, r, 0, r, 1e-5);
    // A mark of 2 matches the two faces that contribute to this corner, one by index and one by
    // position.
    EXPECT_EQ(o.vertices[0].mark, 2);
    // Recomputing by index replaces the smoothed normals, and the crease is hard again.
    o.ComputeNormals(-1);
    EXPECT_VEC3_NEAR(o.vertices[0].normal, 0, 0, 1, 1e-5);
    EXPECT_VEC3_NEAR(o.vertices[3].normal, 1, 0, 0, 1e-5);
    o.Free();
}

// The grid that finds nearby corners reaches exactly the vertices a pass over all of them does.
TEST(Normals, SmoothNormalsMatchThePassOverAllVertices)
{
    CObject3D o;
    o.MakeCylinder(2, 1, 24);
    CObject3D* reference = o.Clone();
    o.ComputeSmoothNormals();
    // AccumulateSmoothFaceNormal adds to what is already there, so the sums and counts must start
    // from zero.
    for (int v = 0; v < reference->vertexCount; v++) {
        reference->vertices[v].mark = 0;
        reference->vertices[v].normal = Vector3{0, 0, 0};
        reference->vertices[v].select = 1;
    }
    for (int f = 0; f < reference->faceCount; f++) AccumulateSmoothFaceNormal(reference->faces[f], *reference);
    for (int v = 0; v < o.vertexCount; v++) {
        Vector3 n = reference->vertices[v].normal;
        // The pass leaves plain sums, so they are normalised here before the comparison.
        n.Normalize();
        EXPECT_EQ(o.vertices[v].mark, reference->vertices[v].mark) << v;
        // A tolerance of 0 asks for more than the same set of vertices: float sums depend on
        // order, so both ways must add the face normals in the same order.
        EXPECT_VEC3_NEAR(o.vertices[v].normal, n.x, n.y, n.z, 0) << v;
    }
    reference->Free();
    delete reference;
    o.Free();
}

TEST(Normals, SmoothNormalsForTagTouchOnlyThatTag)
{
    CObject3D o;
    Build(o, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1e-6f, 0, 0}, {0, 1 + 1e-6f, 0}, {0, 0, 1}},
          {{0, 1, 2, 1}, {3, 5, 4, 2}});
    o.ComputeSmoothNormalsForTag(1);
    // Vertex 3 lies at the same place, but its face carries tag 2 and adds nothing, so the normal
    // stays (0, 0, 1) and not the average.
    EXPECT_VEC3_NEAR(o.vertices[0].normal, 0, 0, 1, 1e-5);
    EXPECT_VEC3_NEAR(o.faces[1].normal, 7, 7, 7, 0);
    o.ComputeSmoothNormalsPerTag();
    // Smoothing tag by tag keeps the crease between tags 1 and 2 hard even though the corners
    // coincide.
    EXPECT_VEC3_NEAR(o.vertices[3].normal, 1, 0, 0, 1e-5);
    EXPECT_VEC3_NEAR(o.vertices[0].normal, 0, 0, 1, 1e-5);
    o.ComputeNormalsPerTag();
    EXPECT_VEC3_NEAR(o.vertices[3].normal, 1, 0, 0, 1e-5);
    o.ComputeSmoothNormalsForTag(9); // no face carries the tag: nothing accumulated
    for (int v = 0; v < o.vertexCount; v++) EXPECT_FALSE(HasNaN(o.vertices[v].normal));
    o.Free();
}

TEST(Normals, CoincidentRowsListNearVerticesInOrder)
{
    CObject3D o;
    // Vertices 1 and 3 lie 0.0005 and 0.0001 from vertex 0 and join its row; vertex 2 is 0.002
    // away, and 0.0015 from vertex 1, so it stands alone.
    Build(o, {{0, 0, 0}, {0.0005f, 0, 0}, {0.002f, 0, 0}, {0, 0.0001f, 0}}, {});
    o.BuildCoincidentRows();
    const int32_t* row0 = o.coincidentRows;
    // A row begins with the lowest index, includes the vertex itself and ends with -1.
    EXPECT_EQ(row0[0], 0);
    EXPECT_EQ(row0[1], 1);
    EXPECT_EQ(row0[2], 3);
    EXPECT_EQ(row0[3], -1);
    // The table is flat: the row of vertex v starts at v * COINCIDENT_ROW_WIDTH.
    const int32_t* row2 = o.coincidentRows + 2 * COINCIDENT_ROW_WIDTH;
    EXPECT_EQ(row2[0], 2);
    EXPECT_EQ(row2[1], -1);
    o.FreeCoincidentRows();
    EXPECT_EQ(o.coincidentRows, nullptr);
    o.Free();
}

// The pole rows of a faceted sphere hold n + 1 coincident vertices: a row keeps its first 31 and
// its terminator, and the rows after it are untouched.
TEST(Normals, CoincidentRowsDoNotOverflowAtManyCoincidentVertices)
{
    CObject3D o;
    o.MakeInnerFacetedSphere(1, 64);
    o.BuildCoincidentRows();
    // With n = 64 the pole has 65 coincident vertices, more than twice what a row can hold. Vertex
    // 2 is one of them, so its row is cut off after 31 entries.
    const int32_t* row = o.coincidentRows + 2 * COINCIDENT_ROW_WIDTH;
    for (int k = 0; k < COINCIDENT_ROW_WIDTH - 1; k++) EXPECT_NE(row[k], -1);
    EXPECT_EQ(row[COINCIDENT_ROW_WIDTH - 1], -1);
    EXPECT_EQ(row[0], 0);
    const int32_t* next = o.coincidentRows + 3 * COINCIDENT_ROW_WIDTH;
    // Vertex 3 is at the pole too, so its row must also start with 0; a write past the end of row
    // 2 would have replaced that entry.
    EXPECT_EQ(next[0], 0);
    o.FreeCoincidentRows();
    // Smoothing over the table with keys stays finite as well.
    o.morphKeyCount = 1;
    o.morphKeys[0] = new MorphKeyVertex[o.vertexCount];
    for (int v = 0; v < o.vertexCount; v++) o.morphKeys[0][v].position = o.vertices[v].position;
    // Tag -2 smooths the base shape and the key, so both sets of normals are checked below.
    o.ComputeNormals(-2);
    for (int v = 0; v < o.vertexCount; v++) {
        EXPECT_FALSE(HasNaN(o.morphKeys[0][v].normal)) << v;
        EXPECT_FALSE(HasNaN(o.vertices[v].normal)) << v;
    }
    o.Free();
}

// Keys get their own normals; positions come back unchanged.
TEST(Normals, MorphKeysGetTheirOwnNormalsAndPositionsStay)
{
    // Plain and smooth forms must agree here, since a single triangle has no neighbour to blend
    // with.
    for (const bool smooth : {false, true}) {
        CObject3D o;
        Build(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
        o.morphKeyCount = 2;
        for (int k = 0; k < 2; k++) o.morphKeys[k] = new MorphKeyVertex[3];
        // Key 0 is the triangle itself, key 1 the triangle turned into the xz plane.
        const Vector3 key1[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        for (int v = 0; v < 3; v++) {
            o.morphKeys[0][v].position = o.vertices[v].position;
            o.morphKeys[1][v].position = key1[v];
        }
        if (smooth) o.ComputeSmoothNormals();
        else o.ComputeNormals(-1);
        EXPECT_VEC3_NEAR(o.vertices[2].position, 0, 1, 0, 0);
        EXPECT_VEC3_NEAR(o.morphKeys[0][1].normal, 0, 0, -1, 1e-6);
        EXPECT_VEC3_NEAR(o.morphKeys[1][1].normal, 0, 1, 0, 1e-6);
        // The base normals must still belong to the base shape after the keys have been worked
        // through.
        EXPECT_VEC3_NEAR(o.vertices[0].normal, 0, 0, -1, 1e-6);
        o.Free();
    }
}

TEST(Normals, TagMinusTwoSmoothsBaseAndKeys)
{
    CObject3D o;
    Crease(o);
    o.ComputeNormals(-2);
    const float r = 1.0f / std::sqrt(2.0f);
    // The averaged value shows that -2 selects smoothing across split vertices; with -1 this
    // corner would be (1, 0, 0).
    EXPECT_VEC3_NEAR(o.vertices[3].normal, r, 0, r, 1e-5);
    o.Free();
}

TEST(Normals, FlipTwiceRestoresAndZeroBecomesNegativeZero)
{
    CObject3D o;
    o.MakeCube(1, 1, 1);
    const Vector3 before = o.vertices[5].normal;
    o.FlipNormals();
    // Negative zero compares equal to zero, so only the sign bit can show that the component was
    // negated.
    EXPECT_TRUE(std::signbit(o.faces[0].normal.x));
    EXPECT_VEC3_NEAR(o.vertices[5].normal, -before.x, -before.y, -before.z, 0);
    o.FlipNormals();
    EXPECT_VEC3_NEAR(o.vertices[5].normal, before.x, before.y, before.z, 0);
    o.Free();
}

TEST(Normals, AreaWeightedLongEdgeAndTransformedForms)
{
    CObject3D o;
    // A large and a small face share vertex 0; the large one dominates the area-weighted sum.
    Build(o, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 0.1f}, {0, 0.1f, 0}},
          {{0, 1, 2, 0}, {0, 3, 4, 0}});
    o.ComputeAreaWeightedNormals();
    // The stored face normal is the raw cross product here: (0, 4, 0) x (4, 0, 0) = (0, 0, -16),
    // twice the area of 8. The small face gives only 0.01 along x, so the sum at vertex 0 points
    // almost straight down z.
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, -16, 1e-5);
    EXPECT_LT(o.vertices[0].normal.z, -0.99f);
    // This form stores unit normals again, overwriting the area-weighted ones.
    o.ComputeFaceNormalsLongEdges();
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, -1, 1e-6);
    EXPECT_VEC3_NEAR(o.faces[1].normal, 1, 0, 0, 1e-6);
    for (int v = 0; v < 5; v++) {
        // Build does not fill the transformed fields, so they are set here before the transformed
        // forms read them. The normals start at zero because AccumulateTransformedNormal adds to
        // them.
        o.vertices[v].transformedPosition = o.vertices[v].position;
        o.vertices[v].transformedNormal = Vector3{0, 0, 0};
    }
    o.ComputeTransformedFaceNormalsLongEdges();
    EXPECT_VEC3_NEAR(o.faces[1].transformedNormal, 1, 0, 0, 1e-6);
    EXPECT_TRUE(ComputeTransformedFaceNormal(o.faces[0], o));
    // Unlike the long-edge form, this one keeps the raw length of 16.
    EXPECT_VEC3_NEAR(o.faces[0].transformedNormal, 0, 0, -16, 1e-5);
    o.AccumulateTransformedNormal(0, 1, 2);
    EXPECT_VEC3_NEAR(o.vertices[1].transformedNormal, 0, 0, -16, 1e-5);
    EXPECT_TRUE(ComputeFaceNormalFromFirstCorner(o.faces[0], o));
    EXPECT_VEC3_NEAR(o.faces[0].normal, 0, 0, -1, 1e-6);
    EXPECT_EQ(o.ZeroQuery(3, 4), 0);
    o.Free();
}

} // namespace
