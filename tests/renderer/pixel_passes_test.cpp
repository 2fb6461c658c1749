// The pixel-shader passes on small textures, and their fixed-function fallbacks on a device
// without pixel shader 1.4.
#include <gtest/gtest.h>

#include <vector>

#include "render_test_context.h"

namespace {

constexpr int SIZE = 64;

class PixelPassesTest : public RenderTest {
protected:
    bool withoutShaders = false;

    void SetUp() override
    {
        if (withoutShaders) {
            D3DCAPS9 caps;
            GetDefaultDeviceCaps(&caps);
            caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
            SetDeviceCapsOverride(&caps);
        }
        Open(SIZE, SIZE);
        SetDeviceCapsOverride(nullptr);
        context->SetVariable("W", 1);
        context->SetState(6, 0);
        context->SetState(4, 0);
        context->ClearFrame();
    }

    // A 2 x 2 texture: left column `left`, right column `right` (0xRRGGBB).
    void TwoColumns(int number, uint32_t left, uint32_t right)
    {
        std::vector<uint8_t> pixels(2 * 2 * 4);
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = i % 2 == 0 ? left : right;
            pixels[i * 4] = (uint8_t)(c >> 16);
            pixels[i * 4 + 1] = (uint8_t)(c >> 8);
            pixels[i * 4 + 2] = (uint8_t)c;
            pixels[i * 4 + 3] = 255;
        }
        context->CreateTextureInSlot(number, 2, 2, pixels.data(), 2, 2, 0);
    }
    void Solid(int number, uint32_t c) { TwoColumns(number, c, c); }
};

class PixelPassesFallbackTest : public PixelPassesTest {
protected:
    void SetUp() override
    {
        withoutShaders = true;
        PixelPassesTest::SetUp();
    }
};

TEST_F(PixelPassesTest, FourTapSumsItsTapsWeightedByTheColour)
{
    ASSERT_TRUE(g_CapsPixelShader14);
    TwoColumns(1, 0x204060, 0xC08040);
    context->BindTexture(1);
    // d = 0: four taps of the same rectangle, each a quarter: the texture itself.
    context->DrawFourTapQuad2D(0, 0, SIZE, SIZE, 0.0f, 0.25f, 0.25f, 0.25f, 1.0f);
    EXPECT_RGB(Pixel(SIZE / 4, SIZE / 2), 0x204060u);
    EXPECT_RGB(Pixel(3 * SIZE / 4, SIZE / 2), 0xC08040u);
    // Weights of 0.5: twice the texel, clamped.
    Solid(2, 0x102040);
    context->BindTexture(2);
    context->DrawFourTapQuad2D(0, 0, SIZE, SIZE, 0.25f, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_RGB(Pixel(SIZE / 2, SIZE / 2), 0x204080u);
    ASSERT_NE(context->pixelShaders[0], nullptr);
    IDirect3DPixelShader9* made = context->pixelShaders[0];
    context->DrawFourTapQuad2D(0, 0, SIZE, SIZE, 0.0f, 0.25f, 0.25f, 0.25f, 1.0f);
    EXPECT_EQ(context->pixelShaders[0], made);
    // Stage 0 keeps its texture, stages 1 to 3 are emptied and switched off.
    IDirect3DBaseTexture9* texture = nullptr;
    context->device->GetTexture(0, &texture);
    EXPECT_EQ(texture, context->textures->GetTexture(2)->texture);
    texture->Release();
    context->device->GetTexture(3, &texture);
    EXPECT_EQ(texture, nullptr);
    DWORD op = 0;
    context->device->GetTextureStageState(2, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, (DWORD)D3DTOP_DISABLE);

    context->Shutdown();
    for (IDirect3DPixelShader9* shader : context->pixelShaders) {
        EXPECT_EQ(shader, nullptr);
    }
}

TEST_F(PixelPassesTest, BumpLightmapMultipliesBaseDotAndLightmap)
{
    Solid(1, 0x643219);    // base (100, 50, 25)
    Solid(2, 0xFF8080);    // vectors along +x: their dot product is 1
    Solid(3, 0xFFFF80);    // lightmap: blue halved
    context->DrawBumpLightmapQuad2D(0, 0, SIZE, SIZE, 3, 1, 2, 2, 1, 1, 1, 1);
    EXPECT_RGB(Pixel(SIZE / 2, SIZE / 2), 0xC86419u);
    // Vectors at right angles: nothing.
    Solid(4, 0x80FF80);
    context->ClearFrame();
    context->DrawBumpLightmapQuad2D(0, 0, SIZE, SIZE, 3, 1, 2, 4, 1, 1, 1, 1);
    EXPECT_RGB(Pixel(SIZE / 2, SIZE / 2), 0x000000u);
    // Render-target textures take the part an image of the back buffer's size covers.
    context->SetVariable("I", 1);
    context->DrawBumpLightmapQuad2D(0, 0, SIZE, SIZE, 3, 1, -1, -40, 1, 1, 1, 1);
    DWORD filter = 0;
    context->device->GetSamplerState(3, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, (DWORD)D3DTEXF_LINEAR);
}

// A number past the ten render-target textures names no texture: it draws as an empty slot does.
TEST_F(PixelPassesTest, NumbersPastTheTargetTexturesBindNothing)
{
    context->SetState(8, 38);
    ASSERT_EQ(context->InitDevice(SIZE, SIZE, 0), 1);
    ASSERT_NE(context->targetSurfaces[0], nullptr);
    Solid(2, 0xFF8080);
    Solid(3, 0xFFFFFF);
    uint32_t drawn[2];
    const int bases[2] = { 99, -11 };
    for (int k = 0; k < 2; ++k) {
        context->ClearFrameColor(0.0f, 0.0f, 1.0f);
        context->DrawBumpLightmapQuad2D(0, 0, SIZE, SIZE, 3, bases[k], 2, 2, 1, 1, 1, 1);
        drawn[k] = Pixel(SIZE / 2, SIZE / 2);
    }
    EXPECT_EQ(drawn[1], drawn[0]);
}

TEST_F(PixelPassesTest, DistortionPushesTheImageCoordinates)
{
    TwoColumns(1, 0x000000, 0xFFFFFF);
    Solid(2, 0x808080);    // no push
    Solid(3, 0x008080);    // u pushed by -0.15
    context->DrawDistortedQuad2D(0, 0, SIZE, SIZE, 2, 1, 1, 1, 1, 1);
    EXPECT_RGB(Pixel(3 * SIZE / 4, SIZE / 2), 0xFFFFFFu);
    context->DrawDistortedQuad2D(0, 0, SIZE, SIZE, 3, 1, 1, 1, 1, 1);
    // u = 0.75 - 0.15 = 0.6 between the texel centres 0.25 and 0.75: 70 % white.
    EXPECT_RGB(Pixel(3 * SIZE / 4, SIZE / 2), 0xB2B2B2u);
}

TEST_F(PixelPassesFallbackTest, FallbacksWithoutPixelShaders)
{
    ASSERT_FALSE(g_CapsPixelShader14);
    context->SetState(5, 1);
    // Four-tap: four plain quads; without blending the last one shows.
    TwoColumns(1, 0x204060, 0xC08040);
    context->BindTexture(1);
    context->DrawFourTapQuad2D(0, 0, SIZE, SIZE, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f);
    context->FlushQuadBatch();
    EXPECT_RGB(Pixel(SIZE / 4, SIZE / 2), 0x102030u);
    EXPECT_EQ(context->pixelShaders[0], nullptr);

    // Distortion draws nothing and changes no state.
    context->ClearFrame();
    context->DrawDistortedQuad2D(0, 0, SIZE, SIZE, 1, 1, 1, 1, 1, 1);
    EXPECT_RGB(Pixel(SIZE / 2, SIZE / 2), 0x000000u);

    // Bump-lightmap with no pass target, or one outside the target textures: one multiplying
    // pass on the entry target, textures off afterwards.
    for (const int target : { NO_PASS_TARGET, TARGET_TEXTURE0_ALIAS }) {
        context->SetPassTarget(target);
        context->DrawBumpLightmapQuad2D(0, 0, SIZE, SIZE, 1, 1, 1, 1, 1, 1, 1, 1);
        EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
        DWORD op = 0;
        context->device->GetTextureStageState(1, D3DTSS_COLOROP, &op);
        EXPECT_EQ(op, (DWORD)D3DTOP_DISABLE);
    }
}

TEST_F(PixelPassesFallbackTest, DotProductFallbackBuildsTheBumpTermInThePassTarget)
{
    D3DCAPS9 caps;
    GetDefaultDeviceCaps(&caps);
    caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    SetDeviceCapsOverride(&caps);
    context->SetState(8, 40);
    ASSERT_EQ(context->InitDevice(SIZE, SIZE, 0), 1);
    SetDeviceCapsOverride(nullptr);
    context->SetFullViewport();
    ASSERT_TRUE(g_CapsDot3);
    ASSERT_EQ(context->renderTargetsEnabled, 1);
    ASSERT_FALSE(g_CapsPixelShader14);
    context->SetVariable("W", 1);
    context->ClearFrame();
    Solid(1, 0x643219);
    Solid(2, 0xFF8080);
    Solid(3, 0xFFFFFF);
    context->SetPassTarget(TARGET_TEXTURE_FIRST + 1);
    context->SetState(1, 0);   // no depth test: the pass target's depth is not cleared
    context->DrawBumpLightmapQuad2D(0, 0, SIZE, SIZE, 3, 1, 2, 2, 1, 1, 1, 1);
    context->FlushQuadBatch();
    EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
    DWORD value = 0;
    context->device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, (DWORD)D3DCULL_CCW);
    context->device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, (DWORD)D3DBLEND_ONE);
    // Added over black: the white lightmap times base x (A . B) = base, from the pass target.
    EXPECT_RGB(Pixel(SIZE / 2, SIZE / 2), 0x643219u);
}

}  // namespace
