#pragma once

#include "foundation/vector3.h"

// Homogeneous point, or plane {a, b, c, d} stored in x, y, z, w: a*x + b*y + c*z + d = 0.
struct Vector4 {
    float x, y, z, w;

    void Set(float nx, float ny, float nz, float nw)
    {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void Set(float nx, float ny, float nz) { Set(nx, ny, nz, 1.0f); }

    Vector4 operator+(Vector4 v) const { return Vector4{x + v.x, y + v.y, z + v.z, w + v.w}; }
    Vector4 operator-(Vector4 v) const { return Vector4{x - v.x, y - v.y, z - v.z, w - v.w}; }
    Vector4 operator*(float s) const { return Vector4{x * s, y * s, z * s, w * s}; }
    Vector4 operator/(float s) const { return Vector4{x / s, y / s, z / s, w / s}; }

    // As a plane: divide all four by the length of the normal (a, b, c); a zero normal is left.
    void NormalizePlane()
    {
        const float len = FloatSqrt(x * x + y * y + z * z);
        if (len > 0.0f) {
            x /= len;
            y /= len;
            z /= len;
            w /= len;
        }
    }

    // As a plane: signed distance of a point (for a normalised plane).
    float DistanceTo(float px, float py, float pz) const { return x * px + y * py + z * pz + w; }
    float DistanceTo(Vector3 p) const { return DistanceTo(p.x, p.y, p.z); }
};

inline Vector4 operator*(float s, Vector4 v) { return v * s; }

inline float Dot4(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

static_assert(sizeof(Vector4) == 16);
static_assert(std::is_trivially_copyable_v<Vector4>);
