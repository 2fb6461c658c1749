#pragma once

#include "foundation/vector3.h"
#include "foundation/vector4.h"

#include <type_traits>

struct Quaternion;

// 4 by 4 float matrix, row-major m[row][col], in the row-vector convention: a point p maps to
// (p, 1) x M, so the translation sits in row 3 and in A x B the transform A applies first.
// Builders named after an elementary transform multiply it on the right (this = this x X), so
// successive calls apply in call order. Angles in degrees unless the name says radians.
struct Matrix4x4 {
    float m[4][4];

    Matrix4x4() { SetIdentity(); }

    void SetIdentity()
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = r == c ? 1.0f : 0.0f;
    }
    void Assign(const Matrix4x4& o) { *this = o; }
    void SetTranspose(const Matrix4x4& o);
    // Copy with columns 1 and 2 negated.
    void AssignFlipYZ(const Matrix4x4& o);
    void SetDiagonal(float a, float b, float c, float d);

    // this = this x X
    void RotateAxisRadians(float angle, float axisX, float axisY, float axisZ);
    void RotateAxisDegrees(float angle, float axisX, float axisY, float axisZ);
    void RotateRadians(float ax, float ay, float az);
    void RotateDegrees(float ax, float ay, float az);
    void Translate(float tx, float ty, float tz);
    void Scale(float sx, float sy, float sz);
    void OrientAlongX(float px, float py, float pz, float dx, float dy, float dz);
    void OrientAlongY(float px, float py, float pz, float dx, float dy, float dz);
    void OrientAlongZ(float px, float py, float pz, float dx, float dy, float dz);
    // The quaternion is not normalised first.
    void RotateQuaternion(float qw, float qx, float qy, float qz);
    void RotateQuaternion(const Quaternion& q);

    // Builders that replace this.
    // Central projection from the light (w = 0: a direction) onto the plane.
    void SetShadowProjection(Vector4 light, Vector4 plane);
    void SetReflection(Vector4 plane);
    // Inverse transpose of the upper-left 3 by 3 block; a zero determinant gives non-finite values.
    void SetNormalMatrix(const Matrix4x4& o);
    // Gauss-Jordan elimination; a singular matrix gives non-finite values.
    void SetInverse(const Matrix4x4& o);
    // Camera at the eye looking along the direction, rolled about the view axis.
    void LookAlong(float roll, float ex, float ey, float ez, float dx, float dy, float dz);
    // Jacobi eigenvectors of the symmetric upper-left 3 by 3 block of o, as the rows of this;
    // returns the number of passes made (at most 1500).
    int EigenDecompose(const Matrix4x4& o);

    float Trace3() const { return m[0][0] + m[1][1] + m[2][2]; }
    float Determinant3() const;
    // Sum of the squares of the 12 entries of rows 0 to 2.
    float RowsNormSquared() const;

    static Vector3& SetFrameUpVector(float x, float y, float z);
};

static_assert(sizeof(Matrix4x4) == 64);
static_assert(std::is_trivially_copyable_v<Matrix4x4>);

// Reference up direction of the frame and camera builders; initially (0, -1, 0).
extern Vector3 g_FrameUpVector;
void SetFrameUpVector(float x, float y, float z);

// a x b: a applies first. Each result row is a combination of b's rows, summed in the order
// k = 0, 1, 2, 3; inline and row-wise so that the compiler keeps a row in one vector register.
inline Matrix4x4 MultiplyMatrices(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) {
        const float a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2], a3 = a.m[i][3];
        for (int c = 0; c < 4; ++c)
            r.m[i][c] = a0 * b.m[0][c] + a1 * b.m[1][c] + a2 * b.m[2][c] + a3 * b.m[3][c];
    }
    return r;
}
// (p, 1) x m, no divide.
Vector3 TransformPoint(Vector3 p, const Matrix4x4& m);
// p x m divided by its w (a zero w gives non-finite values); w of the result is 1.
Vector4 TransformHomogeneous(Vector4 p, const Matrix4x4& m);
