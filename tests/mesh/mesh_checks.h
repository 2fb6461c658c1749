#pragma once

// Shape checks shared by the mesh tests: links, closedness, orientation, bounds.

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

// Every face pointer names the vertex of the same index in the object's own array.
inline ::testing::AssertionResult FacesLinked(const CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++)
            if (o.faces[f].vertex[k] != &o.vertices[o.faces[f].index[k]])
                return ::testing::AssertionFailure() << "face " << f << " corner " << k << " not linked";
    return ::testing::AssertionSuccess();
}

inline Vector3 P(const CObject3D& o, int v) { return o.vertices[v].position; }

// Positions rounded to a grid so that split vertices at one place compare equal.
using PointKey = std::tuple<long, long, long>;
inline PointKey KeyOf(Vector3 p)
{
    return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

// Closed: every directed edge between two distinct places is matched by as many edges running
// the other way (edges are compared by position, so split vertices do not open the surface).
inline ::testing::AssertionResult IsClosed(const CObject3D& o)
{
    std::map<std::pair<PointKey, PointKey>, int> count;
    for (int f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const PointKey a = KeyOf(P(o, o.faces[f].index[k]));
            const PointKey b = KeyOf(P(o, o.faces[f].index[(k + 1) % 3]));
            if (a == b) continue;
            count[{a, b}]++;
        }
    for (const auto& [edge, n] : count) {
        const auto back = count.find({edge.second, edge.first});
        const int m = back == count.end() ? 0 : back->second;
        if (m != n) return ::testing::AssertionFailure() << "open edge (" << n << " vs " << m << ")";
    }
    return ::testing::AssertionSuccess();
}

// Six times the enclosed volume, positive when the faces (normal (P2 - P0) x (P1 - P0)) point out.
inline double SignedVolume6(const CObject3D& o)
{
    double sum = 0;
    for (int f = 0; f < o.faceCount; f++) {
        const Vector3 p0 = P(o, o.faces[f].index[0]);
        const Vector3 p1 = P(o, o.faces[f].index[1]);
        const Vector3 p2 = P(o, o.faces[f].index[2]);
        const Vector3 n = (p2 - p0).Cross(p1 - p0);
        sum += (double)p0.Dot(n);
    }
    return sum;
}

// Every stored face normal is the unit normal of its corners (or zero for a degenerate face),
// and no vertex normal holds a NaN.
inline ::testing::AssertionResult NormalsConsistent(const CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) {
        const Vector3 p0 = P(o, o.faces[f].index[0]);
        const Vector3 p1 = P(o, o.faces[f].index[1]);
        const Vector3 p2 = P(o, o.faces[f].index[2]);
        Vector3 n = (p2 - p0).Cross(p1 - p0);
        const Vector3 stored = o.faces[f].normal;
        const float len = n.Length();
        if (len < 1e-6f) continue;
        n = n / len;
        if ((n - stored).Length() > 1e-3f)
            return ::testing::AssertionFailure() << "face " << f << " normal differs";
    }
    for (int v = 0; v < o.vertexCount; v++) {
        const Vector3 n = o.vertices[v].normal;
        if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z))
            return ::testing::AssertionFailure() << "vertex " << v << " normal is NaN";
    }
    return ::testing::AssertionSuccess();
}

inline void BoxOf(const CObject3D& o, Vector3& lo, Vector3& hi)
{
    lo = Vector3{1e30f, 1e30f, 1e30f};
    hi = Vector3{-1e30f, -1e30f, -1e30f};
    for (int v = 0; v < o.vertexCount; v++) {
        const Vector3 p = P(o, v);
        lo = Vector3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = Vector3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
}

inline ::testing::AssertionResult Near3(Vector3 v, double x, double y, double z, double tol)
{
    if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not ("
                                         << x << ", " << y << ", " << z << ")";
}

#define EXPECT_VEC3_NEAR(v, X, Y, Z, tol) EXPECT_TRUE(Near3((v), (X), (Y), (Z), (tol)))

// `faces` faces on one triangle's three corners, the first turned the other way and the rest
// stacked: faces running the same way share no edge, so each is a region of its own.
inline void StackFacesOnOneTriangle(CObject3D& o, int faces)
{
    o.Allocate(3, faces);
    std::memset((void*)o.vertices, 0, sizeof(Vertex3D) * 3);
    std::memset((void*)o.faces, 0, sizeof(Face3D) * faces);
    o.vertices[1].position = Vector3{1, 0, 0};
    o.vertices[2].position = Vector3{0, 1, 0};
    o.faces[0].SetIndices(2, 1, 0);
    for (int f = 1; f < faces; ++f) o.faces[f].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
}
