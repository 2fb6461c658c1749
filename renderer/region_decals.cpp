// Decals on the face regions of a receiver: the shadow of an occluder, or the pieces of a
// projector mesh, clipped by the solid that the light casts through each region's boundary and
// flattened onto the region's plane, one draw batch per region or region group.
#include <cmath>
#include <cstdio>

#include "renderer/region_builders.h"
#include "solid/csg_context.h"

using namespace shadow;

// Both builders cast a mesh from the light onto each region in turn: a tree built from the
// region's boundary clips the mesh's triangles, and the inside pieces are flattened and appended
// to projectionObject. V and T are the next free vertex and triangle and run on across regions.
// The shadow builder takes only faces tagged as turned away from the light and closes a batch
// after each region, whereas the projection builder takes each valid face and closes one batch per
// material group. Trees live for one region, groups for the whole call.
void CRenderContext::DrawRegionShadowDecals(int light, CObject3D* occluder, CObjectInstance* instance)
{
    const char* operation = "DrawRegionShadowDecals";
    CObject3D* receiver;
    CObject3D* used;
    Vector3 L;
    if (!ShadowDecalInputs(this, light, occluder, instance, operation, &receiver, &L, &used)) {
        return;
    }
    CRenderObject* o = projectionObject;
    o->drawBatches.Clear();
    o->alternatePath = 0;
    const Vector3 C = PlaceOccluder(this, occluder, used, receiver, L, 0.3333333f);
    SetState(6, 0);
    SetState(10, 0);
    float pyramid[15];
    // PlaceOccluder has to run first, since it returns C and fills in a cachedRadius that was
    // still negative.
    ShadowPyramid(C, used->cachedRadius, L, 0.5f, 13.0f, 1.0f, pyramid);
    const CFaceRegionPointerList* regions
        = instance->spatialIndex.regionTree.CollectRegionsInVolume(pyramid, instance->worldMatrix);

    const Scratch& scratch = BuilderScratch();
    LockTarget(o);
    int V = 0, T = 0, lastEnd = 0;
    bool full = false;
    // The copy is made once per call, whereas DrawRegionProjection refills the scratch vertices
    // for each region.
    for (int v = 0; v < used->vertexCount; ++v) {
        scratch.vertices[v].position = used->vertices[v].position;
        scratch.vertices[v].transformedPosition = used->vertices[v].transformedPosition;
    }
    CFaceGroupList groups;
    GroupRegions(regions, &groups, TagAndMaterialKey);
    for (CFaceGroupList::Node* group = groups.first; group != nullptr; group = group->next) {
        for (CListNode<FaceRegion*>* node = group->value.regions.first; node != nullptr; node = node->next) {
            FaceRegion* region = node->value;
            RegionPlane rp;
            // The order counts: a full target ends the work early, ReferencePlane fills rp for the
            // tests after it, and MarkFrontOfPlane, which walks the whole mesh, comes last. The
            // region must face the light, so (c - L) . n has to be negative; writing it as !(x <
            // 0) also skips a NaN.
            if (full || !ReferencePlane(*receiver, *region, true, 0.3333333f, &rp) || !(Dot(Sub(rp.c, L), rp.n) < 0.0f)
                || !MarkFrontOfPlane(used, rp.plane, L)) {
                continue;
            }
            for (int v = 0; v < used->vertexCount; ++v) {
                scratch.vertices[v].mark = 0;
            }
            CCSGContext csg;
            csg.BuildRegionShadowTree(-1.0f, receiver, region, -1.0f, L.x, L.y, L.z);
            // Faces that an earlier region took whole are left out, so such a face shadows one
            // region only.
            const int k = CollectShadowTriangles(*used, scratch, true);
            AttachScratch(csg, scratch, k, used->vertexCount);
            // The clip can add vertices, so csg.vertexCount bounds the loops from here on, while
            // used->vertexCount marks where the new ones begin.
            if (k > 0 && csg.root != nullptr && csg.ClipTrianglesByTree(0, 0, csg.root, -1.0f)
                && TakeInsideTriangles(used, scratch, csg.triangleCount, used->vertexCount, csg.vertexCount, true)) {
                // The flattened points stay in the scratch vertices: later regions of the call
                // start from them.
                for (int i = 0; i < csg.vertexCount; ++i) {
                    // Going by vertex projects a corner shared by several triangles just once; the
                    // marks come from TakeInsideTriangles.
                    if (scratch.vertices[i].mark == 1) {
                        scratch.vertices[i].transformedPosition
                            = ProjectOntoPlane(rp.plane, L, scratch.vertices[i].transformedPosition);
                    }
                }
                WriteFlattenedVertices(o, scratch, csg.vertexCount, ReceiverUV(*receiver, rp), ambientColor, &V, &full);
                // EmitClippedTriangles stands on the left so that it runs even when the vertices
                // have just filled the target; the other order would skip it and lose triangles
                // whose vertices were written.
                full = !EmitClippedTriangles(o, scratch.triangles, csg.triangleCount, scratch.map, csg.vertexCount, &T)
                    || full;
            }
            // Nothing leaves the loop body between the build and this line, so the tree is freed
            // also when no triangle was collected or none was inside.
            csg.FreeTreeAndPlanes();
            // This runs inside the region loop, so a group whose three regions each drew something
            // yields three batches with the same key parts.
            AppendGroupBatch(o, group->value, &lastEnd, T);
        }
    }
    FinishShadowDecals(this, o, operation, full, V, T);
    groups.Clear();
}

void CRenderContext::DrawRegionProjection(int light, CObject3D* projector, CObjectInstance* instance, int flags)
{
    const char* operation = "DrawRegionProjection";
    CObject3D* receiver = RegionReceiver(instance, operation);
    Vector3 L;
    if (receiver == nullptr || !LightPosition(this, light, receiver, operation, &L) || projectionObject == nullptr
        || !FitsScratch(projector, "projector", operation)) {
        return;
    }
    instance->UpdateWorldFaces();
    Matrix4x4 position, normal;
    PoseMatrices(*receiver, false, &position, &normal);
    // ReferencePlane and ReceiverUV work from the receiver's transformed corners and normals, so
    // it must be posed before the region loop.
    receiver->TransformByMatrices(position, normal);
    Matrix4x4 rotation, translation;
    rotation.RotateDegrees(projector->rotation.x, projector->rotation.y, projector->rotation.z);
    translation.Translate(projector->position.x, projector->position.y, projector->position.z);
    // Rotation comes first, so the projector turns about its own origin; the other order would
    // swing it around the world's origin. Normals take the rotation alone.
    const Matrix4x4 place = MultiplyMatrices(rotation, translation);
    for (int v = 0; v < projector->vertexCount; ++v) {
        Vertex3D& vertex = projector->vertices[v];
        vertex.transformedPosition = TransformPoint(vertex.position, place);
        vertex.transformedNormal = TransformPoint(vertex.normal, rotation);
    }
    const Vector3 D = NormalisedIfLong(Sub(projector->position, L));
    const CFaceRegionPointerList* regions = instance->spatialIndex.regionTree.CollectAllRegions();

    const Scratch& scratch = BuilderScratch();
    CRenderObject* o = projectionObject;
    int V, T;
    StartProjection(o, flags, &V, &T);
    // Batches start at the append position, so the first one does not cover triangles of earlier
    // calls.
    int lastEnd = T, firstVertex = V;
    bool full = false;
    CFaceGroupList groups;
    GroupRegions(regions, &groups, MaterialKey);
    for (CFaceGroupList::Node* group = groups.first; group != nullptr; group = group->next) {
        for (CListNode<FaceRegion*>* node = group->value.regions.first; node != nullptr; node = node->next) {
            RegionPlane rp;
            // One direction, from the light to the projector's position, serves for all regions.
            // With unit vectors, D = (0, -1, 0) against n = (0, 1, 0) gives -1 and passes, while a
            // wall with n = (1, 0, 0) gives 0 and is skipped, as is anything within about 6
            // degrees of edge-on.
            if (!ReferencePlane(*receiver, *node->value, false, 0.33333334f, &rp) || !(Dot(D, rp.n) < -0.1f)) {
                continue;
            }
            CCSGContext csg;
            csg.BuildRegionShadowTree(-1.0f, receiver, node->value, -1.0f, L.x, L.y, L.z);
            for (int v = 0; v < projector->vertexCount; ++v) {
                Vertex3D& s = scratch.vertices[v];
                // Both positions take the world point, because the flattening below reads
                // s.position. The refill for each region undoes what the last clip did to the
                // vertices.
                s.position = s.transformedPosition = projector->vertices[v].transformedPosition;
                s.uv0[0] = projector->vertices[v].uv0[0];
                s.uv0[1] = projector->vertices[v].uv0[1];
                s.mark = 0;
            }
            int k = 0;
            // Faces are taken whichever way they are turned. Their number cannot pass
            // SCRATCH_SIZE, as FitsScratch has checked the projector.
            for (int f = 0; f < projector->faceCount; ++f) {
                const Face3D& face = projector->faces[f];
                if (!FaceValid(*projector, face)) {
                    continue;
                }
                ClipTriangle& t = scratch.triangles[k++];
                t = ClipTriangle{};
                for (int c = 0; c < 3; ++c) {
                    t.index[c] = face.index[c];
                    t.vertex[c] = &scratch.vertices[face.index[c]];
                }
            }
            AttachScratch(csg, scratch, k, projector->vertexCount);
            // The variant with UV is used because vertices added by the clip are written with
            // their own uv0 below. No source face is marked, so one face can land on several
            // regions.
            if (k > 0 && csg.root != nullptr && csg.ClipTrianglesByTreeWithUV(0, 0, csg.root, -1.0f)
                && TakeInsideTriangles(nullptr, scratch, csg.triangleCount, projector->vertexCount, csg.vertexCount,
                    false)) {
                const ReceiverUV uv(*receiver, rp);
                for (int i = 0; i < csg.vertexCount; ++i) {
                    scratch.map[i] = -1;
                    const Vertex3D& s = scratch.vertices[i];
                    if (s.mark != 1) {
                        continue;
                    }
                    // Here `full` does not end the region loop: later regions are still clipped
                    // but get no vertices once V is at capacity.
                    if (V >= o->vertexCount) {
                        full = true;
                        continue;
                    }
                    const Vector3 P = ProjectOntoPlane(rp.plane, L, s.position);
                    o->SetVertexPositionV(V, &P);
                    // With bit 1 the receiver's coordinates go into the first set and the
                    // projector's into the second; without it the projector's take the first set
                    // and the receiver's are not used.
                    if (flags & 2) {
                        float pair[2];
                        uv.At(P, pair);
                        o->SetVertexTexCoord(V, pair[0], pair[1]);
                        o->SetVertexTexCoord2(V, s.uv0[0], s.uv0[1]);
                    } else {
                        o->SetVertexTexCoord(V, s.uv0[0], s.uv0[1]);
                    }
                    o->SetVertexColorRGB(V, 1.0f, 1.0f, 1.0f);
                    scratch.map[i] = V++;
                }
                full = !EmitClippedTriangles(o, scratch.triangles, csg.triangleCount, scratch.map, csg.vertexCount, &T)
                    || full;
            }
            csg.FreeTreeAndPlanes();
        }
        // lastEnd and firstVertex move only with a batch, so vertices of a group that added no
        // triangle fall into the next batch's vertex range.
        if (T > lastEnd) {
            const int16_t stage0 = (int16_t)boundTexture[0];
            // With bit 1 the batch carries the group's material where it otherwise repeats the
            // texture bound at stage 0.
            const DrawBatch batch = { 3 * lastEnd, 3 * T, firstVertex, V,
                (flags & 2) ? (int16_t)group->value.firstKeyPart : stage0, stage0, -1, 0, 0, 0 };
            o->drawBatches.Append(batch);
            lastEnd = T;
            firstVertex = V;
        }
    }
    if (full) {
        fprintf(stderr, "%s: the projection object is full, the rest dropped\n", operation);
    }
    // The vertices written are already in world space, so a world transform left set would move
    // them a second time.
    IdentityWorld(this);
    UnlockTarget(o, V, T);
    // T includes triangles of earlier calls, so an appending call that adds nothing can still
    // draw.
    DrawWithBias(this, o, T);
    groups.Clear();
}
