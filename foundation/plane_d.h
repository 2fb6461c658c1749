#pragma once

#include "foundation/vector3.h"

#include <cmath>

// Plane a*x + b*y + c*z + d = 0 in double precision.
struct PlaneD {
    double a, b, c, d;

    void Set(double na, double nb, double nc, double nd)
    {
        a = na;
        b = nb;
        c = nc;
        d = nd;
    }

    // Divides all four by the normal's length; a zero normal gives infinities or NaNs.
    void Normalize()
    {
        const double len = std::sqrt(a * a + b * b + c * c);
        a /= len;
        b /= len;
        c /= len;
        d /= len;
    }

    double DistanceTo(float x, float y, float z) const
    {
        return a * (double)x + b * (double)y + c * (double)z + d;
    }
    double DistanceTo(Vector3 p) const { return DistanceTo(p.x, p.y, p.z); }
};
