// The light table: what the setters give the device, the replay after a lost device, the
// processor-side evaluation, and a quad lit by the device.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx9_math.h"
#include "render_test_context.h"

namespace {

class LightsTest : public RenderTest {
protected:
    void SetUp() override { Open(64, 64); }

    D3DLIGHT9 DeviceLight(int i)
    {
        D3DLIGHT9 light = {};
        EXPECT_EQ(context->device->GetLight((DWORD)i, &light), D3D_OK) << i;
        return light;
    }
    BOOL DeviceEnabled(int i)
    {
        BOOL on = -1;
        context->device->GetLightEnable((DWORD)i, &on);
        return on;
    }
    void Recover()
    {
        SimulateDeviceLost(context->device, 0);
        EXPECT_FALSE(context->BeginFrame());
        ASSERT_TRUE(context->BeginFrame());
        context->EndFrame();
    }
};

void ExpectColour(const D3DCOLORVALUE& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST_F(LightsTest, SettersGiveTheDeviceTheirRecords)
{
    context->SetPointLight(2, Vector3{ 1, 2, 3 }, 0.5f, 0.25f, 1.0f, 0.3f, 40.0f);
    D3DLIGHT9 point = DeviceLight(2);
    EXPECT_EQ(point.Type, D3DLIGHT_POINT);
    ExpectColour(point.Diffuse, 0.5f, 0.25f, 1.0f, 0.0f);
    ExpectColour(point.Specular, 1, 1, 1, 0);
    ExpectColour(point.Ambient, 0, 0, 0, 0);
    EXPECT_EQ(point.Position.z, 3.0f);
    EXPECT_EQ(point.Range, 40.0f);
    EXPECT_EQ(point.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(point.Attenuation1, 0.3f);
    EXPECT_EQ(point.Attenuation2, 0.0f);
    EXPECT_EQ(context->lightInUse[2], 1);
    EXPECT_EQ(context->lights[2].enabled, 0);

    context->SetPointLightSpecular(4, Vector3{ 0, 0, 0 }, 1, 1, 1, 0.1f, 0.2f, 0.3f, 1, 5);
    ExpectColour(DeviceLight(4).Specular, 0.1f, 0.2f, 0.3f, 0.0f);

    // Directions are normalised; a zero direction stays zero; the range is left alone.
    context->lights[6].range = 9.0f;
    context->SetDirectionalLight(6, Vector3{ 0, 0, 2 }, 1, 0, 0);
    EXPECT_EQ(DeviceLight(6).Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(DeviceLight(6).Direction.z, 1.0f);
    EXPECT_EQ(context->lights[6].range, 9.0f);
    context->SetDirectionalLight(7, Vector3{ 0, 0, 0 }, 1, 0, 0);
    EXPECT_EQ(context->lights[7].position[2], 0.0f);

    context->SetAmbient(1.0f, 0.5f, 0.0f);
    DWORD ambient = 0;
    context->device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0x00FF7F00u);
    EXPECT_EQ(context->ambientColor[1], 0.5f);

    context->EnableLight(2);
    EXPECT_EQ(DeviceEnabled(2), TRUE);
    context->EnableLightSpecularOnly(2);
    ExpectColour(DeviceLight(2).Diffuse, 0, 0, 0, 0);
    context->DisableLight(2);
    EXPECT_EQ(DeviceEnabled(2), FALSE);
    ExpectColour(DeviceLight(2).Diffuse, 0.5f, 0.25f, 1.0f, 0.0f);
    EXPECT_EQ(context->lights[2].enabled, 0);
}

TEST_F(LightsTest, LightNumbersOutsideTheTableTouchNothing)
{
    for (const int i : { -1, 1024, 100000 }) {
        context->SetPointLight(i, Vector3{ 1, 1, 1 }, 1, 1, 1, 1, 1);
        context->SetDirectionalLight(i, Vector3{ 1, 0, 0 }, 1, 1, 1);
        context->EnableLight(i);
        context->EnableLightSpecularOnly(i);
        context->DisableLight(i);
        float r = -1, g = -1, b = -1;
        context->EvaluateLightAtPoint(i, 0, 0, 0, 0, 1, 0, &r, &g, &b);
        EXPECT_EQ(r + g + b, 0.0f);
    }
    for (int i = 0; i < LIGHT_SLOT_COUNT; ++i) {
        ASSERT_EQ(context->lightInUse[i], 0) << i;
    }
}

TEST_F(LightsTest, ALostDeviceGetsTheTableBack)
{
    context->SetPointLightSpecular(1, Vector3{ 0, 5, 0 }, 0.2f, 0.4f, 0.6f, 0.5f, 0.5f, 0.5f, 0.1f, 50);
    context->EnableLight(1);
    context->SetPointLight(3, Vector3{ 1, 1, 1 }, 0.9f, 0.9f, 0.9f, 0.1f, 50);
    context->EnableLightSpecularOnly(3);
    context->SetDirectionalLight(5, Vector3{ 0, -3, 0 }, 0.3f, 0.3f, 0.3f);
    context->DisableLight(5);
    Recover();

    EXPECT_EQ(DeviceEnabled(1), TRUE);
    ExpectColour(DeviceLight(1).Diffuse, 0.2f, 0.4f, 0.6f, 0.0f);
    ExpectColour(DeviceLight(1).Specular, 1, 1, 1, 0);   // the specular colour comes back white
    EXPECT_FLOAT_EQ(DeviceLight(1).Attenuation1, 0.1f);

    // On with a black diffuse, and black is now also the colour to come back to.
    EXPECT_EQ(DeviceEnabled(3), TRUE);
    ExpectColour(DeviceLight(3).Diffuse, 0, 0, 0, 0);
    context->DisableLight(3);
    ExpectColour(DeviceLight(3).Diffuse, 0, 0, 0, 0);

    EXPECT_EQ(DeviceEnabled(5), FALSE);
    EXPECT_EQ(DeviceLight(5).Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(DeviceLight(5).Direction.y, -1.0f);
    EXPECT_EQ(context->lightCount, 0);
}

TEST_F(LightsTest, EvaluationAtAPoint)
{
    context->SetAmbient(0.1f, 0.2f, 0.3f);
    context->SetPointLight(0, Vector3{ 0, 4, 0 }, 1.0f, 0.5f, 0.25f, 0.5f, 4.0f);
    context->EnableLight(0);
    float r, g, b;
    // lightCount stays 0: the table's lighting is the ambient colour alone.
    context->EvaluateLightsAtPoint(0, 0, 0, 0, 3, 0, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.1f);
    EXPECT_FLOAT_EQ(b, 0.3f);

    struct Case {
        float py, nx, ny, expectedRed;
    };
    const Case cases[] = {
        { 0.0f, 0, 2, 1.0f / (0.5f * 4.0f) },              // exactly at the range: lit, 1 / (a x d)
        { 2.0f, 1, 1, 0.70710678f / (0.5f * 2.0f) },       // cos 45 degrees
        { -0.01f, 0, 1, 0.0f },                            // beyond the range
        { 2.0f, 0, -1, 0.0f },                             // light behind the surface
    };
    for (const Case& c : cases) {
        context->EvaluateLightAtPoint(0, 0, c.py, 0, c.nx, c.ny, 0, &r, &g, &b);
        EXPECT_NEAR(r, c.expectedRed, 1e-5f) << c.py;
        EXPECT_NEAR(g, c.expectedRed * 0.5f, 1e-5f) << c.py;
    }
}

// The device lights by ambient + colour x cos / (1 + attenuation x d), with its constant
// attenuation of 1, which differs from the processor-side evaluation.
TEST_F(LightsTest, ADeviceLitQuadFollowsTheDeviceRule)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    IDirect3DDevice9* device = context->device;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTexture(0, nullptr);
    D3DMATERIAL9 material = {};
    material.Diffuse = { 1, 1, 1, 1 };
    material.Ambient = { 1, 1, 1, 1 };
    device->SetMaterial(&material);
    context->SetAmbient(0.1f, 0.1f, 0.1f);
    // A light 100 units in front of the quad: cos is 1 within 1e-4 over the whole quad.
    context->SetPointLight(0, Vector3{ 0, 0, -99.5f }, 0.8f, 0.4f, 0.2f, 0.01f, 1000.0f);
    context->EnableLight(0);
    struct V {
        float x, y, z, nx, ny, nz;
    };
    const V quad[4] = { { -1, -1, 0.5f, 0, 0, -1 }, { -1, 1, 0.5f, 0, 0, -1 }, { 1, 1, 0.5f, 0, 0, -1 },
        { 1, -1, 0.5f, 0, 0, -1 } };
    context->ClearFrame();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V));
    // 0.1 + (0.8, 0.4, 0.2) / (1 + 0.01 x 100) = (0.5, 0.3, 0.2).
    EXPECT_RGB(Pixel(32, 32), 0x7F4C33u);
    float r, g, b;
    context->EvaluateLightAtPoint(0, 0, 0, 0.5f, 0, 0, -1, &r, &g, &b);
    EXPECT_NEAR(r, 0.8f, 1e-4f);   // 0.8 / (0.01 x 100): not what the device draws
}

}  // namespace
