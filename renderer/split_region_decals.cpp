// Shadow decals split by the planes of each region's light solid, and light spots laid on the
// regions of a receiver that face them. Pieces that lie too far behind a region's plane (seen
// from the light) are not drawn.
#include <cmath>
#include <cstdio>

#include "renderer/region_builders.h"
#include "solid/csg_context.h"

using namespace shadow;

namespace {

// Flattens the marked scratch vertices onto the plane; each keeps in its work float how much
// farther from the light it moved (negative when it lay beyond the plane).
void FlattenMarked(const Scratch& scratch, int vertexCount, const float plane[4], const Vector3& L)
{
    for (int i = 0; i < vertexCount; ++i) {
        Vertex3D& v = scratch.vertices[i];
        if (v.mark == 1) {
            const Vector3 P = ProjectOntoPlane(plane, L, v.transformedPosition);
            // The move is measured before the position is overwritten on the next line, as both
            // distances are needed. A vertex 4 units from the light whose projection lies 10 units
            // away gets 6; one at 10 pulled back to 4 gets -6.
            v.work = Length(Sub(P, L)) - Length(Sub(v.transformedPosition, L));
            v.transformedPosition = P;
        }
    }
}

}  // namespace

// Each region facing the light gets its own tree. The occluder's triangles are cut by that tree's
// planes, the pieces inside it are flattened onto the region's plane from the light, and the
// result is appended to the projection object. V and T run on across regions, so later pieces
// follow earlier ones in the same buffers.
void CRenderContext::DrawSplitRegionShadowDecals(int light, CObject3D* occluder, CObjectInstance* instance)
{
    const char* operation = "DrawSplitRegionShadowDecals";
    CObject3D* receiver;
    CObject3D* used;
    Vector3 L;
    if (!ShadowDecalInputs(this, light, occluder, instance, operation, &receiver, &L, &used)) {
        return;
    }
    CRenderObject* o = projectionObject;
    // Old batches must go first, since the loop below appends new ones that count from triangle 0.
    o->drawBatches.Clear();
    o->alternatePath = 0;
    instance->UpdateWorldFaces();
    const Vector3 C = PlaceOccluder(this, occluder, used, receiver, L, 0.33333334f, false);
    SetState(6, 0);
    SetState(10, 0);
    float pyramid[15];
    ShadowPyramid(C, used->cachedRadius, L, 1.0f, 7.0f, 0.5f, pyramid);
    const CFaceRegionPointerList* regions
        = instance->spatialIndex.regionTree.CollectRegionsInVolume(pyramid, instance->worldMatrix);
    CFaceGroupList groups;
    GroupRegions(regions, &groups, TagAndMaterialKey);

    const Scratch& scratch = BuilderScratch();
    for (int v = 0; v < used->vertexCount; ++v) {
        scratch.vertices[v].position = used->vertices[v].position;
        scratch.vertices[v].transformedPosition = used->vertices[v].transformedPosition;
    }
    LockTarget(o);
    // V and T count the vertices and triangles written so far, and lastEnd is the triangle count
    // at which the last batch ended.
    int V = 0, T = 0, lastEnd = 0;
    bool full = false;
    for (CFaceGroupList::Node* group = groups.first; group != nullptr; group = group->next) {
        for (CListNode<FaceRegion*>* node = group->value.regions.first; node != nullptr; node = node->next) {
            RegionPlane rp;
            // The order matters: ReferencePlane fills rp, which the later tests read. The dot
            // product keeps regions whose front faces the light: with normal (0,1,0), centre at
            // height 0 and light at height 5 it is -5. Writing it as a negated "less than" also
            // rejects a NaN. Once the object is full, remaining regions are skipped rather than
            // returned from, so the finishing calls after the loops still run.
            if (full || !ReferencePlane(*receiver, *node->value, true, 0.33333334f, &rp)
                || !(Dot(rp.n, Sub(rp.c, L)) < 0.0f) || !MarkFrontOfPlane(used, rp.plane, L)) {
                continue;
            }
            // Marks left by the previous region would otherwise bring its vertices into this
            // region's output.
            for (int v = 0; v < used->vertexCount; ++v) {
                scratch.vertices[v].mark = 0;
            }
            CCSGContext csg;
            csg.BuildRegionShadowTree(-1.0f, receiver, node->value, 1.0f, L.x, L.y, L.z);
            const int k = CollectShadowTriangles(*used, scratch, false);
            AttachScratch(csg, scratch, k, used->vertexCount);
            bool any = false;
            int split = 0;
            if (k > 0 && csg.root != nullptr) {
                csg.CollectTreePlanes(csg.root);
                // Cutting replaces the k collected triangles with a new number of pieces, so
                // everything after this uses split. With no triangles or no tree it stays 0 and
                // nothing is emitted.
                split = csg.SplitTrianglesByPlanes(0, scratch.triangles, k, -1.0f);
                // Vertices created by the cuts are placed after the occluder's own, in slots the
                // reset above did not reach. They can only be cleared here, once their number is
                // known.
                for (int i = used->vertexCount; i < csg.vertexCount; ++i) {
                    scratch.vertices[i].mark = 0;
                }
                for (int t = 0; t < split; ++t) {
                    ClipTriangle& triangle = scratch.triangles[t];
                    // Each piece is kept or dropped as a whole. Its corners are marked only when
                    // it is inside, so a vertex shared with a dropped piece is still written if
                    // one kept piece uses it.
                    triangle.state = csg.IsTriangleInside(csg.root, &triangle) ? 1 : 0;
                    if (triangle.state == 1) {
                        any = true;
                        for (const int32_t v : triangle.index) {
                            scratch.vertices[v].mark = 1;
                        }
                    }
                }
            }
            if (any) {
                FlattenMarked(scratch, csg.vertexCount, rp.plane, L);
                WriteFlattenedVertices(o, scratch, csg.vertexCount, ReceiverUV(*receiver, rp), ambientColor, &V, &full);
                // The call stands left of the "or" so that it runs even when the vertex step has
                // already set full; swapping the operands would skip the triangles whose vertices
                // did fit. Once set, full stays set.
                full = !EmitClippedTriangles(o, scratch.triangles, split, scratch.map, csg.vertexCount, &T,
                           scratch.vertices, -0.01f)
                    || full;
            }
            csg.FreeTreeAndPlanes();
            // This runs after each region that got as far as building a tree, not once per group;
            // lastEnd goes by address so that it carries over to the next call.
            AppendGroupBatch(o, group->value, &lastEnd, T);
        }
    }
    FinishShadowDecals(this, o, operation, full, V, T);
    groups.Clear();
}

void CRenderContext::ProjectLightSpotOnRegions(int light, float x, float y, float z, float halfSizeU,
    float halfSizeV, CObjectInstance* instance, int n, int flags)
{
    const char* operation = "ProjectLightSpotOnRegions";
    CObject3D* receiver = RegionReceiver(instance, operation);
    Vector3 L;
    if (receiver == nullptr || !LightPosition(this, light, receiver, operation, &L) || projectionObject == nullptr) {
        return;
    }
    // A grid whose vertices or triangles would not fit the scratch arrays is refused before
    // anything is written. A grid of no cells (n of 0 or less) lays nothing down: the object is
    // still started anew or continued as the flags say.
    const int gridVertices = (n + 1) * (n + 1);
    if (n > 0 && (n > 140 || gridVertices > SCRATCH_SIZE || 2 * n * n > SCRATCH_SIZE)) {
        fprintf(stderr, "%s: a grid of %d cells a side does not fit, nothing drawn\n", operation, n);
        return;
    }
    instance->UpdateWorldFaces();
    const Vector3 spot{ x, y, z };
    Vector3 D = NormalisedIfLong(Sub(spot, L));
    const Vector3 U = Scale(ComputePerpendicular(D, 0), halfSizeU);
    const Vector3 Vaxis = Scale(ComputePerpendicular(D, 1), halfSizeV);
    Matrix4x4 position, normal;
    PoseMatrices(*receiver, false, &position, &normal);
    receiver->TransformByMatrices(position, normal);
    // Half the diagonal of the spot: half sizes 3 and 4 give 5. It sizes the pyramid below and is
    // also the depth limit handed to EmitClippedTriangles.
    const float h = sqrtf(halfSizeU * halfSizeU + halfSizeV * halfSizeV);
    const Vector3 Uhat = NormalisedIfLong(U), Vhat = NormalisedIfLong(Vaxis);
    // True when the light direction is within about 26 degrees of vertical. It selects the
    // pyramid's corners and the grid's starting corner, which must agree.
    const bool steep = fabsf(D.y) > 0.9f;

    const CFaceRegionPointerList* regions;
    if (flags & 4) {
        // Each pair is a factor along Vhat and then along Uhat. The first row, for flat
        // directions, runs from 0 to 2 along Uhat; the second, for steep ones, is centred on the
        // spot.
        const float corners[2][4][2] = { { { 1, 0 }, { -1, 0 }, { -1, 2 }, { 1, 2 } },
            { { 1, -1 }, { -1, -1 }, { -1, 1 }, { 1, 1 } } };
        float pyramid[15] = { L.x, L.y, L.z };
        for (int k = 0; k < 4; ++k) {
            const float a = corners[steep][k][0], b = corners[steep][k][1];
            const Vector3 p = Add(Add(spot, Scale(D, h)), Scale(Add(Scale(Vhat, a), Scale(Uhat, b)), h));
            // The light fills slots 0 to 2 as the apex, and the four corners follow in slots 3 to
            // 14.
            pyramid[3 * k + 3] = p.x;
            pyramid[3 * k + 4] = p.y;
            pyramid[3 * k + 5] = p.z;
        }
        regions = instance->spatialIndex.regionTree.CollectRegionsInVolume(pyramid, instance->worldMatrix);
    } else {
        regions = instance->spatialIndex.regionTree.CollectAllRegions();
    }
    // With the pyramid and a flat light direction the quad runs from the spot across 2U.
    const Vector3 C0 = (flags & 4) && !steep ? Sub(spot, Vaxis) : Sub(Sub(spot, U), Vaxis);

    const Scratch& scratch = BuilderScratch();
    CRenderObject* o = projectionObject;
    int V, T;
    StartProjection(o, flags, &V, &T);
    // Starting from the object's current counts keeps the batches made here to what this call
    // adds, even when it continues an earlier projection.
    int firstVertex = V, lastEnd = T;
    bool full = false;
    CFaceGroupList groups;
    GroupRegions(regions, &groups, MaterialKey);
    for (CFaceGroupList::Node* group = groups.first; group != nullptr; group = group->next) {
        for (CListNode<FaceRegion*>* node = group->value.regions.first; node != nullptr; node = node->next) {
            RegionPlane rp;
            if (!ReferencePlane(*receiver, *node->value, false, 0.3333333f, &rp) || !(Dot(rp.n, D) < 0.0f)) {
                continue;
            }
            const Vector3 toCentre = Sub(rp.c, L);
            // The earlier test used the spot's direction; this one uses the ray from the light to
            // the region's centre. A light exactly at the centre divides zero by zero, and the NaN
            // is rejected.
            if (!(Dot(rp.n, toCentre) / Length(toCentre) < 0.0f)) {
                continue;
            }
            CCSGContext csg;
            csg.BuildRegionShadowTree(-1.0f, receiver, node->value, -1.0f, L.x, L.y, L.z);
            bool allFront = true;
            // The grid is rebuilt for each region because clipping works in the shared scratch
            // arrays. With n = 2, j = 1 and k = 2 fill vertex 7 with s = 0.5 and t = 1.
            for (int k = 0; k <= n; ++k) {
                for (int j = 0; j <= n; ++j) {
                    Vertex3D& v = scratch.vertices[k * (n + 1) + j];
                    const float s = (float)j / (float)n, t = (float)k / (float)n;
                    v.position = Add(C0, Add(Scale(U, 2.0f * s), Scale(Vaxis, 2.0f * t)));
                    v.transformedPosition = v.position;
                    v.uv0[0] = s;
                    v.uv0[1] = t;
                    v.mark = 0;
                    v.frontOfPlane = PlaneProjection(rp.plane, L, v.position) > 0.9f ? 1 : 0;
                    allFront = allFront && v.frontOfPlane == 1;
                }
            }
            int count = 0;
            // A single grid vertex failing the plane test leaves count at 0, so this region
            // receives nothing.
            if (allFront) {
                for (int j = 0; j < n; ++j) {
                    for (int k = 0; k < n; ++k) {
                        // With n = 2, j = 0 and k = 1 the cell has corners 3, 4, 6 and 7, giving
                        // triangles 3-7-4 and 3-6-7. They share the diagonal and wind the same
                        // way.
                        const int a = k * (n + 1) + j, b = a + 1, c = a + n + 1, e = c + 1;
                        const int corners[2][3] = { { a, e, b }, { a, c, e } };
                        for (const auto& corner : corners) {
                            ClipTriangle& t = scratch.triangles[count++];
                            t = ClipTriangle{};
                            for (int m = 0; m < 3; ++m) {
                                t.index[m] = corner[m];
                                t.vertex[m] = &scratch.vertices[corner[m]];
                            }
                        }
                    }
                }
            }
            AttachScratch(csg, scratch, count, gridVertices);
            if (count > 0 && csg.root != nullptr && csg.ClipTrianglesByTreeWithUV(0, 0, csg.root, -1.0f)
                && TakeInsideTriangles(nullptr, scratch, csg.triangleCount, gridVertices, csg.vertexCount, false)) {
                const ReceiverUV uv(*receiver, rp);
                for (int i = 0; i < csg.vertexCount; ++i) {
                    // Every entry is reset first, so a vertex that is unmarked or no longer fits
                    // keeps -1 instead of an index from an earlier region. That is why a full
                    // buffer continues the loop rather than breaking out.
                    scratch.map[i] = -1;
                    Vertex3D& s = scratch.vertices[i];
                    if (s.mark != 1) {
                        continue;
                    }
                    if (V >= o->vertexCount) {
                        full = true;
                        continue;
                    }
                    const Vector3 P = ProjectOntoPlane(rp.plane, L, s.position);
                    s.work = Length(Sub(P, L)) - Length(Sub(s.position, L));
                    o->SetVertexPositionV(V, &P);
                    // With this flag the first texture coordinates follow the receiver and the
                    // second the spot; without it the spot takes the first set and the vertices
                    // are white.
                    if (flags & 2) {
                        float pair[2];
                        uv.At(P, pair);
                        o->SetVertexTexCoord(V, pair[0], pair[1]);
                        o->SetVertexTexCoord2(V, s.uv0[0], s.uv0[1]);
                    } else {
                        o->SetVertexTexCoord(V, s.uv0[0], s.uv0[1]);
                        o->SetVertexColorRGB(V, 1.0f, 1.0f, 1.0f);
                    }
                    scratch.map[i] = V++;
                }
                full = !EmitClippedTriangles(o, scratch.triangles, csg.triangleCount, scratch.map, csg.vertexCount, &T,
                           scratch.vertices, -h)
                    || full;
            }
            csg.FreeTreeAndPlanes();
        }
        // Groups that added no triangles get no batch. Going from 10 to 14 triangles gives the
        // index range 30 to 42, and the next batch starts where this one ends.
        if ((flags & 2) && T > lastEnd) {
            const DrawBatch batch = { 3 * lastEnd, 3 * T, firstVertex, V, (int16_t)group->value.firstKeyPart,
                (int16_t)boundTexture[0], -1, 0, 0, 0 };
            o->drawBatches.Append(batch);
            lastEnd = T;
            firstVertex = V;
        }
    }
    if (full) {
        fprintf(stderr, "%s: the projection object is full, the rest dropped\n", operation);
    }
    IdentityWorld(this);
    UnlockTarget(o, V, T);
    // A nonzero "E" draws the triangles now; otherwise they stay in the object with their batches.
    if (T > 0 && GetVariable("E") != 0) {
        // Without region batches the spot is drawn whole: a batch walk would find none to draw.
        if (!(flags & 2)) {
            o->alternatePath = 0;
        }
        DrawWithBias(this, o, T);
    } else if (!(flags & 2) && T > 0) {
        // Without flag 2 the group loop never moved lastEnd or firstVertex, so this one batch
        // spans everything the call added.
        const DrawBatch batch = { 3 * lastEnd, 3 * T, firstVertex, V, (int16_t)boundTexture[0], 0, -1, 0, 1, 0 };
        o->drawBatches.Append(batch);
    }
    groups.Clear();
}
