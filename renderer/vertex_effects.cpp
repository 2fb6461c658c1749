// Vertex effects computed on the processor each frame: sphere environment mapping from the mesh
// normals, morphing between two meshes, and a unit cube.
#include "mesh/object3d.h"
#include "renderer/render_object.h"

// Fill flags: colours, per-vertex coordinates with the second pair from the vertex.
constexpr int ENV_MAPPED_FILL_FLAGS = 0xC7;
constexpr int UNIT_CUBE_FILL_FLAGS = 0x87;

void CRenderObject::CreateEnvMapped(CObject3D* mesh)
{
    if (mesh == nullptr) {
        return;
    }
    for (int i = 0; i < mesh->vertexCount; ++i) {
        Vertex3D& v = mesh->vertices[i];
        v.uv1[0] = v.uv0[0];
        v.uv1[1] = v.uv0[1];
        v.uv0[0] = v.normal.x * 0.5f + 0.5f;
        v.uv0[1] = v.normal.y * 0.5f + 0.5f;
        const float g = v.normal.z > 0.0f ? v.normal.z : 0.0f;
        v.color[0] = v.color[1] = v.color[2] = g;
        v.color[3] = 1.0f;
    }
    CreateFromMesh(mesh, ENV_MAPPED_FILL_FLAGS);
}

// Rewrites the first texture pair and the grey level of every vertex from its normal taken
// through m: coordinates blended towards the map centre by `fade`, grey times `scale` and
// blended towards white by `fade`.
static void WriteEnvMap(CRenderObject* object, CObject3D* mesh, const Matrix4x4& m, float scale, float fade)
{
    if (mesh == nullptr || mesh->vertices == nullptr) {
        return;
    }
    object->Lock();
    if (object->lockedVertices == nullptr) {
        return;
    }
    // A mesh with fewer vertices than the object would be read past its end: the object's vertices
    // beyond the mesh's are left as they are.
    const int count = object->vertexCount < mesh->vertexCount ? object->vertexCount : mesh->vertexCount;
    for (int i = 0; i < count; ++i) {
        Vertex3D& v = mesh->vertices[i];
        const Vector3 n = v.normal;
        Vector3 t;
        t.x = n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0] + m.m[3][0];
        t.y = n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1] + m.m[3][1];
        t.z = n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2] + m.m[3][2];
        v.transformedNormal = t;
        const float u = (t.x * 0.5f + 0.5f) * (1.0f - fade) + fade * 0.5f;
        const float w = (t.y * 0.5f + 0.5f) * (1.0f - fade) + fade * 0.5f;
        object->SetVertexTexCoord(i, u, w);
        const float grey = (-t.z > 0.5f ? -t.z : 0.5f) * scale;
        const float g = grey * (1.0f - fade) + fade;
        object->SetVertexColor(i, g, g, g, 1.0f);
    }
    object->Unlock();
}

void CRenderObject::UpdateEnvMap(CObject3D* mesh, Matrix4x4 m)
{
    WriteEnvMap(this, mesh, m, 1.0f, 0.0f);
}

void CRenderObject::UpdateEnvMapByMatrix(Matrix4x4 m, CObject3D* mesh)
{
    WriteEnvMap(this, mesh, m, 1.0f, 0.0f);
}

void CRenderObject::UpdateEnvMapScaled(CObject3D* mesh, float factor, Matrix4x4 m)
{
    WriteEnvMap(this, mesh, m, factor, 0.0f);
}

void CRenderObject::UpdateEnvMapFaded(CObject3D* mesh, float t, Matrix4x4 m)
{
    WriteEnvMap(this, mesh, m, 1.0f, t);
}

void CRenderObject::MorphVertices(CObject3D* a, CObject3D* b, float t)
{
    if (a == nullptr || b == nullptr || a->vertices == nullptr || b->vertices == nullptr) {
        return;
    }
    Lock();
    if (lockedVertices == nullptr) {
        return;
    }
    // As in the environment map: no mesh is read past its own vertices.
    int count = vertexCount < a->vertexCount ? vertexCount : a->vertexCount;
    count = count < b->vertexCount ? count : b->vertexCount;
    for (int i = 0; i < count; ++i) {
        const Vector3& p = a->vertices[i].position;
        const Vector3& q = b->vertices[i].position;
        SetVertexPosition(i, p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t);
    }
    Unlock();
}

void CRenderObject::MakeUnitCube()
{
    CObject3D* box = new CObject3D();
    box->MakeBox(1.0f, 1.0f, 1.0f);
    CreateFromMesh(box, UNIT_CUBE_FILL_FLAGS);
    box->Free();
    delete box;
}
