#pragma once

// Shapes and reference checks shared by the solid-modelling tests.

#include "../mesh/mesh_checks.h"
#include "mesh/object3d.h"
#include "solid/clip_common.h"
#include "solid/csg_context.h"

#include <cmath>
#include <cstdint>
#include <vector>

// A posed primitive with normals, placed at a position.
inline CObject3D* MakePlaced(void (*make)(CObject3D&), float x = 0, float y = 0, float z = 0)
{
    CObject3D* o = new CObject3D();
    make(*o);
    o->position = Vector3{x, y, z};
    o->ComputeNormals(-1);
    o->TransformByPose();
    return o;
}

inline void FreeObject(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// Deterministic points for random-looking tests.
struct TestRandom {
    uint32_t state = 12345;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)((state >> 8) & 0xFFFFFF) / (float)0x1000000;
    }
};

// Reference point-in-solid test: crossings of a ray in a fixed, oddly tilted direction with the
// posed faces. Also gives the distance from the point to the nearest face plane hit, so that the
// caller can skip points that lie too close to the surface for either test to be sure.
inline bool RayInside(const CObject3D& o, Vector3 p)
{
    const Vector3 dir = Vector3{0.5773f, 0.6123f, 0.5402f};
    int crossings = 0;
    for (int f = 0; f < o.faceCount; f++) {
        const Vector3 a = o.vertices[o.faces[f].index[0]].transformedPosition;
        const Vector3 b = o.vertices[o.faces[f].index[1]].transformedPosition;
        const Vector3 c = o.vertices[o.faces[f].index[2]].transformedPosition;
        const Vector3 e1 = b - a;
        const Vector3 e2 = c - a;
        const Vector3 h = dir.Cross(e2);
        const float det = e1.Dot(h);
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const Vector3 s = p - a;
        const float u = s.Dot(h) * inv;
        if (u < 0 || u > 1) continue;
        const Vector3 q = s.Cross(e1);
        const float v = dir.Dot(q) * inv;
        if (v < 0 || u + v > 1) continue;
        if (e2.Dot(q) * inv > 0) crossings++;
    }
    return crossings % 2 == 1;
}

// Distance from a point to the nearest face of the posed object (to its triangle, not plane).
inline float DistanceToSurface(const CObject3D& o, Vector3 p)
{
    float best = 1e30f;
    for (int f = 0; f < o.faceCount; f++) {
        const Vector3 a = o.vertices[o.faces[f].index[0]].transformedPosition;
        const Vector3 b = o.vertices[o.faces[f].index[1]].transformedPosition;
        const Vector3 c = o.vertices[o.faces[f].index[2]].transformedPosition;
        // Closest point on triangle (standard region test).
        const Vector3 ab = b - a, ac = c - a, ap = p - a;
        const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
        Vector3 closest;
        if (d1 <= 0 && d2 <= 0) {
            closest = a;
        } else {
            const Vector3 bp = p - b;
            const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
            const Vector3 cp = p - c;
            const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
            const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
            if (d3 >= 0 && d4 <= d3) closest = b;
            else if (d6 >= 0 && d5 <= d6) closest = c;
            else if (vc <= 0 && d1 >= 0 && d3 <= 0) closest = a + (d1 / (d1 - d3)) * ab;
            else if (vb <= 0 && d2 >= 0 && d6 <= 0) closest = a + (d2 / (d2 - d6)) * ac;
            else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
                closest = b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
            else {
                const float denom = 1.0f / (va + vb + vc);
                closest = a + (vb * denom) * ab + (vc * denom) * ac;
            }
        }
        best = std::fmin(best, (p - closest).Length());
    }
    return best;
}

inline double TriangleArea(Vector3 a, Vector3 b, Vector3 c)
{
    return 0.5 * (double)(b - a).Cross(c - a).Length();
}

// Area of the posed surface of an object.
inline double SurfaceArea(const CObject3D& o)
{
    double sum = 0;
    for (int f = 0; f < o.faceCount; f++)
        sum += TriangleArea(P(o, o.faces[f].index[0]), P(o, o.faces[f].index[1]), P(o, o.faces[f].index[2]));
    return sum;
}
