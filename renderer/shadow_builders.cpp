// Steps shared by the shadow and projection builders.
#include "renderer/shadow_builders.h"

#include <cstdio>

namespace shadow {

void PoseMatrices(const CObject3D& mesh, bool useStored, Matrix4x4* position, Matrix4x4* normal)
{
    if (useStored && (mesh.flags & OBJECT_HAS_MATRICES)) {
        *position = mesh.reservedTransform0;
        *normal = mesh.reservedTransform1;
        return;
    }
    Matrix4x4 rotation;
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
    if (mesh == nullptr || mesh->vertices == nullptr || mesh->faces == nullptr) {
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
                          int vertexCount, int* outTriangles)
{
    for (int k = 0; k < count; ++k) {
        const ClipTriangle& t = triangles[k];
        if (t.state != 1) {
            continue;
        }
        int corner[3];
        bool whole = true;
        for (int c = 0; c < 3; ++c) {
            corner[c] = t.index[c] >= 0 && t.index[c] < vertexCount ? map[t.index[c]] : -1;
            whole = whole && corner[c] >= 0;
        }
        if (!whole) {
            continue;
        }
        if (3 * *outTriangles + 3 > target->indexCount) {
            return false;
        }
        target->SetTriangle((*outTriangles)++, (uint32_t)corner[0], (uint32_t)corner[2], (uint32_t)corner[1]);
    }
    return true;
}

}  // namespace shadow
