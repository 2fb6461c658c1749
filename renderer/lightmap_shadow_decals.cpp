// Shadow decals on lightmapped face regions: only regions whose reference face has the light
// baked into its lightmap receive the occluder's shadow, with the region's texture coordinates
// and coordinates in the lightmap atlas of the face's other lights, so that drawing them takes
// this light's share out of the lightmap. Each region keeps its light solid per light number.
// The object is only filled; the caller draws it batch by batch.
#include <cmath>
#include <cstdio>

#include "renderer/region_builders.h"
#include "solid/csg_context.h"

using namespace shadow;

namespace {

// The region's tag is its attribute; the key packs the saved tag, the tag and the material,
// whose low 12 bits come back out of it.
int LightmapKey(const FaceRegion& region, int* first, int* second)
{
    const uint32_t key
        = ((uint32_t)(uint16_t)region.savedTag * 65536u + (uint32_t)(uint16_t)region.attribute) * 4096u
        + (uint32_t)(uint16_t)region.material;
    *first = (int)(key & 0xFFFu);
    *second = (int)((key / 4096u) % 65536u);
    return (int)key;
}

// Atlas entry of the lights left on the face once the current light is taken out, by their
// bits: none left takes entry 0.
constexpr int ENTRY_OF_BITS[8] = { -1, 0, 2, 3, 4, 5, 6, 7 };

// The solid of the region for the light: the one kept in the region's cache, or one built
// and added to it.
CCSGContext* RegionSolid(FaceRegion* region, int light, CObject3D* receiver, const Vector3& L)
{
    if (region->contexts == nullptr) {
        region->contexts = new CCSGContextList;
    }
    CCSGContextList::Node* node = region->contexts->Find(light);
    if (node == nullptr) {
        region->contexts->AddKey(light);
        node = region->contexts->last;
        node->value.BuildRegionShadowTree(-1.0f, receiver, region, 1.0f, L.x, L.y, L.z);
    }
    return &node->value;
}

bool LoopsHaveVertices(const FaceRegion& region)
{
    if (region.loops == nullptr) {
        return false;
    }
    for (const CListNode<CPolygon>* loop = region.loops->first; loop != nullptr; loop = loop->next) {
        if (loop->value.loop.count <= 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CRenderContext::BuildLightmapShadowDecals(int light, CObject3D* occluder, CObjectInstance* instance, int flags)
{
    const char* operation = "BuildLightmapShadowDecals";
    CObject3D* receiver;
    CObject3D* used;
    Vector3 L;
    if (!ShadowDecalInputs(this, light, occluder, instance, operation, &receiver, &L, &used)) {
        return;
    }
    CRenderObject* o = projectionObject;
    if (flags & 0x10) {
        o->drawBatches.Clear();
        o->alternatePath = 0;
    }
    instance->UpdateWorldFaces();
    const Vector3 C = PlaceOccluder(this, occluder, used, receiver, L, 0.33333334f);
    float pyramid[15];
    ShadowPyramid(C, used->cachedRadius, L, 1.0f, 5.0f, 0.25f, pyramid);
    const CFaceRegionPointerList* regions
        = instance->spatialIndex.regionTree.CollectRegionsInVolume(pyramid, instance->worldMatrix);

    const Scratch& scratch = BuilderScratch();
    int V = 0, T = 0;
    if (!(flags & 0x10)) {
        AppendPosition(o, &V, &T);
    }
    int lastEnd = T, groupStart = V;
    LockTarget(o);
    for (int v = 0; v < used->vertexCount; ++v) {
        scratch.vertices[v].position = used->vertices[v].position;
        scratch.vertices[v].transformedPosition = used->vertices[v].transformedPosition;
    }
    CFaceGroupList groups;
    GroupRegions(regions, &groups, LightmapKey);
    // One block of the atlas in texture coordinates. A page is 128 texels wide, so a block is
    // its side over 128, as the lightmap pairs of built render objects take it: over 256 the
    // shadow would sample the lightmap at half its place and size, on texels of other faces.
    const float k = (float)g_LightmapBlockSize / 128.0f;
    const bool thirdPair = (o->flags & 0x400) && (o->layout == 7 || o->layout == 9);
    CList<LightmapEntry>& atlas = lightmapPageList;
    bool full = false;
    for (CFaceGroupList::Node* group = groups.first; group != nullptr; group = group->next) {
        const int base = group->value.secondKeyPart;
        int page2 = 0, page3 = 0, layer = 0;
        for (CListNode<FaceRegion*>* node = group->value.regions.first; node != nullptr; node = node->next) {
            FaceRegion* region = node->value;
            RegionPlane rp;
            if (atlas.count <= 0 || !ReferencePlane(*receiver, *region, true, 0.33333334f, &rp)) {
                continue;
            }
            const Face3D& F = receiver->faces[rp.face];
            // Only the three bits that go with the light bytes choose the entry: higher tag bits
            // would index past the eight-entry choice table.
            int bits = F.tag & 7;
            bool matched = false;
            for (int j = 0; j < 3; ++j) {
                const int bit = 1 << j;
                if (F.lightNumbers[j] == light && (bits & bit)) {
                    bits -= bit;
                    matched = true;
                }
            }
            const LightmapEntry& E2 = atlas.GetAt(ENTRY_OF_BITS[bits] < 0 ? 0 : base + ENTRY_OF_BITS[bits])->value;
            const LightmapEntry& E3 = atlas.GetAt(base + 1)->value;
            page2 = E2.page;
            page3 = E3.page;
            layer = F.layer;
            if (full || !matched || !(Dot(Sub(rp.c, L), rp.n) < 0.0f) || !LoopsHaveVertices(*region)
                || !MarkFrontOfPlane(used, rp.plane, L)) {
                continue;
            }
            CCSGContext* csg = RegionSolid(region, light, receiver, L);
            for (int v = 0; v < used->vertexCount; ++v) {
                scratch.vertices[v].mark = 0;
            }
            const int count = CollectShadowTriangles(*used, scratch, true);
            AttachScratch(*csg, scratch, count, used->vertexCount);
            const bool any = count > 0 && csg->root != nullptr && csg->ClipTrianglesByTree(0, 0, csg->root, -1.0f)
                && TakeInsideTriangles(used, scratch, csg->triangleCount, used->vertexCount, csg->vertexCount, true);
            const int vertexCount = csg->vertexCount, triangleCount = csg->triangleCount;
            // The cached context keeps its tree, not the scratch arrays.
            csg->triangles = nullptr;
            csg->vertexArray = nullptr;
            csg->triangleCount = csg->vertexCount = 0;
            csg->triangleCapacity = csg->vertexCapacity = 0;
            if (!any) {
                continue;
            }
            const TriangleWeights weights(rp.q, rp.n);
            const float* uv0[3] = { receiver->vertices[F.index[0]].uv0, receiver->vertices[F.index[1]].uv0,
                receiver->vertices[F.index[2]].uv0 };
            const float* uv1[3] = { receiver->vertices[F.index[0]].uv1, receiver->vertices[F.index[1]].uv1,
                receiver->vertices[F.index[2]].uv1 };
            for (int i = 0; i < vertexCount; ++i) {
                Vertex3D& v = scratch.vertices[i];
                if (v.mark == 1) {
                    const Vector3 P = ProjectOntoPlane(rp.plane, L, v.transformedPosition);
                    v.work = Length(Sub(P, L)) - Length(Sub(v.transformedPosition, L));
                    v.transformedPosition = P;
                }
            }
            const float size = (float)F.lightmapSize * k;
            for (int i = 0; i < vertexCount; ++i) {
                scratch.map[i] = -1;
                const Vertex3D& v = scratch.vertices[i];
                if (v.mark != 1 || !(v.work > -0.01f)) {
                    continue;
                }
                if (V >= o->vertexCount) {
                    full = true;
                    continue;
                }
                const Vector3 P = v.transformedPosition;
                float s, r, pair[2], lightmap[2];
                weights.At(P, &s, &r);
                Interpolate(uv0[0], uv0[1], uv0[2], s, r, pair);
                Interpolate(uv1[0], uv1[1], uv1[2], s, r, lightmap);
                o->SetVertexPositionV(V, &P);
                o->SetVertexTexCoord(V, pair[0], pair[1]);
                o->SetVertexTexCoord2(V, E2.column * k + E2.subColumn * k * 0.25f + lightmap[0] * size * 0.25f,
                    E2.row * k + E2.subRow * k * 0.25f + lightmap[1] * size * 0.25f);
                if (thirdPair) {
                    o->SetVertexTexCoord3(V, E3.column * k + E3.subColumn * k * 0.25f + lightmap[0] * size * 0.25f,
                        E3.row * k + E3.subRow * k * 0.25f + lightmap[1] * size * 0.25f);
                }
                scratch.map[i] = V++;
            }
            full = !EmitClippedTriangles(o, scratch.triangles, triangleCount, scratch.map, vertexCount, &T,
                       scratch.vertices, -0.01f)
                || full;
        }
        if (T > lastEnd) {
            const DrawBatch batch = { 3 * lastEnd, 3 * T, groupStart, V, (int16_t)group->value.firstKeyPart, 0,
                (int16_t)page2, (int16_t)page3, (int16_t)layer, 0 };
            o->drawBatches.Append(batch);
            lastEnd = T;
            groupStart = V;
        }
    }
    if (full) {
        fprintf(stderr, "%s: the projection object is full, the rest dropped\n", operation);
    }
    UnlockTarget(o, V, T);
    o->alternatePath = 1;
    groups.Clear();
}
