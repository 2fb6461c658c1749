// Steps shared by the region decal builders.
#include "renderer/region_builders.h"

#include <cstdio>
#include <cstring>

#include "solid/csg_context.h"

namespace shadow {

// Carries the stages of a region decal, which pass their results on through fields of the mesh and
// the scratch arrays and so depend on their order. PlaceOccluder tags the faces, MarkFrontOfPlane
// reads the tags and sets hasFrontCorner for one plane, and CollectShadowTriangles selects by
// both. After the clip, TakeInsideTriangles leaves vertex marks, which WriteFlattenedVertices
// turns into target vertices and map entries. The caller counts vertices and triangles itself
// while the target is locked, and the target learns them only in UnlockTarget.
CObject3D* RegionReceiver(CObjectInstance* instance, const char* operation)
{
    CObject3D* receiver = instance != nullptr ? instance->object : nullptr;
    if (receiver == nullptr) {
        fprintf(stderr, "%s: no receiver, nothing drawn\n", operation);
        return nullptr;
    }
    // An instance without a region tree (one placed with a face tree, or none) is refused: the
    // region queries would write their result lists into the face tree's share of the index,
    // where nothing that frees a face tree ever frees them.
    if (instance->spatialIndex.regionTree.regionList == nullptr) {
        fprintf(stderr, "%s: the receiver has no region tree, nothing drawn\n", operation);
        return nullptr;
    }
    return receiver;
}

bool FitsScratch(const CObject3D* mesh, const char* what, const char* operation)
{
    // Exactly SCRATCH_SIZE vertices or faces still pass. Later loops that copy a mesh into the
    // scratch arrays have no bound of their own and rely on this check.
    if (mesh == nullptr || mesh->vertexCount > SCRATCH_SIZE || mesh->faceCount > SCRATCH_SIZE) {
        fprintf(stderr, "%s: no %s or one above %d vertices or faces, nothing drawn\n", operation, what,
            SCRATCH_SIZE);
        return false;
    }
    return true;
}

CObject3D* UsedOccluder(CObject3D* occluder, const char* operation)
{
    // A null occluder takes the last branch and stays null, so FitsScratch reports it.
    CObject3D* used = occluder != nullptr && occluder->subObjectB != nullptr ? occluder->subObjectB : occluder;
    return FitsScratch(used, "occluder", operation) ? used : nullptr;
}

Vector3 PlaceOccluder(CRenderContext* context, CObject3D* occluder, CObject3D* used, CObject3D* receiver,
                      const Vector3& L, float third, bool clearUsed)
{
    // A negative cachedRadius means not computed yet. Once set it is reused, so code that changes
    // the mesh's size has to make it negative again.
    if (used->cachedRadius < 0.0f) {
        used->cachedRadius = used->GetRadius();
    }
    if (receiver->cachedRadius < 0.0f) {
        receiver->cachedRadius = receiver->GetRadius();
    }
    Matrix4x4 position, normal;
    // The pose comes from the occluder but is applied to the vertices of `used`, so a second
    // sub-object stands where its parent does.
    PoseMatrices(*occluder, true, &position, &normal);
    IdentityWorld(context);
    used->TransformByMatrices(position, normal);
    for (int f = 0; f < used->faceCount; ++f) {
        Face3D& face = used->faces[f];
        if (clearUsed) {
            face.shadowUsed = 0;
        }
        if (!FaceValid(*used, face)) {
            // Clearing the tag keeps a value from an earlier call from surviving on a face that is
            // no longer valid.
            face.tag = 0;
            continue;
        }
        const Vector3 c = Scale(Add(Add(used->vertices[face.index[0]].transformedPosition,
                                        used->vertices[face.index[1]].transformedPosition),
                                    used->vertices[face.index[2]].transformedPosition),
            third);
        // With the light at (0, 10, 0) and the centroid at the origin, c - L is (0, -10, 0): a
        // normal of (0, -1, 0) gives 10 and tag 1, (0, 1, 0) gives -10 and tag 0, and the edge-on
        // (1, 0, 0) gives 0 and tag 1.
        face.tag = Dot(face.transformedNormal, Sub(c, L)) >= 0.0f ? 1 : 0;
    }
    return Vector3{ position.m[3][0], position.m[3][1], position.m[3][2] };
}

bool ShadowDecalInputs(const CRenderContext* context, int light, CObject3D* occluder, CObjectInstance* instance,
                       const char* operation, CObject3D** receiver, Vector3* L, CObject3D** used)
{
    *receiver = RegionReceiver(instance, operation);
    // The order of the tests matters: LightPosition is given *receiver by reference, so the null
    // test has to come first.
    if (*receiver == nullptr || !LightPosition(context, light, *receiver, operation, L)
        || context->projectionObject == nullptr) {
        return false;
    }
    *used = UsedOccluder(occluder, operation);
    return *used != nullptr;
}

bool ReferencePlane(const CObject3D& mesh, const FaceRegion& region, bool normalise, float third, RegionPlane* out)
{
    if (region.faces == nullptr || region.faces->first == nullptr) {
        return false;
    }
    // Only the first face is tried; when it is out of range or invalid the region is refused, even
    // if later faces would do.
    const int f = region.faces->first->value;
    if (f < 0 || f >= mesh.faceCount || !FaceValid(mesh, mesh.faces[f])) {
        return false;
    }
    const Face3D& face = mesh.faces[f];
    out->face = f;
    for (int k = 0; k < 3; ++k) {
        out->q[k] = mesh.vertices[face.index[k]].transformedPosition;
    }
    out->n = face.transformedNormal;
    // d is taken from the stored normal and then scaled with it, so the plane stays the same: n =
    // (0, 2, 0) and q0 = (0, 3, 0) give d = -6, and normalising gives (0, 1, 0, -3). out->n keeps
    // its stored length either way.
    const float d = -Dot(out->n, out->q[0]);
    const float length = Length(out->n);
    const float scale = normalise && length > 0.0f ? 1.0f / length : 1.0f;
    out->plane[0] = out->n.x * scale;
    out->plane[1] = out->n.y * scale;
    out->plane[2] = out->n.z * scale;
    out->plane[3] = d * scale;
    out->c = Scale(Add(Add(out->q[0], out->q[1]), out->q[2]), third);
    return true;
}

Vector3 ProjectOntoPlane(const float plane[4], const Vector3& L, const Vector3& W)
{
    // The parameter is 0 at the light and 1 at W. With the light at height 10, W at 5 and the
    // plane at 0 it is 2, and 10 + 2 * (5 - 10) lands on 0.
    return Add(L, Scale(Sub(W, L), PlaneProjection(plane, L, W)));
}

int TagAndMaterialKey(const FaceRegion& region, int* first, int* second)
{
    *first = region.material;
    *second = region.attribute;
    // The attribute fills the high 16 bits and the material the low 16: attribute 2 and material 5
    // give 131077. The casts through uint16_t keep a negative material from spilling into the high
    // half, since -1 becomes 65535.
    return (int)((uint32_t)(uint16_t)region.attribute * 65536u + (uint32_t)(uint16_t)region.material);
}

int MaterialKey(const FaceRegion& region, int* first, int* second)
{
    *first = region.material;
    *second = 0;
    return region.material;
}

ReceiverUV::ReceiverUV(const CObject3D& receiver, const RegionPlane& rp)
    : weights(rp.q, rp.n)
{
    const Face3D& face = receiver.faces[rp.face];
    for (int k = 0; k < 3; ++k) {
        // These are pointers into the receiver's vertices, so the receiver must outlive this
        // object. The corner order is that of rp.q, which the weights were built from.
        corner[k] = receiver.vertices[face.index[k]].uv0;
    }
}

void ReceiverUV::At(const Vector3& P, float out[2]) const
{
    float s, r;
    weights.At(P, &s, &r);
    Interpolate(corner[0], corner[1], corner[2], s, r, out);
}

void WriteFlattenedVertices(CRenderObject* target, const Scratch& scratch, int vertexCount, const ReceiverUV& uv,
                            const float rgb[3], int* V, bool* full)
{
    for (int i = 0; i < vertexCount; ++i) {
        scratch.map[i] = -1;
        if (scratch.vertices[i].mark != 1) {
            continue;
        }
        // The loop goes on when the target is full, so that each remaining vertex still gets -1 in
        // the map instead of an entry from an earlier region.
        if (*V >= target->vertexCount) {
            *full = true;
            continue;
        }
        const Vector3 P = scratch.vertices[i].transformedPosition;
        float pair[2];
        uv.At(P, pair);
        target->SetVertexPositionV(*V, &P);
        target->SetVertexTexCoord(*V, pair[0], pair[1]);
        target->SetVertexColorRGB(*V, rgb[0], rgb[1], rgb[2]);
        scratch.map[i] = (*V)++;
    }
}

void AppendGroupBatch(CRenderObject* target, const FaceGroup& group, int* lastEnd, int T)
{
    // Triangles are counted here but the batch holds index positions: lastEnd 4 and T 10 give 12
    // to 30. Without the test, a region that drew nothing would add an empty batch.
    if (T > *lastEnd) {
        const DrawBatch batch = { 3 * *lastEnd, 3 * T, -1, -1, (int16_t)group.firstKeyPart, 0,
            (int16_t)group.secondKeyPart, 0, 0, 0 };
        target->drawBatches.Append(batch);
        *lastEnd = T;
    }
}

void GroupRegions(const CFaceRegionPointerList* regions, CFaceGroupList* groups, RegionKey key)
{
    for (const CListNode<FaceRegion*>* node = regions != nullptr ? regions->first : nullptr; node != nullptr;
         node = node->next) {
        // Skipping null entries here lets the builders dereference the regions of a group without
        // a test.
        if (node->value == nullptr) {
            continue;
        }
        int first = 0, second = 0;
        const int k = key(*node->value, &first, &second);
        CFaceGroupList::Node* group = groups->Find(k);
        if (group == nullptr) {
            groups->AddKey(k);
            group = groups->last;
            // The key parts are set once, from the region that first brought the key.
            group->value.firstKeyPart = first;
            group->value.secondKeyPart = second;
        }
        group->value.regions.Append(node->value);
    }
}

bool MarkFrontOfPlane(CObject3D* used, const float plane[4], const Vector3& L)
{
    bool any = false;
    for (int v = 0; v < used->vertexCount; ++v) {
        Vertex3D& vertex = used->vertices[v];
        // The parameter is 1 for a vertex on the plane. With the light at height 10 and the plane
        // at 0, a vertex at 5 gives 2 and counts, one at -10 gives 0.5 and does not; the limit
        // just below 1 lets vertices on the plane count despite rounding.
        vertex.frontOfPlane = PlaneProjection(plane, L, vertex.transformedPosition) > 0.99999f ? 1 : 0;
        any = any || vertex.frontOfPlane == 1;
    }
    // On this return hasFrontCorner still holds the values of an earlier plane, so the caller must
    // not collect triangles after false.
    if (!any) {
        return false;
    }
    for (int f = 0; f < used->faceCount; ++f) {
        Face3D& face = used->faces[f];
        if (face.tag != 1 || !FaceValid(*used, face)) {
            continue;
        }
        face.hasFrontCorner = 0;
        for (const int32_t v : face.index) {
            if (used->vertices[v].frontOfPlane == 1) {
                face.hasFrontCorner = 1;
            }
        }
    }
    return true;
}

int CollectShadowTriangles(const CObject3D& used, const Scratch& scratch, bool skipUsed)
{
    int count = 0;
    for (int f = 0; f < used.faceCount; ++f) {
        const Face3D& face = used.faces[f];
        if (face.tag != 1 || face.hasFrontCorner != 1 || (skipUsed && face.shadowUsed != 0) || !FaceValid(used, face)) {
            continue;
        }
        ClipTriangle& t = scratch.triangles[count++];
        // The array is reused for each region, so the state left by the last clip has to be wiped.
        t = ClipTriangle{};
        for (int c = 0; c < 3; ++c) {
            t.index[c] = face.index[c];
            t.vertex[c] = &scratch.vertices[face.index[c]];
        }
        const int16_t source = (int16_t)f;
        // TakeInsideTriangles reads this index back to find the source face, and ignores it when
        // it is outside the mesh's faces.
        memcpy(t.reserved26, &source, sizeof source);
    }
    return count;
}

bool TakeInsideTriangles(CObject3D* used, const Scratch& scratch, int triangleCount, int firstNew, int vertexCount,
                         bool markUsed)
{
    // The clip can add vertices behind the mesh's own, and those slots may hold marks from an
    // earlier region. The caller clears the marks below firstNew.
    for (int i = firstNew; i < vertexCount && i < SCRATCH_SIZE; ++i) {
        scratch.vertices[i].mark = 0;
    }
    bool any = false;
    for (int k = 0; k < triangleCount && k < SCRATCH_SIZE; ++k) {
        ClipTriangle& t = scratch.triangles[k];
        if (t.state != CLIP_INSIDE) {
            t.state = 0;
            continue;
        }
        // A face that was split is not marked, so its other parts can still fall on later regions.
        if (markUsed && t.clipMark == 0 && used != nullptr) {
            int16_t source;
            memcpy(&source, t.reserved26, sizeof source);
            if (source >= 0 && source < used->faceCount) {
                used->faces[source].shadowUsed = 1;
            }
        }
        t.state = 1;
        any = true;
        for (const int32_t v : t.index) {
            if (v >= 0 && v < SCRATCH_SIZE) {
                scratch.vertices[v].mark = 1;
            }
        }
    }
    return any;
}

void LockTarget(CRenderObject* target)
{
    target->Lock();
    target->LockIndices();
}

void UnlockTarget(CRenderObject* target, int vertices, int triangles)
{
    target->Unlock();
    target->UnlockIndices();
    // The counts replace the old ones, so an appending caller has to pass totals, not what it
    // added.
    target->drawVertexCount = vertices;
    target->drawIndexCount = 3 * triangles;
}

void AppendPosition(const CRenderObject* target, int* vertices, int* triangles)
{
    // Counts are limited to whole triangles: a drawIndexCount of 12 gives 4, but an indexCount of
    // 10 lowers that to 3.
    const int v = target->drawVertexCount, t = target->drawIndexCount / 3;
    *vertices = v < 0 ? 0 : (v > target->vertexCount ? target->vertexCount : v);
    *triangles = t < 0 ? 0 : (3 * t > target->indexCount ? target->indexCount / 3 : t);
}

void StartProjection(CRenderObject* target, int flags, int* vertices, int* triangles)
{
    LockTarget(target);
    *vertices = *triangles = 0;
    // When appending, the earlier batches stay in the list and the new index ranges begin after
    // the triangles already there.
    if (flags & 1) {
        target->drawBatches.Clear();
    } else {
        AppendPosition(target, vertices, triangles);
    }
    target->alternatePath = 1;
}

void FinishShadowDecals(CRenderContext* context, CRenderObject* target, const char* operation, bool full,
                        int vertices, int triangles)
{
    // A full target is not a failure: what fitted is still drawn.
    if (full) {
        fprintf(stderr, "%s: the projection object is full, the rest dropped\n", operation);
    }
    UnlockTarget(target, vertices, triangles);
    target->alternatePath = 1;
    DrawWithBias(context, target, triangles);
}

void DrawWithBias(CRenderContext* context, CRenderObject* target, int triangles)
{
    if (triangles > 0 && context->GetVariable("E") != 0) {
        context->SetState(11, 4);
        context->currentObject = target;
        context->DrawCurrentObject();
        // State 11 goes back to 0 so that later draws are not biased; currentObject stays on the
        // target.
        context->SetState(11, 0);
    }
}

}  // namespace shadow
