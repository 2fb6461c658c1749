/*
 * Checks the quaternion operations against values worked out by hand and against each other: Euler
 * angles against products of single-axis rotations, axis and angle against their own round trip,
 * Slerp against rotations built directly at the expected angle. Components are compared in the
 * order w, x, y, z.
 */
#include "foundation/matrix4x4.h"
#include "foundation/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares components, not rotations, so q and -q count as different. A tolerance of 0 demands
// exact equality.
void ExpectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

// Sine and cosine of 45 degrees, the half angle of a 90 degree rotation.
const float kHalf = 0.70710678f;

TEST(Quaternion, ProductWithIdentityAndConjugates)
{
    Quaternion id;
    id.SetIdentity();
    const Quaternion q{0.5f, -0.5f, 0.5f, 0.5f};
    ExpectQuat(q.Multiply(id), q.w, q.x, q.y, q.z, 0);
    ExpectQuat(id.Multiply(q), q.w, q.x, q.y, q.z, 0);
    ExpectQuat(q.Multiply(q.Conjugate()), 1, 0, 0, 0);
    // i x j = k
    ExpectQuat(Quaternion{0, 1, 0, 0}.Multiply(Quaternion{0, 0, 1, 0}), 0, 0, 0, 1);
    // The result has length 1: conjugating gives -2, dividing by the length 2 gives -1. A true
    // inverse would be -0.5.
    ExpectQuat(Quaternion{0, 2, 0, 0}.UnitConjugate(), 0, -1, 0, 0);
    EXPECT_DOUBLE_EQ(q.Dot(q), 1.0);

    Quaternion n{0, 3, 0, 4};
    EXPECT_FLOAT_EQ(n.Length(), 5.0f);
    n.Normalize();
    ExpectQuat(n, 0, 0.6f, 0, 0.8f);
}

TEST(Quaternion, FromEulerDegrees)
{
    Quaternion q;
    q.FromEulerDegrees(0, 0, 90);
    // z is negative here, while FromAxisAngle gives +kHalf for 90 degrees about +z: the two turn
    // in opposite senses.
    ExpectQuat(q, kHalf, 0, 0, -kHalf);
    // The product of the single-axis quaternions, z first.
    Quaternion qx, qy, qz, all;
    qx.FromEulerDegrees(30, 0, 0);
    qy.FromEulerDegrees(0, 40, 0);
    qz.FromEulerDegrees(0, 0, 50);
    all.FromEulerDegrees(30, 40, 50);
    const Quaternion chain = qz.Multiply(qy).Multiply(qx);
    ExpectQuat(all, chain.w, chain.x, chain.y, chain.z);
}

TEST(Quaternion, AxisAngleRoundTrip)
{
    Quaternion q;
    q.FromAxisAngle(0, 0, 2, 3.14159265f / 2);
    ExpectQuat(q, kHalf, 0, 0, kHalf);

    // Angles above pi must come back unchanged, not folded to the shorter turn with a flipped
    // axis. The axes are unit length and are passed in three times as long, so the input must be
    // normalised.
    const float angles[] = {0.1f, 1.0f, 3.14159265f, 4.5f, 6.0f};
    const Vector3 axes[] = {{1, 0, 0}, {0, 0.6f, 0.8f}, {-0.48f, 0.6f, 0.64f}};
    for (const float angle : angles)
        for (const Vector3& axis : axes) {
            Quaternion r;
            r.FromAxisAngle(axis.x * 3, axis.y * 3, axis.z * 3, angle);
            Vector3 outAxis;
            float outAngle;
            r.ToAxisAngle(outAxis, outAngle);
            EXPECT_NEAR(outAngle, angle, 1e-5f);
            EXPECT_NEAR(outAxis.x, axis.x, 1e-5f);
            EXPECT_NEAR(outAxis.y, axis.y, 1e-5f);
            EXPECT_NEAR(outAxis.z, axis.z, 1e-5f);
        }

    Quaternion id;
    id.SetIdentity();
    // The nines show that both outputs are written. A zero angle has no axis of its own, so x is
    // expected.
    Vector3 axis{9, 9, 9};
    float angle = 9;
    id.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);

    // A zero axis is left unnormalised: no rotation axis, but no NaN either.
    Quaternion zero;
    zero.FromAxisAngle(0, 0, 0, 1.0f);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(Quaternion, SlerpEndpointsAndMidpoint)
{
    Quaternion a;
    a.FromAxisAngle(0, 0, 1, 0.2f);
    Quaternion b;
    b.FromAxisAngle(0, 0, 1, 1.8f);
    Quaternion r;
    for (const float t : {0.0f, 0.37f, 1.0f}) {
        // Equal ends leave an arc of zero, where dividing by its sine would give NaN; a NaN fails
        // ExpectQuat.
        r.Slerp(a, a, t);
        ExpectQuat(r, a.w, a.x, a.y, a.z);
    }
    r.Slerp(a, b, 0);
    ExpectQuat(r, a.w, a.x, a.y, a.z);
    r.Slerp(a, b, 1);
    ExpectQuat(r, b.w, b.x, b.y, b.z);
    r.Slerp(a, b, 0.5f);
    Quaternion mid;
    mid.FromAxisAngle(0, 0, 1, 1.0f);
    ExpectQuat(r, mid.w, mid.x, mid.y, mid.z);
    r.Slerp(a, b, 0.25f);
    // Both ends turn about z, so the angle moves evenly: 0.2 + 0.25 * 1.6 = 0.6.
    mid.FromAxisAngle(0, 0, 1, 0.6f);
    ExpectQuat(r, mid.w, mid.x, mid.y, mid.z);

    // b on the far hemisphere: the shorter arc ends at -b.
    const Quaternion nb{-b.w, -b.x, -b.y, -b.z};
    r.Slerp(a, nb, 1);
    ExpectQuat(r, b.w, b.x, b.y, b.z);
    r.Slerp(a, nb, 0.5f);
    mid.FromAxisAngle(0, 0, 1, 1.0f);
    ExpectQuat(r, mid.w, mid.x, mid.y, mid.z);
}

TEST(Quaternion, SlerpBetweenOppositeSignsStaysOnTheRotation)
{
    // q and -q are one rotation: every step between them is that rotation.
    Quaternion a;
    a.FromAxisAngle(1, 2, 3, 0.7f);
    const Quaternion na{-a.w, -a.x, -a.y, -a.z};
    for (const float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        Quaternion r;
        r.Slerp(a, na, t);
        ExpectQuat(r, a.w, a.x, a.y, a.z, 1e-5f);
    }
}

} // namespace
