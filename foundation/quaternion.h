#pragma once

#include "foundation/vector3.h"

#include <type_traits>

// Rotation {w, x, y, z}, scalar first: angle t about the unit axis n is (cos(t/2), n*sin(t/2)).
struct Quaternion {
    float w, x, y, z;

    void SetIdentity()
    {
        w = 1.0f;
        x = y = z = 0.0f;
    }

    // Hamilton product this x q.
    Quaternion Multiply(Quaternion q) const;
    Quaternion Conjugate() const { return Quaternion{w, -x, -y, -z}; }
    // Conjugate divided by the length; the zero quaternion gives infinities or NaNs.
    Quaternion UnitConjugate() const;
    float Length() const { return FloatSqrt(w * w + x * x + y * y + z * z); }
    // Divides by the length; the zero quaternion gives infinities or NaNs.
    void Normalize();
    double Dot(Quaternion q) const { return (double)(x * q.x + y * q.y + z * q.z + w * q.w); }

    // Turns points as Matrix4x4::RotateDegrees (x, y, z) does.
    void FromEulerDegrees(float ax, float ay, float az);
    // The axis is normalised first (a zero axis is left as it is); the angle is in radians.
    void FromAxisAngle(float axisX, float axisY, float axisZ, float angle);
    // A rotation too small to give an axis reads as axis (1, 0, 0), angle 0.
    void ToAxisAngle(Vector3& axis, float& angle) const;
    // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc, normalised.
    void Slerp(Quaternion a, Quaternion b, float t);
};

static_assert(sizeof(Quaternion) == 16);
static_assert(std::is_trivially_copyable_v<Quaternion>);
