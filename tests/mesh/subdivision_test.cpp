#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void OneTriangle(CObject3D& o, Vector3 a, Vector3 b, Vector3 c)
{
    o.Allocate(3, 1);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 3);
    memset((void*)o.faces, 0, sizeof(Face3D));
    o.vertices[0].position = a;
    o.vertices[1].position = b;
    o.vertices[2].position = c;
    o.faces[0].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
}

struct Ix {
    int a, b, c;
};

void ExpectFaces(const CObject3D& o, const std::vector<Ix>& want)
{
    ASSERT_EQ(o.faceCount, (int)want.size());
    for (int f = 0; f < o.faceCount; f++) {
        EXPECT_EQ(o.faces[f].index[0], want[(size_t)f].a) << "face " << f;
        EXPECT_EQ(o.faces[f].index[1], want[(size_t)f].b) << "face " << f;
        EXPECT_EQ(o.faces[f].index[2], want[(size_t)f].c) << "face " << f;
    }
}

void Release(CObject3D* o)
{
    o->Free();
    delete o;
}

} // namespace

TEST(Subdivision, OneTriangleSplitsIntoFourAroundTheMidpoints)
{
    CObject3D o;
    OneTriangle(o, {0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    o.faces[0].tag = 5;
    CObject3D* s = o.CreateSubdividedCopy();
    ASSERT_EQ(s->vertexCount, 6);
    ExpectFaces(*s, {{0, 3, 5}, {5, 3, 4}, {1, 4, 3}, {2, 5, 4}});
    EXPECT_VEC3_NEAR(P(*s, 3), 1, 0, 0, 0);
    EXPECT_VEC3_NEAR(P(*s, 4), 1, 1, 0, 0);
    EXPECT_VEC3_NEAR(P(*s, 5), 0, 1, 0, 0);
    for (int f = 0; f < 4; f++) EXPECT_EQ(s->faces[f].tag, 0);
    EXPECT_TRUE(FacesLinked(*s));
    Release(s);
    o.Free();
}

// Every member on closed meshes: the copy stays closed and has the face count the member promises.
TEST(Subdivision, ClosedMeshesStayClosedAndFacesMultiply)
{
    struct Member {
        const char* name;
        std::function<CObject3D*(CObject3D&)> run;
        bool all; // every face split
    };
    const std::vector<Member> members = {
        {"plain", [](CObject3D& o) { return o.CreateSubdividedCopy(); }, true},
        {"by tag", [](CObject3D& o) { return o.CreateSubdividedCopyByTag(0); }, true},
        {"curved", [](CObject3D& o) { return o.CreateCurvedSubdividedCopy(0.5f); }, true},
        {"edge length", [](CObject3D& o) { return o.CreateSubdividedCopyByEdgeLength(0.0f); }, true},
        {"face limit", [](CObject3D& o) { return o.CreateSubdividedCopyWithFaceLimit(0.0f, 100000); }, true},
        {"smooth", [](CObject3D& o) { return o.CreateSmoothSubdividedCopy(0.1f); }, true},
        {"marked", [](CObject3D& o) {
             for (int v = 0; v < o.vertexCount; v++) o.vertices[v].mark = 1;
             return o.CreateMarkedSubdividedCopy();
         }, true},
        {"adaptive", [](CObject3D& o) { return o.CreateAdaptiveSubdividedCopy(0.0f); }, true},
        {"centroid", [](CObject3D& o) { return o.CreateCentroidSplitCopy(0.0f); }, false},
    };
    for (const bool shared : {true, false}) {
        for (const Member& m : members) {
            CObject3D o;
            if (shared) o.MakeSphere(2.0f, 8);
            else o.MakeCube(2, 3, 4);
            for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
            ASSERT_TRUE(IsClosed(o));
            CObject3D* s = m.run(o);
            EXPECT_TRUE(IsClosed(*s)) << m.name;
            EXPECT_EQ(s->faceCount, m.all ? 4 * o.faceCount : 3 * o.faceCount) << m.name;
            EXPECT_TRUE(FacesLinked(*s)) << m.name;
            if (shared && m.all) {
                // One new vertex per distinct edge: on a closed mesh, three per two faces.
                EXPECT_EQ(s->vertexCount, o.vertexCount + 3 * o.faceCount / 2) << m.name;
            }
            Release(s);
            o.Free();
        }
    }
}

TEST(Subdivision, SelectiveMembers)
{
    // Two triangles sharing an edge.
    CObject3D o;
    o.Allocate(4, 2);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 4);
    memset((void*)o.faces, 0, sizeof(Face3D) * 2);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(4, 0, 0);
    o.vertices[2].SetPosition(0, 4, 0);
    o.vertices[3].SetPosition(4, 4, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[1].SetIndices(2, 1, 3);
    o.faces[1].tag = 7;
    o.LinkFaceVertices();
    o.ComputeNormals(-1);

    CObject3D* all = o.CreateSubdividedCopy();
    EXPECT_EQ(all->vertexCount, 4 + 5);
    EXPECT_EQ(all->faceCount, 8);
    Release(all);

    // By a tag no face carries: a face-for-face copy with the tags kept.
    CObject3D* none = o.CreateSubdividedCopyByTag(9);
    EXPECT_EQ(none->vertexCount, 4);
    EXPECT_EQ(none->faceCount, 2);
    EXPECT_EQ(none->faces[1].tag, 7);
    Release(none);

    // By tag 7: face 1 alone; its result index is its source index.
    CObject3D* seven = o.CreateSubdividedCopyByTag(7);
    EXPECT_EQ(seven->faceCount, 5);
    EXPECT_EQ(seven->vertexCount, 7);
    ExpectFaces(*seven, {{0, 1, 2}, {2, 4, 6}, {6, 4, 5}, {1, 5, 4}, {3, 6, 5}});
    Release(seven);

    // Edge length at or above the longest edge: the same counts.
    CObject3D* same = o.CreateSubdividedCopyByEdgeLength(6.0f);
    EXPECT_EQ(same->vertexCount, 4);
    EXPECT_EQ(same->faceCount, 2);
    Release(same);

    // A face limit below the face count: a plain copy whatever the limit.
    CObject3D* plain = o.CreateSubdividedCopyWithFaceLimit(0.0f, 1);
    EXPECT_EQ(plain->faceCount, 2);
    Release(plain);
    CObject3D* limited = o.CreateSubdividedCopyWithFaceLimit(0.0f, 2);
    EXPECT_EQ(limited->faceCount, 8);
    EXPECT_EQ(o.faces[0].tag2, 2);
    Release(limited);

    // Smooth with factor 0 has the positions of the plain split.
    CObject3D* a = o.CreateSubdividedCopy();
    CObject3D* b = o.CreateSmoothSubdividedCopy(0.0f);
    ASSERT_EQ(a->vertexCount, b->vertexCount);
    for (int v = 0; v < a->vertexCount; v++) EXPECT_VEC3_NEAR(P(*b, v), P(*a, v).x, P(*a, v).y, P(*a, v).z, 0);
    Release(a);
    Release(b);

    // Curved on an open mesh: the border edges keep their midpoints; the shared one bends.
    CObject3D* c = o.CreateCurvedSubdividedCopy(1.0f);
    EXPECT_VEC3_NEAR(P(*c, 4), 2, 0, 0, 0);
    Release(c);
    o.Free();
}

TEST(Subdivision, PartialSplits)
{
    CObject3D o;
    OneTriangle(o, {0, 0, 0}, {1, 0, 0}, {0, 4, 0});
    for (int v = 0; v < 3; v++) o.vertices[v].mark = v < 2;
    CObject3D* m = o.CreateMarkedSubdividedCopy();
    ExpectFaces(*m, {{0, 3, 2}, {1, 2, 3}});
    EXPECT_VEC3_NEAR(P(*m, 3), 0.5, 0, 0, 0);
    Release(m);

    // Edge 0-1 alone is short (1 against 4 and 4.12).
    CObject3D* a = o.CreateAdaptiveSubdividedCopy(2.0f);
    ExpectFaces(*a, {{1, 3, 0}, {0, 3, 4}, {4, 3, 2}});
    EXPECT_EQ(o.faces[0].tag2, 1);
    EXPECT_EQ(a->faces[0].tag2, 0);
    Release(a);
    CObject3D* untouched = o.CreateAdaptiveSubdividedCopy(5.0f);
    EXPECT_EQ(untouched->faceCount, 1);
    EXPECT_EQ(untouched->vertexCount, 3);
    Release(untouched);
    CObject3D* byTag = o.CreateAdaptiveSubdividedCopyByTag(0.1f, 3);
    EXPECT_EQ(byTag->faceCount, 1);
    Release(byTag);

    CObject3D* c = o.CreateCentroidSplitCopy(2.0f);
    EXPECT_EQ(c->vertexCount, 4);
    ExpectFaces(*c, {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
    EXPECT_VEC3_NEAR(P(*c, 3), 1.0 / 3, 4.0 / 3, 0, 1e-6);
    Release(c);
    o.Free();
}

TEST(Subdivision, DisplacedMembers)
{
    // Two triangles sharing the edge 1-2; the vertex normals are set by hand.
    CObject3D o;
    o.Allocate(4, 2);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 4);
    memset((void*)o.faces, 0, sizeof(Face3D) * 2);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(4, 0, 0);
    o.vertices[2].SetPosition(0, 4, 0);
    o.vertices[3].SetPosition(4, 4, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[1].SetIndices(2, 1, 3);
    o.LinkFaceVertices();
    for (int v = 0; v < 4; v++) o.vertices[v].normal = Vector3{0, 1, 0};
    EXPECT_EQ(o.FindFaceWithDirectedEdge(2, 1), 1);
    EXPECT_EQ(o.FindFaceWithDirectedEdge(1, 0), -1);

    // Curved: the shared edge (vertex 5) bends along its normal by (u · n) f L / R.
    CObject3D* c = o.CreateCurvedSubdividedCopy(1.0f);
    EXPECT_VEC3_NEAR(P(*c, 5), 2, 2 + 1 / std::sqrt(2.0), 0, 1e-5);
    EXPECT_VEC3_NEAR(P(*c, 4), 2, 0, 0, 0);
    EXPECT_EQ(c->vertices[5].blendWeights[0], 0.5f);
    Release(c);
    // An object of no size (every vertex at the origin) has nothing to bend by: its midpoints
    // stay where they are instead of taking 0 / 0.
    CObject3D* point = o.Clone();
    for (int v = 0; v < 4; v++) point->vertices[v].SetPosition(0, 0, 0);
    CObject3D* flat = point->CreateCurvedSubdividedCopy(1.0f);
    EXPECT_VEC3_NEAR(P(*flat, 5), 0, 0, 0, 0);
    Release(flat);
    Release(point);

    // Smooth over the tagged faces: only an edge that two tagged faces share moves.
    o.faces[0].tag = 1;
    CObject3D* one = o.CreateSmoothSubdividedCopyOfTaggedFaces(0.5f);
    EXPECT_VEC3_NEAR(P(*one, 5), 2, 2, 0, 0);
    Release(one);
    o.faces[1].tag = 1;
    CObject3D* both = o.CreateSmoothSubdividedCopyOfTaggedFaces(0.5f);
    const float L = 4 * std::sqrt(2.0f);
    EXPECT_VEC3_NEAR(P(*both, 5), 2, 2 - L * 0.5f, 0, 1e-5);
    EXPECT_VEC3_NEAR(P(*both, 4), 2, 0, 0, 0);
    Release(both);

    // Raised corners: the source corners move out by R along their normals, the midpoints not.
    CObject3D* r = o.CreateSubdividedCopyWithRaisedCorners();
    EXPECT_VEC3_NEAR(P(*r, 1), 4, L, 0, 1e-5);
    EXPECT_VEC3_NEAR(P(*r, 4), 2, 0, 0, 0);
    Release(r);

    // Morph keys follow the smooth split: each key gets its own new entries.
    o.morphKeyCount = 1;
    o.morphKeys[0] = new MorphKeyVertex[4];
    for (int v = 0; v < 4; v++) o.morphKeys[0][v] = MorphKeyVertex{P(o, v) * 2.0f, Vector3{0, 0, 0}};
    CObject3D* s = o.CreateSmoothSubdividedCopy(0.0f);
    ASSERT_EQ(s->morphKeyCount, 1);
    EXPECT_VEC3_NEAR(s->morphKeys[0][5].position, 4, 4, 0, 1e-6);
    Release(s);
    CObject3D* a = o.CreateAdaptiveSubdividedCopy(1.0f);
    ASSERT_EQ(a->morphKeyCount, 1);
    EXPECT_VEC3_NEAR(a->morphKeys[0][4].position, 0, 0, 0, 0); // the entry of vertex a (0)
    Release(a);
    o.Free();
}
