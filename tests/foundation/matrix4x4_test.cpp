/*
 * Checks 4x4 float matrices under the row-vector convention: a point multiplies from the left and
 * the translation sits in row 3. Builders such as Translate, RotateDegrees and OrientAlongZ
 * multiply onto the right of what the matrix holds, so successive calls apply to a point in the
 * order written, while the Set functions replace the contents. Results are compared with matrices
 * worked out by hand, with points sent through TransformPoint, or with identities such as inverse
 * times matrix. The frame builders read a global up vector, which one test changes and a guard
 * puts back.
 */
#include "foundation/matrix4x4.h"
#include "foundation/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes the elements row by row: v[13] goes to row 3, column 1, the y translation.
Matrix4x4 FromRows(const float (&v)[16])
{
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = v[i];
    return m;
}

// A tolerance of 0 asks for equal values, which several tests use where no rounding is expected.
void ExpectMatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "at " << r << "," << c;
}

void ExpectPoint(Vector3 p, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// Shared by several tests, so new values change their expected results. The upper 3x3 block is
// symmetric with determinant 18, and the translation is (5, -6, 7).
const Matrix4x4 kSample = FromRows({2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 0, 5, -6, 7, 1});

// Restores the frame up vector that a test changes.
struct UpVectorGuard {
    // Runs on leaving the test, even after a failed assertion, and restores the up vector (0, -1,
    // 0) with which the other frame tests were worked out.
    ~UpVectorGuard() { SetFrameUpVector(0, -1, 0); }
};

TEST(Matrix4x4, DefaultIsIdentityAndProductsWithIdentityKeepMatrix)
{
    const Matrix4x4 id;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(id.m[r][c], r == c ? 1.0f : 0.0f);
    ExpectMatrixNear(MultiplyMatrices(kSample, id), kSample, 0);
    ExpectMatrixNear(MultiplyMatrices(id, kSample), kSample, 0);
}

TEST(Matrix4x4, ProductAppliesLeftOperandFirst)
{
    const Matrix4x4 a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4x4 b = FromRows({2, 0, 0, 1, 0, 1, 3, 0, 1, 0, 1, 0, 0, 2, 0, 1});
    // Row 0 is 1 * (2, 0, 0, 1) + 2 * (0, 1, 3, 0) + 3 * (1, 0, 1, 0) + 4 * (0, 2, 0, 1) = (5, 10,
    // 9, 5).
    const Matrix4x4 expected =
        FromRows({5, 10, 9, 5, 17, 22, 25, 13, 29, 34, 41, 21, 41, 46, 57, 29});
    ExpectMatrixNear(MultiplyMatrices(a, b), expected, 0);

    Matrix4x4 m;
    // The origin moves to (1, 0, 0) and is then turned to (0, -1, 0). In the opposite order it
    // would end at (1, 0, 0).
    m.Translate(1, 0, 0);
    m.RotateDegrees(0, 0, 90);
    ExpectPoint(TransformPoint(Vector3{0, 0, 0}, m), 0, -1, 0);
}

TEST(Matrix4x4, ElementaryBuildersOnIdentity)
{
    Matrix4x4 t;
    t.Translate(1, 2, 3);
    ExpectMatrixNear(t, FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}), 0);

    Matrix4x4 s;
    s.Scale(2, 3, 4);
    Matrix4x4 d;
    d.SetDiagonal(2, 3, 4, 1);
    ExpectMatrixNear(s, d, 0);
    ExpectPoint(TransformPoint(Vector3{1, 1, 1}, s), 2, 3, 4);

    Matrix4x4 tr;
    tr.SetTranspose(t);
    // Transposing carries the translation from row 3 into column 3.
    EXPECT_EQ(tr.m[0][3], 1.0f);
    EXPECT_EQ(tr.m[2][3], 3.0f);
    // Source and destination are the same matrix, so elements must not be overwritten before they
    // are read. The second transpose gives t back.
    tr.SetTranspose(tr);
    ExpectMatrixNear(tr, t, 0);

    Matrix4x4 f;
    // Columns 1 and 2 change sign, so the y and z of a transformed point are negated, including
    // the translation: (5, -6, 7) becomes (5, 6, -7).
    f.AssignFlipYZ(kSample);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(f.m[r][0], kSample.m[r][0]);
        EXPECT_EQ(f.m[r][1], -kSample.m[r][1]);
        EXPECT_EQ(f.m[r][2], -kSample.m[r][2]);
        EXPECT_EQ(f.m[r][3], kSample.m[r][3]);
    }
}

TEST(Matrix4x4, EulerRotationTurnsAboutXThenYThenZ)
{
    Matrix4x4 rx;
    rx.RotateDegrees(90, 0, 0);
    // Positive Euler angles turn opposite to the right-hand rule: +90 about x takes y to -z, where
    // the right-hand rule gives +z. The y and z turns below follow the same sense.
    ExpectPoint(TransformPoint(Vector3{0, 1, 0}, rx), 0, 0, -1);
    ExpectPoint(TransformPoint(Vector3{0, 0, 1}, rx), 0, 1, 0);

    Matrix4x4 ry;
    ry.RotateDegrees(0, 90, 0);
    ExpectPoint(TransformPoint(Vector3{1, 0, 0}, ry), 0, 0, 1);

    Matrix4x4 rz;
    rz.RotateDegrees(0, 0, 90);
    ExpectPoint(TransformPoint(Vector3{1, 0, 0}, rz), 0, -1, 0);

    // The combined builder equals the three single-axis turns applied in the order x, y, z.
    Matrix4x4 all;
    all.RotateDegrees(30, 45, 60);
    Matrix4x4 chain;
    chain.RotateDegrees(30, 0, 0);
    chain.RotateDegrees(0, 45, 0);
    chain.RotateDegrees(0, 0, 60);
    // Three products round differently from the single combined one, hence the default tolerance
    // here.
    ExpectMatrixNear(all, chain);

    Matrix4x4 radians;
    radians.RotateRadians(30 * 3.1415927f / 180, 45 * 3.1415927f / 180, 60 * 3.1415927f / 180);
    // Zero tolerance: the degree version has to arrive at the same floats, so a conversion to
    // radians that rounds differently can fail here even if it is just as accurate.
    ExpectMatrixNear(radians, all, 0);
}

TEST(Matrix4x4, AxisRotationUsesAxisAsGiven)
{
    // The axis builder turns the other way round from the Euler builder: +90 about z here is
    // -90 there, taking (1, 0, 0) to (0, 1, 0).
    Matrix4x4 axis;
    axis.RotateAxisDegrees(90, 0, 0, 1);
    ExpectPoint(TransformPoint(Vector3{1, 0, 0}, axis), 0, 1, 0);
    Matrix4x4 euler;
    euler.RotateDegrees(0, 0, -90);
    ExpectMatrixNear(axis, euler);

    // About (1, 1, 1) / sqrt 3 by 120 degrees the axes cycle.
    const float k = 1.0f / std::sqrt(3.0f);
    Matrix4x4 cyc;
    // With c = -0.5 and t = 1.5 the diagonal is 1.5 / 3 - 0.5 = 0, and the other elements are 0.5
    // plus or minus 0.5, that is 1 or 0.
    cyc.RotateAxisRadians(2.0943951f, k, k, k);
    ExpectPoint(TransformPoint(Vector3{1, 0, 0}, cyc), 0, 1, 0);
    ExpectPoint(TransformPoint(Vector3{0, 1, 0}, cyc), 0, 0, 1);

    // An axis of length 2 is not normalised: the diagonal becomes t*4 + c.
    Matrix4x4 unnormalised;
    unnormalised.RotateAxisDegrees(90, 0, 0, 2);
    // At 90 degrees c = 0 and t = 1, so the element is 1 * 4 + 0. Callers have to pass a unit axis
    // to get a pure rotation.
    EXPECT_NEAR(unnormalised.m[2][2], 4.0f, 1e-6f);
}

TEST(Matrix4x4, QuaternionRotationMatchesEulerRotation)
{
    // Covers turns about one axis, a mix of three, and angles that are negative or beyond 180
    // degrees.
    const float angles[][3] = {{0, 0, 90}, {90, 0, 0}, {30, 45, 60}, {-120, 10, 200}};
    for (const auto& a : angles) {
        Quaternion q;
        q.FromEulerDegrees(a[0], a[1], a[2]);
        Matrix4x4 fromFloats;
        // The version with four floats takes w first, then x, y, z.
        fromFloats.RotateQuaternion(q.w, q.x, q.y, q.z);
        Matrix4x4 fromRecord;
        fromRecord.RotateQuaternion(q);
        Matrix4x4 euler;
        euler.RotateDegrees(a[0], a[1], a[2]);
        ExpectMatrixNear(fromFloats, euler);
        ExpectMatrixNear(fromRecord, euler);
    }
}

TEST(Matrix4x4, FrameAlongDirection)
{
    // Direction parallel to the up vector: the up vector's components are rotated first.
    Matrix4x4 z;
    z.OrientAlongZ(1, 2, 3, 0, 3, 0);
    // The length 3 is divided out, so row 2 is (0, 1, 0). Rows 0 and 1 give (0, 0, -1) x (-1, 0,
    // 0) = (0, 1, 0), which makes the frame right-handed.
    ExpectMatrixNear(z, FromRows({0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 2, 3, 1}));

    Matrix4x4 x;
    x.OrientAlongX(0, 0, 0, 0, 3, 0);
    // The same axes as for OrientAlongZ, shifted cyclically so that the direction lands in row 0;
    // OrientAlongY puts it in row 1. A cyclic shift keeps the frame right-handed.
    ExpectMatrixNear(x, FromRows({0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1}));
    Matrix4x4 y;
    y.OrientAlongY(0, 0, 0, 0, 3, 0);
    ExpectMatrixNear(y, FromRows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));

    // A general direction gives an orthonormal right-handed frame with the direction as row 2.
    Matrix4x4 g;
    g.OrientAlongZ(0, 0, 0, 1, 1, 0);
    const Vector3 r0{g.m[0][0], g.m[0][1], g.m[0][2]};
    const Vector3 r1{g.m[1][0], g.m[1][1], g.m[1][2]};
    const Vector3 r2{g.m[2][0], g.m[2][1], g.m[2][2]};
    ExpectPoint(r2, 0.70710678f, 0.70710678f, 0);
    // Up (0, -1, 0) less its part along the direction is (0.5, -0.5, 0), of length 0.7071;
    // dividing by that gives (0.7071, -0.7071, 0).
    ExpectPoint(r0, 0.5f * 1.4142135f, -0.5f * 1.4142135f, 0);
    const Vector3 c = r0.Cross(r1);
    ExpectPoint(c, r2.x, r2.y, r2.z);

    // Builders multiply on the right: an existing scale applies before the frame.
    Matrix4x4 scaled;
    scaled.Scale(2, 2, 2);
    scaled.OrientAlongZ(1, 2, 3, 0, 3, 0);
    // The scale makes (0, 0, 2), the frame turns it to (0, 2, 0), and adding the position gives
    // (1, 4, 3). Scaling last would give (2, 6, 6).
    ExpectPoint(TransformPoint(Vector3{0, 0, 1}, scaled), 1, 4, 3);
}

TEST(Matrix4x4, ZeroDirectionGivesZeroRows)
{
    Matrix4x4 z;
    // A zero direction must not be divided by its length. Row 2 stays zero, and so does row 1,
    // which is a cross product with it; row 0 is the up vector alone, hence the -1 below.
    z.OrientAlongZ(0, 0, 0, 0, 0, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(z.m[2][c], 0.0f);
        EXPECT_EQ(z.m[1][c], 0.0f);
    }
    EXPECT_FLOAT_EQ(z.m[0][1], -1.0f);
}

TEST(Matrix4x4, FrameFollowsUpVector)
{
    // Declared before the change, so the old vector comes back however the test ends.
    UpVectorGuard guard;
    Vector3& up = Matrix4x4::SetFrameUpVector(0, 0, -1);
    // The setter returns the global vector itself, not a copy.
    EXPECT_EQ(&up, &g_FrameUpVector);
    Matrix4x4 z;
    z.OrientAlongZ(0, 0, 0, 1, 0, 0);
    // The new up vector is already perpendicular to the direction, so it becomes row 0 unchanged,
    // and row 1 is (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
    ExpectPoint(Vector3{z.m[0][0], z.m[0][1], z.m[0][2]}, 0, 0, -1);
    ExpectPoint(Vector3{z.m[1][0], z.m[1][1], z.m[1][2]}, 0, 1, 0);
}

TEST(Matrix4x4, CameraLooksAlongDirection)
{
    // Eye at the origin looking along +z: points map to themselves (y up, z forward).
    Matrix4x4 cam;
    cam.LookAlong(0, 0, 0, 0, 0, 0, 1);
    ExpectMatrixNear(cam, Matrix4x4());

    // The eye is moved to the origin first.
    Matrix4x4 moved;
    // The arguments are the roll in degrees, the eye and the direction. The direction's length of
    // 5 must not scale the depth: 10 - 3 stays 7.
    moved.LookAlong(0, 1, 2, 3, 0, 0, 5);
    ExpectPoint(TransformPoint(Vector3{1, 2, 10}, moved), 0, 0, 7);

    // A roll of 90 degrees turns the picture: what was +x now lies on -y.
    Matrix4x4 rolled;
    rolled.LookAlong(90, 0, 0, 0, 0, 0, 1);
    ExpectPoint(TransformPoint(Vector3{1, 0, 0}, rolled), 0, -1, 0);

    // Looking straight down or up the up vector picks the side axis by the dot's sign. Down:
    // s = (1, 0, 0), y = d x s = (0, 0, 1), then the roll of 90 degrees about z.
    Matrix4x4 down;
    down.LookAlong(0, 0, 0, 0, 0, -2, 0);
    // A point straight ahead at distance 1 has to get depth 1, whatever the side axis is.
    ExpectPoint(TransformPoint(Vector3{0, -1, 0}, down), 0, 0, 1);
    ExpectPoint(TransformPoint(Vector3{1, 0, 0}, down), 0, -1, 0);
    Matrix4x4 upward;
    upward.LookAlong(0, 0, 0, 0, 0, 2, 0);
    // Looking up, the side axis is (-1, 0, 0) instead, and the same quarter turn carries it to -y.
    ExpectPoint(TransformPoint(Vector3{-1, 0, 0}, upward), 0, -1, 0);
}

TEST(Matrix4x4, ShadowProjectionLandsOnPlane)
{
    const Vector4 plane{0, 1, 0, 0};
    // The w of a light tells its kind: 1 for a point light, 0 for a direction.
    const Vector4 lights[] = {{2, 10, -3, 1}, {0.3f, -1, 0.2f, 0}};
    for (const Vector4& light : lights) {
        Matrix4x4 s;
        s.SetShadowProjection(light, plane);
        for (const Vector4 p : {Vector4{1, 2, 3, 1}, Vector4{-4, 0.5f, 7, 1}}) {
            float q[4];
            // Multiplied out by hand because TransformHomogeneous divides by w. The undivided
            // result must already satisfy the plane equation.
            for (int c = 0; c < 4; ++c)
                q[c] = p.x * s.m[0][c] + p.y * s.m[1][c] + p.z * s.m[2][c] + p.w * s.m[3][c];
            EXPECT_NEAR(q[0] * plane.x + q[1] * plane.y + q[2] * plane.z + q[3] * plane.w, 0.0f,
                        1e-4f);
        }
    }
    // Point light at (0, 10, 0) over the plane y = 0: (1, 5, 0) casts onto (2, 0, 0).
    Matrix4x4 s;
    s.SetShadowProjection(Vector4{0, 10, 0, 1}, plane);
    const Vector4 h = TransformHomogeneous(Vector4{1, 5, 0, 1}, s);
    EXPECT_NEAR(h.x, 2.0f, 1e-6f);
    EXPECT_NEAR(h.y, 0.0f, 1e-6f);
    EXPECT_EQ(h.w, 1.0f);
}

TEST(Matrix4x4, ReflectionMirrorsThroughPlane)
{
    Matrix4x4 r;
    // The plane is y - 2 = 0, so y becomes 4 - y: 5 goes to -1, and a point with y = 2 stays put.
    r.SetReflection(Vector4{0, 1, 0, -2});
    ExpectPoint(TransformPoint(Vector3{1, 5, 3}, r), 1, -1, 3);
    ExpectPoint(TransformPoint(Vector3{1, 2, 3}, r), 1, 2, 3);
}

TEST(Matrix4x4, InverseTimesMatrixIsIdentity)
{
    const Matrix4x4 samples[] = {
        kSample,
        // Column 0 is (1, 3, 2, 0): rows 1 and 2 both exceed the diagonal, row 2 is the pivot.
        FromRows({1, 2, 0, 1, 3, 1, 1, 0, 2, 0, 5, 1, 0, 1, 1, 3}),
        // Needs row exchanges: zero on the diagonal.
        FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}),
    };
    for (const Matrix4x4& m : samples) {
        Matrix4x4 inv;
        inv.SetInverse(m);
        ExpectMatrixNear(MultiplyMatrices(inv, m), Matrix4x4());
        ExpectMatrixNear(MultiplyMatrices(m, inv), Matrix4x4());
    }
    // The inverse of a translation moves the point back to the origin.
    Matrix4x4 rt;
    rt.Translate(1, 2, 3);
    Matrix4x4 inv;
    inv.SetInverse(rt);
    ExpectPoint(TransformPoint(Vector3{1, 2, 3}, inv), 0, 0, 0);
    // In place.
    Matrix4x4 self = kSample;
    // The matrix is its own source here, so SetInverse must not lose input elements while it
    // writes the result.
    self.SetInverse(self);
    ExpectMatrixNear(MultiplyMatrices(self, kSample), Matrix4x4());
}

TEST(Matrix4x4, InverseOfSingularMatrixIsNonFinite)
{
    // Row 1 is twice row 0, so no inverse exists. The sign of this in the result is an infinity or
    // NaN, which code that may meet such a matrix has to look for.
    Matrix4x4 singular = FromRows({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix4x4 inv;
    inv.SetInverse(singular);
    bool anyNonFinite = false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            anyNonFinite |= !std::isfinite(inv.m[r][c]);
    EXPECT_TRUE(anyNonFinite);
}

TEST(Matrix4x4, NormalMatrixIsInverseTranspose)
{
    Matrix4x4 m;
    m.Scale(2, 4, 8);
    m.RotateDegrees(10, 20, 30);
    m.Translate(5, 6, 7);
    Matrix4x4 n;
    n.SetNormalMatrix(m);
    Matrix4x4 inv;
    inv.SetInverse(m);
    // The indices are swapped between the two sides, which is the transpose. The translation of m
    // must not show up in n.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(n.m[i][j], inv.m[j][i], 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(n.m[3][i], 0.0f);
        EXPECT_EQ(n.m[i][3], 0.0f);
    }
    EXPECT_EQ(n.m[3][3], 1.0f);

    Matrix4x4 scale;
    scale.Scale(2, 4, 0.5f);
    // n is reused and has to be overwritten in full. The diagonal holds the reciprocals of 2, 4
    // and 0.5.
    n.SetNormalMatrix(scale);
    ExpectMatrixNear(n, FromRows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
}

TEST(Matrix4x4, Scalars)
{
    EXPECT_FLOAT_EQ(kSample.Trace3(), 9.0f);
    // Expanding along row 0: 2 * (3 * 4 - 1 * 1) - 1 * (1 * 4 - 1 * 0) = 22 - 4.
    EXPECT_FLOAT_EQ(kSample.Determinant3(), 18.0f);
    // 4 + 1 + 1 + 9 + 1 + 1 + 16
    EXPECT_FLOAT_EQ(kSample.RowsNormSquared(), 33.0f);
}

TEST(Matrix4x4, TransformHomogeneousDividesByW)
{
    Matrix4x4 m;
    m.SetDiagonal(1, 1, 1, 2);
    // The diagonal turns w into 2, so x, y and z are halved and w is returned as 1.
    const Vector4 h = TransformHomogeneous(Vector4{2, 4, 6, 1}, m);
    EXPECT_FLOAT_EQ(h.x, 1.0f);
    EXPECT_FLOAT_EQ(h.y, 2.0f);
    EXPECT_FLOAT_EQ(h.z, 3.0f);
    EXPECT_EQ(h.w, 1.0f);
}

// Expects unit eigenvectors in the first three rows of v. For a unit vector e, the dot product of
// e * a with e is the eigenvalue, and e * a must then equal that multiple of e.
void ExpectEigenvectorsOf(const Matrix4x4& a, const Matrix4x4& v)
{
    for (int r = 0; r < 3; ++r) {
        const Vector3 e{v.m[r][0], v.m[r][1], v.m[r][2]};
        EXPECT_NEAR(e.Length(), 1.0f, 1e-5f);
        // TransformPoint adds the translation row, which is taken off again to leave the 3x3
        // product.
        const Vector3 ae = TransformPoint(e, a) - Vector3{a.m[3][0], a.m[3][1], a.m[3][2]};
        const float lambda = ae.Dot(e);
        EXPECT_NEAR(ae.x, lambda * e.x, 1e-4f);
        EXPECT_NEAR(ae.y, lambda * e.y, 1e-4f);
        EXPECT_NEAR(ae.z, lambda * e.z, 1e-4f);
    }
}

TEST(Matrix4x4, EigenDecomposeOfDiagonalStopsAtOnce)
{
    Matrix4x4 d;
    d.SetDiagonal(3, 1, 2, 1);
    Matrix4x4 v;
    // Nothing lies off the diagonal, so the first pass ends the work. The result is the identity,
    // so the order 3, 1, 2 is kept and not sorted.
    EXPECT_EQ(v.EigenDecompose(d), 1);
    ExpectMatrixNear(v, Matrix4x4(), 0);
}

TEST(Matrix4x4, EigenDecomposeConvergesOnEqualDiagonalEntries)
{
    // Equal diagonal entries need a quarter-turn half angle, not a zero angle.
    const Matrix4x4 a = FromRows({2, 1, 0, 0, 1, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1});
    Matrix4x4 v;
    const int passes = v.EigenDecompose(a);
    EXPECT_LT(passes, 10);
    ExpectEigenvectorsOf(a, v);
    // The sign of an eigenvector is arbitrary, so the absolute value is compared with 1 / sqrt 2.
    EXPECT_NEAR(FloatAbs(v.m[0][0]), 0.70710678f, 1e-5f);
}

TEST(Matrix4x4, EigenDecomposeOfGeneralSymmetricMatrix)
{
    const Matrix4x4 a = FromRows({4, 1, -2, 0, 1, 2, 0.5f, 0, -2, 0.5f, 3, 0, 0, 0, 0, 1});
    Matrix4x4 v;
    const int passes = v.EigenDecompose(a);
    EXPECT_LT(passes, 50);
    ExpectEigenvectorsOf(a, v);
    // The rows are orthonormal.
    const Matrix4x4 vvt = MultiplyMatrices(v, [&] {
        Matrix4x4 t;
        t.SetTranspose(v);
        return t;
    }());
    ExpectMatrixNear(vvt, Matrix4x4());

    // A matrix whose lower copy differs from the upper one by rounding still converges.
    Matrix4x4 skewed = a;
    // One float step away from -2, so the matrix is not exactly symmetric.
    skewed.m[2][0] = -2.0000002f;
    EXPECT_LT(v.EigenDecompose(skewed), 50);
    ExpectEigenvectorsOf(a, v);
}

} // namespace
