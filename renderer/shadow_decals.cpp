// Shadow decals on receiver faces: for every face of a receiver turned to the light with the
// occluder between it and the light, the occluder's light-averted faces are clipped against the
// face's light pyramid and the pieces inside flattened onto the face, with the face's texture
// coordinates and the ambient colour.
#include <cmath>
#include <cstdio>
#include <vector>

#include "mesh/object_instance.h"
#include "renderer/shadow_builders.h"
#include "solid/csg_context.h"

using namespace shadow;

bool g_InstanceDecalSpherePretest = true;

namespace {

struct DecalBuilder {
    Scratch scratch = BuilderScratch();
    Vertex3D* vertices = scratch.vertices;
    ClipTriangle* triangles = scratch.triangles;
    int* map = scratch.map;
    CRenderContext* context;
    CRenderObject* target;
    CObject3D* occluder;
    Vector3 L;
    bool offset;   // written 0.0002 off the face along its normal
    bool grow = false; // each piece pushed 0.0005 outwards along both in-plane axes
    std::vector<Vector3> projected; // grow mode: the flattened positions of one face
    // When set, a sphere around the occluder's world positions: a face whose light pyramid
    // leaves it wholly outside one side plane cannot receive a piece, and is passed over
    // without building and clipping against its light volume.
    bool cull = false;
    Vector3 sphereCentre{};
    float sphereRadius = 0.0f;

    void BoundOccluder()
    {
        if (occluder->vertexCount <= 0) {
            return;
        }
        Vector3 low = vertices[0].transformedPosition, high = low;
        for (int i = 1; i < occluder->vertexCount; ++i) {
            const Vector3& p = vertices[i].transformedPosition;
            low = Vector3{ fminf(low.x, p.x), fminf(low.y, p.y), fminf(low.z, p.z) };
            high = Vector3{ fmaxf(high.x, p.x), fmaxf(high.y, p.y), fmaxf(high.z, p.z) };
        }
        sphereCentre = Scale(Add(low, high), 0.5f);
        float largest = 0.0f;
        for (int i = 0; i < occluder->vertexCount; ++i) {
            largest = fmaxf(largest, Length(Sub(vertices[i].transformedPosition, sphereCentre)));
        }
        sphereRadius = largest;
        cull = std::isfinite(sphereRadius) && std::isfinite(Length(Sub(sphereCentre, L)));
    }

    // True when the sphere lies wholly in front of (outside) one of the three planes through
    // the light and an edge of the face, the side planes of the face's light volume. The margin
    // keeps a sphere grazing a plane within rounding on the clipping side.
    bool OutsideLightVolume(const Vector3 q[3]) const
    {
        const float margin = 1e-3f * (1.0f + sphereRadius + Length(Sub(sphereCentre, L)));
        for (int k = 0; k < 3; ++k) {
            const Vector3 normal = Cross(Sub(q[(k + 1) % 3], L), Sub(q[k], L));
            const float length = Length(normal);
            if (!(length > 0.0f)) {
                return false;
            }
            if (Dot(normal, Sub(sphereCentre, L)) / length > sphereRadius + margin) {
                return true;
            }
        }
        return false;
    }
    int outVertices = 0;
    int outTriangles = 0;
    bool full = false;

    void Overflow()
    {
        if (!full) {
            fprintf(stderr, "shadow decals: the projection object is full, the rest dropped\n");
        }
        full = true;
    }

    // The decal of the occluder on receiver face f.
    void OnFace(CObject3D* receiver, int f)
    {
        const Face3D& face = receiver->faces[f];
        if (!FaceValid(*receiver, face) || full) {
            return;
        }
        const Vector3 q[3] = { receiver->vertices[face.index[0]].transformedPosition,
            receiver->vertices[face.index[1]].transformedPosition,
            receiver->vertices[face.index[2]].transformedPosition };
        const Vector3 n = face.transformedNormal;
        const float d = -Dot(n, q[0]);
        const float dL = Dot(n, L) + d;
        const int occluderVertices = occluder->vertexCount;
        float t = 0.0f;
        for (int i = 0; i < occluderVertices; ++i) {
            t = -dL / (Dot(n, vertices[i].transformedPosition) + d - dL);
            if (t > 1.0f) {
                break;
            }
        }
        const Vector3 c = Scale(Add(Add(q[0], q[1]), q[2]), 0.33333334f);
        if (!(Dot(n, Sub(c, L)) < 0.0f) || occluderVertices == 0 || !(t > 1.0f) || (cull && OutsideLightVolume(q))) {
            return;
        }
        for (int i = 0; i < occluderVertices; ++i) {
            vertices[i].mark = 0;
        }
        CCSGContext csg;
        csg.BuildFaceLightVolume(receiver, f, L.x, L.y, L.z);
        int k = 0;
        for (int g = 0; g < occluder->faceCount; ++g) {
            const Face3D& source = occluder->faces[g];
            if (source.tag != 1 || !FaceValid(*occluder, source)) {
                continue;
            }
            ClipTriangle& tri = triangles[k++];
            tri = ClipTriangle{};
            for (int cIndex = 0; cIndex < 3; ++cIndex) {
                tri.index[cIndex] = source.index[cIndex];
                tri.vertex[cIndex] = &vertices[source.index[cIndex]];
            }
        }
        if (k > 0 && csg.root != nullptr) {
            AttachScratch(csg, scratch, k, occluderVertices);
            csg.CollectTreePlanes(csg.root);
            const int split = csg.SplitTrianglesByPlanes(0, triangles, k, -1.0f);
            if (split > 0) {
                Emit(csg, split, receiver, face, q, n, d, dL);
            }
        }
        csg.FreeTreeAndPlanes();
    }

    // The point where the ray from the light through W meets the face's plane.
    Vector3 Project(const Vector3& W, const Vector3& n, float d, float dL) const
    {
        const float t = -dL / (Dot(n, W) + d - dL);
        return Add(L, Scale(Sub(W, L), t));
    }

    void Emit(CCSGContext& csg, int split, CObject3D* receiver, const Face3D& face, const Vector3 q[3],
        const Vector3& n, float d, float dL)
    {
        const int vertexCount = csg.vertexCount < SCRATCH_SIZE ? csg.vertexCount : SCRATCH_SIZE;
        for (int i = occluder->vertexCount; i < vertexCount; ++i) {
            vertices[i].mark = 0;
        }
        bool any = false;
        for (int k = 0; k < split && k < SCRATCH_SIZE; ++k) {
            ClipTriangle& tri = triangles[k];
            tri.state = csg.IsTriangleInside(csg.root, &tri) ? 1 : 0;
            if (tri.state == 1) {
                any = true;
                for (const int32_t v : tri.index) {
                    if (v >= 0 && v < SCRATCH_SIZE) {
                        vertices[v].mark = 1;
                    }
                }
            }
        }
        if (!any) {
            return;
        }
        const Vector3 e1 = Sub(q[1], q[0]), e2 = Sub(q[2], q[0]);
        const Vector3 a1 = NormalisedIfLong(Cross(e1, n)), a2 = NormalisedIfLong(Cross(e2, n));
        const float* uv[3] = { receiver->vertices[face.index[0]].uv0, receiver->vertices[face.index[1]].uv0,
            receiver->vertices[face.index[2]].uv0 };
        const float* ambient = context->ambientColor;
        // Grow mode: every piece is flattened first, then moved 0.0005 further from the mean of
        // the flattened points along each in-plane axis, so that neighbouring pieces overlap.
        // The flattened points are kept apart from the scratch world positions, which the
        // next receiving face still reads: written back, an occluder vertex would lie on an
        // earlier face's plane, no longer above the next one, and once every corner had been
        // flattened the faces visited after would find no vertex above them and get no shadow.
        Vector3 mean{ 0.0f, 0.0f, 0.0f }, E1{}, E2{};
        if (grow) {
            projected.resize(vertexCount);
            int marked = 0;
            for (int i = 0; i < vertexCount; ++i) {
                if (vertices[i].mark == 1) {
                    projected[i] = Project(vertices[i].transformedPosition, n, d, dL);
                    mean = Add(mean, projected[i]);
                    ++marked;
                }
            }
            mean = Scale(mean, 1.0f / (float)marked);
            E1 = ComputePerpendicular(n, 0);
            E2 = ComputePerpendicular(n, 1);
        }
        for (int i = 0; i < vertexCount; ++i) {
            map[i] = -1;
            if (vertices[i].mark != 1) {
                continue;
            }
            if (outVertices >= target->vertexCount) {
                Overflow();
                continue;
            }
            Vector3 P;
            if (grow) {
                const Vector3 Q = Sub(projected[i], mean);
                float x = Dot(Q, E1), y = Dot(Q, E2);
                x += x >= 0.0f ? 0.0005f : -0.0005f;
                y += y >= 0.0f ? 0.0005f : -0.0005f;
                P = Add(mean, Add(Scale(E1, x), Scale(E2, y)));
            } else {
                P = Project(vertices[i].transformedPosition, n, d, dL);
            }
            const float f0 = Dot(a2, q[0]) - Dot(a2, P), f1 = Dot(a2, q[1]) - Dot(a2, P);
            const float g0 = Dot(a1, q[0]) - Dot(a1, P), g2 = Dot(a1, q[2]) - Dot(a1, P);
            const float s = -f0 / (f1 - f0), r = -g0 / (g2 - g0);
            const float u = uv[0][0] + s * (uv[1][0] - uv[0][0]) + r * (uv[2][0] - uv[0][0]);
            const float v = uv[0][1] + s * (uv[1][1] - uv[0][1]) + r * (uv[2][1] - uv[0][1]);
            const Vector3 written = offset ? Add(P, Scale(n, 0.0002f)) : P;
            target->SetVertexPositionV(outVertices, &written);
            target->SetVertexTexCoord(outVertices, u, v);
            target->SetVertexColorRGB(outVertices, ambient[0], ambient[1], ambient[2]);
            map[i] = outVertices++;
        }
        if (!EmitClippedTriangles(target, triangles, split < SCRATCH_SIZE ? split : SCRATCH_SIZE, map, vertexCount,
                                  &outTriangles)) {
            Overflow();
            return;
        }
    }
};

// Steps shared by both members: receiver posed, occluder placed and classified, scratch filled,
// target locked. False (nothing touched) for bad input.
bool Begin(CRenderContext* context, DecalBuilder& b, int light, CObject3D* occluder, CObject3D* receiver,
    const char* operation)
{
    Vector3 L;
    if (!LightPosition(context, light, receiver, operation, &L) || context->projectionObject == nullptr) {
        return false;
    }
    // An occluder never given arrays has counts 0: it casts nothing, and the call goes on as usual.
    if (occluder == nullptr || occluder->vertexCount > SCRATCH_SIZE || occluder->faceCount > SCRATCH_SIZE) {
        fprintf(stderr, "%s: no occluder or one above %d vertices or faces, nothing drawn\n", operation,
            SCRATCH_SIZE);
        return false;
    }
    b.context = context;
    b.target = context->projectionObject;
    b.occluder = occluder;
    b.L = L;
    b.target->drawBatches.Clear();
    b.target->alternatePath = 0;
    Matrix4x4 position, normal;
    PoseMatrices(*receiver, false, &position, &normal);
    receiver->TransformByMatrices(position, normal);
    // A face's light volume is built through its vertex pointers, which meshes built face by
    // face never set: read unlinked, they would point anywhere.
    receiver->LinkFaceVertices();
    PoseMatrices(*occluder, true, &position, &normal);
    IdentityWorld(context);
    for (int v = 0; v < occluder->vertexCount; ++v) {
        occluder->vertices[v].transformedPosition = TransformPoint(occluder->vertices[v].position, position);
    }
    for (int f = 0; f < occluder->faceCount; ++f) {
        Face3D& face = occluder->faces[f];
        if (!FaceValid(*occluder, face)) {
            face.tag = 0;
            continue;
        }
        const Vector3 sum = Add(Add(occluder->vertices[face.index[0]].position,
                                    occluder->vertices[face.index[1]].position),
            occluder->vertices[face.index[2]].position);
        const Vector3 c = TransformPoint(Scale(sum, 0.33333334f), position);
        const Vector3 n = TransformPoint(face.normal, normal);
        face.tag = Dot(n, Sub(c, L)) >= 0.0f ? 1 : 0;
    }
    context->SetState(6, 0);
    context->SetState(10, 0);
    for (int v = 0; v < occluder->vertexCount; ++v) {
        b.vertices[v].position = occluder->vertices[v].position;
        b.vertices[v].transformedPosition = occluder->vertices[v].transformedPosition;
    }
    b.target->Lock();
    b.target->LockIndices();
    return true;
}

void End(CRenderContext* context, DecalBuilder& b)
{
    b.target->Unlock();
    b.target->UnlockIndices();
    b.target->drawVertexCount = b.outVertices;
    b.target->drawIndexCount = 3 * b.outTriangles;
    if (b.outTriangles > 0 && context->GetVariable("E") != 0) {
        context->currentObject = b.target;
        context->DrawCurrentObject();
    }
}

}  // namespace

void CRenderContext::DrawShadowDecals(int light, CObject3D* occluder, CObject3D* receiver)
{
    DecalBuilder b;
    b.offset = true;
    if (!Begin(this, b, light, occluder, receiver, "DrawShadowDecals")) {
        return;
    }
    for (int f = 0; f < receiver->faceCount; ++f) {
        b.OnFace(receiver, f);
    }
    End(this, b);
}

void CRenderContext::DrawShadowDecalsByMaterial(int light, CObject3D* occluder, CObject3D* receiver)
{
    DecalBuilder b;
    b.offset = false;
    if (!Begin(this, b, light, occluder, receiver, "DrawShadowDecalsByMaterial")) {
        return;
    }
    // Faces grouped by material, groups in order of first appearance, faces in face order.
    CKeyedList<CIntList> groups;
    for (int f = 0; f < receiver->faceCount; ++f) {
        groups.FindOrAdd(receiver->faces[f].material)->value.Append(f);
    }
    for (CKeyedList<CIntList>::Node* group = groups.first; group != nullptr; group = group->next) {
        const int before = b.outTriangles;
        for (const CListNode<int>* face = group->value.first; face != nullptr; face = face->next) {
            b.OnFace(receiver, face->value);
        }
        if (b.outTriangles > before) {
            const DrawBatch batch = { 3 * before, 3 * b.outTriangles, 0, -1, (int16_t)group->key, 0, 0, 0, 0, 0 };
            b.target->drawBatches.Append(batch);
        }
    }
    b.target->alternatePath = 1;
    groups.Clear();
    End(this, b);
}

void CRenderContext::DrawInstanceShadowDecals(int light, CObject3D* occluder, CObjectInstance* instance)
{
    const char* operation = "DrawInstanceShadowDecals";
    CObject3D* receiver = instance != nullptr ? instance->object : nullptr;
    Vector3 L;
    if (!LightPosition(this, light, receiver, operation, &L) || projectionObject == nullptr) {
        return;
    }
    CObject3D* used = occluder != nullptr && occluder->subObjectB != nullptr ? occluder->subObjectB : occluder;
    if (used == nullptr || used->vertexCount > SCRATCH_SIZE || used->faceCount > SCRATCH_SIZE) {
        fprintf(stderr, "%s: no occluder or one above %d vertices or faces, nothing drawn\n", operation,
            SCRATCH_SIZE);
        return;
    }
    DecalBuilder b;
    b.offset = true;
    b.grow = true;
    b.context = this;
    b.target = projectionObject;
    b.occluder = used;
    b.L = L;
    b.target->drawBatches.Clear();
    b.target->alternatePath = 0;
    instance->UpdateWorldFaces();
    // As in Begin: the light volumes read the faces' vertex pointers.
    receiver->LinkFaceVertices();
    if (used->cachedRadius < 0.0f) {
        used->cachedRadius = used->GetRadius();
    }
    if (receiver->cachedRadius < 0.0f) {
        receiver->cachedRadius = receiver->GetRadius();
    }
    Matrix4x4 position, normal;
    PoseMatrices(*occluder, true, &position, &normal);
    used->TransformByMatrices(position, normal);
    IdentityWorld(this);
    // Faces turned away from the light (or edge-on) cast the shadow.
    for (int f = 0; f < used->faceCount; ++f) {
        Face3D& face = used->faces[f];
        if (!FaceValid(*used, face)) {
            face.tag = 0;
            continue;
        }
        const Vector3 c = Scale(Add(Add(used->vertices[face.index[0]].transformedPosition,
                                        used->vertices[face.index[1]].transformedPosition),
                                    used->vertices[face.index[2]].transformedPosition),
            0.33333334f);
        face.tag = Dot(face.transformedNormal, Sub(c, L)) >= 0.0f ? 1 : 0;
    }
    SetState(6, 0);
    SetState(10, 0);
    // A pyramid from just before the occluder (on the light's side) to 10 units beyond it,
    // through the four corners of a square of the occluder's radius across the light direction.
    const Vector3 C{ position.m[3][0], position.m[3][1], position.m[3][2] };
    float packed[15];
    ShadowPyramid(C, used->cachedRadius, L, 1.0f, 10.0f, 1.0f, packed);
    const CIntList* faces = instance->spatialIndex.faceTree.CollectFacesInVolume(packed, instance->worldMatrix);
    b.target->Lock();
    b.target->LockIndices();
    for (int v = 0; v < used->vertexCount; ++v) {
        b.vertices[v].position = used->vertices[v].position;
        b.vertices[v].transformedPosition = used->vertices[v].transformedPosition;
    }
    b.cull = g_InstanceDecalSpherePretest;
    if (b.cull) {
        b.BoundOccluder();
    }
    for (const CListNode<int>* node = faces != nullptr ? faces->first : nullptr; node != nullptr; node = node->next) {
        if (node->value >= 0 && node->value < receiver->faceCount) {
            b.OnFace(receiver, node->value);
        }
    }
    b.target->Unlock();
    b.target->UnlockIndices();
    b.target->drawVertexCount = b.outVertices;
    b.target->drawIndexCount = 3 * b.outTriangles;
    if (b.outTriangles > 0 && GetVariable("E") != 0) {
        SetState(11, 1);
        currentObject = b.target;
        DrawCurrentObject();
        SetState(11, 0);
    }
}
