// Steps shared by the shadow and projection builders: the pose of a mesh, face classification
// by a light, projection from the light onto a plane, and writing into a target render object.
#pragma once

#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"
#include "mesh/object3d.h"
#include "mesh/triangulate.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

struct CCSGContext;

// The instance shadow decals pass over a receiving face whose light pyramid leaves a sphere
// around the occluder outside, without clipping against it: the same pieces, less work. Tests
// switch it off to compare the results with and without it.
extern bool g_InstanceDecalSpherePretest;

namespace shadow {

// The pose matrices of a mesh: its two stored matrices when it carries them (and `useStored`),
// else the rotation (normal matrix) followed by the translation (position matrix).
void PoseMatrices(const CObject3D& mesh, bool useStored, Matrix4x4* position, Matrix4x4* normal);

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3{ a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3{ a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vector3 Scale(const Vector3& a, float s) { return Vector3{ a.x * s, a.y * s, a.z * s }; }

// The light's position from the table, or false (with one message) for a light number outside
// it or a null mesh: either would be read past the end of its array or through a null pointer.
bool LightPosition(const CRenderContext* context, int light, const CObject3D* mesh, const char* operation,
    Vector3* out);

// True when the face's three corner indices name vertices of the mesh. The builders pass over a
// face that fails it: its corners would be read past the end of the vertex array.
bool FaceValid(const CObject3D& mesh, const Face3D& face);

// The projection parameter t of V from light L onto the plane (a, b, c, d): P = L + t (V - L).
float PlaneProjection(const float plane[4], const Vector3& light, const Vector3& v);

// Writes the kept triangles (state 1) of a clip result into the target, corners mapped through
// `map` (source vertex -> target vertex, -1 for none) and turned (i0, i2, i1); a triangle missing a
// corner is dropped, and so is one with a corner whose work float is at or below `minimumWork`
// when `vertices` is given. Returns false when the target's indices are full.
bool EmitClippedTriangles(CRenderObject* target, const ClipTriangle* triangles, int count, const int* map,
                          int vertexCount, int* outTriangles, const Vertex3D* vertices = nullptr,
                          float minimumWork = 0.0f);

// Entries of each scratch array: the clip triangles, the working vertices and the index map
// from a working vertex to the target vertex written for it. The map is as long as the vertex
// array: it is indexed by working-vertex numbers, which run up to the vertex array's length, so a
// shorter map would be written past its end by an occluder with more vertices than the map.
constexpr int SCRATCH_SIZE = 20000;

// The scratch arrays of one call: made when the call starts and freed when it returns (the
// value BuilderScratch returns owns them). The vertices start zeroed; the triangles and the map
// hold whatever the allocator returned, and a builder writes every field it reads first.
struct Scratch {
    Vertex3D* vertices;
    ClipTriangle* triangles;
    int* map;

    Scratch();
    ~Scratch();
    Scratch(Scratch&& other) noexcept;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch& operator=(Scratch&&) = delete;
};
Scratch BuilderScratch();

// Points a solid-modelling context at the scratch arrays with their capacities.
void AttachScratch(CCSGContext& csg, const Scratch& scratch, int triangleCount, int vertexCount);

Vector3 Cross(const Vector3& a, const Vector3& b);
Vector3 NormalisedIfLong(const Vector3& v);
float Length(const Vector3& v);

// The weights (s, r) of a point P of a triangle's plane, P = q0 + s (q1 - q0) + r (q2 - q0),
// found along the axes (q1 - q0) x n and (q2 - q0) x n; and a pair interpolated with them.
struct TriangleWeights {
    Vector3 q[3];
    Vector3 a1;
    Vector3 a2;
    TriangleWeights(const Vector3 corners[3], const Vector3& n);
    void At(const Vector3& P, float* s, float* r) const;
};
inline void Interpolate(const float* p0, const float* p1, const float* p2, float s, float r, float out[2])
{
    out[0] = p0[0] + s * (p1[0] - p0[0]) + r * (p2[0] - p0[0]);
    out[1] = p0[1] + s * (p1[1] - p0[1]) + r * (p2[1] - p0[1]);
}

// The pyramid that reaches the receiving faces or regions a shadow can fall on: a near point
// on the light's side of the occluder at C + nearFactor R D, and four far points `far` units from
// C along the rays from the light through the corners of a square of half side cornerFactor R
// across the light direction D. Five points (x, y, z each).
void ShadowPyramid(const Vector3& C, float R, const Vector3& L, float nearFactor, float far, float cornerFactor,
                   float out[15]);

// The world matrix set to the identity: emitted positions are world positions.
void IdentityWorld(CRenderContext* context);

}  // namespace shadow
