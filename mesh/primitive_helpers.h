#pragma once

// Shared steps of the primitive generators: the name, the circle angles, vertex writers and the
// finishing steps.

#include "mesh/object3d.h"

#include <cmath>
#include <cstring>

constexpr float TWO_PI_F = 6.2831855f;
constexpr float PI_F = 3.1415927f;

inline void SetPrimitiveName(CObject3D& o)
{
    memset(o.name, 0, 4);
    memcpy(o.name, "OBJ", 4);
}

// Angle i of a circle of n segments, formed in single precision.
inline float SegmentAngle(int i, int n) { return (float)i * TWO_PI_F / (float)n; }
inline float Cosf(float a) { return (float)std::cos((double)a); }
inline float Sinf(float a) { return (float)std::sin((double)a); }

inline void SetUV(Vertex3D& v, float u, float w)
{
    v.uv0[0] = u;
    v.uv0[1] = w;
}

inline void SetVertex(Vertex3D& v, float x, float y, float z) { v.position = Vector3{x, y, z}; }

// Links, normals over all faces, cleared attributes.
inline void FinishPrimitive(CObject3D& o)
{
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    o.ResetFaceAttributes();
}

inline void ClearTags(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
}

// attribute, material and tag set to 0 on every face.
inline void ClearAttributeMaterialTag(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].attribute = 0;
        o.faces[f].material = 0;
        o.faces[f].tag = 0;
    }
}

// Pole vertices of the spheres: the -z pole black, the +z pole white, u values -1.5 and 2.5.
inline void WriteSpherePoles(CObject3D& o, float R)
{
    SetVertex(o.vertices[0], 0, 0, -R);
    SetUV(o.vertices[0], -1.5f, 0);
    o.vertices[0].SetColor(0, 0, 0, 1);
    SetVertex(o.vertices[1], 0, 0, R);
    SetUV(o.vertices[1], 2.5f, 0);
    o.vertices[1].SetColor(1, 1, 1, 1);
}

// One ring vertex of the spheres at polar angle phi and angle theta: u runs from the -z pole to
// the +z pole, v around the axis, and the grey darkens towards the -z pole. The ring radius is
// rounded to single precision before it is multiplied.
inline void WriteSphereRingVertex(Vertex3D& v, float R, float phi, float theta, float vCoord)
{
    const float ring = R * Sinf(phi);
    const float z = -R * Cosf(phi);
    SetVertex(v, ring * Cosf(theta), ring * Sinf(theta), z);
    const float t = z / (2.0f * R) + 0.5f;
    SetUV(v, t, vCoord);
    const float g = t * t * t;
    v.SetColor(g, g, g, 1);
}
