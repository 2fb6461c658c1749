// Steps shared by the shadow and projection builders: the pose of a mesh, face classification
// by a light, projection from the light onto a plane, and writing into a target render object.
#pragma once

#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"
#include "mesh/object3d.h"
#include "mesh/triangulate.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace shadow {

// The pose matrices of a mesh: its two stored matrices when it carries them (and `useStored`),
// else the rotation (normal matrix) followed by the translation (position matrix).
void PoseMatrices(const CObject3D& mesh, bool useStored, Matrix4x4* position, Matrix4x4* normal);

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3{ a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3{ a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vector3 Scale(const Vector3& a, float s) { return Vector3{ a.x * s, a.y * s, a.z * s }; }

// The light's position from the table, or false (with one message) for a light number outside
// it or a null mesh.
bool LightPosition(const CRenderContext* context, int light, const CObject3D* mesh, const char* operation,
    Vector3* out);

// True when the face's three corner indices name vertices of the mesh.
bool FaceValid(const CObject3D& mesh, const Face3D& face);

// The projection parameter t of V from light L onto the plane (a, b, c, d): P = L + t (V - L).
float PlaneProjection(const float plane[4], const Vector3& light, const Vector3& v);

// Writes the kept triangles (state 1) of a clip result into the target, corners mapped through
// `map` (source vertex -> target vertex, -1 for none) and turned (i0, i2, i1); a triangle missing a
// corner is dropped. Returns false when the target's indices are full.
bool EmitClippedTriangles(CRenderObject* target, const ClipTriangle* triangles, int count, const int* map,
                          int vertexCount, int* outTriangles);

// The world matrix set to the identity: emitted positions are world positions.
void IdentityWorld(CRenderContext* context);

}  // namespace shadow
