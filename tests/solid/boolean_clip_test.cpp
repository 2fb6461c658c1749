#include "solid_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

enum class Op { UNION, INTERSECTION, DIFFERENCE };

// A boolean of two closed objects from two clips, the way the modelling script pairs them: the
// operand with the larger radius is clipped with sign -1, the other with 1, so that faces the
// two share in a plane are kept once. A difference keeps X outside Y and Y inside X turned over.
Soup Combine(CObject3D* x, CObject3D* y, Op op)
{
    CCSGContext c;
    const bool xLarger = x->GetRadius() > y->GetRadius();
    const float xSign = xLarger ? -1.0f : 1.0f;
    const float ySign = -xSign;
    const float xTree = op == Op::INTERSECTION ? -1.0f : 1.0f;
    const float yTree = op == Op::UNION ? 1.0f : -1.0f;
    CObject3D* rx = c.ClipObjectBySolid(x, y, 0, xTree, xSign);
    CObject3D* ry = c.ClipObjectBySolid(y, x, 0, yTree, ySign);
    Soup soup;
    soup.Add(rx);
    soup.Add(ry, op == Op::DIFFERENCE);
    FreeObject(rx);
    FreeObject(ry);
    return soup;
}

bool Expected(Op op, bool inX, bool inY)
{
    switch (op) {
    case Op::UNION: return inX || inY;
    case Op::INTERSECTION: return inX && inY;
    case Op::DIFFERENCE: return inX && !inY;
    }
    return false;
}

CObject3D* Box(float sx, float sy, float sz, Vector3 at)
{
    CObject3D* o = new CObject3D();
    o->MakeCube(sx, sy, sz);
    o->position = at;
    o->ComputeNormals(-1);
    o->TransformByPose();
    return o;
}

CObject3D* Sphere(float r, int n, Vector3 at)
{
    CObject3D* o = new CObject3D();
    o->MakeSphere(r, n);
    o->position = at;
    o->ComputeNormals(-1);
    o->TransformByPose();
    return o;
}

CObject3D* Cylinder(float h, float r, int n, Vector3 at)
{
    CObject3D* o = new CObject3D();
    o->MakeCylinder(h, r, n);
    o->position = at;
    o->ComputeNormals(-1);
    o->TransformByPose();
    return o;
}

double MeshVolume(CObject3D* o)
{
    Soup s;
    s.Add(o);
    return s.Volume();
}

// Area of the regular n-gon of circumradius r: the cross-section of a tessellated cylinder.
double PolygonArea(float r, int n) { return 0.5 * n * r * r * std::sin(2.0 * M_PI / n); }

struct Case {
    std::string name;
    std::function<CObject3D*()> x;
    std::function<CObject3D*()> y;
    Op op;
    std::function<double(CObject3D*, CObject3D*)> volume;
};

} // namespace

// Booleans of primitives are watertight, enclose the volume the shapes give, and hold exactly
// the points that the operation of the two operands' ray-cast point tests says.
TEST(BooleanClip, BooleansOfPrimitivesAreClosedWithTheRightVolume)
{
    const Vector3 o{0, 0, 0};
    const Case cases[] = {
        {"box+box", [&] { return Box(2, 2, 2, o); }, [] { return Box(2, 2, 2, {1, 0.5f, 0.25f}); }, Op::UNION,
         [](CObject3D*, CObject3D*) { return 16.0 - 2.625; }},
        {"box*box", [&] { return Box(2, 2, 2, o); }, [] { return Box(2, 2, 2, {1, 0.5f, 0.25f}); },
         Op::INTERSECTION, [](CObject3D*, CObject3D*) { return 2.625; }},
        {"box-box", [&] { return Box(2, 2, 2, o); }, [] { return Box(2, 2, 2, {1, 0.5f, 0.25f}); },
         Op::DIFFERENCE, [](CObject3D*, CObject3D*) { return 8.0 - 2.625; }},
        // Half-overlapping equal cubes: four faces of each lie in common planes.
        {"box+box coplanar", [&] { return Box(2, 2, 2, o); }, [] { return Box(2, 2, 2, {1, 0, 0}); }, Op::UNION,
         [](CObject3D*, CObject3D*) { return 12.0; }},
        {"box*box coplanar", [&] { return Box(2, 2, 2, o); }, [] { return Box(2, 2, 2, {1, 0, 0}); },
         Op::INTERSECTION, [](CObject3D*, CObject3D*) { return 4.0; }},
        // A cylinder drilled through a box.
        {"box-cylinder", [&] { return Box(2, 2, 2, o); }, [] { return Cylinder(3, 0.6f, 16, {0.1f, -0.2f, 0}); },
         Op::DIFFERENCE, [](CObject3D*, CObject3D*) { return 8.0 - 2.0 * PolygonArea(0.6f, 16); }},
        {"box*cylinder", [&] { return Box(2, 2, 2, o); }, [] { return Cylinder(3, 0.6f, 16, {0.1f, -0.2f, 0}); },
         Op::INTERSECTION, [](CObject3D*, CObject3D*) { return 2.0 * PolygonArea(0.6f, 16); }},
        {"box+cylinder", [&] { return Box(2, 2, 2, o); }, [] { return Cylinder(3, 0.6f, 16, {0.1f, -0.2f, 0}); },
         Op::UNION, [](CObject3D*, CObject3D*) { return 8.0 + PolygonArea(0.6f, 16); }},
        // The box holds the upper half of the sphere, which is symmetric about its equator.
        {"sphere*box", [] { return Sphere(1, 8, {0, 0, 0}); }, [] { return Box(3, 3, 2, {0, 0, 1}); },
         Op::INTERSECTION, [](CObject3D* x, CObject3D*) { return MeshVolume(x) / 2.0; }},
        {"sphere-box", [] { return Sphere(1, 8, {0, 0, 0}); }, [] { return Box(3, 3, 2, {0, 0, 1}); },
         Op::DIFFERENCE, [](CObject3D* x, CObject3D*) { return MeshVolume(x) / 2.0; }},
        {"sphere+box", [] { return Sphere(1, 8, {0, 0, 0}); }, [] { return Box(3, 3, 2, {0, 0, 1}); }, Op::UNION,
         [](CObject3D* x, CObject3D*) { return 18.0 + MeshVolume(x) / 2.0; }},
        // A sphere poking out of a box's side: compare with the sum of the two parts' volumes.
        {"box-sphere", [&] { return Box(2, 2, 2, o); }, [] { return Sphere(0.8f, 12, {1, 0.1f, 0.05f}); },
         Op::DIFFERENCE, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CObject3D* x = k.x();
        CObject3D* y = k.y();
        const Soup result = Combine(x, y, k.op);
        ASSERT_GT(result.Triangles(), 0);
        EXPECT_TRUE(result.Closed());
        // Between two boxes no cut snaps to a corner, and the edges match exactly.
        const bool twoBoxes = k.name.rfind("box", 0) == 0 && k.name.find("box", 3) != std::string::npos;
        if (twoBoxes) {
            EXPECT_TRUE(result.Watertight());
        }
        if (k.volume) {
            const double want = k.volume(x, y);
            EXPECT_NEAR(result.Volume(), want, 0.01 * want);
        } else {
            // Difference + intersection = X.
            const Soup inter = Combine(x, y, Op::INTERSECTION);
            EXPECT_NEAR(result.Volume() + inter.Volume(), MeshVolume(x), 0.01 * MeshVolume(x));
        }

        TestRandom rnd;
        int checked = 0;
        for (int i = 0; i < 300; i++) {
            const Vector3 p{rnd.Next(-1.7f, 2.2f), rnd.Next(-1.7f, 1.8f), rnd.Next(-1.7f, 2.2f)};
            if (DistanceToSurface(*x, p) < 2e-3f || DistanceToSurface(*y, p) < 2e-3f) continue;
            checked++;
            EXPECT_EQ(result.Inside(p), Expected(k.op, RayInside(*x, p), RayInside(*y, p)))
                << p.x << " " << p.y << " " << p.z;
        }
        EXPECT_GT(checked, 250);
        FreeObject(x);
        FreeObject(y);
    }
}

// Two half-overlapping cubes: the union's surface holds each common face once, so its area is
// that of the 3 × 2 × 2 box.
TEST(BooleanClip, CommonFacesAreKeptOnce)
{
    CObject3D* x = Box(2, 2, 2, {0, 0, 0});
    CObject3D* y = Box(2, 2, 2, {1, 0, 0});
    const Soup u = Combine(x, y, Op::UNION);
    EXPECT_NEAR(u.Area(), 32.0, 1e-3);
    FreeObject(x);
    FreeObject(y);
}

TEST(BooleanClip, ContainedAndDisjointOperands)
{
    CObject3D* small = Box(1, 1, 1, {0, 0, 0});
    CObject3D* big = Box(3, 3, 3, {0, 0, 0});
    CObject3D* far = Box(1, 1, 1, {5, 0, 0});
    CCSGContext c;
    // Wholly inside: nothing stays outside, everything stays inside.
    EXPECT_EQ(c.ClipObjectBySolid(small, big, 0, 1.0f, -1.0f), nullptr);
    CObject3D* in = c.ClipObjectBySolid(small, big, 0, -1.0f, -1.0f);
    ASSERT_NE(in, nullptr);
    EXPECT_NEAR(SurfaceArea(*in), 6.0, 1e-4);
    // Disjoint: everything stays outside, nothing inside.
    CObject3D* out = c.ClipObjectBySolid(small, far, 0, 1.0f, -1.0f);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(SurfaceArea(*out), 6.0, 1e-4);
    EXPECT_EQ(c.ClipObjectBySolid(small, far, 0, -1.0f, -1.0f), nullptr);

    // The context is left empty, and the operands unchanged.
    EXPECT_EQ(c.root, nullptr);
    EXPECT_EQ(c.planes.GetCount(), 0);
    EXPECT_EQ(c.vertexArray, nullptr);
    EXPECT_EQ(c.triangles, nullptr);
    for (int f = 0; f < small->faceCount; f++) EXPECT_EQ(small->faces[f].tag, 0);
    FreeObject(in);
    FreeObject(out);
    FreeObject(small);
    FreeObject(big);
    FreeObject(far);
}

TEST(BooleanClip, ResultTakesTheOperandsSettingsAndFreshAttributes)
{
    CObject3D* x = Box(2, 2, 2, {0.5f, 0, 0});
    x->rotation = Vector3{0, 0, 90};
    x->userWords[3] = 77;
    for (int v = 0; v < x->vertexCount; v++) x->vertices[v].uv1[0] = 5.0f;
    for (int f = 0; f < x->faceCount; f++) {
        x->faces[f].material = 4;
        x->faces[f].attribute = 9;
        x->faces[f].drawFlags = 2;
    }
    CObject3D* y = Box(2, 2, 2, {1.5f, 0.5f, 0.5f});
    CCSGContext c;
    CObject3D* r = c.ClipObjectBySolid(x, y, 0, 1.0f, -1.0f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->position.x, 0.5f);
    EXPECT_EQ(r->rotation.z, 90.0f);
    EXPECT_EQ(r->userWords[3], 77u);
    EXPECT_TRUE(FacesLinked(*r));
    EXPECT_TRUE(NormalsConsistent(*r));
    for (int v = 0; v < r->vertexCount; v++) {
        EXPECT_EQ(r->vertices[v].uv1[0], 0.0f);
        EXPECT_EQ(r->vertices[v].uv1[1], 0.0f);
    }
    for (int f = 0; f < r->faceCount; f++) {
        EXPECT_EQ(r->faces[f].material, 4);
        EXPECT_EQ(r->faces[f].attribute, 9);
        EXPECT_EQ(r->faces[f].drawFlags, 2);
        EXPECT_EQ(r->faces[f].tag, 0);
    }
    FreeObject(r);
    FreeObject(x);
    FreeObject(y);
}

TEST(BooleanClip, FirstSubObjectStandsForTheSolid)
{
    CObject3D* x = Box(1, 1, 1, {0, 0, 0});
    CObject3D* y = Box(1, 1, 1, {5, 0, 0});   // far away itself
    y->subObjectA = Box(3, 3, 3, {0, 0, 0}); // but its first sub-object holds x
    CCSGContext c;
    EXPECT_EQ(c.ClipObjectBySolid(x, y, 0, 1.0f, -1.0f), nullptr);
    FreeObject(y->subObjectA);
    y->subObjectA = nullptr;
    FreeObject(x);
    FreeObject(y);
}

// A face naming a vertex its object does not have, in either operand: null and one line, where
// the working copies would read outside the vertex array.
TEST(BooleanClip, FacesNamingMissingVerticesAreRefused)
{
    for (const bool inFirst : {true, false}) {
        CObject3D* x = Box(1, 1, 1, {0, 0, 0});
        CObject3D* y = Box(1, 1, 1, {0.5f, 0, 0});
        CObject3D* bad = inFirst ? x : y;
        bad->faces[3].index[1] = bad->vertexCount + 500;
        CCSGContext c;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.ClipObjectBySolid(x, y, 0, 1.0f, -1.0f), nullptr) << inFirst;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("names a vertex"), std::string::npos) << inFirst;
        FreeObject(x);
        FreeObject(y);
    }
}

TEST(BooleanClip, SolidWithoutFacesClipsNothing)
{
    CObject3D* x = Box(1, 1, 1, {0, 0, 0});
    CObject3D empty;
    CCSGContext c;
    CObject3D* r = c.ClipObjectBySolid(x, &empty, 0, 1.0f, -1.0f);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(SurfaceArea(*r), 6.0, 1e-4);
    EXPECT_EQ(c.ClipObjectBySolid(&empty, x, 0, 1.0f, -1.0f), nullptr);
    FreeObject(r);
    FreeObject(x);
}

// Cutting a large box face by the many planes of a finely divided sphere needs more room than
// the working arrays have: the operation reports it and gives nothing rather than a part.
TEST(BooleanClip, OverflowingTheWorkingArraysFailsCleanly)
{
    CObject3D* box = Box(3, 3, 2, {0, 0, 1});
    CObject3D* sphere = Sphere(1, 16, {0, 0, 0});
    CCSGContext c;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.ClipObjectBySolid(box, sphere, 0, -1.0f, -1.0f), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("full"), std::string::npos);
    EXPECT_EQ(c.vertexArray, nullptr);
    EXPECT_EQ(c.root, nullptr);
    FreeObject(box);
    FreeObject(sphere);
}

// With a work limit the clip stops in whichever step takes its count beyond it and gives
// nothing, having done no more than the clip without a limit; at the count that clip needed,
// it gives the same part.
TEST(BooleanClip, WorkLimitStopsTheClip)
{
    CObject3D* box = Box(1, 1, 1, {0, 0, 0});
    CObject3D* sphere = Sphere(0.8f, 8, {0, 0, 0});
    CCSGContext unlimited;
    CObject3D* whole = unlimited.ClipObjectBySolid(box, sphere, 0, 1.0f, -1.0f);
    ASSERT_NE(whole, nullptr);
    const long long needed = unlimited.workDone;
    ASSERT_GT(needed, 0);
    for (const long long limit : {1LL, needed / 8, needed / 2, needed - 1}) {
        CCSGContext c;
        c.workLimit = limit;
        EXPECT_EQ(c.ClipObjectBySolid(box, sphere, 0, 1.0f, -1.0f), nullptr) << limit;
        EXPECT_TRUE(c.WorkExceeded()) << limit;
        EXPECT_LE(c.workDone, needed) << limit;
        EXPECT_EQ(c.vertexArray, nullptr) << limit;
        EXPECT_EQ(c.root, nullptr) << limit;
    }
    CCSGContext enough;
    enough.workLimit = needed;
    CObject3D* same = enough.ClipObjectBySolid(box, sphere, 0, 1.0f, -1.0f);
    ASSERT_NE(same, nullptr);
    EXPECT_FALSE(enough.WorkExceeded());
    EXPECT_EQ(same->faceCount, whole->faceCount);
    EXPECT_NEAR(SurfaceArea(*same), SurfaceArea(*whole), 1e-5);
    FreeObject(same);
    FreeObject(whole);
    FreeObject(box);
    FreeObject(sphere);
}
