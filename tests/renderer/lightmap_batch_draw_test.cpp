// Lightmapped batches drawn by DrawCurrentObject: an object built from a mesh with a lightmap
// cell samples that cell through each technique of the lightmap effect.
#include <gtest/gtest.h>

#include <vector>

#include "mesh/object3d.h"
#include "platform/d3dx9_math.h"
#include "platform/d3dx_effect.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

// The mesh spans -0.5 to 0.5 in clip space, so it covers pixels 16 to 48 of the 64 and the sampled
// centre pixel (32, 32) lies well inside it.
constexpr int SIZE = 64;

// Returns 0 for whatever batch it is asked about, which makes the draw leave that batch out.
int SkipAll(int, int, int, int, int) { return 0; }

// SetUp builds one object with a single batch. A test changes variables, the batch or the filter,
// then calls Draw and judges the result by the centre pixel.
class LightmapBatchTest : public RenderTest {
protected:
    // Kept for the whole test because a further render object can be built from it, as the bump
    // test does.
    CObject3D mesh;
    CRenderObject* object = nullptr;

    void SetUp() override
    {
        Open(SIZE, SIZE);
        context->SetVariable("W", 1);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        IDirect3DDevice9* device = context->device;
        // With all three transforms at identity the vertex positions are clip-space positions.
        // Lighting, culling and the depth test are off, so neither winding nor depth can hide the
        // quad.
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);

        // The lightmap cell (128, 255, 64), the surface (200, 100, 50), the bump map along +y.
        context->ResetLightmapAtlas();
        const int cell = context->AllocateLightmapCell();
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = 128, texels[i + 1] = 255, texels[i + 2] = 64, texels[i + 3] = 255;
        }
        context->UploadLightmapEntryRGBA(cell, texels.data());
        SolidTexture(1, 4, 200, 100, 50);
        SolidTexture(2, 4, 128, 255, 128);

        mesh.Allocate(4, 2);
        const float corners[4][2] = { { -0.5f, -0.5f }, { -0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.5f } };
        for (int v = 0; v < 4; ++v) {
            mesh.vertices[v].SetPosition(corners[v][0], corners[v][1], 0.5f);
            mesh.vertices[v].uv0[0] = mesh.vertices[v].uv1[0] = corners[v][0] + 0.5f;
            mesh.vertices[v].uv0[1] = mesh.vertices[v].uv1[1] = corners[v][1] + 0.5f;
            for (float& c : mesh.vertices[v].color) {
                c = 1.0f;
            }
        }
        mesh.SetTriangleFace(0, 0, 1, 2);
        mesh.SetTriangleFace(1, 0, 2, 3);
        // Both faces share one material and one cell, so they fall into a single batch. The count
        // is asserted below, and tests that edit drawBatches.first depend on it.
        for (int f = 0; f < 2; ++f) {
            mesh.faces[f].material = 1;
            mesh.faces[f].lightmapCell = cell;
            mesh.faces[f].lightmapCell2 = cell;
        }
        mesh.LinkFaceVertices();
        object = context->CreateRenderObject(&mesh, RO_LAYOUT6 | RO_TEXCOORDS3);
        // A fatal failure here makes the framework skip the test body but still run TearDown, so
        // the pointer has to be checked there.
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->layout, 7);
        ASSERT_EQ(object->drawBatches.count, 1);
    }
    void TearDown() override
    {
        // The pointer is null if SetUp stopped before the object existed. Release comes before
        // delete, and both come before the base class tears down.
        if (object != nullptr) {
            object->Release();
            delete object;
        }
        mesh.Free();
        RenderTest::TearDown();
    }

    // Clears first, so black means nothing was drawn. It selects the fixture's object again each
    // time, whatever object was current before.
    uint32_t Draw()
    {
        context->ClearFrame();
        context->currentObject = object;
        context->DrawCurrentObject();
        return Pixel(SIZE / 2, SIZE / 2);
    }
};

// Per channel: 200 x 128 / 255 x 2 is about 200, 100 x 255 / 255 x 2 is 200 and 50 x 64 / 255 x 2
// is about 25, which gives 0xC8C819.
TEST_F(LightmapBatchTest, EachTechniqueMultipliesSurfaceAndCell)
{
    // Surface x cell x 2 (x the bump dot product, 1 here, for the pixel-shader technique).
    const uint32_t expected = 0xC8C819u;
    struct Case {
        int a;
        const char* technique;
    };
    // Where pixel shader 1.4 is absent, "a" = 0 is expected to end in T2 as well, so both cases
    // then name the same technique.
    const Case cases[] = { { 1, "T2" }, { 0, g_CapsPixelShader14 ? "T0" : "T2" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        context->SetVariable("a", c.a);
        // Emptied so that a non-null effect after the draw must have been set by that draw and not
        // by the previous case.
        context->cachedEffect = nullptr;
        EXPECT_RGB(Draw(), expected);
        ASSERT_NE(context->cachedEffect, nullptr);
        EXPECT_STREQ(context->cachedEffect->GetCurrentTechnique(), c.technique);
        EXPECT_EQ(context->cachedEffect, context->builtInEffects[4]);   // "b" is 0
    }
    // The pixels come back after a lost device.
    SimulateDeviceLost(context->device, 0);
    // This call does the recovery and reports false for that frame. It is needed before drawing
    // again, not just a check.
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_RGB(Draw(), expected);
}

TEST_F(LightmapBatchTest, LayersAndTheBatchFilterChooseWhatIsDrawn)
{
    context->SetVariable("a", 1);
    // SetUp asserted exactly one batch, so moving this one to layer 1 while "d" is 0 leaves
    // nothing to draw.
    object->drawBatches.first->value.layer = 1;
    context->SetVariable("d", 0);
    EXPECT_RGB(Draw(), 0x000000u);
    object->drawBatches.first->value.layer = 0;
    context->SetTextureCallback(-1, SkipAll);
    EXPECT_RGB(Draw(), 0x000000u);
    // Removing the filter must bring the colour back, which proves that the black pixel before
    // came from the filter and not from the layer.
    context->SetTextureCallback(-1, nullptr);
    EXPECT_RGB(Draw(), 0xC8C819u);
    // The stencil-only variant draws no colour.
    context->SetVariable("h", 19);
    EXPECT_RGB(Draw(), 0x000000u);
    // The coloured draw above had an effect cached, so null shows that the stencil-only draw
    // cleared it.
    EXPECT_EQ(context->cachedEffect, nullptr);
}

TEST_F(LightmapBatchTest, FlatBumpObjectsGetNoFalloffAndNoTransparency)
{
    CRenderObject* bump = context->CreateRenderObject(&mesh, RO_LAYOUT6 | RO_TEXCOORDS3 | RO_SIGN_PAIR | RO_NORMALS);
    ASSERT_NE(bump, nullptr);
    ASSERT_EQ(bump->layout, 9);
    bump->drawBatches.first->value.layer = 1;
    context->lights[0].variable = 0.75f;
    context->lights[0].position[0] = 3.0f;
    for (const int flat : { 0, 0x20000 }) {
        // Clears the bit before setting it, so the object's other flags stay as creation left
        // them.
        bump->flags = (bump->flags & ~0x20000) | flat;
        context->currentObject = bump;
        context->DrawCurrentObject();
        ID3DXEffect* effect = context->techniqueEffect;
        ASSERT_NE(effect, nullptr);
        float v[4] = {}, light[4] = {};
        // Starts at -1, so a parameter that could not be read matches neither expected value.
        INT transparent = -1;
        effect->GetVectorFloats("vecVar1", v);
        effect->GetVectorFloats("vecLight1", light);
        effect->GetInt("transparent", &transparent);
        EXPECT_EQ(v[0], flat ? 0.0f : 0.75f);
        EXPECT_EQ(light[0], 3.0f);
        EXPECT_EQ(transparent, flat ? 0 : 1);
    }
    // A light slot outside the table is said once and its vectors keep their values.
    bump->lightSlots[0] = LIGHT_SLOT_COUNT + 4000;
    // Slot 0 now holds 9, so reading 3 afterwards shows that the bad slot neither wrote the vector
    // nor fell back to slot 0.
    context->lights[0].position[0] = 9.0f;
    testing::internal::CaptureStderr();
    context->DrawCurrentObject();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "lightmap draw: light slot 5024 outside 0-1023, vector not set\n");
    float light[4] = {};
    context->techniqueEffect->GetVectorFloats("vecLight1", light);
    EXPECT_EQ(light[0], 3.0f);
    // Cleared before the delete so that the context does not keep a pointer to a destroyed object
    // during teardown.
    context->currentObject = nullptr;
    bump->Release();
    delete bump;
}

}  // namespace
