// Planar projected shadows: a mesh flattened onto a plane from one light and drawn at once,
// as translucent black, or as a decal with planar texture coordinates in the ambient colour.
#include <cmath>
#include <cstdio>

#include "renderer/shadow_builders.h"

using namespace shadow;

namespace {

// Poses the mesh, tags its faces (1: turned away from the light or edge-on) and projects every
// vertex onto the plane: `mark` 1 for a vertex beyond the light (not projected), else 0 with
// its transformed position on the plane.
void Flatten(CObject3D* mesh, const Vector3& L, const float plane[4])
{
    Matrix4x4 position, normal;
    PoseMatrices(*mesh, false, &position, &normal);
    for (int f = 0; f < mesh->faceCount; ++f) {
        Face3D& face = mesh->faces[f];
        if (!FaceValid(*mesh, face)) {
            face.tag = 0;
            continue;
        }
        const Vector3 sum = Add(Add(mesh->vertices[face.index[0]].position, mesh->vertices[face.index[1]].position),
            mesh->vertices[face.index[2]].position);
        const Vector3 c = TransformPoint(Scale(sum, 0.33333334f), position);
        const Vector3 n = TransformPoint(face.normal, normal);
        face.tag = Dot(n, Sub(c, L)) >= 0.0f ? 1 : 0;
    }
    for (int v = 0; v < mesh->vertexCount; ++v) {
        Vertex3D& vertex = mesh->vertices[v];
        const Vector3 W = TransformPoint(vertex.position, position);
        const float t = PlaneProjection(plane, L, W);
        if (t < 0.0f) {
            vertex.mark = 1;
        } else {
            vertex.mark = 0;
            vertex.transformedPosition = Add(L, Scale(Sub(W, L), t));
        }
    }
}

// Emits (i0, i2, i1) of every face turned away whose corners were all projected and written;
// returns the number of triangles.
int EmitFaces(const CObject3D& mesh, CRenderObject* o, int verticesWritten)
{
    int triangles = 0;
    for (int f = 0; f < mesh.faceCount; ++f) {
        const Face3D& face = mesh.faces[f];
        if (face.tag != 1 || !FaceValid(mesh, face)) {
            continue;
        }
        bool usable = true;
        for (const int32_t v : face.index) {
            usable = usable && mesh.vertices[v].mark == 0 && v < verticesWritten;
        }
        if (!usable) {
            continue;
        }
        if (3 * triangles + 3 > o->indexCount) {
            fprintf(stderr, "planar shadow: more triangles than the target holds, the rest dropped\n");
            break;
        }
        o->SetTriangle(triangles, (uint32_t)face.index[0], (uint32_t)face.index[2], (uint32_t)face.index[1]);
        ++triangles;
    }
    return triangles;
}

int WrittenVertices(const CObject3D& mesh, const CRenderObject* o)
{
    if (mesh.vertexCount > o->vertexCount) {
        fprintf(stderr, "planar shadow: %d vertices, the target holds %d\n", mesh.vertexCount, o->vertexCount);
        return o->vertexCount;
    }
    return mesh.vertexCount;
}

// A direction from O to the point and its scale divided by the direction's length.
void Axis(const Vector3& origin, const Vector3& point, float scale, Vector3* axis, float* scaled)
{
    *axis = Sub(point, origin);
    const float length = sqrtf(Dot(*axis, *axis));
    *scaled = scale / length;
    if (length > 0.0f) {
        *axis = Scale(*axis, 1.0f / length);
    }
}

}  // namespace

void CRenderContext::DrawPlanarShadow(int light, CObject3D* object, float a, float b, float c, float d)
{
    Vector3 L;
    if (!LightPosition(this, light, object, "DrawPlanarShadow", &L)) {
        return;
    }
    const float plane[4] = { a, b, c, d };
    IdentityWorld(this);
    Flatten(object, L, plane);
    SetState(5, 0);
    SetState(6, 1);
    SetState(10, 0);
    CRenderObject* o = builtInObjects[1];
    const int vertices = WrittenVertices(*object, o);
    o->Lock();
    o->LockIndices();
    for (int k = 0; k < vertices; ++k) {
        const Vector3& P = object->vertices[k].transformedPosition;
        o->SetVertexColor(k, 0.0f, 0.0f, 0.0f, 0.6f);
        o->SetVertexPosition(k, P.x, -P.y, P.z);
    }
    const int triangles = EmitFaces(*object, o, vertices);
    o->Unlock();
    o->UnlockIndices();
    o->drawVertexCount = vertices;
    o->drawIndexCount = 3 * triangles;
    currentObject = o;
    DrawCurrentObject();
    SetState(6, 0);
}

void CRenderContext::DrawPlanarShadowDecal(int light, CObject3D* object, float a, float b, float c, float d, float ox,
    float oy, float oz, float ux, float uy, float uz, float vx, float vy, float vz, float uScale, float vScale)
{
    const Vector3 O = { ox, oy, oz };
    Vector3 axisU, axisV;
    float scaleU, scaleV;
    Axis(O, Vector3{ ux, uy, uz }, uScale, &axisU, &scaleU);
    Axis(O, Vector3{ vx, vy, vz }, vScale, &axisV, &scaleV);
    Vector3 L;
    if (!LightPosition(this, light, object, "DrawPlanarShadowDecal", &L) || projectionObject == nullptr) {
        return;
    }
    const float plane[4] = { a, b, c, d };
    IdentityWorld(this);
    Flatten(object, L, plane);
    SetState(6, 0);
    SetState(10, 0);
    CRenderObject* o = projectionObject;
    // Batches and the batch switch that another builder left would draw stale index ranges.
    o->drawBatches.Clear();
    o->alternatePath = 0;
    const int vertices = WrittenVertices(*object, o);
    o->Lock();
    o->LockIndices();
    for (int k = 0; k < vertices; ++k) {
        const Vector3& P = object->vertices[k].transformedPosition;
        o->SetVertexPosition(k, P.x, -P.y, P.z);
        const Vector3 fromOrigin = Sub(P, O);
        o->SetVertexTexCoord(k, Dot(fromOrigin, axisU) * scaleU, Dot(fromOrigin, axisV) * scaleV);
        o->SetVertexColorRGB(k, ambientColor[0], ambientColor[1], ambientColor[2]);
    }
    const int triangles = EmitFaces(*object, o, vertices);
    o->Unlock();
    o->UnlockIndices();
    o->drawVertexCount = vertices;
    o->drawIndexCount = 3 * triangles;
    if (GetVariable("E") != 0) {
        currentObject = o;
        DrawCurrentObject();
    }
}
