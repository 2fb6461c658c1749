// Shadow volumes drawn by DrawCurrentObject: a lit box over a floor counts its volume into the
// stencil buffer, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/object3d.h"
#include "platform/d3dx9_math.h"
#include "platform/d3dx_effect.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

constexpr int SIZE = 96;

class ShadowVolumeTest : public RenderTest {
protected:
    CObject3D box;
    CRenderObject* volume = nullptr;
    D3DXMATRIX view, projection;

    void SetUp() override
    {
        Open(SIZE, SIZE, true);
        box.MakeBox(1.0f, 1.0f, 1.0f);
        volume = new CRenderObject();
        volume->AttachContext(context);
        volume->BuildEdgeQuadsWithCapObject(&box);
        volume->lightSlot = 0;
        volume->lightLevel = 40.0f;
        context->SetPointLight(0, Vector3{ 0.0f, 10.0f, 0.0f }, 1, 1, 1, 0.01f, 100.0f);
        const D3DXVECTOR3 eye = { 0.0f, 6.0f, -6.0f }, at = { 0.0f, 0.0f, 0.0f }, up = { 0.0f, 1.0f, 0.0f };
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The engine's camera negates column 1 (as SetCameraMatrix does): the winding that
        // counts a volume up is the one seen through it.
        for (auto& row : view.m) {
            row[1] = -row[1];
        }
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, context->nearPlane, 100.0f);
    }
    void TearDown() override
    {
        volume->Release();
        delete volume;
        box.Free();
        RenderTest::TearDown();
    }

    // The floor y = 0 in depth, then the box's volume at y = 1.
    void Frame(float boxX = 0.0f, float boxY = 1.0f)
    {
        IDirect3DDevice9* device = context->device;
        ASSERT_TRUE(context->BeginFrame());
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, nullptr);
        struct V {
            float x, y, z;
            D3DCOLOR colour;
        };
        const V floor[4] = { { -8, 0, -8, 0xFF808080 }, { -8, 0, 8, 0xFF808080 }, { 8, 0, 8, 0xFF808080 },
            { 8, 0, -8, 0xFF808080 } };
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, floor, sizeof(V));
        D3DXMatrixTranslation(&world, boxX, boxY, 0.0f);
        device->SetTransform(D3DTS_WORLD, &world);
        context->currentObject = volume;
        context->DrawCurrentObject();
        context->EndFrame();
    }

    // The pixel where a world point lands.
    void ScreenOf(float x, float y, float z, int* sx, int* sy)
    {
        const D3DXVECTOR4 p = { x, y, z, 1.0f };
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        float out[4] = {};
        for (int c = 0; c < 4; ++c) {
            out[c] = p.x * viewProjection.m[0][c] + p.y * viewProjection.m[1][c] + p.z * viewProjection.m[2][c]
                + viewProjection.m[3][c];
        }
        *sx = (int)((out[0] / out[3] * 0.5f + 0.5f) * SIZE);
        *sy = (int)((0.5f - out[1] / out[3] * 0.5f) * SIZE);
    }
    int StencilAt(float x, float z)
    {
        int sx, sy;
        ScreenOf(x, 0.0f, z, &sx, &sy);
        return ReadStencilValue(context->device, sx, sy);
    }
};

TEST_F(ShadowVolumeTest, ALitBoxCountsItsShadowIntoTheStencil)
{
    ASSERT_EQ(context->stencilEnabled, 1);
    // The box spans x and z from -0.5 to 0.5 and y from 0.5 to 1.5; the light above it at y = 10
    // throws a shadow 0.59 wide either side of the centre. Depth-pass and depth-fail counting
    // agree: 1 in the shadow, 0 outside (a sign inverted in either method reads 255).
    for (const int method : { 0, 1 }) {
        SCOPED_TRACE(method);
        context->SetVariable("F", method);
        Frame();
        const int inside = 1;
        EXPECT_EQ(StencilAt(0.0f, 0.0f), inside);
        EXPECT_EQ(StencilAt(0.4f, -0.4f), inside);
        EXPECT_EQ(StencilAt(1.5f, 0.0f), 0);
        EXPECT_EQ(StencilAt(-2.0f, 1.0f), 0);
        EXPECT_EQ(StencilAt(0.0f, -1.2f), 0);
        // Colour and depth are left as they were: the floor stays grey everywhere.
        int sx, sy;
        ScreenOf(0.0f, 0.0f, 0.0f, &sx, &sy);
        EXPECT_RGB(Pixel(sx, sy), 0x808080u);

        // After a lost device the same volume is counted again.
        SimulateDeviceLost(context->device, 0);
        EXPECT_FALSE(context->BeginFrame());
        Frame();
        EXPECT_EQ(StencilAt(0.0f, 0.0f), inside);
        EXPECT_EQ(StencilAt(1.5f, 0.0f), 0);
    }
}

TEST_F(ShadowVolumeTest, TheTwoPassDepthPassTechniqueCountsLikeTheTwoSidedOne)
{
    // Devices without two-sided stencil run T1 (one pass per winding) of the depth-pass effects.
    context->SetVariable("F", 0);
    Frame();
    ASSERT_EQ(StencilAt(0.0f, 0.0f), 1);
    for (int k = 0; k < 6; ++k) {
        ASSERT_NE(context->builtInEffects[7 + k], nullptr);
        ASSERT_EQ(context->builtInEffects[7 + k]->SetTechnique("T1"), S_OK);
    }
    Frame();
    EXPECT_EQ(StencilAt(0.0f, 0.0f), 1);
    EXPECT_EQ(StencilAt(0.4f, -0.4f), 1);
    EXPECT_EQ(StencilAt(1.5f, 0.0f), 0);
}

TEST_F(ShadowVolumeTest, AVolumeThatCannotReachTheViewIsSkipped)
{
    // Camera at the origin looking along +z; the object 5 behind it, the light 10 in front.
    D3DXMatrixIdentity(&view);
    context->SetPointLight(0, Vector3{ 0.0f, 0.0f, 10.0f }, 1, 1, 1, 0.01f, 100.0f);
    context->SetVariable("F", 0);
    context->SetVariable("H", 1);
    ASSERT_TRUE(context->BeginFrame());
    context->device->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    context->device->SetTransform(D3DTS_VIEW, &view);
    context->device->SetTransform(D3DTS_PROJECTION, &projection);
    context->device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    context->device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0.0f, 0.0f, -5.0f);
    context->device->SetTransform(D3DTS_WORLD, &world);
    context->currentObject = volume;
    context->DrawCurrentObject();
    context->EndFrame();
    DWORD stencil = 1, zWrite = 0;
    context->device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    context->device->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
    EXPECT_EQ(stencil, (DWORD)FALSE);
    EXPECT_EQ(zWrite, (DWORD)TRUE);
    EXPECT_EQ(ReadStencilValue(context->device, SIZE / 2, SIZE / 2), 0);

    // An object whose light slot is outside the table draws nothing.
    volume->lightSlot = 4096;
    context->SetVariable("F", 1);
    ResetDrawCounters();
    testing::internal::CaptureStderr();
    context->DrawCurrentObject();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shadow volume: light slot 4096 outside 0-1023, not drawn\n");
    EXPECT_EQ(ReadDrawCounters().drawCalls, 0);
    context->device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    EXPECT_EQ(stencil, (DWORD)FALSE);
}

}  // namespace
