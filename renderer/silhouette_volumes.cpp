// Stencil shadow volumes built on the processor: the silhouette of a mesh as seen from a light
// extruded into quads of the first built-in object and counted in two stencil passes, and the
// edges of the faces between a point and the light drawn as quads in four passes.
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "mesh/edge_index.h"
#include "renderer/shadow_builders.h"

using namespace shadow;

namespace {

struct SilhouetteEdge {
    int a, b;
};

// Edges between a face turned to the light (or edge-on) and its neighbour turned away, faces in
// mesh order and edges in winding order; an edge met again in either direction is kept once.
// The edge index and the set keep their storage from call to call: allocating them afresh each
// frame costs more than filling them. At most `capacity` edges are kept (what the volume object
// holds, four vertices and six indices an edge): more would set draw counts past its buffers,
// which the device refuses, and the whole shadow would vanish instead of losing some quads.
const std::vector<SilhouetteEdge>& FindSilhouette(const CObject3D& mesh, size_t capacity)
{
    static thread_local EdgeIndex index;
    static thread_local std::vector<SilhouetteEdge> edges;
    static thread_local std::unordered_set<uint64_t> seen;
    index.Build(mesh);
    edges.clear();
    seen.clear();
    for (int f = 0; f < mesh.faceCount; ++f) {
        const Face3D& face = mesh.faces[f];
        if (face.tag != 1 || !FaceValid(mesh, face)) {
            continue;
        }
        int across[3];
        index.Across(mesh, f, across);
        for (int e = 0; e < 3; ++e) {
            const int neighbour = across[e];
            if (neighbour < 0 || mesh.faces[neighbour].tag != 0) {
                continue;
            }
            const uint32_t a = (uint32_t)face.index[e], b = (uint32_t)face.index[(e + 1) % 3];
            const uint64_t key = a < b ? (uint64_t)a << 32 | b : (uint64_t)b << 32 | a;
            if (!seen.insert(key).second) {
                continue;
            }
            if (edges.size() == capacity) {
                fprintf(stderr, "DrawSilhouetteShadowVolume: more than %zu silhouette edges, the rest dropped\n",
                    capacity);
                return edges;
            }
            edges.push_back(SilhouetteEdge{ (int)a, (int)b });
        }
    }
    return edges;
}

Vector3 Normalised(const Vector3& v)
{
    const float length = sqrtf(Dot(v, v));
    return length > 0.0f ? Scale(v, 1.0f / length) : v;
}

}  // namespace

void CRenderContext::DrawSilhouetteShadowVolume(int light, CObject3D* mesh)
{
    if (!stencilEnabled) {
        return;
    }
    Vector3 L;
    if (!LightPosition(this, light, mesh, "DrawSilhouetteShadowVolume", &L)) {
        return;
    }
    IdentityWorld(this);
    Matrix4x4 position, normal;
    PoseMatrices(*mesh, true, &position, &normal);
    mesh->TransformByMatrices(position, normal);
    for (int f = 0; f < mesh->faceCount; ++f) {
        Face3D& face = mesh->faces[f];
        // A face naming a vertex the mesh lacks would read past its vertex array: it casts nothing.
        if (!FaceValid(*mesh, face)) {
            face.tag = 0;
            continue;
        }
        const Vector3& p0 = mesh->vertices[face.index[0]].transformedPosition;
        const Vector3& p1 = mesh->vertices[face.index[1]].transformedPosition;
        const Vector3& p2 = mesh->vertices[face.index[2]].transformedPosition;
        const Vector3 c = Scale(Add(Add(p0, p1), p2), 0.33333334f);
        face.tag = Dot(Sub(L, c), face.transformedNormal) < 0.0f ? 0 : 1;
    }
    CRenderObject* o = builtInObjects[0];
    const int capacity = o->vertexCount / 4 < o->indexCount / 6 ? o->vertexCount / 4 : o->indexCount / 6;
    const std::vector<SilhouetteEdge>& edges = FindSilhouette(*mesh, capacity > 0 ? (size_t)capacity : 0);
    const int keepCulling = VariableRef("C");

    o->Lock();
    o->LockIndices();
    for (size_t k = 0; k < edges.size(); ++k) {
        const Vector3& p0 = mesh->vertices[edges[k].a].transformedPosition;
        const Vector3& p1 = mesh->vertices[edges[k].b].transformedPosition;
        const Vector3 corners[4] = { p0, p1, Add(p1, Scale(Sub(p1, L), 5.0f)), Add(p0, Scale(Sub(p0, L), 5.0f)) };
        const int first = 4 * (int)k;
        for (int i = 0; i < 4; ++i) {
            o->SetVertexPositionV(first + i, &corners[i]);
            o->SetVertexColorRGB(first + i, 1.0f, 1.0f, 1.0f);
        }
        o->SetTriangle(2 * (int)k, first, first + 1, first + 2);
        o->SetTriangle(2 * (int)k + 1, first, first + 2, first + 3);
    }
    o->Unlock();
    o->UnlockIndices();
    o->drawVertexCount = 4 * (int)edges.size();
    o->drawIndexCount = 6 * (int)edges.size();
    if (edges.empty()) {
        return;
    }
    SetState(9, 19);
    SetState(12, 22);
    SetState(4, 4);
    currentObject = o;
    DrawCurrentObject();
    SetState(12, 23);
    SetState(4, 5);
    currentObject = o;
    DrawCurrentObject();
    SetState(4, keepCulling != 0 ? 5 : 4);
}

void CRenderContext::DrawFaceShadowVolumes(int light, CObject3D* mesh, Matrix4x4 positionMatrix,
    Matrix4x4 normalMatrix, float pointX, float pointY, float pointZ, float length)
{
    Vector3 L;
    if (!LightPosition(this, light, mesh, "DrawFaceShadowVolumes", &L)) {
        return;
    }
    length = fabsf(length);
    // The segment test reads each face's corners through its vertex pointers: a mesh built from
    // indices alone has none, and the test would follow a null pointer.
    mesh->LinkFaceVertices();
    mesh->TransformByMatrices(positionMatrix, normalMatrix);
    IdentityWorld(this);
    for (int f = 0; f < mesh->faceCount; ++f) {
        Face3D& face = mesh->faces[f];
        face.tag = 0;
        if (!FaceValid(*mesh, face)) {
            continue;
        }
        bool behind = true;
        for (const int32_t v : face.index) {
            behind = behind && Dot(face.transformedNormal, Sub(mesh->vertices[v].transformedPosition, L)) >= 0.0f;
        }
        if (behind && mesh->IntersectSegmentWithFace(L.x, L.y, L.z, pointX, pointY, pointZ, face)) {
            face.tag = 1;
        }
    }
    const auto drawQuads = [&] {
        for (int f = 0; f < mesh->faceCount; ++f) {
            const Face3D& face = mesh->faces[f];
            if (face.tag != 1) {
                continue;
            }
            const Vector3& p0 = mesh->vertices[face.index[0]].transformedPosition;
            const Vector3& p1 = mesh->vertices[face.index[1]].transformedPosition;
            const Vector3& p2 = mesh->vertices[face.index[2]].transformedPosition;
            const Vector3 sum = Add(Add(p0, p1), p2);
            const Vector3 c = Vector3{ sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f };
            const float s = Dot(face.transformedNormal, Normalised(Sub(c, L))) > 0.0f ? 1.0f : 0.0f;
            const Vector3* corners[3] = { &p0, &p1, &p2 };
            for (int e = 0; e < 3; ++e) {
                const Vector3& A = *corners[e];
                const Vector3& B = *corners[(e + 1) % 3];
                const Vector3 A2 = Add(A, Scale(Normalised(Sub(A, L)), s * length));
                const Vector3 B2 = Add(B, Scale(Normalised(Sub(B, L)), s * length));
                DrawColouredQuad3D(A.x, A.y, A.z, B.x, B.y, B.z, B2.x, B2.y, B2.z, A2.x, A2.y, A2.z, 1.0f, 1.0f, 1.0f);
            }
        }
    };
    const auto pass = [&](int stencilMode, int culling) {
        SetState(1, 1);
        SetState(1, 17);
        SetState(9, 19);
        SetState(12, stencilMode);
        SetState(4, culling);
        drawQuads();
    };
    pass(22, 4);
    pass(23, 5);
    SetState(1, 0);
    SetState(9, 19);
    SetState(12, 74);
    DrawQuad2D(0.0f, 0.0f, (float)GetTargetWidth(), (float)GetTargetHeight(), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,
        1.0f);
    pass(22, 4);
    pass(23, 5);
}
