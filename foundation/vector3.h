#pragma once

#include "foundation/scalar.h"

#include <type_traits>

// Point, normal or direction. A plain value: no constructor, so a default-constructed vector is
// unset and `Vector3{x, y, z}` gives it a value.
struct Vector3 {
    float x, y, z;

    void Set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }

    Vector3 operator+(Vector3 v) const { return Vector3{x + v.x, y + v.y, z + v.z}; }
    Vector3 operator-(Vector3 v) const { return Vector3{x - v.x, y - v.y, z - v.z}; }
    Vector3& operator+=(Vector3 v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator-=(Vector3 v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    void Negate()
    {
        x = -x;
        y = -y;
        z = -z;
    }
    Vector3 operator*(float s) const { return Vector3{x * s, y * s, z * s}; }
    Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Division multiplies by the reciprocal, formed once.
    Vector3 operator/(float s) const
    {
        const float r = 1.0f / s;
        return Vector3{x * r, y * r, z * r};
    }
    Vector3 operator/(int n) const
    {
        const float r = 1.0f / (float)n;
        return Vector3{x * r, y * r, z * r};
    }
    Vector3& operator/=(float s)
    {
        const float r = 1.0f / s;
        x *= r;
        y *= r;
        z *= r;
        return *this;
    }

    float Dot(Vector3 v) const { return (x * v.x + y * v.y) + z * v.z; }
    // this x v
    Vector3 Cross(Vector3 v) const
    {
        return Vector3{y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return FloatSqrt(x * x + y * y + z * z); }

    // A zero vector is left unchanged.
    void Normalize()
    {
        const float len = Length();
        if (len > 0.0f) {
            const float r = 1.0f / len;
            x *= r;
            y *= r;
            z *= r;
        }
    }

    // Kind 1 rotates the components to (y, z, x), kind 2 to (z, x, y); other kinds change nothing.
    int Permute(int kind)
    {
        const Vector3 o = *this;
        if (kind == 1) Set(o.y, o.z, o.x);
        else if (kind == 2) Set(o.z, o.x, o.y);
        return kind;
    }
};

inline Vector3 operator*(float s, Vector3 v) { return Vector3{v.x * s, v.y * s, v.z * s}; }
// A unit copy of v; a zero vector stays zero.
inline Vector3 Normalized(Vector3 v)
{
    v.Normalize();
    return v;
}
inline Vector3 operator*(int n, Vector3 v)
{
    const float s = (float)n;
    return Vector3{v.x * s, v.y * s, v.z * s};
}

static_assert(sizeof(Vector3) == 12);
static_assert(std::is_trivially_copyable_v<Vector3>);

// A unit vector perpendicular to the normalised direction. which = 0: the part of (0, -1, 0)
// perpendicular to the direction (or (+-1, 0, 0) when the two are nearly parallel); any other
// which: direction x that vector, the third axis of the frame.
Vector3 ComputePerpendicular(Vector3 direction, int which);
