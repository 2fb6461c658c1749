/*
 * Derives new meshes from a source and checks what each derivation must preserve: closed surfaces,
 * winding, vertex and face counts, and per-face data. A table of solids is crossed with a table of
 * derivations for the general properties, and the later tests work out single cases on a few
 * triangles or a cube. Heap results and by-value results both go through Own, which releases them
 * when they leave scope, while source objects are released by an explicit Free at the end of their
 * test.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Owned = std::unique_ptr<CObject3D, void (*)(CObject3D*)>;
// Takes over a heap object. The custom deleter calls Free before delete, so a derived copy must
// not be freed by hand as well.
Owned Own(CObject3D* o)
{
    return Owned(o, [](CObject3D* p) {
        p->Free();
        delete p;
    });
}
// Puts a by-value result into a heap object so that it ends in the same deleter as the pointer
// results. The value passed in must not be freed separately afterwards.
Owned Own(CObject3D value) { return Own(new CObject3D(value)); }

using Solid = std::function<void(CObject3D&)>;
using Derive = std::function<CObject3D*(CObject3D&)>;

// The table is built on the first call and shared by later ones, so callers get a reference that
// stays valid for the whole run.
const std::vector<std::pair<const char*, Solid>>& Solids()
{
    static const std::vector<std::pair<const char*, Solid>> solids = {
        {"box", [](CObject3D& o) { o.MakeBox(2, 3, 4); }},
        {"cube", [](CObject3D& o) { o.MakeCube(2, 3, 4); }},
        {"cylinder", [](CObject3D& o) { o.MakeCylinder(2, 1, 10); }},
        {"sphere", [](CObject3D& o) { o.MakeSphere(1, 10); }},
        {"torus", [](CObject3D& o) { o.MakeTorus(3, 1, 8); }},
        {"arch", [](CObject3D& o) { o.MakeArch(2, 1, 6); }},
    };
    return solids;
}

struct DerivedCase {
    const char* name;
    Derive derive;
    int facing; // +1 same side as the source, -1 turned, 0 not compared
};

// Copies that must keep a closed solid closed, and which way they leave its faces.
TEST(DerivedCopies, ClosedSolidsStayClosed)
{
    // Facing is 0 where the signed volume says nothing about winding: moving vertices onto a
    // sphere changes the volume itself, and the two sides of a double sided copy cancel each
    // other. The extractions by tag 0 and material 0 are expected to return the whole solid.
    const DerivedCase cases[] = {
        {"inverted", [](CObject3D& o) { return o.CreateInvertedCopy(); }, -1},
        {"spherized", [](CObject3D& o) { return o.CreateSpherizedCopy(); }, 0},
        {"grid welded", [](CObject3D& o) { return o.CreateGridWeldedCopy(); }, +1},
        {"welded", [](CObject3D& o) { return o.CreateWeldedCopy(1.0f); }, +1},
        {"extracted tag 0", [](CObject3D& o) { return o.ExtractFacesByTag(0); }, +1},
        {"extracted material 0", [](CObject3D& o) { return o.ExtractFacesByMaterial(0); }, +1},
        {"grouped by material", [](CObject3D& o) { return o.CreateCopyGroupedByMaterial(); }, +1},
        {"split by uv regions", [](CObject3D& o) { return o.CreateCopySplitByUVRegions(); }, +1},
        {"simplified", [](CObject3D& o) { return o.CreateSimplifiedCopy(); }, 0},
        {"double sided", [](CObject3D& o) { return o.CreateDoubleSidedCopy(); }, 0},
        {"clone", [](CObject3D& o) { return o.Clone(); }, +1},
    };
    for (const auto& [solidName, make] : Solids())
        for (const DerivedCase& c : cases) {
            CObject3D source;
            make(source);
            // Measured before the derivation, which receives the source as a non-const reference
            // and may write to it. The splitting by UV regions, for one, tags the source's faces.
            const double volume = SignedVolume6(source);
            Owned copy = Own(c.derive(source));
            const std::string label = std::string(solidName) + " " + c.name;
            EXPECT_TRUE(IsClosed(*copy)) << label;
            EXPECT_TRUE(FacesLinked(*copy)) << label;
            if (c.facing != 0) {
                // Turning every face negates the signed volume, so the expected value is the
                // source's times +1 or -1. The tolerance is a thousandth of the volume, so it
                // scales with the solid.
                EXPECT_NEAR(SignedVolume6(*copy), c.facing * volume, 1e-3 * std::fabs(volume)) << label;
            }
            source.Free();
        }
}

TEST(DerivedCopies, DoubleSidedCopyOfATriangle)
{
    CObject3D o;
    o.Allocate(3, 1);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(1, 0, 0);
    o.vertices[2].SetPosition(0, 1, 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[0].tag = 0;
    o.LinkFaceVertices();
    Owned d = Own(o.CreateDoubleSidedCopyByValue());
    // Each side has its own three vertices because the two sides need opposite vertex normals.
    EXPECT_EQ(d->vertexCount, 6);
    ASSERT_EQ(d->faceCount, 2);
    // The back face is (0, 1, 2) shifted by the 3 source vertices to (3, 4, 5), with the last two
    // corners swapped to turn it.
    EXPECT_EQ(d->faces[1].index[0], 3);
    EXPECT_EQ(d->faces[1].index[1], 5);
    EXPECT_EQ(d->faces[1].index[2], 4);
    EXPECT_VEC3_NEAR(d->vertices[0].normal, 0, 0, -1, 1e-6);
    EXPECT_VEC3_NEAR(d->vertices[3].normal, 0, 0, 1, 1e-6);
    o.Free();
}

TEST(DerivedCopies, InvertedTwiceRestoresIndicesAndNormals)
{
    CObject3D o;
    o.MakeCube(1, 1, 1);
    Owned once = Own(o.CreateInvertedCopy());
    EXPECT_EQ(once->faces[0].index[1], o.faces[0].index[2]);
    EXPECT_EQ(memcmp(once->faces[0].cornerUV, o.faces[0].cornerUV, sizeof(o.faces[0].cornerUV)), 0);
    Owned twice = Own(once->CreateInvertedCopyByValue());
    for (int f = 0; f < o.faceCount; f++) {
        EXPECT_EQ(memcmp(twice->faces[f].index, o.faces[f].index, 12), 0);
        EXPECT_VEC3_NEAR(twice->faces[f].normal, o.faces[f].normal.x, o.faces[f].normal.y, o.faces[f].normal.z, 0);
    }
    o.Free();
}

TEST(DerivedCopies, SpherizedVerticesLieOnTheSphereAndTheOriginStays)
{
    CObject3D o;
    o.MakeCube(2, 2, 2);
    // A vertex at the origin has no direction along which it could be pushed out, so it must stay
    // put rather than become NaN through a division by its zero length.
    o.vertices[5].position = Vector3{0, 0, 0};
    Owned s = Own(o.CreateSpherizedCopyByValue());
    for (int v = 0; v < s->vertexCount; v++) {
        if (v == 5) {
            EXPECT_VEC3_NEAR(s->vertices[v].position, 0, 0, 0, 0);
            continue;
        }
        // The corners of a 2 x 2 x 2 cube lie at (±1, ±1, ±1), at distance sqrt(1 + 1 + 1) from
        // the origin.
        EXPECT_NEAR(s->vertices[v].position.Length(), std::sqrt(3.0f), 1e-5) << v;
    }
    o.Free();
}

// One triangle (0, 0, 0), (2, 0, 0), (0, 2, 0) against planes x = c.
struct CutCase {
    const char* what;
    // Coefficients of ax + by + cz + d. Points where this is zero or negative are kept, and
    // positive ones are cut away.
    float a, b, c, d;
    int vertices, faces;
};

TEST(DerivedCopies, CutByPlaneCases)
{
    // For "one corner beyond", x - 1 is positive only at (2, 0, 0): two corners stay and two cut
    // points are added, so 4 vertices form 2 faces. With the signs reversed only that corner
    // stays, and with the two cut points it makes 3 vertices and 1 face.
    const CutCase cases[] = {
        {"all behind", 1, 0, 0, -5, 3, 1},
        {"all beyond", 1, 0, 0, 5, 0, 0},
        {"one corner beyond", 1, 0, 0, -1, 4, 2},
        {"two corners beyond", -1, 0, 0, 1, 3, 1},
        {"on the plane counts as kept", 1, 0, 0, -2, 3, 1},
        {"two beyond by less than 1e-5, one behind: kept whole", 0, 0, 1, -1e-6f, 3, 1},
        {"two behind by less than 1e-5, one beyond: dropped", 0, 0, 1, -1e-6f, 0, 0},
    };
    for (const CutCase& c : cases) {
        CObject3D o;
        o.Allocate(3, 1);
        memset((void*)o.vertices, 0, 3 * sizeof(Vertex3D));
        memset((void*)o.faces, 0, sizeof(Face3D));
        o.vertices[0].SetPosition(0, 0, 0);
        o.vertices[1].SetPosition(2, 0, 0);
        o.vertices[2].SetPosition(0, 2, 0);
        // Near the plane z = 1e-6: a lone corner behind (kept whole) or beyond (dropped).
        if (std::string(c.what).find("kept whole") != std::string::npos) {
            // Against z - 1e-6 the two raised corners come out at about +1e-6, beyond the plane
            // but within the 1e-5 tolerance, so they do not cause a cut.
            o.vertices[0].SetPosition(0, 0, -1);
            o.vertices[1].SetPosition(2, 0, 2e-6f);
            o.vertices[2].SetPosition(0, 2, 2e-6f);
        }
        // The other two corners stay at z = 0, about 1e-6 behind the plane. That is too little to
        // count as a kept part, so the whole face goes.
        if (std::string(c.what).find("dropped") != std::string::npos) o.vertices[0].SetPosition(0, 0, 1);
        o.faces[0].SetIndices(0, 1, 2);
        o.faces[0].material = 7;
        o.faces[0].tag = 2;
        const float uv[6] = {0, 0, 1, 0, 0, 1};
        memcpy(o.faces[0].cornerUV, uv, sizeof(uv));
        o.LinkFaceVertices();
        o.ComputeNormals(-1);
        const Vector3 n = o.faces[0].normal;
        CObject3D cut = CutByPlane(o, c.a, c.b, c.c, c.d);
        EXPECT_EQ(cut.vertexCount, c.vertices) << c.what;
        EXPECT_EQ(cut.faceCount, c.faces) << c.what;
        EXPECT_TRUE(FacesLinked(cut));
        for (int f = 0; f < cut.faceCount; f++) {
            EXPECT_EQ(cut.faces[f].material, 7);
            EXPECT_EQ(cut.faces[f].tag, 2);
            // Cut faces keep the source's winding.
            const Face3D& face = cut.faces[f];
            const Vector3 p0 = P(cut, face.index[0]), p1 = P(cut, face.index[1]), p2 = P(cut, face.index[2]);
            // The cross product takes the third corner before the second because normals here
            // point that way: (0, 0, 0), (2, 0, 0), (0, 2, 0) faces -z. The strict comparison also
            // rejects faces without area.
            EXPECT_GT((p2 - p0).Cross(p1 - p0).Dot(n), 0.0f) << c.what;
            for (int k = 0; k < 3; k++)
                EXPECT_LE(c.a * P(cut, face.index[k]).x + c.b * P(cut, face.index[k]).y + c.c * P(cut, face.index[k]).z + c.d,
                          1e-5f);
        }
        cut.Free();
        o.Free();
    }
}

TEST(DerivedCopies, NeighbouringCutsMakeTheirOwnVerticesAndUVsFollow)
{
    CObject3D o;
    o.MakePlane(1); // two faces in y = 0 sharing the diagonal
    CObject3D cut = CutByPlane(o, 1, 0, 0, 0);
    // Both faces cross x = 0; their cut points on the common diagonal are separate vertices.
    int atOrigin = 0;
    for (int v = 0; v < cut.vertexCount; v++) atOrigin += P(cut, v).Length() < 1e-6f;
    EXPECT_EQ(atOrigin, 2);
    cut.Free();

    CObject3D rect = o.ClipToRectangle(-0.5f, -10, 0.5f, 10, 9, 0.25f, 0);
    // The extent checks below mean something only if the clip left faces, so an empty result ends
    // the test here.
    ASSERT_GT(rect.faceCount, 0);
    Vector3 lo, hi;
    BoxOf(rect, lo, hi);
    EXPECT_NEAR(lo.x, -0.5f, 1e-6);
    EXPECT_NEAR(hi.x, 0.5f, 1e-6);
    for (int f = 0; f < rect.faceCount; f++) EXPECT_EQ(rect.faces[f].material, 9);
    rect.Free();
    o.Free();
}

TEST(DerivedCopies, GridWeldCells)
{
    struct Case {
        float x0, x1;
        int vertices;
    };
    // Far out (3e6 x 999 lies beyond a 32-bit cell number) the two sides stay apart.
    for (const Case c : {Case{0.0005f, -0.0005f, 1}, Case{0.0011f, 0.0009f, 2}, Case{3.0e6f, -3.0e6f, 2}}) {
        CObject3D o;
        o.Allocate(2, 0);
        o.vertices[0].SetPosition(c.x0, 0, 0);
        o.vertices[1].SetPosition(c.x1, 0, 0);
        Owned w = Own(o.CreateGridWeldedCopyByValue());
        EXPECT_EQ(w->vertexCount, c.vertices) << c.x0;
        o.Free();
    }
    // A face is dropped only when all three corners weld into one vertex.
    CObject3D o;
    o.Allocate(4, 2);
    o.vertices[0].SetPosition(0, 0, 0);
    o.vertices[1].SetPosition(0.0001f, 0, 0);
    o.vertices[2].SetPosition(0, 0.0001f, 0);
    o.vertices[3].SetPosition(1, 1, 0);
    o.faces[0].SetIndices(0, 1, 2);
    // Corners 0 and 1 weld into one vertex here, yet the face survives because corner 3 is in
    // another cell.
    o.faces[1].SetIndices(0, 1, 3);
    o.LinkFaceVertices();
    Owned w = Own(o.CreateGridWeldedCopy());
    EXPECT_EQ(w->vertexCount, 2);
    ASSERT_EQ(w->faceCount, 1);
    EXPECT_EQ(w->faces[0].tag2, 1); // the source face's index
    o.Free();
}

TEST(DerivedCopies, ExtractionsByTagAndMaterial)
{
    CObject3D o;
    o.MakeCube(1, 1, 1);
    snprintf(o.name, sizeof(o.name), "%s", "parts");
    o.morphKeyCount = 1;
    o.morphKeys[0] = new MorphKeyVertex[24];
    for (int v = 0; v < 24; v++) o.morphKeys[0][v].position = o.vertices[v].position;
    for (int f = 0; f < 12; f++) {
        // Tags come in runs of four faces, which are two whole cube sides, while materials
        // alternate 0, 1, 2. Both give 4 faces per value, but tag 1 covers faces 4 to 7 and so
        // exactly 2 x 4 = 8 vertices.
        o.faces[f].tag = (int16_t)(f / 4);
        o.faces[f].material = (int16_t)(f % 3);
    }
    Owned byTag = Own(o.ExtractFacesByTag(1));
    EXPECT_EQ(byTag->faceCount, 4);
    EXPECT_EQ(byTag->vertexCount, 8);
    EXPECT_EQ(byTag->morphKeyCount, 1);
    EXPECT_STREQ(byTag->name, "parts");
    // A tag that no face carries gives an empty object, not null, and it still has its morph key
    // count.
    Owned none = Own(o.ExtractFacesByTag(9));
    EXPECT_EQ(none->faceCount, 0);
    EXPECT_EQ(none->vertexCount, 0);
    EXPECT_EQ(none->morphKeyCount, 1);
    // Here -1 selects the faces whose material is not 0, which leaves 12 - 4 = 8.
    Owned notZero = Own(o.ExtractFacesByMaterial(-1));
    EXPECT_EQ(notZero->faceCount, 8);
    for (int f = 0; f < notZero->faceCount; f++) EXPECT_NE(notZero->faces[f].material, 0);
    Owned two = Own(o.ExtractFacesByMaterialByValue(2));
    EXPECT_EQ(two->faceCount, 4);
    g_LogoMesh = &o;
    Owned logo = Own(ExtractLogoFacesByTag(2));
    EXPECT_EQ(logo->faceCount, 4);
    // The global points at a local object, so it is cleared before that object goes away.
    g_LogoMesh = nullptr;
    o.Free();
}

} // namespace
