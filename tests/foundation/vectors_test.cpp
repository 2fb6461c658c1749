/*
 * Checks the vector, plane and scalar helpers against values worked out by hand. Most cases are
 * independent and build their own operands; those for operators that change a vector in place
 * start from a fresh copy or chain several steps into one result. Inputs with no direction, such
 * as zero vectors and zero plane normals, get cases of their own because dividing by their length
 * would give infinities or NaN.
 */
#include "foundation/plane_d.h"
#include "foundation/scalar.h"
#include "foundation/vector2.h"
#include "foundation/vector3.h"
#include "foundation/vector4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares with a small tolerance, as rounding may shift the last digits of a component.
void ExpectVec(Vector3 v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(Vector3, ArithmeticDotCrossAndLength)
{
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, -5, 6};
    ExpectVec(a + b, 5, -3, 9);
    ExpectVec(a - b, -3, 7, -3);
    ExpectVec(a * 2.0f, 2, 4, 6);
    ExpectVec(2.0f * a, 2, 4, 6);
    ExpectVec(3 * a, 3, 6, 9);
    ExpectVec(a / 2.0f, 0.5f, 1, 1.5f);
    ExpectVec(a / 4, 0.25f, 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(a.Dot(b), 12.0f);
    ExpectVec(Vector3{1, 0, 0}.Cross(Vector3{0, 1, 0}), 0, 0, 1);
    // By components: 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6 and 1*(-5) - 2*4 = -13. Swapped operands
    // would flip all three signs.
    ExpectVec(a.Cross(b), 27, 6, -13);
    EXPECT_FLOAT_EQ((Vector3{3, 0, 4}).Length(), 5.0f);
    EXPECT_FLOAT_EQ(a.LengthSquared(), 14.0f);

    // Adding b and taking a away leaves b; times 2 and divided by 4 makes it half of b, (2, -2.5,
    // 3).
    Vector3 c = a;
    c += b;
    c -= a;
    c *= 2.0f;
    c /= 4.0f;
    ExpectVec(c, 2, -2.5f, 3);
    c.Negate();
    ExpectVec(c, -2, 2.5f, -3);
}

TEST(Vector3, NormalizeLeavesZeroVectorAlone)
{
    Vector3 v{3, 0, 4};
    v.Normalize();
    ExpectVec(v, 0.6f, 0, 0.8f);
    Vector3 zero{0, 0, 0};
    zero.Normalize();
    ExpectVec(zero, 0, 0, 0);
    Vector2 v2{0, 0};
    v2.Normalize();
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(v2.y, 0.0f);
    v2.Set(0, -2);
    v2.Normalize();
    EXPECT_FLOAT_EQ(v2.y, -1.0f);
}

// Kind 1 moves y, z, x into x, y, z, and kind 2 moves z, x, y, the same as kind 1 applied twice.
// Other kinds leave the vector alone, and the kind is returned in every case, unknown ones
// included.
TEST(Vector3, PermuteRotatesComponentsByKind)
{
    const struct {
        int kind;
        float x, y, z;
    } cases[] = {{1, 2, 3, 1}, {2, 3, 1, 2}, {0, 1, 2, 3}, {3, 1, 2, 3}, {-1, 1, 2, 3}};
    for (const auto& c : cases) {
        Vector3 v{1, 2, 3};
        EXPECT_EQ(v.Permute(c.kind), c.kind);
        ExpectVec(v, c.x, c.y, c.z);
    }
}

TEST(Vector2, DivisionAndArithmetic)
{
    const Vector2 a{3, 4};
    EXPECT_FLOAT_EQ(a.Length(), 5.0f);
    const Vector2 q = a / 3.0f;
    EXPECT_EQ(q.x, 3.0f / 3.0f);
    EXPECT_EQ(q.y, 4.0f / 3.0f);
    // Step by step: (3, 4) - (1, 1) is (2, 3), adding (2, 0) gives (4, 3), and the -= below ends
    // at (3, 2).
    Vector2 d = a - Vector2{1, 1} + 2.0f * Vector2{1, 0} * 1.0f;
    d -= Vector2{1, 1};
    EXPECT_FLOAT_EQ(d.x, 3.0f);
    EXPECT_FLOAT_EQ(d.y, 2.0f);
}

TEST(Vector4, PlaneNormalizeAndDistance)
{
    // The normal has length 2, and w is divided by it together with x, y and z; otherwise
    // distances would be off by that factor. At z = 1 the distance is 1*1 + 2 = 3.
    Vector4 p{0, 0, 2, 4};
    p.NormalizePlane();
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    EXPECT_FLOAT_EQ(p.w, 2.0f);
    EXPECT_FLOAT_EQ(p.DistanceTo(5, 6, 1), 3.0f);
    EXPECT_FLOAT_EQ(p.DistanceTo(Vector3{5, 6, 1}), 3.0f);

    // A normal of length zero leaves the whole plane alone, w included.
    Vector4 degenerate{0, 0, 0, 5};
    degenerate.NormalizePlane();
    EXPECT_EQ(degenerate.w, 5.0f);

    Vector4 h;
    // Set with three values makes w 1, so the dot product with all ones is 1 + 2 + 3 + 1 = 7.
    h.Set(1, 2, 3);
    EXPECT_EQ(h.w, 1.0f);
    EXPECT_FLOAT_EQ(Dot4(h, Vector4{1, 1, 1, 1}), 7.0f);
    const Vector4 s = (h + h - h) * 2.0f / 4.0f;
    EXPECT_FLOAT_EQ(s.z, 1.5f);
    EXPECT_FLOAT_EQ((2.0f * h).w, 2.0f);
}

TEST(PlaneD, NormalizeAndDistanceInDoublePrecision)
{
    PlaneD p;
    // The normal (0, 3, 4) has length 5, which gives 0.6, 0.8 and d = 2; at y = 1 the distance is
    // 0.6 + 2 = 2.6.
    p.Set(0, 3, 4, 10);
    p.Normalize();
    EXPECT_DOUBLE_EQ(p.b, 0.6);
    EXPECT_DOUBLE_EQ(p.d, 2.0);
    EXPECT_DOUBLE_EQ(p.DistanceTo(0.0f, 1.0f, 0.0f), 2.6);
    EXPECT_DOUBLE_EQ(p.DistanceTo(Vector3{0, 1, 0}), 2.6);
}

TEST(ComputePerpendicular, FrameAroundDirection)
{
    // With which 0 a zero direction still yields a unit vector, (0, -1, 0), but with which 1 it
    // yields the zero vector, so callers cannot count on a full frame there. Length does not
    // matter: (0, 0, 5) gives unit results.
    const struct {
        Vector3 direction;
        int which;
        Vector3 expected;
    } cases[] = {
        {{0, 0, 5}, 0, {0, -1, 0}},
        {{0, 0, 5}, 1, {1, 0, 0}},
        {{0, -1, 0}, 0, {1, 0, 0}},
        {{0, 1, 0}, 0, {-1, 0, 0}},
        {{0, 0, 0}, 0, {0, -1, 0}},
        {{0, 0, 0}, 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << ","
                                        << c.direction.z << " which " << c.which);
        ExpectVec(ComputePerpendicular(c.direction, c.which), c.expected.x, c.expected.y,
                  c.expected.z);
    }
    // Any direction: both results are unit vectors perpendicular to it and to each other.
    Vector3 d{1, 2, -3};
    const Vector3 s = ComputePerpendicular(d, 0);
    const Vector3 t = ComputePerpendicular(d, 2);
    // Normalized only after the calls, so they get a direction that is not of unit length, while
    // the dot products below are measured against a unit vector.
    d.Normalize();
    EXPECT_NEAR(s.Dot(d), 0.0f, 1e-6f);
    EXPECT_NEAR(t.Dot(d), 0.0f, 1e-6f);
    EXPECT_NEAR(s.Dot(t), 0.0f, 1e-6f);
    EXPECT_NEAR(s.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(t.Length(), 1.0f, 1e-6f);
}

TEST(Scalar, AbsClampAndAtan)
{
    EXPECT_EQ(FloatAbs(-2.5f), 2.5f);
    EXPECT_EQ(DoubleAbs(-2.5), 2.5);
    EXPECT_EQ(IntAbs(-7), 7);
    EXPECT_EQ(IntAbs(7), 7);
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
    EXPECT_EQ(Clamp01(1.5), 1.0);
    // NaN is neither below 0 nor above 1, so no bound replaces it and it passes through.
    EXPECT_TRUE(std::isnan(Clamp01(NAN)));
    EXPECT_FLOAT_EQ(FloatAtan(1.0f), 0.78539816f);
}

} // namespace

TEST(Scalar, OneFieldSettersStoreIntoTheFirstFieldOnly)
{
    struct Record {
        int32_t first;
        int32_t second;
    };
    struct FloatRecord {
        float first;
        int32_t second;
    };
    Record r = {1, 2};
    SetFirstField(&r, int32_t(-7));
    EXPECT_EQ(r.first, -7);
    // The bits are stored as they are, so 0xFFFFFFFE reads back as -2 in the signed field. The
    // untouched second field shows that no more than four bytes are written.
    SetFirstField(&r, uint32_t(0xFFFFFFFEu));
    EXPECT_EQ(r.first, -2);
    EXPECT_EQ(r.second, 2);
    FloatRecord f = {0.0f, 5};
    SetFirstField(&f, 2.5f);
    EXPECT_EQ(f.first, 2.5f);
    EXPECT_EQ(f.second, 5);
}
