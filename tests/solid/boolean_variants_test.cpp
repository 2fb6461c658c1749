#include "solid_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Variant = CObject3D* (CCSGContext::*)(CObject3D*, CObject3D*, int, float, float);

struct VariantCase {
    const char* name;
    Variant op;
};

const VariantCase LIST_VARIANTS[] = {
    {"tree lists", &CCSGContext::ClipObjectByTreeLists},
    {"sampling", &CCSGContext::ClipObjectBySampling},
    {"welded plane lists", &CCSGContext::ClipWeldedObjectByPlaneLists},
    {"plane lists", &CCSGContext::ClipObjectByPlaneLists},
};

const VariantCase CONTACT_VARIANTS[] = {
    {"contact faces", &CCSGContext::ClipObjectByContactFaces},
    {"welded contact faces", &CCSGContext::ClipWeldedObjectByContactFaces},
};

void ClearTags(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
}

void Cube2(CObject3D& o) { o.MakeCube(2, 2, 2); }

// X = [-1, 1]³ and Y the same cube moved by (1, 0.5, 0.25): of X's 24 units of surface, 5.875
// lie inside Y (2.625 on x = 1, 1.75 on y = 1, 1.5 on z = 1).
constexpr double X_AREA = 24.0;
constexpr double X_INSIDE_Y = 5.875;

void ExpectContextEmpty(const CCSGContext& c)
{
    EXPECT_EQ(c.root, nullptr);
    EXPECT_EQ(c.planes.count, 0);
    EXPECT_EQ(c.vertices.count, 0);
    EXPECT_EQ(c.insideTriangles.count, 0);
    EXPECT_EQ(c.outsideTriangles.count, 0);
    EXPECT_EQ(c.splitTriangles.count, 0);
    EXPECT_EQ(c.vertexArray, nullptr);
    EXPECT_EQ(c.triangles, nullptr);
}

} // namespace

// Mode 2 keeps X's surface outside Y and mode 1 the surface inside; any other mode acts as 1
// when both kinds of pieces exist.
TEST(BooleanVariants, ListVariantsKeepTheSurfaceTheModeAsksFor)
{
    for (const VariantCase& v : LIST_VARIANTS) {
        SCOPED_TRACE(v.name);
        struct Mode {
            int mode;
            double area;
        };
        for (const Mode m : {Mode{2, X_AREA - X_INSIDE_Y}, Mode{1, X_INSIDE_Y}, Mode{0, X_INSIDE_Y}}) {
            CObject3D* x = MakePlaced(Cube2);
            CObject3D* y = MakePlaced(Cube2, 1, 0.5f, 0.25f);
            CCSGContext c;
            CObject3D* r = (c.*v.op)(x, y, m.mode, 1.0f, -1.0f);
            ASSERT_NE(r, nullptr) << "mode " << m.mode;
            EXPECT_NEAR(SurfaceArea(*r), m.area, 1e-3) << "mode " << m.mode;
            EXPECT_TRUE(FacesLinked(*r));
            ExpectContextEmpty(c);
            FreeObject(r);
            FreeObject(x);
            FreeObject(y);
        }
    }
}

TEST(BooleanVariants, ListVariantsOnDisjointObjects)
{
    for (const VariantCase& v : LIST_VARIANTS) {
        SCOPED_TRACE(v.name);
        CObject3D* x = MakePlaced(Cube2);
        CObject3D* y = MakePlaced(Cube2, 5, 0, 0);
        CCSGContext c;
        // Mode 2 gives a copy of X; modes 1 and 0 give nothing.
        CObject3D* r = (c.*v.op)(x, y, 2, 1.0f, -1.0f);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->faceCount, x->faceCount);
        EXPECT_NEAR(SurfaceArea(*r), X_AREA, 1e-4);
        FreeObject(r);
        // Some variants number the solid's faces and take them as they find them.
        for (const int mode : {1, 0}) {
            ClearTags(*x);
            ClearTags(*y);
            EXPECT_EQ((c.*v.op)(x, y, mode, 1.0f, -1.0f), nullptr) << "mode " << mode;
        }
        ExpectContextEmpty(c);
        FreeObject(x);
        FreeObject(y);
    }
}

TEST(BooleanVariants, ContactVariantsCutTheTouchingFaces)
{
    for (const VariantCase& v : CONTACT_VARIANTS) {
        SCOPED_TRACE(v.name);
        for (const int keep : {0, 1}) {
            CObject3D* x = MakePlaced(Cube2);
            CObject3D* y = MakePlaced(Cube2, 1, 0.5f, 0.25f);
            CCSGContext c;
            CObject3D* r = (c.*v.op)(x, y, keep, 1.0f, -1.0f);
            ASSERT_NE(r, nullptr) << "keep " << keep;
            EXPECT_NEAR(SurfaceArea(*r), keep == 1 ? X_INSIDE_Y : X_AREA - X_INSIDE_Y, 1e-3) << "keep " << keep;
            EXPECT_TRUE(FacesLinked(*r));
            ExpectContextEmpty(c);
            // The operands are worked on as copies.
            for (int f = 0; f < x->faceCount; f++) EXPECT_EQ(x->faces[f].tag, 0);
            FreeObject(r);
            FreeObject(x);
            FreeObject(y);
        }
    }
}

TEST(BooleanVariants, ContactVariantsNeedContact)
{
    for (const VariantCase& v : CONTACT_VARIANTS) {
        SCOPED_TRACE(v.name);
        CObject3D* small = MakePlaced([](CObject3D& o) { o.MakeCube(1, 1, 1); });
        CObject3D* big = MakePlaced([](CObject3D& o) { o.MakeCube(3, 3, 3); });
        CObject3D* far = MakePlaced(Cube2, 5, 0, 0);
        CCSGContext c;
        for (const int keep : {0, 1}) {
            EXPECT_EQ((c.*v.op)(small, big, keep, 1.0f, -1.0f), nullptr);
            EXPECT_EQ((c.*v.op)(small, far, keep, 1.0f, -1.0f), nullptr);
        }
        ExpectContextEmpty(c);
        FreeObject(small);
        FreeObject(big);
        FreeObject(far);
    }
}

// B's face tags are taken as they are: faces that carry a polygon number join that polygon.
// Here every face of Y but the first carries 1, so the first face seeds polygon 1, all faces
// join it, and the tree is the half-space behind the first face's plane (y > -0.5). X's
// surface below that plane is 8 units, the rest 16.
TEST(BooleanVariants, TreeListsTakesTheSolidsTagsAsTheyAre)
{
    CObject3D* x = MakePlaced(Cube2);
    CObject3D* y = MakePlaced(Cube2, 1, 0.5f, 0.25f);
    auto tagAllButFirst = [&] {
        for (int f = 0; f < y->faceCount; f++) y->faces[f].tag = f == 0 ? 0 : 1;
    };
    CCSGContext c;
    for (const int mode : {2, 1}) {
        tagAllButFirst();
        CObject3D* r = c.ClipObjectByTreeLists(x, y, mode, 1.0f, -1.0f);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(SurfaceArea(*r), mode == 2 ? 8.0 : 16.0, 1e-4);
        FreeObject(r);
    }
    // The build leaves Y's faces numbered, so without a reset a second call finds no face to
    // start a polygon: no tree, nothing outside, and mode 1 keeps a copy of all of X.
    CObject3D* again = c.ClipObjectByTreeLists(x, y, 1, 1.0f, -1.0f);
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(SurfaceArea(*again), X_AREA, 1e-4);
    FreeObject(again);
    FreeObject(x);
    FreeObject(y);
}

namespace {

// An operand whose face names a vertex it does not have is refused with a line, not read
// outside its vertex array.
TEST(BooleanVariants, FacesNamingMissingVerticesAreRefused)
{
    // In B too, except for the tree lists, which read B only through its tree (which leaves such
    // a face out).
    for (const VariantCase& v : {LIST_VARIANTS[0], LIST_VARIANTS[1], LIST_VARIANTS[2], LIST_VARIANTS[3],
                                 CONTACT_VARIANTS[0], CONTACT_VARIANTS[1]}) {
        for (const bool inA : {true, false}) {
            if (!inA && v.op == LIST_VARIANTS[0].op)
                continue;
            SCOPED_TRACE(std::string(v.name) + (inA ? " A" : " B"));
            CObject3D* x = MakePlaced(Cube2);
            CObject3D* y = MakePlaced(Cube2, 1, 0.5f, 0.25f);
            CObject3D* bad = inA ? x : y;
            bad->faces[3].index[2] = bad->vertexCount + 500;
            bad->LinkFaceVertices();
            CCSGContext c;
            testing::internal::CaptureStderr();
            EXPECT_EQ((c.*v.op)(x, y, 2, 1.0f, -1.0f), nullptr);
            EXPECT_NE(testing::internal::GetCapturedStderr().find("names a vertex"), std::string::npos);
            ExpectContextEmpty(c);
            FreeObject(x);
            FreeObject(y);
        }
    }
}

// Operands with more faces than the working arrays hold are refused with a line: 251,340
// faces for the 250,000 triangles of the plane lists, 525,312 for the 524,288 of the contact
// faces.
TEST(BooleanVariants, OperandsBeyondTheWorkingArraysAreRefused)
{
    const struct {
        VariantCase variant;
        int segments;
    } cases[] = {{LIST_VARIANTS[3], 355}, {CONTACT_VARIANTS[0], 513}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.variant.name);
        CObject3D* x = new CObject3D();
        x->MakeSphere(1.0f, k.segments);
        CObject3D* y = MakePlaced(Cube2, 1, 0.5f, 0.25f);
        CCSGContext c;
        testing::internal::CaptureStderr();
        EXPECT_EQ((c.*k.variant.op)(x, y, 2, 1.0f, -1.0f), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("exceed the working array"), std::string::npos);
        ExpectContextEmpty(c);
        FreeObject(x);
        FreeObject(y);
    }
}


// 32,768 faces on one triangle's corners, the first turned the other way: each is a coplanar
// region of its own, one more than the merge's 16-bit tags number, so the merge refuses the
// object (with its line). The welded variants then give null, whichever operand it is.
TEST(BooleanVariants, WeldedVariantsGiveNullForAnOperandTheMergeRefuses)
{
    CObject3D* stack = new CObject3D();
    stack->Allocate(3, 32768);
    std::memset((void*)stack->vertices, 0, sizeof(Vertex3D) * 3);
    std::memset((void*)stack->faces, 0, sizeof(Face3D) * 32768);
    stack->vertices[1].position = Vector3{1, 0, 0};
    stack->vertices[2].position = Vector3{0, 1, 0};
    stack->faces[0].SetIndices(2, 1, 0);
    for (int f = 1; f < stack->faceCount; f++) stack->faces[f].SetIndices(0, 1, 2);
    stack->LinkFaceVertices();
    stack->ComputeNormals(-1);
    CObject3D* cube = MakePlaced(Cube2, 5, 0, 0);
    for (const VariantCase& v : {LIST_VARIANTS[2], CONTACT_VARIANTS[1]}) {
        SCOPED_TRACE(v.name);
        for (const bool stackFirst : {true, false}) {
            CCSGContext c;
            testing::internal::CaptureStderr();
            EXPECT_EQ((c.*v.op)(stackFirst ? stack : cube, stackFirst ? cube : stack, 2, 1.0f, -1.0f), nullptr);
            EXPECT_NE(testing::internal::GetCapturedStderr().find("regions"), std::string::npos);
            ExpectContextEmpty(c);
        }
    }
    FreeObject(stack);
    FreeObject(cube);
}
} // namespace
