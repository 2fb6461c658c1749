// Shadows built on the processor: planar projections and silhouette volumes, checked in the
// target objects' vertex and index copies and in pixels and stencil read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "mesh/object_instance.h"
#include "renderer/shadow_builders.h"
#include "shadow_test_fixture.h"

namespace {

TEST_F(ShadowBuilderTest, PlanarShadowProjectsFromTheLight)
{
    OpenWithStencil(false);
    Triangle(1.0f);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    struct Case {
        float d;        // plane y = -d
    };
    for (const Case c : { Case{ 0.0f }, Case{ 1.0f } }) {
        context->DrawPlanarShadow(0, &mesh, 0.0f, 1.0f, 0.0f, c.d);
        const CRenderObject* o = context->builtInObjects[1];
        const float t = (5.0f + c.d) / (5.0f - 1.0f);
        const float corners[3][2] = { { -1, -1 }, { 1, -1 }, { 0, 1 } };
        for (int k = 0; k < 3; ++k) {
            const Vector3 p = Position(o, k);
            EXPECT_FLOAT_EQ(p.x, corners[k][0] * t);
            EXPECT_FLOAT_EQ(p.y, c.d);   // y = -d, negated
            EXPECT_FLOAT_EQ(p.z, corners[k][1] * t);
        }
        EXPECT_EQ(o->drawIndexCount, 3);
        EXPECT_EQ(Index(o, 0), 0u);
        EXPECT_EQ(Index(o, 1), 2u);
        EXPECT_EQ(Index(o, 2), 1u);
    }
    // Turned toward the light: no face; a corner beyond the light: no face.
    mesh.faces[0].normal = Vector3{ 0.0f, 1.0f, 0.0f };
    context->DrawPlanarShadow(0, &mesh, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(context->builtInObjects[1]->drawIndexCount, 0);
    mesh.faces[0].normal = Vector3{ 0.0f, -1.0f, 0.0f };
    mesh.vertices[2].SetPosition(0.0f, 6.0f, 1.0f);
    context->DrawPlanarShadow(0, &mesh, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(context->builtInObjects[1]->drawIndexCount, 0);
    EXPECT_EQ(mesh.vertices[2].mark, 1);
    // Bad input draws nothing.
    context->DrawPlanarShadow(1024, &mesh, 0, 1, 0, 0);
    context->DrawPlanarShadow(0, nullptr, 0, 1, 0, 0);
}

TEST_F(ShadowBuilderTest, PlanarShadowLeavesFourTenthsOfTheFloor)
{
    OpenWithStencil(false);
    Triangle(0.0f);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(context->BeginFrame());
        Floor();
        context->device->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Projected onto the floor y = -1, the shadow is emitted with y negated, at y = 1: seen
        // there over the floor, without depth test.
        context->DrawPlanarShadow(0, &mesh, 0.0f, 1.0f, 0.0f, 1.0f);
        context->EndFrame();
        int sx, sy;
        ScreenOf(0.0f, 1.0f, 0.0f, &sx, &sy);
        EXPECT_RGB(Pixel(sx, sy), 0x333333u);
        EXPECT_RGB(FloorPixel(5.0f, 5.0f), 0x808080u);
        SimulateDeviceLost(context->device, 0);
        EXPECT_FALSE(context->BeginFrame());
    }
}

TEST_F(ShadowBuilderTest, PlanarDecalMapsThePlaneAndStartsFromCleanBatches)
{
    OpenWithStencil(false);
    Triangle(1.0f);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->SetAmbient(0.5f, 0.25f, 1.0f);
    CRenderObject* o = context->projectionObject;
    DrawBatch stale = { 0, 600, 0, 10, 0, 0, 0, 0, 0, 0 };
    o->drawBatches.Append(stale);
    o->alternatePath = 1;
    context->SetVariable("E", 0);
    // u along +x from the origin with scale 2 over length 2; v along +z.
    context->DrawPlanarShadowDecal(0, &mesh, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2.0f, 0.5f);
    EXPECT_EQ(o->drawBatches.count, 0);
    EXPECT_EQ(o->alternatePath, 0);
    EXPECT_EQ(o->drawIndexCount, 3);
    float uv[2];
    const int uvOffset = GetVertexFieldOffset(o->layout, VFIELD_UV0);
    ReadVertex(o, 1, uvOffset, uv, sizeof uv);
    EXPECT_FLOAT_EQ(uv[0], 1.25f);     // x = 1.25, scale 2 / |U - O| = 1
    EXPECT_FLOAT_EQ(uv[1], -0.625f);   // z = -1.25, scale 0.5
    uint32_t colour;
    ReadVertex(o, 1, GetVertexFieldOffset(o->layout, VFIELD_COLOUR), &colour, sizeof colour);
    EXPECT_EQ(colour, 0xFF7F3FFFu);
}

TEST_F(ShadowBuilderTest, ACubeLitFromACornerHasSixSilhouetteEdges)
{
    OpenWithStencil(true);
    mesh.MakeBox(1.0f, 1.0f, 1.0f);
    context->SetPointLight(0, Vector3{ 4.0f, 4.0f, 4.0f }, 1, 1, 1, 0.1f, 100.0f);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(context->BeginFrame());
        Floor();
        context->DrawSilhouetteShadowVolume(0, &mesh);
        context->EndFrame();
        EXPECT_EQ(context->builtInObjects[0]->drawVertexCount, 24);
        EXPECT_EQ(context->builtInObjects[0]->drawIndexCount, 36);
        // The ray from the light through the cube's centre meets the floor at (-1, -1, -1).
        EXPECT_EQ(FloorStencil(-1.0f, -1.0f), 1);
        EXPECT_EQ(FloorStencil(2.0f, -2.0f), 0);
        EXPECT_RGB(FloorPixel(-1.0f, -1.0f), 0x808080u);
        SimulateDeviceLost(context->device, 0);
        EXPECT_FALSE(context->BeginFrame());
    }
    EXPECT_EQ(context->GetVariable("C"), 0);
    // Lit from straight above the top face only: four edges.
    context->SetPointLight(0, Vector3{ 0.0f, 10.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    ASSERT_TRUE(context->BeginFrame());
    context->DrawSilhouetteShadowVolume(0, &mesh);
    context->EndFrame();
    EXPECT_EQ(context->builtInObjects[0]->drawVertexCount, 16);
}

// Pairs of triangles folded along a shared edge, one facing up to the light and one down: each
// pair's shared edge is a silhouette edge.
void FoldedPairs(CObject3D& mesh, int pairs)
{
    mesh.Allocate(4 * pairs, 2 * pairs);
    for (int k = 0; k < pairs; ++k) {
        const float x = (float)k * 2.0f;
        mesh.vertices[4 * k].SetPosition(x, 0.0f, 0.0f);
        mesh.vertices[4 * k + 1].SetPosition(x, 0.0f, 1.0f);
        mesh.vertices[4 * k + 2].SetPosition(x + 0.5f, 0.0f, 0.5f);
        mesh.vertices[4 * k + 3].SetPosition(x - 0.5f, 0.0f, 0.5f);
        mesh.SetTriangleFace(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
        mesh.SetTriangleFace(2 * k + 1, 4 * k + 1, 4 * k, 4 * k + 3);
        mesh.faces[2 * k].normal = Vector3{ 0.0f, 1.0f, 0.0f };
        mesh.faces[2 * k + 1].normal = Vector3{ 0.0f, -1.0f, 0.0f };
    }
}

TEST_F(ShadowBuilderTest, SilhouetteEdgesAndTheCullingLeftSet)
{
    OpenWithStencil(true);
    CRenderObject* o = context->builtInObjects[0];
    const int edgeRoom = std::min(o->vertexCount / 4, o->indexCount / 6);
    DWORD cull = 0;
    struct Case {
        const char* name;
        int pairs;      // folded pairs; 0 for a lone triangle facing the light (an open border),
                        // -1 for a mesh never given arrays
        int culling;    // "C", -1 for missing
        int edges;
        DWORD cullAfter;   // 0: the culling state is left as it was
    };
    const Case cases[] = {
        { "open border", 0, -1, 0, 0 },
        { "mesh never given arrays", -1, 0, 0, 0 },
        { "folded pairs, C set", 3, 1, 3, D3DCULL_CCW },
        { "folded pairs, C 0", 3, 0, 3, D3DCULL_CW },
        { "more edges than the volume holds", edgeRoom + 60, 0, edgeRoom, D3DCULL_CW },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh.Free();
        if (c.pairs < 0) {
            mesh = CObject3D();
        } else if (c.pairs == 0) {
            Triangle(0.0f);
            mesh.faces[0].normal = Vector3{ 0.0f, 1.0f, 0.0f };
        } else {
            FoldedPairs(mesh, c.pairs);
        }
        if (c.culling >= 0) {
            context->SetVariable("C", c.culling);
        }
        o->drawVertexCount = o->drawIndexCount = 24;
        context->SetPointLight(0, Vector3{ 0.0f, 100.0f, 0.0f }, 1, 1, 1, 0.1f, 1000.0f);
        ASSERT_TRUE(context->BeginFrame());
        context->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        context->DrawSilhouetteShadowVolume(0, &mesh);
        context->device->GetRenderState(D3DRS_CULLMODE, &cull);
        context->EndFrame();
        EXPECT_EQ(o->drawVertexCount, 4 * c.edges);
        EXPECT_EQ(o->drawIndexCount, 6 * c.edges);
        EXPECT_EQ(cull, c.cullAfter != 0 ? c.cullAfter : (DWORD)D3DCULL_NONE);
        EXPECT_NE(context->FindVariable("C"), nullptr);
        if (c.edges > 0) {
            // The first quad stands on the first pair's shared edge, extruded six times as far
            // from the light.
            EXPECT_FLOAT_EQ(Position(o, 0).z, 0.0f);
            EXPECT_FLOAT_EQ(Position(o, 1).z, 1.0f);
            EXPECT_FLOAT_EQ(Position(o, 2).y, -500.0f);
        }
    }
}

TEST_F(ShadowBuilderTest, WithoutAStencilBufferNothingChanges)
{
    OpenWithStencil(false);
    mesh.MakeBox(1.0f, 1.0f, 1.0f);
    mesh.vertices[0].transformedPosition = Vector3{ 9.0f, 9.0f, 9.0f };
    context->SetPointLight(0, Vector3{ 4.0f, 4.0f, 4.0f }, 1, 1, 1, 0.1f, 100.0f);
    const int before = context->builtInObjects[0]->drawVertexCount;
    context->DrawSilhouetteShadowVolume(0, &mesh);
    EXPECT_EQ(context->builtInObjects[0]->drawVertexCount, before);
    EXPECT_EQ(mesh.vertices[0].transformedPosition.x, 9.0f);
}

TEST_F(ShadowBuilderTest, FaceVolumesWithNoFaceStillRewriteTheStencil)
{
    OpenWithStencil(true);
    context->SetPointLight(0, Vector3{ 0.0f, 10.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    Matrix4x4 identity;
    for (const bool empty : { false, true }) {
        SCOPED_TRACE(empty ? "mesh never given arrays" : "cube beside the segment");
        mesh.Free();
        mesh = CObject3D();
        if (!empty) {
            mesh.MakeBox(1.0f, 1.0f, 1.0f);
        }
        ASSERT_TRUE(context->BeginFrame());
        Floor();
        // The segment from the light to a point beside the cube crosses no face.
        context->DrawFaceShadowVolumes(0, &mesh, identity, identity, 5.0f, 0.0f, 5.0f, -3.0f);
        context->EndFrame();
        EXPECT_EQ(FloorStencil(0.0f, 0.0f), 1);
        EXPECT_EQ(FloorStencil(3.0f, 2.0f), 1);
    }
}

TEST_F(ShadowBuilderTest, FaceVolumesTakeTheFacesBetweenThePointAndTheLight)
{
    OpenWithStencil(true);
    // Facing down, its corners turned clockwise as seen from below (the side its normal faces).
    Triangle(0.0f);
    mesh.SetTriangleFace(0, 0, 2, 1);
    Matrix4x4 identity;
    struct Case {
        const char* name;
        float lightY;
        float point[3];
        int tag;
    };
    const Case cases[] = {
        { "light behind the face, segment through it", 5.0f, { 0.0f, -3.0f, 0.0f }, 1 },
        { "segment beside the face", 5.0f, { 5.0f, -3.0f, 5.0f }, 0 },
        { "light in front of the face", -5.0f, { 0.0f, 3.0f, 0.0f }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context->SetPointLight(0, Vector3{ 0.0f, c.lightY, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
        ASSERT_TRUE(context->BeginFrame());
        Floor();
        context->DrawFaceShadowVolumes(0, &mesh, identity, identity, c.point[0], c.point[1], c.point[2], 2.0f);
        DWORD cull = 0, stencilPass = 0;
        context->device->GetRenderState(D3DRS_CULLMODE, &cull);
        context->device->GetRenderState(D3DRS_STENCILPASS, &stencilPass);
        context->EndFrame();
        EXPECT_EQ(mesh.faces[0].tag, c.tag);
        // The fourth pass's states stay set: counted down, culling mode 5.
        EXPECT_EQ(cull, (DWORD)D3DCULL_CCW);
        EXPECT_EQ(stencilPass, (DWORD)D3DSTENCILOP_DECR);
    }
}

TEST_F(ShadowBuilderTest, ALightSpotLiesOnTheFacesAndShowsTheBoundTexture)
{
    OpenWithStencil(false);
    FloorMesh(mesh);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    SolidTexture(1, 4, 255, 255, 255);
    CRenderObject* o = context->projectionObject;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(context->BeginFrame());
        Floor();
        context->BindTexture(1);
        context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 4);
        context->EndFrame();
        // The grid's 32 triangles, split between the floor's two faces along its diagonal.
        EXPECT_GE(o->drawIndexCount, 3 * 2 * 16);
        for (int k = 0; k < o->drawVertexCount; ++k) {
            const Vector3 p = Position(o, k);
            EXPECT_NEAR(p.y, -1.0f, 1e-4f);
            EXPECT_LE(fabsf(p.x), 1.0001f);
            EXPECT_LE(fabsf(p.z), 1.0001f);
        }
        EXPECT_RGB(FloorPixel(0.1f, 0.2f), 0xFFFFFFu);
        EXPECT_RGB(FloorPixel(2.5f, 2.5f), 0x808080u);
        SimulateDeviceLost(context->device, 0);
        EXPECT_FALSE(context->BeginFrame());
    }

    // With "E" = 0 the spot is kept as one alpha-blended batch of the bound texture.
    context->SetVariable("E", 0);
    context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 4);
    ASSERT_EQ(o->drawBatches.count, 1);
    EXPECT_EQ(o->drawBatches.first->value.texture, 1);
    EXPECT_EQ(o->drawBatches.first->value.endIndex, o->drawIndexCount);
    EXPECT_EQ(o->alternatePath, 1);

    // Bad grids and lights leave the object as it was.
    const int indices = o->drawIndexCount;
    context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 101);
    context->DrawLightSpot(-1, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 4);
    context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, nullptr, 4);
    EXPECT_EQ(o->drawIndexCount, indices);
    // A grid of no cells emits nothing but still starts the object anew.
    for (const int cells : { 0, -3 }) {
        context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 4);
        ASSERT_GT(o->drawIndexCount, 0);
        context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, cells);
        EXPECT_EQ(o->drawIndexCount, 0);
        EXPECT_EQ(o->drawVertexCount, 0);
        EXPECT_EQ(o->drawBatches.count, 0);
    }
    // The largest grid that fits: 100 cells a side, 20,000 triangles.
    context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 100);
    EXPECT_GT(o->drawIndexCount, 0);
    // A light below the floor faces no face: nothing is emitted.
    context->SetPointLight(0, Vector3{ 0.0f, -5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->DrawLightSpot(0, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, &mesh, 4);
    EXPECT_EQ(o->drawIndexCount, 0);
}

TEST_F(ShadowBuilderTest, AProjectorMeshIsFlattenedOntoTheFaces)
{
    OpenWithStencil(false);
    FloorMesh(mesh);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    CObject3D projector;
    projector.Allocate(3, 1);
    projector.vertices[0].SetPosition(-0.5f, 1.0f, -0.5f);
    projector.vertices[1].SetPosition(0.5f, 1.0f, -0.5f);
    projector.vertices[2].SetPosition(0.0f, 1.0f, 0.5f);
    projector.SetTriangleFace(0, 0, 1, 2);
    context->SetVariable("E", 0);
    context->DrawProjectedMesh(0, &projector, &mesh);
    const CRenderObject* o = context->projectionObject;
    EXPECT_EQ(o->alternatePath, 0);
    ASSERT_GT(o->drawIndexCount, 0);
    // From the light at height 5 through height 1 onto height -1: 1.5 times as far out.
    float largest = 0.0f;
    for (int k = 0; k < o->drawVertexCount; ++k) {
        const Vector3 p = Position(o, k);
        EXPECT_NEAR(p.y, -1.0f, 1e-4f);
        largest = fmaxf(largest, fabsf(p.x));
    }
    EXPECT_NEAR(largest, 0.75f, 1e-4f);
    projector.Free();
}

TEST_F(ShadowBuilderTest, ShadowDecalsLieOnTheReceiverWithItsTextureCoordinates)
{
    OpenWithStencil(false);
    CObject3D occluder;
    Triangle(occluder, 1.0f);
    FloorMesh(mesh);
    for (int v = 0; v < 4; ++v) {
        mesh.vertices[v].uv0[0] = (mesh.vertices[v].position.x + 4.0f) / 8.0f;
        mesh.vertices[v].uv0[1] = (mesh.vertices[v].position.z + 4.0f) / 8.0f;
    }
    mesh.faces[0].material = mesh.faces[1].material = 3;
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->SetAmbient(0.5f, 0.5f, 0.5f);
    context->SetVariable("E", 0);
    const CRenderObject* o = context->projectionObject;
    struct Case {
        bool byMaterial;
        float lift;
    };
    for (const Case c : { Case{ false, 0.0002f }, Case{ true, 0.0f } }) {
        SCOPED_TRACE(c.byMaterial);
        if (c.byMaterial) {
            context->DrawShadowDecalsByMaterial(0, &occluder, &mesh);
        } else {
            context->DrawShadowDecals(0, &occluder, &mesh);
        }
        ASSERT_GE(o->drawIndexCount, 3);
        float largest = 0.0f;
        for (int k = 0; k < o->drawVertexCount; ++k) {
            const Vector3 p = Position(o, k);
            EXPECT_NEAR(p.y, -1.0f + c.lift, 1e-5f);
            float uv[2];
            ReadVertex(o, k, GetVertexFieldOffset(o->layout, VFIELD_UV0), uv, sizeof uv);
            EXPECT_NEAR(uv[0], (p.x + 4.0f) / 8.0f, 1e-4f);
            EXPECT_NEAR(uv[1], (p.z + 4.0f) / 8.0f, 1e-4f);
            largest = fmaxf(largest, fabsf(p.x));
        }
        // From height 5 through height 1 onto height -1: 1.5 times as far out.
        EXPECT_NEAR(largest, 1.5f, 1e-4f);
        EXPECT_EQ(o->drawBatches.count, c.byMaterial ? 1 : 0);
        EXPECT_EQ(o->alternatePath, c.byMaterial ? 1 : 0);
        if (c.byMaterial) {
            EXPECT_EQ(o->drawBatches.first->value.texture, 3);
            EXPECT_EQ(o->drawBatches.first->value.endIndex, o->drawIndexCount);
        }
    }
    // A light below the receiver: no face is turned to it, no decal.
    context->SetPointLight(0, Vector3{ 0.0f, -5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->DrawShadowDecals(0, &occluder, &mesh);
    EXPECT_EQ(o->drawIndexCount, 0);
    occluder.Free();
}

// A face naming a vertex its mesh does not have is passed over; the good faces still cast and
// receive.
TEST_F(ShadowBuilderTest, FacesNamingMissingVerticesArePassedOver)
{
    OpenWithStencil(false);
    constexpr int missing = 1 << 28;
    CObject3D occluder;
    occluder.Allocate(3, 2);
    for (int v = 0; v < 3; ++v) {
        const float corners[3][2] = { { -1, -1 }, { 1, -1 }, { 0, 1 } };
        occluder.vertices[v].SetPosition(corners[v][0], 1.0f, corners[v][1]);
    }
    occluder.SetTriangleFace(0, 0, 1, 2);
    occluder.SetTriangleFace(1, 0, missing, 2);
    for (int f = 0; f < 2; ++f) {
        occluder.faces[f].normal = Vector3{ 0.0f, -1.0f, 0.0f };
    }
    FloorMesh(mesh);
    mesh.faces[1].index[1] = missing;
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->SetVariable("E", 0);
    struct Case {
        const char* name;
        std::function<void()> draw;
        const CRenderObject* target;
    };
    const Case cases[] = {
        { "planar shadow", [&] { context->DrawPlanarShadow(0, &occluder, 0, 1, 0, 1); }, context->builtInObjects[1] },
        { "planar decal",
            [&] { context->DrawPlanarShadowDecal(0, &occluder, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1); },
            context->projectionObject },
        { "decals", [&] { context->DrawShadowDecals(0, &occluder, &mesh); }, context->projectionObject },
        { "by material", [&] { context->DrawShadowDecalsByMaterial(0, &occluder, &mesh); },
            context->projectionObject },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        EXPECT_GE(c.target->drawIndexCount, 3);
        for (int k = 0; k < c.target->drawVertexCount; ++k) {
            EXPECT_NEAR(fabsf(Position(c.target, k).y), 1.0f, 1e-3f);
        }
    }
    occluder.Free();
}

// An occluder (or projector) never given arrays, or a receiver instance without a face tree,
// casts or receives nothing, but the call still starts the projection object afresh: the
// batches and counts an earlier call left are gone.
TEST_F(ShadowBuilderTest, AnOccluderNeverGivenArraysLeavesAnEmptyProjection)
{
    OpenWithStencil(false);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    mesh.MakeGrid(40.0f, 40.0f, 4);
    mesh.position = Vector3{ 0.0f, -1.0f, 0.0f };
    CObjectInstance instance;
    instance.BuildFaceTree(&mesh, 4, 0.0f, 0.0f);
    CObject3D empty, occluder;
    Triangle(occluder, 1.0f);
    CObjectInstance treeless;   // an instance never given a face tree offers no face
    treeless.object = &mesh;
    CRenderObject* o = context->projectionObject;
    struct Case {
        const char* name;
        std::function<void()> draw;
        int alternatePath;
    };
    const Case cases[] = {
        { "decals", [&] { context->DrawShadowDecals(0, &empty, &mesh); }, 0 },
        { "by material", [&] { context->DrawShadowDecalsByMaterial(0, &empty, &mesh); }, 1 },
        { "instance", [&] { context->DrawInstanceShadowDecals(0, &empty, &instance); }, 0 },
        { "instance without a tree", [&] { context->DrawInstanceShadowDecals(0, &occluder, &treeless); }, 0 },
        { "projector", [&] { context->DrawProjectedMesh(0, &empty, &mesh); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawBatch stale = { 0, 600, 0, 10, 0, 0, 0, 0, 0, 0 };
        o->drawBatches.Append(stale);
        o->alternatePath = 1 - c.alternatePath;
        o->drawIndexCount = 3;
        c.draw();
        EXPECT_EQ(o->drawBatches.count, 0);
        EXPECT_EQ(o->alternatePath, c.alternatePath);
        EXPECT_EQ(o->drawIndexCount, 0);
    }
    instance.spatialIndex.faceTree.Free();
    treeless.spatialIndex.faceTree.Free();
    occluder.Free();
}

// The scratch arrays hold 20,000 occluder vertices: an occluder that large still casts its
// decal, one vertex more is refused in one line rather than written past them.
TEST_F(ShadowBuilderTest, OccludersUpToTheScratchSizeCastDecals)
{
    OpenWithStencil(false);
    FloorMesh(mesh);
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->SetVariable("E", 0);
    CRenderObject* o = context->projectionObject;
    for (const int vertices : { 20000, 20001 }) {
        SCOPED_TRACE(vertices);
        // One small triangle over the floor's first face; the other vertices sit on its corner.
        CObject3D occluder;
        occluder.Allocate(vertices, 1);
        const float corners[3][2] = { { -1.5f, 1.0f }, { -1.0f, 1.5f }, { -1.5f, 1.5f } };
        for (int v = 0; v < vertices; ++v) {
            const float* c = corners[v < 3 ? v : 0];
            occluder.vertices[v].SetPosition(c[0], 1.0f, c[1]);
        }
        occluder.SetTriangleFace(0, 0, 1, 2);
        occluder.faces[0].normal = Vector3{ 0.0f, -1.0f, 0.0f };
        o->drawIndexCount = 999;
        testing::internal::CaptureStderr();
        context->DrawShadowDecals(0, &occluder, &mesh);
        const std::string said = testing::internal::GetCapturedStderr();
        if (vertices == 20000) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(o->drawIndexCount, 3);
        } else {
            EXPECT_NE(said.find("above 20000 vertices"), std::string::npos);
            EXPECT_EQ(o->drawIndexCount, 999);
        }
        occluder.Free();
    }
}

TEST_F(ShadowBuilderTest, InstanceDecalsCoverTheShadowOnlyFromFacesTheTreeOffers)
{
    OpenWithStencil(false);
    // A 40 x 40 grid of 2,048 faces at y = -1 under the one-triangle occluder at y = 1.
    mesh.MakeGrid(40.0f, 40.0f, 32);
    mesh.position = Vector3{ 0.0f, -1.0f, 0.0f };
    CObjectInstance instance;
    instance.BuildFaceTree(&mesh, 6, 0.0f, 0.0f);
    CObject3D triangle, stand;
    Triangle(triangle, 0.0f);
    triangle.position = Vector3{ 0.0f, 1.0f, 0.0f };
    // A stand-in whose second sub-object is the triangle: the sub-object casts the shadow.
    stand.MakeBox(20.0f, 20.0f, 20.0f);
    stand.position = triangle.position;
    stand.subObjectB = &triangle;
    context->SetPointLight(0, Vector3{ 0.0f, 5.0f, 0.0f }, 1, 1, 1, 0.1f, 100.0f);
    context->SetVariable("E", 0);
    // Area of the emitted triangles, seen from above.
    const auto DecalArea = [](const CRenderObject* o) {
        float area = 0.0f;
        for (int k = 0; k + 2 < o->drawIndexCount; k += 3) {
            const Vector3 a = Position(o, (int)Index(o, k)), b = Position(o, (int)Index(o, k + 1)),
                          c = Position(o, (int)Index(o, k + 2));
            area += 0.5f * fabsf((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
        }
        return area;
    };
    const CRenderObject* o = context->projectionObject;
    for (CObject3D* occluder : { &triangle, &stand }) {
        SCOPED_TRACE(occluder == &stand ? "sub-object" : "occluder");
        context->DrawInstanceShadowDecals(0, occluder, &instance);
        ASSERT_GE(o->drawIndexCount, 3);
        const CIntList* offered = instance.spatialIndex.faceTree.result;
        ASSERT_NE(offered, nullptr);
        EXPECT_GT(offered->count, 0);
        EXPECT_LT(offered->count, mesh.faceCount);
        float largest = 0.0f;
        for (int k = 0; k < o->drawVertexCount; ++k) {
            const Vector3 p = Position(o, k);
            EXPECT_NEAR(p.y, -1.0f + 0.0002f, 1e-5f);
            float uv[2];
            ReadVertex(o, k, GetVertexFieldOffset(o->layout, VFIELD_UV0), uv, sizeof uv);
            EXPECT_NEAR(uv[0], (p.x + 20.0f) / 40.0f, 1e-4f);
            EXPECT_NEAR(uv[1], (p.z + 20.0f) / 40.0f, 1e-4f);
            largest = fmaxf(largest, fabsf(p.x));
        }
        // Every shadowed face gets its own pieces, each grown a little: together they cover the
        // shadow (the triangle of area 2 scaled by 1.5) and reach a little past its corners.
        EXPECT_GT(largest, 1.5f);
        EXPECT_LT(largest, 1.5f + 0.002f);
        EXPECT_GT(DecalArea(o), 4.5f - 1e-3f);
        EXPECT_LT(DecalArea(o), 4.5f * 1.05f);
        EXPECT_EQ(o->drawBatches.count, 0);
        EXPECT_EQ(o->alternatePath, 0);
    }
    stand.subObjectB = nullptr;
    stand.Free();
    triangle.Free();
    instance.spatialIndex.faceTree.Free();
}

// The sphere pre-test of the instance decals skips faces whose light pyramid misses the occluder:
// the pieces written must be the very ones written without it, for lights above, beside and
// grazing the receiver, and for a receiver turned on its side.
TEST_F(ShadowBuilderTest, InstanceDecalsAreTheSameWithAndWithoutTheSpherePreTest)
{
    OpenWithStencil(false);
    mesh.MakeGrid(40.0f, 40.0f, 32);
    CObject3D sphere;
    sphere.MakeSphere(1.0f, 8);
    context->SetVariable("E", 0);
    struct Scene {
        Vector3 light, sphereAt, gridRotation;
    };
    const Scene scenes[] = {
        { { 1.0f, 8.0f, 0.5f }, { 0.0f, 2.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } },
        { { 6.0f, 3.0f, -2.0f }, { 0.5f, 1.5f, 0.3f }, { 0.0f, 0.0f, 0.0f } },
        { { 0.0f, 3.2f, 0.0f }, { 0.0f, 2.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } },
        { { 15.0f, 2.2f, 3.0f }, { 3.0f, 1.2f, 1.0f }, { 0.0f, 0.0f, 0.0f } },
        { { -4.0f, 5.0f, 6.0f }, { -1.0f, 1.0f, 2.5f }, { 20.0f, 35.0f, 0.0f } },
        { { 8.0f, 0.5f, 0.0f }, { 3.0f, 0.5f, 0.0f }, { 0.0f, 0.0f, 90.0f } },
    };
    const CRenderObject* o = context->projectionObject;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(testing::Message() << "light " << scene.light.x << " " << scene.light.y << " " << scene.light.z);
        mesh.rotation = scene.gridRotation;
        CObjectInstance instance;
        instance.BuildFaceTree(&mesh, 8, 0.0f, 0.0f);
        sphere.position = scene.sphereAt;
        context->SetPointLight(0, scene.light, 1, 1, 1, 0.01f, 1000.0f);
        std::vector<float> drawn[2];
        std::vector<uint32_t> indices[2];
        for (int pass = 0; pass < 2; ++pass) {
            g_InstanceDecalSpherePretest = pass == 0;
            context->DrawInstanceShadowDecals(0, &sphere, &instance);
            for (int k = 0; k < o->drawVertexCount; ++k) {
                const Vector3 p = Position(o, k);
                float uv[2];
                ReadVertex(o, k, GetVertexFieldOffset(o->layout, VFIELD_UV0), uv, sizeof uv);
                drawn[pass].insert(drawn[pass].end(), { p.x, p.y, p.z, uv[0], uv[1] });
            }
            for (int k = 0; k < o->drawIndexCount; ++k) {
                indices[pass].push_back(Index(o, k));
            }
        }
        g_InstanceDecalSpherePretest = true;
        EXPECT_FALSE(indices[1].empty());
        EXPECT_EQ(drawn[0], drawn[1]);
        EXPECT_EQ(indices[0], indices[1]);
        instance.spatialIndex.faceTree.Free();
    }
    sphere.Free();
}


}  // namespace
