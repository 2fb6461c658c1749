#pragma once

#include "foundation/scalar.h"

#include <type_traits>

// 2D point or texture coordinate. A plain value: no constructor, so a default-constructed
// vector is unset and `Vector2{u, v}` gives it a value.
struct Vector2 {
    float x, y;

    void Set(float nx, float ny)
    {
        x = nx;
        y = ny;
    }

    Vector2 operator+(Vector2 v) const { return Vector2{x + v.x, y + v.y}; }
    Vector2 operator-(Vector2 v) const { return Vector2{x - v.x, y - v.y}; }
    Vector2& operator-=(Vector2 v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2 operator*(float s) const { return Vector2{x * s, y * s}; }
    // A true division per component (unlike Vector3, which multiplies by the reciprocal).
    Vector2 operator/(float s) const { return Vector2{x / s, y / s}; }

    float Length() const { return FloatSqrt(x * x + y * y); }

    // A zero vector is left unchanged.
    void Normalize()
    {
        const float len = Length();
        if (len > 0.0f) {
            const float r = 1.0f / len;
            x *= r;
            y *= r;
        }
    }
};

inline Vector2 operator*(float s, Vector2 v) { return Vector2{v.x * s, v.y * s}; }

static_assert(sizeof(Vector2) == 8);
static_assert(std::is_trivially_copyable_v<Vector2>);
