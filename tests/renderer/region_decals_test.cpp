// Decals on face regions (shadows, split shadows, light spots, projector meshes, lightmap
// shadows), and the pixels every decal family leaves before and after a lost device.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "mesh/object_instance.h"
#include "shadow_test_fixture.h"
#include "solid/csg_context.h"

namespace {

struct Quad {
    float x0, x1, z0, z1, y;
};

// Quads facing up, each on vertices of its own (so each is a region of its own), of material
// 3 and region attribute 4; both texture pairs map the 8 x 8 square around the origin to 0..1.
void Quads(CObject3D& mesh, std::initializer_list<Quad> quads)
{
    const int n = (int)quads.size();
    mesh.Allocate(4 * n, 2 * n);
    int q = 0;
    for (const Quad& r : quads) {
        const float corners[4][2] = { { r.x0, r.z0 }, { r.x0, r.z1 }, { r.x1, r.z1 }, { r.x1, r.z0 } };
        for (int k = 0; k < 4; ++k) {
            Vertex3D& v = mesh.vertices[4 * q + k];
            v.SetPosition(corners[k][0], r.y, corners[k][1]);
            v.normal = Vector3{ 0.0f, 1.0f, 0.0f };
            v.uv0[0] = v.uv1[0] = (corners[k][0] + 4.0f) / 8.0f;
            v.uv0[1] = v.uv1[1] = (corners[k][1] + 4.0f) / 8.0f;
        }
        mesh.SetTriangleFace(2 * q, 4 * q, 4 * q + 2, 4 * q + 1);
        mesh.SetTriangleFace(2 * q + 1, 4 * q, 4 * q + 3, 4 * q + 2);
        for (int f = 2 * q; f < 2 * q + 2; ++f) {
            mesh.faces[f].normal = Vector3{ 0.0f, 1.0f, 0.0f };
            mesh.faces[f].material = 3;
            mesh.faces[f].attribute2 = 5;
        }
        ++q;
    }
    mesh.LinkFaceVertices();
}

class RegionDecalTest : public ShadowBuilderTest {
protected:
    CObject3D occluder;
    CObjectInstance instance;

    void SetUp() override
    {
        OpenWithStencil(false);
        Triangle(occluder, 1.0f);
        context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
        context->SetAmbient(0.5f, 0.5f, 0.5f);
        context->SetVariable("E", 0);
    }
    void TearDown() override
    {
        instance.spatialIndex.regionTree.Free();
        occluder.Free();
        ShadowBuilderTest::TearDown();
    }
    void Regions(std::initializer_list<Quad> quads)
    {
        Quads(mesh, quads);
        instance.BuildRegionTree(&mesh, 4, 0.0f, 0.0f);
        instance.UpdateWorldFaces();
    }
    static std::vector<DrawBatch> Batches(const CRenderObject* o)
    {
        std::vector<DrawBatch> out;
        for (auto* n = o->drawBatches.first; n; n = n->next) {
            out.push_back(n->value);
        }
        return out;
    }
    // Area of the emitted triangles seen from above; every triangle's turn in x-z is checked
    // against `sign` (none turned the other way) unless it is 0.
    static float Area(const CRenderObject* o, float sign)
    {
        float area = 0.0f;
        for (int k = 0; k + 2 < o->drawIndexCount; k += 3) {
            const Vector3 a = Position(o, (int)Index(o, k)), b = Position(o, (int)Index(o, k + 1)),
                          c = Position(o, (int)Index(o, k + 2));
            const float turn = 0.5f * ((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
            if (sign != 0.0f) {
                EXPECT_GE(turn * sign, 0.0f) << "triangle " << k / 3;
            }
            area += fabsf(turn);
        }
        return area;
    }
    // Every vertex on y = -1 with its first pair (or second) mapping the 8 x 8 square.
    static void ExpectOnFloorWithFloorPairs(const CRenderObject* o, VertexField field = VFIELD_UV0)
    {
        for (int k = 0; k < o->drawVertexCount; ++k) {
            const Vector3 p = Position(o, k);
            EXPECT_NEAR(p.y, -1.0f, 1e-5f);
            float uv[2];
            ReadVertex(o, k, GetVertexFieldOffset(o->layout, field), uv, sizeof uv);
            EXPECT_NEAR(uv[0], (p.x + 4.0f) / 8.0f, 1e-4f);
            EXPECT_NEAR(uv[1], (p.z + 4.0f) / 8.0f, 1e-4f);
        }
    }
};

// The source triangle turns positively in x-z; decals come out with corners (i0, i2, i1).
constexpr float REVERSED = -1.0f;

TEST_F(RegionDecalTest, ShadowDecalsCoverTheShadowRegionByRegionWithOneBatchEach)
{
    // Two halves of the floor: the triangle's shadow (area 2 x 1.5², 4.5) falls across both.
    Regions({ { -4, 0, -4, 4, -1 }, { 0, 4, -4, 4, -1 } });
    ASSERT_EQ(instance.spatialIndex.regionTree.regionList->count, 2);
    const CRenderObject* o = context->projectionObject;
    using Member = void (CRenderContext::*)(int, CObject3D*, CObjectInstance*);
    for (const Member member : { &CRenderContext::DrawRegionShadowDecals, &CRenderContext::DrawSplitRegionShadowDecals }) {
        SCOPED_TRACE(member == &CRenderContext::DrawRegionShadowDecals ? "clipped" : "split");
        (context->*member)(0, &occluder, &instance);
        ExpectOnFloorWithFloorPairs(o);
        EXPECT_NEAR(Area(o, REVERSED), 4.5f, 1e-3f);
        const std::vector<DrawBatch> b = Batches(o);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0].firstIndex, 0);
        EXPECT_EQ(b[1].firstIndex, b[0].endIndex);
        EXPECT_EQ(b[1].endIndex, o->drawIndexCount);
        for (const DrawBatch& batch : b) {
            EXPECT_EQ(batch.texture, 3);
            EXPECT_EQ(batch.lightmapPage, 4);
            EXPECT_EQ(batch.layer, 0);
        }
        EXPECT_EQ(o->alternatePath, 1);
        // A face split by the first region's solid is offered to the second: neither marks it.
        EXPECT_EQ(occluder.faces[0].shadowUsed, 0);
    }
}

TEST_F(RegionDecalTest, AFaceUsedWholeIsNotOfferedAgainAndAverted)
{
    // Two floors one above the other: the triangle lies whole in both regions' solids.
    Regions({ { -4, 4, -4, 4, -1 }, { -4, 4, -4, 4, -3 } });
    const CRenderObject* o = context->projectionObject;
    context->DrawRegionShadowDecals(0, &occluder, &instance);
    EXPECT_EQ(o->drawIndexCount, 3);
    EXPECT_EQ(o->drawBatches.count, 1);
    EXPECT_EQ(occluder.faces[0].shadowUsed, 1);
    // A light below both floors: no region is turned to it, nothing is added.
    context->SetPointLight(0, Vector3{ 0.0f, -9.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    for (const auto member : { &CRenderContext::DrawRegionShadowDecals, &CRenderContext::DrawSplitRegionShadowDecals }) {
        (context->*member)(0, &occluder, &instance);
        EXPECT_EQ(o->drawIndexCount, 0);
        EXPECT_EQ(o->drawBatches.count, 0);
    }
}

TEST_F(RegionDecalTest, SplitDecalsDropPiecesBeyondTheRegionPlane)
{
    Regions({ { -4, 4, -4, 4, -1 } });
    // The triangle's third corner reaches 2 below the floor, inside the region's solid: the
    // split decals drop the triangle that uses it, the clipped decals keep it.
    occluder.vertices[2].SetPosition(0.0f, -3.0f, 1.0f);
    occluder.faces[0].normal = Vector3{ 0.0f, -1.0f, -2.0f }; // turned away from the light
    const CRenderObject* o = context->projectionObject;
    occluder.faces[0].shadowUsed = 1;   // the split decals leave this mark of the region decals alone
    context->DrawSplitRegionShadowDecals(0, &occluder, &instance);
    EXPECT_EQ(o->drawIndexCount, 0);
    EXPECT_EQ(occluder.faces[0].shadowUsed, 1);
    context->DrawRegionShadowDecals(0, &occluder, &instance);
    EXPECT_EQ(o->drawIndexCount, 3);
}

TEST_F(RegionDecalTest, LightSpotsOnRegionsAccumulateAndBatchByRegionGroup)
{
    Regions({ { -4, 4, -4, 4, -1 } });
    SolidTexture(1, 4, 255, 255, 255);
    context->BindTexture(1);
    const CRenderObject* o = context->projectionObject;
    // Light straight above: the spot is the square of half side 1 around the spot's centre,
    // with or without the pyramid.
    for (const int flags : { 1, 1 | 4 }) {
        SCOPED_TRACE(flags);
        context->ProjectLightSpotOnRegions(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &instance, 4, flags);
        EXPECT_NEAR(Area(o, 0.0f), 4.0f, 1e-3f);
        for (int k = 0; k < o->drawVertexCount; ++k) {
            const Vector3 p = Position(o, k);
            EXPECT_NEAR(p.y, -1.0f, 1e-5f);
            EXPECT_LE(fmaxf(fabsf(p.x), fabsf(p.z)), 1.0f + 1e-4f);
        }
        // With "E" = 0 one closing batch of the bound texture keeps the spot for later.
        const std::vector<DrawBatch> b = Batches(o);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].texture, 1);
        EXPECT_EQ(b[0].layer, 1);
        EXPECT_EQ(b[0].endIndex, o->drawIndexCount);
    }
    // Region pairs: a batch per group; a second spot without flag 1 follows the first.
    context->ProjectLightSpotOnRegions(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &instance, 4, 1 | 2);
    const int first = o->drawIndexCount, firstVertices = o->drawVertexCount;
    ExpectOnFloorWithFloorPairs(o);
    context->ProjectLightSpotOnRegions(0, 2.0f, -1.0f, 2.0f, 1.0f, 1.0f, &instance, 4, 2);
    EXPECT_EQ(o->drawIndexCount, 2 * first);
    const std::vector<DrawBatch> b = Batches(o);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].texture, 3);
    EXPECT_EQ(b[0].texture2, 1);
    EXPECT_EQ(b[1].firstIndex, first);
    EXPECT_EQ(b[1].minVertex, firstVertices);
    EXPECT_EQ(b[1].vertexEnd, 2 * firstVertices);
    // A spot whose grid is not wholly in front of the region's plane adds nothing.
    context->ProjectLightSpotOnRegions(0, 0.0f, -3.0f, 0.0f, 1.0f, 1.0f, &instance, 4, 1);
    EXPECT_EQ(o->drawIndexCount, 0);

    // A light from the side (|D.y| below 0.9): with the pyramid the quad runs from the spot's
    // centre across 2U, so the spot moves by about U; without it, it stays centred.
    const Vector3 L{ 0.0f, 4.0f, -3.0f }, spot{ 0.0f, -1.0f, 0.0f };
    context->SetPointLight(0, L, 1, 1, 1, 0.1f, 100.0f);
    const Vector3 U = ComputePerpendicular(Normalized(spot - L), 0) * 0.4f;
    for (const int flags : { 1, 1 | 4 }) {
        SCOPED_TRACE(flags);
        context->ProjectLightSpotOnRegions(0, spot.x, spot.y, spot.z, 0.4f, 0.4f, &instance, 4, flags);
        ASSERT_GT(o->drawVertexCount, 0);
        Vector3 mean{ 0.0f, 0.0f, 0.0f };
        for (int k = 0; k < o->drawVertexCount; ++k) {
            mean = mean + Position(o, k);
        }
        mean = mean * (1.0f / (float)o->drawVertexCount);
        // The quad's centre, T or T + U, seen from the light on the floor.
        const Vector3 centre = (flags & 4) ? spot + U : spot;
        const Vector3 expected = L + (centre - L) * ((L.y + 1.0f) / (L.y - centre.y));
        EXPECT_NEAR(mean.x, expected.x, 0.1f);
        EXPECT_NEAR(mean.z, expected.z, 0.1f);
    }
}

TEST_F(RegionDecalTest, ProjectorPiecesKeepTheirPairsAndAccumulate)
{
    Regions({ { -4, 4, -4, 4, -1 } });
    CObject3D projector;
    Triangle(projector, 0.0f);
    projector.position = Vector3{ 0.0f, 1.0f, 0.0f };
    for (int v = 0; v < 3; ++v) {
        projector.vertices[v].uv0[0] = (float)v;
        projector.vertices[v].uv0[1] = 0.5f;
    }
    const CRenderObject* o = context->projectionObject;
    context->DrawRegionProjection(0, &projector, &instance, 1);
    ASSERT_EQ(o->drawIndexCount, 3);
    // From height 5 through height 1 onto -1: 1.5 times as far out, the projector's pairs.
    const float corners[3][2] = { { -1.5f, -1.5f }, { 1.5f, -1.5f }, { 0.0f, 1.5f } };
    for (int k = 0; k < 3; ++k) {
        const Vector3 p = Position(o, k);
        EXPECT_NEAR(p.x, corners[k][0], 1e-4f);
        EXPECT_NEAR(p.y, -1.0f, 1e-5f);
        EXPECT_NEAR(p.z, corners[k][1], 1e-4f);
        float uv[2];
        ReadVertex(o, k, GetVertexFieldOffset(o->layout, VFIELD_UV0), uv, sizeof uv);
        EXPECT_FLOAT_EQ(uv[0], (float)k);
    }
    EXPECT_NEAR(Area(o, REVERSED), 4.5f, 1e-3f);
    // With flag 2 the first pair is the region's; appended without flag 1.
    context->DrawRegionProjection(0, &projector, &instance, 2);
    EXPECT_EQ(o->drawIndexCount, 6);
    const std::vector<DrawBatch> b = Batches(o);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].firstIndex, 3);
    EXPECT_EQ(b[1].minVertex, 3);
    EXPECT_EQ(b[1].texture, 3);
    const Vector3 p = Position(o, 3);
    float uv[2];
    ReadVertex(o, 3, GetVertexFieldOffset(o->layout, VFIELD_UV0), uv, sizeof uv);
    EXPECT_NEAR(uv[0], (p.x + 4.0f) / 8.0f, 1e-4f);
    projector.Free();
}

class LightmapDecalTest : public RegionDecalTest {
protected:
    CRenderObject* target = nullptr;

    void SetUp() override
    {
        RegionDecalTest::SetUp();
        // Entries 0, 1 and 2 of the atlas, each at its own place.
        for (int e = 0; e < 3; ++e) {
            LightmapEntry entry = {};
            entry.page = 10 + e;
            entry.column = e + 1;
            entry.row = 2 * e;
            entry.subColumn = e;
            entry.subRow = 3 - e;
            entry.width = entry.height = 4;
            context->lightmapPageList.Append(entry);
        }
        // One region (attribute 0: its entries start at 0), the light 0 and the light 7 baked.
        Quads(mesh, { { -4, 4, -4, 4, -1 } });
        for (int f = 0; f < 2; ++f) {
            mesh.faces[f].attribute2 = 1;
        }
        instance.BuildRegionTree(&mesh, 4, 0.0f, 0.0f);
        Bake(3, 0);
        target = context->projectionObject = context->builtInObjects[3];
    }
    void TearDown() override
    {
        context->projectionObject = context->builtInObjects[2];
        context->lightmapPageList.Clear();
        RegionDecalTest::TearDown();
    }
    void Bake(int16_t bits, uint8_t firstLight)
    {
        for (int f = 0; f < 2; ++f) {
            mesh.faces[f].tag = bits;
            mesh.faces[f].lightNumbers[0] = firstLight;
            mesh.faces[f].lightNumbers[1] = 7;
            mesh.faces[f].lightmapSize = 4;
            mesh.faces[f].layer = 1;
            mesh.faces[f].lightmapCell = 2;
            mesh.faces[f].lightmapCell2 = 1;
        }
    }
    // The second and third pairs that a render object built from the floor gives its corner
    // vertices (-4, -4) and (4, 4); atlas pairs are linear across a face in between.
    void FloorPairs(float out[2][2][2])
    {
        CRenderObject* built = context->CreateRenderObject(&mesh, 0x200 | 0x400 | 0x87);
        ASSERT_NE(built, nullptr);
        for (int k = 0; k < built->vertexCount; ++k) {
            float p[3];
            ReadVertex(built, k, 0, p, sizeof p);
            if (fabsf(fabsf(p[0]) - 4.0f) > 1e-6f || p[0] != p[2]) {
                continue;
            }
            const int which = p[0] > 0.0f ? 1 : 0;
            for (int pair = 0; pair < 2; ++pair) {
                ReadVertex(built, k, GetVertexFieldOffset(built->layout, pair == 0 ? VFIELD_UV1 : VFIELD_UV2),
                    out[which][pair], sizeof out[0][0]);
            }
        }
        built->Release();
        delete built;
    }
};

TEST_F(LightmapDecalTest, AtlasPairsEqualTheBuiltObjectsAndTheSolidIsKept)
{
    float corner[2][2][2] = {};
    FloorPairs(corner);
    context->BuildLightmapShadowDecals(0, &occluder, &instance, 0x10);
    ASSERT_EQ(target->drawIndexCount, 3);
    ASSERT_GE(GetVertexFieldOffset(target->layout, VFIELD_UV2), 0);
    for (int k = 0; k < target->drawVertexCount; ++k) {
        const Vector3 p = Position(target, k);
        const float at[2] = { (p.x + 4.0f) / 8.0f, (p.z + 4.0f) / 8.0f };
        for (int pair = 0; pair < 2; ++pair) {
            float uv[2];
            ReadVertex(target, k, GetVertexFieldOffset(target->layout, pair == 0 ? VFIELD_UV1 : VFIELD_UV2), uv,
                sizeof uv);
            for (int c = 0; c < 2; ++c) {
                EXPECT_NEAR(uv[c], corner[0][pair][c] + at[c] * (corner[1][pair][c] - corner[0][pair][c]), 1e-5f);
            }
        }
    }
    ExpectOnFloorWithFloorPairs(target);
    std::vector<DrawBatch> b = Batches(target);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].texture, 3);
    EXPECT_EQ(b[0].lightmapPage, 12);  // light 7 left: entry 2
    EXPECT_EQ(b[0].lightmapPage2, 11); // entry 1
    EXPECT_EQ(b[0].layer, 1);
    EXPECT_EQ(b[0].minVertex, 0);
    EXPECT_EQ(b[0].vertexEnd, 3);
    EXPECT_EQ(target->alternatePath, 1);

    // A second call for the same light keeps the region's solid and appends.
    const CFaceRegionPointerList* offered = instance.spatialIndex.regionTree.volumeResult;
    ASSERT_NE(offered, nullptr);
    ASSERT_EQ(offered->count, 1);
    FaceRegion* region = offered->first->value;
    ASSERT_NE(region->contexts, nullptr);
    ASSERT_EQ(region->contexts->count, 1);
    const SolidTreeNode* solid = region->contexts->first->value.root;
    ASSERT_NE(solid, nullptr);
    context->BuildLightmapShadowDecals(0, &occluder, &instance, 0);
    EXPECT_EQ(region->contexts->count, 1);
    EXPECT_EQ(region->contexts->first->value.root, solid);
    EXPECT_EQ(target->drawIndexCount, 6);
    b = Batches(target);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].firstIndex, 3);
    EXPECT_EQ(b[1].minVertex, 3);
}

TEST_F(LightmapDecalTest, OnlyFacesCarryingTheLightReceiveAndAFullObjectTakesNoMore)
{
    struct Case {
        int16_t bits;
        uint8_t firstLight;
        int indices;
        int page;
    };
    // Not baked with light 0, or with its bit clear: nothing. Only light 0 baked: entry 0. Tag
    // bits above the three light bits do not change the entry.
    for (const Case c : { Case{ 3, 5, 0, 0 }, Case{ 2, 0, 0, 0 }, Case{ 1, 0, 3, 10 }, Case{ 0x7F1, 0, 3, 10 } }) {
        SCOPED_TRACE(c.bits);
        Bake(c.bits, c.firstLight);
        context->BuildLightmapShadowDecals(0, &occluder, &instance, 0x10);
        EXPECT_EQ(target->drawIndexCount, c.indices);
        if (c.indices > 0) {
            ASSERT_EQ(target->drawBatches.count, 1);
            EXPECT_EQ(target->drawBatches.first->value.lightmapPage, c.page);
        }
    }
    // An object whose indices are full up to the last whole triangle takes no more.
    target->drawIndexCount = 3 * (target->indexCount / 3);
    target->drawVertexCount = 100;
    context->BuildLightmapShadowDecals(0, &occluder, &instance, 0);
    EXPECT_EQ(target->drawIndexCount, 3 * (target->indexCount / 3));
    // An empty atlas: nothing.
    context->lightmapPageList.Clear();
    context->BuildLightmapShadowDecals(0, &occluder, &instance, 0x10);
    EXPECT_EQ(target->drawIndexCount, 0);
}

TEST_F(RegionDecalTest, BadInputChangesNothing)
{
    Regions({ { -4, 4, -4, 4, -1 } });
    CObjectInstance faceTreeOnly;
    CObject3D other;
    Quads(other, { { -4, 4, -4, 4, -1 } });
    faceTreeOnly.BuildFaceTree(&other, 4, 0.0f, 0.0f);
    CRenderObject* o = context->projectionObject;
    const std::function<void(int, CObject3D*, CObjectInstance*)> members[] = {
        [&](int l, CObject3D* m, CObjectInstance* i) { context->DrawRegionShadowDecals(l, m, i); },
        [&](int l, CObject3D* m, CObjectInstance* i) { context->DrawSplitRegionShadowDecals(l, m, i); },
        [&](int l, CObject3D* m, CObjectInstance* i) { context->DrawRegionProjection(l, m, i, 1); },
        [&](int l, CObject3D* m, CObjectInstance* i) { context->BuildLightmapShadowDecals(l, m, i, 0x10); },
        [&](int l, CObject3D*, CObjectInstance* i) {
            context->ProjectLightSpotOnRegions(l, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, i, 4, 1);
        },
    };
    for (const auto& member : members) {
        o->drawIndexCount = 3;
        member(1024, &occluder, &instance);
        member(-1, &occluder, &instance);
        member(0, &occluder, nullptr);
        member(0, &occluder, &faceTreeOnly);
        EXPECT_EQ(o->drawIndexCount, 3);
    }
    for (int m = 0; m < 4; ++m) {
        members[m](0, nullptr, &instance);
        EXPECT_EQ(o->drawIndexCount, 3);
    }
    // 100 cells a side fill the scratch triangles: 101 is refused; a grid of no cells lays nothing
    // down but starts the object anew (flag 1).
    struct GridCase {
        int n, indexCount;   // -1: a spot drawn
    };
    for (const GridCase g : { GridCase{ 101, 3 }, GridCase{ 141, 3 }, GridCase{ 100, -1 }, GridCase{ 0, 0 },
             GridCase{ -2, 0 } }) {
        o->drawIndexCount = 3;
        context->ProjectLightSpotOnRegions(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &instance, g.n, 1);
        if (g.indexCount < 0) {
            EXPECT_GT(o->drawIndexCount, 3) << g.n;
        } else {
            EXPECT_EQ(o->drawIndexCount, g.indexCount) << g.n;
        }
    }
    faceTreeOnly.spatialIndex.faceTree.Free();
    other.Free();
}

// An occluder never given arrays casts nothing; the members that start the projection object
// afresh still do.
TEST_F(RegionDecalTest, AnOccluderNeverGivenArraysLeavesAnEmptyProjection)
{
    Regions({ { -4, 4, -4, 4, -1 } });
    CObject3D empty;
    CRenderObject* o = context->projectionObject;
    const std::function<void()> members[] = {
        [&] { context->DrawRegionShadowDecals(0, &empty, &instance); },
        [&] { context->DrawSplitRegionShadowDecals(0, &empty, &instance); },
        [&] { context->DrawRegionProjection(0, &empty, &instance, 1); },
        [&] { context->BuildLightmapShadowDecals(0, &empty, &instance, 0x10); },
    };
    for (const auto& member : members) {
        const DrawBatch stale = { 0, 600, 0, 10, 0, 0, 0, 0, 0, 0 };
        o->drawBatches.Append(stale);
        o->drawIndexCount = 3;
        member();
        EXPECT_EQ(o->drawBatches.count, 0);
        EXPECT_EQ(o->drawIndexCount, 0);
    }
}

// Each decal family drawn over the grey floor: under the shadow the white texture in the
// ambient colour 0.4 (or, for the spot and the projector, in white); the floor outside is
// untouched. After a lost device and its recovery the same draw gives the same pixels.
TEST_F(RegionDecalTest, EveryDecalFamilyDrawsTheSamePixelsAfterALostDevice)
{
    Regions({ { -4, 4, -4, 4, -1 } });
    CObject3D floor, grid, projector;
    FloorMesh(floor);
    floor.faces[0].material = floor.faces[1].material = 3;
    grid.MakeGrid(8.0f, 8.0f, 8);
    grid.position = Vector3{ 0.0f, -1.0f, 0.0f };
    CObjectInstance gridInstance;
    gridInstance.BuildFaceTree(&grid, 4, 0.0f, 0.0f);
    Triangle(projector, 0.0f);
    projector.position = Vector3{ 0.0f, 1.0f, 0.0f };
    context->SetAmbient(0.4f, 0.4f, 0.4f);
    context->SetVariable("E", 1);
    SolidTexture(1, 4, 255, 255, 255);
    SolidTexture(3, 4, 255, 255, 255);
    struct Family {
        const char* name;
        std::function<void()> draw;
        uint32_t shadow;
    };
    const Family families[] = {
        { "faces", [&] { context->DrawShadowDecals(0, &occluder, &floor); }, 0x666666u },
        { "faces by material", [&] { context->DrawShadowDecalsByMaterial(0, &occluder, &floor); }, 0x666666u },
        { "instance", [&] { context->DrawInstanceShadowDecals(0, &occluder, &gridInstance); }, 0x666666u },
        { "regions",
            [&] {
                instance.UpdateWorldFaces();
                context->DrawRegionShadowDecals(0, &occluder, &instance);
            },
            0x666666u },
        { "split regions", [&] { context->DrawSplitRegionShadowDecals(0, &occluder, &instance); }, 0x666666u },
        { "spot on regions",
            [&] { context->ProjectLightSpotOnRegions(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &instance, 4, 1); },
            0xFFFFFFu },
        { "projector on faces", [&] { context->DrawProjectedMesh(0, &projector, &floor); }, 0xFFFFFFu },
        { "projector on regions", [&] { context->DrawRegionProjection(0, &projector, &instance, 1); }, 0xFFFFFFu },
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        uint32_t shadow[2], lit[2];
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(context->BeginFrame());
            Floor();
            context->device->SetRenderState(D3DRS_ZENABLE, FALSE);
            context->BindTexture(1);
            family.draw();
            context->EndFrame();
            shadow[round] = FloorPixel(0.0f, 0.0f);
            lit[round] = FloorPixel(3.0f, 3.0f);
            SimulateDeviceLost(context->device, 0);
            EXPECT_FALSE(context->BeginFrame());
        }
        EXPECT_RGB(shadow[0], family.shadow);
        EXPECT_RGB(lit[0], 0x808080u);
        EXPECT_EQ(shadow[1], shadow[0]);
        EXPECT_EQ(lit[1], lit[0]);
    }
    gridInstance.spatialIndex.faceTree.Free();
    projector.Free();
    grid.Free();
    floor.Free();
}

}  // namespace
