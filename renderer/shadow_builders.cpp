// Steps shared by the shadow and projection builders.
#include "renderer/shadow_builders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "solid/csg_context.h"

namespace shadow {

void PoseMatrices(const CObject3D& mesh, bool useStored, Matrix4x4* position, Matrix4x4* normal)
{
    // Begin asks for the stored matrices for the occluder but not for the receiver, which is posed
    // from its rotation and position even when it carries them.
    if (useStored && (mesh.flags & OBJECT_HAS_MATRICES)) {
        *position = mesh.reservedTransform0;
        *normal = mesh.reservedTransform1;
        return;
    }
    Matrix4x4 rotation;
    // The normal matrix is copied before the translation is added, because it turns directions,
    // which must not shift with the mesh.
    rotation.RotateDegrees(mesh.rotation.x, mesh.rotation.y, mesh.rotation.z);
    *normal = rotation;
    *position = rotation;
    position->Translate(mesh.position.x, mesh.position.y, mesh.position.z);
}

bool LightPosition(const CRenderContext* context, int light, const CObject3D* mesh, const char* operation,
    Vector3* out)
{
    if (light < 0 || light >= LIGHT_SLOT_COUNT) {
        fprintf(stderr, "%s: light number %d outside 0-%d, nothing drawn\n", operation, light, LIGHT_SLOT_COUNT - 1);
        return false;
    }
    // A null mesh would be followed at once. A mesh never given arrays has counts 0 and goes on:
    // it casts nothing, but the call still sets what it always sets.
    if (mesh == nullptr) {
        fprintf(stderr, "%s: no mesh, nothing drawn\n", operation);
        return false;
    }
    const float* p = context->lights[light].position;
    *out = Vector3{ p[0], p[1], p[2] };
    return true;
}

bool FaceValid(const CObject3D& mesh, const Face3D& face)
{
    for (const int32_t v : face.index) {
        if (v < 0 || v >= mesh.vertexCount) {
            return false;
        }
    }
    return true;
}

float PlaneProjection(const float plane[4], const Vector3& light, const Vector3& v)
{
    // Signed distances from the plane, both scaled by the normal's length, which cancels in the
    // quotient, so the plane need not be normalised. With the light at 10 and V at 4, t = -10 / (4
    // - 10) = 1.67; V on the plane gives 1, V behind it less than 1. V level with the light has no
    // projection, as its ray runs parallel to the plane.
    const float dL = plane[0] * light.x + plane[1] * light.y + plane[2] * light.z + plane[3];
    const float dV = plane[0] * v.x + plane[1] * v.y + plane[2] * v.z + plane[3];
    return -dL / (dV - dL);
}

void IdentityWorld(CRenderContext* context)
{
    Matrix4x4 identity;
    identity.SetIdentity();
    context->SetWorldMatrix(identity);
}

bool EmitClippedTriangles(CRenderObject* target, const ClipTriangle* triangles, int count, const int* map,
                          int vertexCount, int* outTriangles, const Vertex3D* vertices, float minimumWork)
{
    for (int k = 0; k < count; ++k) {
        const ClipTriangle& t = triangles[k];
        if (t.state != 1) {
            continue;
        }
        int corner[3];
        bool whole = true;
        for (int c = 0; c < 3; ++c) {
            // A corner outside the working vertices counts as unmapped, which also keeps the work
            // test below within the array.
            corner[c] = t.index[c] >= 0 && t.index[c] < vertexCount ? map[t.index[c]] : -1;
            whole = whole && corner[c] >= 0;
        }
        if (!whole) {
            continue;
        }
        // Written as a negated "greater than" so that a NaN work value drops the triangle too.
        if (vertices != nullptr && !(vertices[t.index[0]].work > minimumWork && vertices[t.index[1]].work > minimumWork
                                     && vertices[t.index[2]].work > minimumWork)) {
            continue;
        }
        // With 300 indices, triangle 99 needs exactly 300 and fits, while triangle 100 needs 303
        // and stops the loop. Triangles already written stay and remain counted in outTriangles,
        // which runs on across calls.
        if (3 * *outTriangles + 3 > target->indexCount) {
            return false;
        }
        target->SetTriangle((*outTriangles)++, (uint32_t)corner[0], (uint32_t)corner[2], (uint32_t)corner[1]);
    }
    return true;
}

Scratch::Scratch()
    : vertices(new Vertex3D[SCRATCH_SIZE]),
      triangles(new ClipTriangle[SCRATCH_SIZE]),
      map(static_cast<int*>(malloc(sizeof(int) * SCRATCH_SIZE)))
{
}

Scratch::~Scratch()
{
    // Each release matches its allocation in the constructor; after a move all three pointers are
    // null and nothing is freed.
    delete[] vertices;
    delete[] triangles;
    free(map);
}

Scratch::Scratch(Scratch&& other) noexcept : vertices(other.vertices), triangles(other.triangles), map(other.map)
{
    // Emptied so that the arrays are freed once, by the new owner.
    other.vertices = nullptr;
    other.triangles = nullptr;
    other.map = nullptr;
}

Scratch BuilderScratch() { return Scratch(); }

void AttachScratch(CCSGContext& csg, const Scratch& scratch, int triangleCount, int vertexCount)
{
    // The context only borrows the arrays: the Scratch still frees them, so it must outlive the
    // context's use of them.
    csg.triangles = scratch.triangles;
    csg.triangleCount = triangleCount;
    csg.vertexArray = scratch.vertices;
    csg.vertexCount = vertexCount;
    csg.triangleCapacity = SCRATCH_SIZE;
    csg.vertexCapacity = SCRATCH_SIZE;
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3{ a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

float Length(const Vector3& v) { return sqrtf(Dot(v, v)); }

Vector3 NormalisedIfLong(const Vector3& v)
{
    const float length = Length(v);
    // A zero vector comes back unchanged instead of being divided by zero.
    return length > 0.0f ? Scale(v, 1.0f / length) : v;
}

TriangleWeights::TriangleWeights(const Vector3 corners[3], const Vector3& n)
    : q{ corners[0], corners[1], corners[2] },
      a1(NormalisedIfLong(Cross(Sub(corners[1], corners[0]), n))),
      a2(NormalisedIfLong(Cross(Sub(corners[2], corners[0]), n)))
{
}

void TriangleWeights::At(const Vector3& P, float* s, float* r) const
{
    // Axis a2 is perpendicular to edge q0-q2, so distance along it depends on s alone; a1 does the
    // same for r. For corners (0,0), (1,0), (0,1) and P = (0.25, 0.5), f0 = -0.25 and f1 = 0.75
    // give s = 0.25, and g0 = 0.5 and g2 = -0.5 give r = 0.5. Points outside the triangle get
    // weights outside 0 to 1; a triangle without area has no weights.
    const float f0 = Dot(a2, q[0]) - Dot(a2, P), f1 = Dot(a2, q[1]) - Dot(a2, P);
    const float g0 = Dot(a1, q[0]) - Dot(a1, P), g2 = Dot(a1, q[2]) - Dot(a1, P);
    *s = -f0 / (f1 - f0);
    *r = -g0 / (g2 - g0);
}

void ShadowPyramid(const Vector3& C, float R, const Vector3& L, float nearFactor, float far, float cornerFactor,
                   float out[15])
{
    const Vector3 D = NormalisedIfLong(Sub(L, C));
    const Vector3 A = ComputePerpendicular(D, 0), B = ComputePerpendicular(D, 1);
    Vector3 points[5];
    points[0] = Add(C, Scale(D, nearFactor * R));
    // Neighbouring entries differ in one sign, so the far points go round the square instead of
    // crossing it.
    const float signs[4][2] = { { 1, 1 }, { 1, -1 }, { -1, -1 }, { -1, 1 } };
    for (int k = 0; k < 4; ++k) {
        const Vector3 corner = Add(C, Scale(Add(Scale(A, signs[k][0]), Scale(B, signs[k][1])), cornerFactor * R));
        // The ray from the light gives only the direction; the distance is measured from C, not
        // from the corner.
        points[k + 1] = Add(C, Scale(NormalisedIfLong(Sub(corner, L)), far));
    }
    for (int k = 0; k < 5; ++k) {
        out[3 * k] = points[k].x;
        out[3 * k + 1] = points[k].y;
        out[3 * k + 2] = points[k].z;
    }
}

}  // namespace shadow
