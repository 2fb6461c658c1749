#pragma once

// Shapes and reference checks shared by the solid-modelling tests.

#include "../mesh/mesh_checks.h"
#include "mesh/object3d.h"
#include "solid/clip_common.h"
#include "solid/csg_context.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <map>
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

// Triangles in world space gathered from the results of boolean operations.
struct Soup {
    std::vector<Vector3> corners; // three per triangle

    // Adds the posed faces of an object, optionally turned inside out; null adds nothing.
    void Add(CObject3D* o, bool flip = false)
    {
        if (!o) return;
        o->TransformByPose();
        for (int f = 0; f < o->faceCount; f++) {
            const int* i = o->faces[f].index;
            const Vector3 a = o->vertices[i[0]].transformedPosition;
            const Vector3 b = o->vertices[i[1]].transformedPosition;
            const Vector3 c = o->vertices[i[2]].transformedPosition;
            corners.push_back(a);
            corners.push_back(flip ? c : b);
            corners.push_back(flip ? b : c);
        }
    }
    int Triangles() const { return (int)corners.size() / 3; }

    // Enclosed volume, positive for faces turning outward ((P2 - P0) × (P1 - P0) out).
    double Volume() const
    {
        double sum = 0;
        for (size_t t = 0; t < corners.size(); t += 3) {
            const Vector3 p0 = corners[t], p1 = corners[t + 1], p2 = corners[t + 2];
            sum += (double)p0.Dot((p2 - p0).Cross(p1 - p0));
        }
        return sum / 6.0;
    }

    double Area() const
    {
        double sum = 0;
        for (size_t t = 0; t < corners.size(); t += 3) sum += TriangleArea(corners[t], corners[t + 1], corners[t + 2]);
        return sum;
    }

    // Closed: the area vectors of the faces cancel (the enclosed volume does not depend on the
    // origin), within a small part of the total area. A missing or extra face of any size
    // shows; the slivers and cracks that snapping a cut to a corner leaves (up to 0.1 % of an
    // edge wide) do not.
    ::testing::AssertionResult Closed() const
    {
        double sum[3] = {0, 0, 0};
        for (size_t t = 0; t < corners.size(); t += 3) {
            const Vector3 n = (corners[t + 2] - corners[t]).Cross(corners[t + 1] - corners[t]);
            sum[0] += n.x;
            sum[1] += n.y;
            sum[2] += n.z;
        }
        const double open = 0.5 * std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (open > 1e-4 * Area()) return ::testing::AssertionFailure() << "open area " << open;
        return ::testing::AssertionSuccess();
    }

    // Watertight: once every edge is cut at the vertices lying on it (so that a vertex of one
    // side in the middle of the other side's edge does not count as a hole), every directed
    // edge piece is matched by one running the other way.
    ::testing::AssertionResult Watertight() const
    {
        // Places: corners closer than 2e-4 are one place (cut vertices computed from the two
        // ends of an edge differ in their last bits).
        const float near = 2e-4f;
        std::vector<Vector3> points;
        std::map<PointKey, std::vector<int>> cells;
        auto cellOf = [&](Vector3 p) {
            return PointKey{std::lround(std::floor(p.x / near)), std::lround(std::floor(p.y / near)),
                            std::lround(std::floor(p.z / near))};
        };
        auto place = [&](Vector3 p) {
            const PointKey c = cellOf(p);
            for (long dx = -1; dx <= 1; dx++)
                for (long dy = -1; dy <= 1; dy++)
                    for (long dz = -1; dz <= 1; dz++) {
                        auto it = cells.find({std::get<0>(c) + dx, std::get<1>(c) + dy, std::get<2>(c) + dz});
                        if (it == cells.end()) continue;
                        for (const int i : it->second)
                            if ((points[(size_t)i] - p).Length() < near) return i;
                    }
            points.push_back(p);
            cells[c].push_back((int)points.size() - 1);
            return (int)points.size() - 1;
        };
        std::vector<int> at(corners.size());
        for (size_t i = 0; i < corners.size(); i++) at[i] = place(corners[i]);
        std::map<std::pair<int, int>, int> count;
        for (size_t t = 0; t < corners.size(); t += 3)
            for (int k = 0; k < 3; k++) {
                const int ia = at[t + k], ib = at[t + (k + 1) % 3];
                if (ia == ib) continue;
                const Vector3 a = points[(size_t)ia], b = points[(size_t)ib];
                const Vector3 d = b - a;
                const float len2 = d.LengthSquared();
                std::vector<std::pair<float, int>> stops = {{0.0f, ia}, {1.0f, ib}};
                for (size_t j = 0; j < points.size(); j++) {
                    const float s = (points[j] - a).Dot(d) / len2;
                    if (s <= 0 || s >= 1 || (int)j == ia || (int)j == ib) continue;
                    if ((a + s * d - points[j]).Length() < near) stops.push_back({s, (int)j});
                }
                std::sort(stops.begin(), stops.end());
                for (size_t s = 0; s + 1 < stops.size(); s++)
                    if (stops[s].second != stops[s + 1].second) count[{stops[s].second, stops[s + 1].second}]++;
            }
        int open = 0;
        for (const auto& [edge, n] : count) {
            const auto back = count.find({edge.second, edge.first});
            if ((back == count.end() ? 0 : back->second) != n) open++;
        }
        if (open) return ::testing::AssertionFailure() << open << " open edge pieces";
        return ::testing::AssertionSuccess();
    }

    bool Inside(Vector3 p) const
    {
        const Vector3 dir = Vector3{0.5773f, 0.6123f, 0.5402f};
        int crossings = 0;
        for (size_t t = 0; t < corners.size(); t += 3) {
            const Vector3 a = corners[t], e1 = corners[t + 1] - a, e2 = corners[t + 2] - a;
            const Vector3 h = dir.Cross(e2);
            const float det = e1.Dot(h);
            if (std::fabs(det) < 1e-12f) continue;
            const Vector3 s = p - a;
            const float u = s.Dot(h) / det;
            if (u < 0 || u > 1) continue;
            const Vector3 q = s.Cross(e1);
            const float v = dir.Dot(q) / det;
            if (v < 0 || u + v > 1) continue;
            if (e2.Dot(q) / det > 0) crossings++;
        }
        return crossings % 2 == 1;
    }
};
