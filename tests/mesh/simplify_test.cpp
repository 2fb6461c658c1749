/*
 * Tests mesh simplification from its parts up to the whole: edge lengths and vertex uses, the test
 * that pairs two faces, the reduced copy of a flat grid, and the check that allows a collapse.
 * CreateSimplifiedCopy returns a new object that the caller must release, and it also leaves
 * working data in its source. The last test depends on that data, so it has to make a copy before
 * it can query pairs.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Owned = std::unique_ptr<CObject3D, void (*)(CObject3D*)>;
// Ties both release steps to scope: Free runs first, while the object still exists, then delete.
// Objects on the stack call Free themselves.
Owned Own(CObject3D* o)
{
    return Owned(o, [](CObject3D* p) {
        p->Free();
        delete p;
    });
}

TEST(Simplify, LongestEdgeAndVertexUses)
{
    CObject3D o;
    o.Allocate(3, 1);
    o.vertices[0].SetPosition(-0.5f, 0, 0);
    o.vertices[1].SetPosition(0.5f, 0, 0);
    // Both slanted sides are sqrt(0.25 + 3.75) = 2 long, against a base of 1.
    o.vertices[2].SetPosition(0, std::sqrt(3.75f), 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
    EXPECT_NEAR(GetLongestEdgeLength(o.faces[0]), 2.0f, 1e-6);
    EXPECT_EQ(o.CountVertexUses(1), 1);
    EXPECT_EQ(o.CountVertexUses(5), 0);
    // One face collapses with nothing: the result is a clone.
    o.ComputeNormals(-1);
    Owned s = Own(o.CreateSimplifiedCopy());
    EXPECT_NE(s.get(), &o);
    EXPECT_EQ(s->faceCount, 1);
    EXPECT_EQ(s->vertexCount, 3);
    o.Free();
}

// Two faces across the x axis, the second turned about it by the given angle.
void Fold(CObject3D& o, double degrees)
{
    const double r = degrees * 3.14159265358979 / 180.0;
    o.Allocate(4, 2);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(1, 0, 0);
    o.vertices[2].SetPosition(0.5f, 1, 0);
    o.vertices[3].SetPosition(0.5f, (float)-std::cos(r), (float)std::sin(r));
    o.faces[0].SetIndices(0, 1, 2);
    // The shared edge runs 1 to 0 here and 0 to 1 in the first face, so at 0 degrees both normals
    // point the same way.
    o.faces[1].SetIndices(1, 0, 3);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
}

TEST(Simplify, PairTestNeedsNearlyParallelNormalsAndASharedEdge)
{
    struct Case {
        double degrees;
        int result;
    };
    // The limit on the angle lies between these cases: the normals' cosine is about 0.94 at 20
    // degrees and 0.87 at 30.
    for (const Case c : {Case{20, 0}, Case{30, -1}}) {
        CObject3D o;
        Fold(o, c.degrees);
        int first = -1, second = -1;
        EXPECT_EQ(TestFacePair(o.faces[0], o.faces[1], first, second), c.result) << c.degrees;
        if (c.result == 0) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(second, 1);
        }
        o.Free();
    }
    // A partner whose own edge with the same corner numbers is its longest fails.
    CObject3D o;
    Fold(o, 0);
    // The other two edges of face 1 shrink from about 1.118 to 0.539, so the shared edge of length
    // 1 becomes its longest. The face stays in its plane, so the normals are not what fails.
    o.vertices[3].SetPosition(0.5f, -0.2f, 0);
    int first, second;
    EXPECT_EQ(TestFacePair(o.faces[0], o.faces[1], first, second), -1);
    o.Free();
}

// A flat grid loses faces along its diagonals and stays flat; keys follow.
TEST(Simplify, FlatGridLosesFacesAndStaysFlat)
{
    CObject3D o;
    o.MakeGrid(8, 8, 8);
    o.morphKeyCount = 2;
    for (int k = 0; k < 2; k++) {
        o.morphKeys[k] = new MorphKeyVertex[o.vertexCount];
        for (int v = 0; v < o.vertexCount; v++) {
            Vector3 p = o.vertices[v].position;
            // Key k is the grid raised by k, so any entry of key 1 in the result must still have y
            // = 1.
            p.y += (float)k;
            o.morphKeys[k][v].position = p;
        }
    }
    o.flipMode = 2;
    Owned s = Own(o.CreateSimplifiedCopy());
    EXPECT_LT(s->faceCount, o.faceCount);
    EXPECT_LT(s->vertexCount, o.vertexCount);
    EXPECT_TRUE(FacesLinked(*s));
    EXPECT_TRUE(NormalsConsistent(*s));
    for (int v = 0; v < s->vertexCount; v++) {
        EXPECT_EQ(s->vertices[v].position.y, 0.0f);
        EXPECT_EQ(s->morphKeys[1][v].position.y, 1.0f);
    }
    for (int f = 0; f < s->faceCount; f++) {
        EXPECT_VEC3_NEAR(s->faces[f].normal, 0, 1, 0, 1e-5) << f;
        const Face3D& face = s->faces[f];
        // A collapse merges two vertices; a face left with a repeated corner should have been
        // dropped.
        EXPECT_TRUE(face.index[0] != face.index[1] && face.index[1] != face.index[2] && face.index[0] != face.index[2]);
    }
    EXPECT_EQ(s->morphKeyCount, 2);
    EXPECT_EQ(s->flipMode, 2);
    // The area is unchanged.
    double area = 0;
    for (int f = 0; f < s->faceCount; f++) {
        const Face3D& face = s->faces[f];
        // Length drops the sign, so a face folded over its neighbours adds to the sum instead of
        // cancelling, and a hole lowers it. Either moves the total off 8 * 8 = 64.
        area += 0.5 * (P(*s, face.index[2]) - P(*s, face.index[0])).Cross(P(*s, face.index[1]) - P(*s, face.index[0])).Length();
    }
    EXPECT_NEAR(area, 64.0, 1e-3);
    o.Free();
}

// A vertex used by more than six corners is never moved.
TEST(Simplify, BusyVerticesAreNotCollapsed)
{
    CObject3D o;
    o.MakeGrid(8, 8, 8);
    Own(o.CreateSimplifiedCopy()); // prepares uses, edge lengths and neighbours in the source
    // For the slot of K that points back to f, the two remaining slots, in descending cyclic
    // order: slot 0 gives 2 and 1.
    static const int otherSlots[3][2] = {{2, 1}, {0, 2}, {1, 0}};
    bool checked = false;
    for (int f = 0; f < o.faceCount && !checked; f++) {
        const int32_t* n = o.faces[f].neighbour;
        // A negative neighbour means there is no face across that edge; such border faces are
        // skipped.
        if (n[0] < 0 || n[1] < 0 || n[2] < 0) continue;
        for (int which = 0; which < 3 && !checked; which++) {
            const int K = n[which], c = n[(which + 1) % 3], d = n[(which + 2) % 3];
            const int32_t* kn = o.faces[K].neighbour;
            int slot = -1;
            for (int s = 0; s < 3 && slot < 0; s++)
                if (kn[s] == f) slot = s;
            if (slot < 0) continue;
            const int e = kn[otherSlots[slot][0]], g = kn[otherSlots[slot][1]];
            // Only a pair that may collapse as it stands is of use: the refusal below can then
            // come from nothing but the changed use count.
            if (e < 0 || g < 0 || !o.CanCollapsePair(f, K, c, d, e, g)) continue;
            int p, q;
            TestFacePair(o.faces[f], o.faces[K], p, q);
            const int uses = o.vertices[p].select;
            // select holds the vertex's use count at this point; 7 is the first value above the
            // limit of six.
            o.vertices[p].select = 7;
            EXPECT_FALSE(o.CanCollapsePair(f, K, c, d, e, g));
            o.vertices[p].select = uses;
            checked = true;
        }
    }
    // Without this the test would pass even if the loop found no pair to try.
    EXPECT_TRUE(checked);
    o.Free();
}

} // namespace
