#include "mesh/object3d.h"
#include "mesh/point_grid.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Owned = std::unique_ptr<CObject3D, void (*)(CObject3D*)>;
Owned Own(CObject3D* o)
{
    return Owned(o, [](CObject3D* p) {
        p->Free();
        delete p;
    });
}

// Vertices at the given x positions (y = z = 0) with uv0 (u, 0); no faces.
void Points(CObject3D& o, const std::vector<std::pair<float, float>>& xu)
{
    o.Allocate((int)xu.size(), 0);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * xu.size());
    for (size_t v = 0; v < xu.size(); v++) {
        o.vertices[v].position = Vector3{xu[v].first, 0, 0};
        o.vertices[v].uv0[0] = xu[v].second;
    }
}

using Variant = std::function<CObject3D*(CObject3D&)>;

struct WeldCase {
    const char* what;
    Variant weld;
    std::vector<std::pair<float, float>> points;
    int expected;
};

TEST(WeldCopies, MatchRulesOfTheVariants)
{
    const Variant plain = [](CObject3D& o) { return o.CreateWeldedCopy(1.0f); };
    const Variant fixed = [](CObject3D& o) { return o.CreateWeldedCopyFixed(); };
    const Variant keys = [](CObject3D& o) { return o.CreateWeldedCopyWithKeys(10.0f); };
    const Variant keysUV = [](CObject3D& o) { return o.CreateWeldedCopyWithKeysAndUV(0.01f, 0.05f); };
    const Variant attr = [](CObject3D& o) { return o.CreateWeldedCopyByAttribute(10.0f); };
    const WeldCase cases[] = {
        {"squared distance 9e-6 welds", plain, {{0, 0}, {0.003f, 0}}, 1},
        {"squared distance 1.024e-5 does not", plain, {{0, 0}, {0.0032f, 0}}, 2},
        {"C near B but not A stays", plain, {{0, 0}, {0.003f, 0}, {0.0055f, 0}}, 2},
        {"uv apart stays (plain)", plain, {{0, 0}, {0, 0.1f}}, 2},
        {"uv apart stays (fixed)", fixed, {{0, 0}, {0, 0.1f}}, 2},
        {"uv apart stays (attribute)", attr, {{0, 0}, {0, 0.1f}}, 2},
        {"uv apart welds with keys", keys, {{0, 0}, {0, 0.1f}}, 1},
        {"uv limit of the key and uv form", keysUV, {{0, 0}, {0.005f, 0.04f}, {0.009f, 0.2f}}, 2},
        {"fixed distance 1e-4", fixed, {{0, 0}, {0.00009f, 0}, {0.0002f, 0}}, 2},
        {"with keys distance", keys, {{0, 0}, {0.00009f, 0}, {0.00011f, 0}}, 2},
    };
    for (const WeldCase& c : cases) {
        CObject3D o;
        Points(o, c.points);
        Owned w = Own(c.weld(o));
        EXPECT_EQ(w->vertexCount, c.expected) << c.what;
        EXPECT_EQ(w->faceCount, 0) << c.what;
        o.Free();
    }
}

// A square of two faces whose vertices are split along the diagonal, plus a sliver that loses a
// corner to the weld.
void SplitSquare(CObject3D& o)
{
    o.Allocate(7, 3);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 7);
    memset((void*)o.faces, 0, sizeof(Face3D) * 3);
    const Vector3 p[7] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1e-7f}};
    for (int v = 0; v < 7; v++) o.vertices[v].position = p[v];
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[1].SetIndices(3, 4, 5);
    o.faces[2].SetIndices(2, 6, 5); // corners 2 and 6 weld: the face loses a corner
    for (int f = 0; f < 3; f++) o.faces[f].attribute = 3;
    o.LinkFaceVertices();
}

TEST(WeldCopies, FacesThatLoseACornerAreDroppedButByTheFixedForm)
{
    const std::vector<std::pair<const char*, Variant>> variants = {
        {"plain", [](CObject3D& o) { return o.CreateWeldedCopy(1.0f); }},
        {"keys", [](CObject3D& o) { return o.CreateWeldedCopyWithKeys(10.0f); }},
        {"keys and uv", [](CObject3D& o) { return o.CreateWeldedCopyWithKeysAndUV(0.001f, 0.01f); }},
    };
    for (const auto& [name, weld] : variants) {
        CObject3D o;
        SplitSquare(o);
        Owned w = Own(weld(o));
        EXPECT_EQ(w->vertexCount, 4) << name;
        EXPECT_EQ(w->faceCount, 2) << name;
        EXPECT_EQ(w->faces[1].index[0], 0) << name;
        EXPECT_TRUE(FacesLinked(*w)) << name;
        // The source's work fields: mark says who stayed, select the new index.
        EXPECT_EQ(o.vertices[3].mark, 0) << name;
        o.Free();
    }
    CObject3D o;
    SplitSquare(o);
    Owned fixed = Own(o.CreateWeldedCopyFixed());
    EXPECT_EQ(fixed->vertexCount, 4);
    EXPECT_EQ(fixed->faceCount, 3);
    EXPECT_EQ(fixed->faces[0].cornerUV[2], 0.0f);
    o.Free();
}

// Two triangles meeting at one corner: the corner welds only when the faces' attributes agree.
TEST(WeldCopies, AttributeSignaturesKeepDifferentFacesApart)
{
    for (const int other : {3, 4}) {
        CObject3D o;
        o.Allocate(6, 2);
        memset((void*)o.vertices, 0, sizeof(Vertex3D) * 6);
        memset((void*)o.faces, 0, sizeof(Face3D) * 2);
        const Vector3 p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
        for (int v = 0; v < 6; v++) o.vertices[v].position = p[v];
        o.faces[0].SetIndices(0, 1, 2);
        o.faces[1].SetIndices(3, 4, 5);
        o.faces[0].attribute = 3;
        o.faces[1].attribute = other;
        o.LinkFaceVertices();
        Owned w = Own(o.CreateWeldedCopyByAttribute(10.0f));
        EXPECT_EQ(w->vertexCount, other == 3 ? 5 : 6);
        o.Free();
    }
}

// Far more faces than the old fixed capacity of 50,000: the fixed form sizes from the source.
TEST(WeldCopies, FixedFormHoldsLargeSources)
{
    CObject3D big;
    big.MakeGrid(10, 10, 170); // 57,800 faces, 29,241 vertices
    Owned w = Own(big.CreateWeldedCopyFixed());
    EXPECT_EQ(w->faceCount, big.faceCount);
    EXPECT_EQ(w->vertexCount, big.vertexCount);
    big.Free();
}

// Coincident vertices are each compared with every earlier one, so a counted weld's work
// grows as their square; the count does not change the copy, and a limit below it gives none.
TEST(WeldCopies, CountedWeldCountsTheComparisonsOfCoincidentVertices)
{
    for (const int n : {50, 2000}) {
        CObject3D pile;
        Points(pile, std::vector<std::pair<float, float>>((size_t)n, {1.0f, 0.0f}));
        Owned plain = Own(pile.CreateWeldedCopy(1.0f));
        long long counted = 0;
        Owned same = Own(pile.CreateWeldedCopy(1.0f, &counted, 0));
        ASSERT_NE(same.get(), nullptr);
        EXPECT_EQ(same->vertexCount, plain->vertexCount);
        EXPECT_EQ(same->vertexCount, 1);
        EXPECT_GE(counted, (long long)n * n / 2) << n;
        long long stopped = 0;
        EXPECT_EQ(pile.CreateWeldedCopy(1.0f, &stopped, counted - 1), nullptr) << n;
        EXPECT_GT(stopped, counted - 1);
        pile.Free();
    }
}

// The grid of candidates gives the answer of the pass over all earlier vertices.
TEST(WeldCopies, WeldingACubeClosesItAndMatchesTheFullPass)
{
    CObject3D cube;
    cube.MakeCube(2, 2, 2);
    for (int v = 0; v < 24; v++) {
        cube.vertices[v].uv0[0] = cube.vertices[v].uv0[1] = 0;
        cube.vertices[v].uv1[0] = cube.vertices[v].uv1[1] = 0;
    }
    Owned w = Own(cube.CreateWeldedCopyWithKeys(1000.0f));
    EXPECT_EQ(w->vertexCount, 8);
    EXPECT_EQ(w->faceCount, 12);
    EXPECT_TRUE(IsClosed(*w));
    EXPECT_GT(SignedVolume6(*w), 0.0);
    // Every source vertex welded into the first earlier one at its corner.
    for (int i = 0; i < 24; i++)
        for (int j = 0; j < i; j++) {
            const Vector3 d = cube.vertices[i].position - cube.vertices[j].position;
            if (d.Length() == 0.0f) {
                EXPECT_EQ(cube.vertices[i].mark, 0) << i;
                break;
            }
        }
    cube.Free();
}

// Positions spread over a box far wider than the weld distance: a cluster of pairs, and single
// and paired points a million units out. Each copy welds into its first earlier twin, as in the
// pass over all earlier vertices, and the grid's cells stay near the weld distance, so that the
// cluster is not one cell whose every point is a candidate of every other (see the weld bench).
TEST(WeldCopies, WidelySpreadPositionsWeldAsTheFullPass)
{
    std::vector<std::pair<float, float>> xu;
    for (int i = 0; i < 300; i++) xu.push_back({0.01f * (float)(i % 150), 0.0f});
    for (float far : {1.0e6f, -1.0e6f, 1.0e6f, 3.0e6f}) xu.push_back({far, 0.0f});
    CObject3D o;
    Points(o, xu);
    Owned w = Own(o.CreateWeldedCopy(1.0f));
    EXPECT_EQ(w->vertexCount, 150 + 3);
    for (int i = 0; i < o.vertexCount; i++) {
        bool twin = false;
        for (int j = 0; j < i && !twin; j++) twin = o.vertices[j].position.x == o.vertices[i].position.x;
        EXPECT_EQ(o.vertices[i].mark, twin ? 0 : 1) << i;
    }
    std::vector<Vector3> points;
    for (int i = 0; i < o.vertexCount; i++) points.push_back(o.vertices[i].position);
    const float cell = PointGrid::SuggestCellSize(points.data(), (int)points.size(), 0.003f);
    EXPECT_GE(cell, 0.003f);
    EXPECT_LT(cell, 0.1f);
    o.Free();
}

TEST(WeldCopies, KeysAreCarriedAndTheBaseTakesKeyZero)
{
    CObject3D o;
    o.MakeCube(1, 1, 1);
    o.morphKeyCount = 2;
    for (int k = 0; k < 2; k++) {
        o.morphKeys[k] = new MorphKeyVertex[24];
        for (int v = 0; v < 24; v++) {
            Vector3 p = o.vertices[v].position;
            p.x += (float)(k + 1);
            o.morphKeys[k][v].position = p;
        }
    }
    o.keyNames = (char*)calloc(6, 1);
    memcpy(o.keyNames, "a\0b", 3);
    o.flipMode = 1;
    o.userInt1 = 77;
    Owned w = Own(o.CreateWeldedCopyWithKeys(1000.0f));
    EXPECT_EQ(w->morphKeyCount, 2);
    EXPECT_EQ(w->GetKeyNamesLength(), 3);
    EXPECT_FLOAT_EQ(w->vertices[0].position.x, o.vertices[0].position.x + 1);
    EXPECT_FLOAT_EQ(w->morphKeys[1][0].position.x, o.vertices[0].position.x + 2);
    EXPECT_EQ(w->flipMode, 1);
    EXPECT_EQ(w->userInt1, 2); // not among the settings a weld copies
    o.Free();
}

TEST(WeldCopies, SegmentsCollinear)
{
    EXPECT_TRUE(SegmentsCollinear(0, 0, 0, 1, 0, 0, 2, 0.05f, 0, 3, 0.05f, 0));
    EXPECT_FALSE(SegmentsCollinear(0, 0, 0, 1, 0, 0, 2, 0.2f, 0, 3, 0.2f, 0));
    EXPECT_FALSE(SegmentsCollinear(0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0));
    EXPECT_FALSE(SegmentsCollinear(0, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0, 0));
}

TEST(WeldCopies, TouchesObject)
{
    for (const float gap : {0.05f, 0.2f}) {
        CObject3D a, b;
        a.MakeCube(1, 1, 1);
        b.MakeCube(1, 1, 1);
        Matrix4x4 identity, moved;
        moved.Translate(1 + gap, 0, 0);
        a.TransformByMatrices(identity, identity);
        b.TransformByMatrices(moved, identity);
        const float boundsA[6] = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
        const float boundsB[6] = {0.5f + gap, 1.5f + gap, -0.5f, 0.5f, -0.5f, 0.5f};
        memcpy(a.bounds, boundsA, sizeof(boundsA));
        memcpy(b.bounds, boundsB, sizeof(boundsB));
        EXPECT_EQ(a.TouchesObject(b), gap < 0.1f) << gap;
        a.Free();
        b.Free();
    }
}

} // namespace
