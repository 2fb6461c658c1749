// Consecutive draws merged by the device give the pixels and the device state of drawing them
// one by one: text, alpha sprites under changing textures and blend switches, a read-back in
// the middle of a run, a texture rewritten between two draws of it, and tilted sprites between
// depth switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../renderer/render_test_context.h"
#include "font_strips.h"
#include "screen_capture.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"

namespace {

class MergedDrawsTest : public RenderTest {
protected:
    std::vector<uint8_t> DrawScene(bool merged)
    {
        SetDrawMerging(context->device, merged ? 1 : 0);
        CImageFont font;
        font.SetContext(context);
        const Strip strip = MakePackedStrip({ 5, 7, 3, 9, 4 }, 12);
        font.LoadFromPixels(strip.pixels, strip.width, 12, "ABCDE", 60);
        SolidTexture(70, 8, 255, 0, 0, 160, 1);
        SolidTexture(71, 8, 0, 255, 0, 200, 1);
        CLayer2D layer;
        layer.context = context;
        layer.scaleX = layer.scaleY = 1;
        layer.width = 256;
        layer.height = 192;
        layer.SetupView(0, 0);
        const SpriteFrame red = { 1, 1, 1, 1, 0, 0, 1, 1, 70 }, green = { 1, 0.5f, 1, 1, 0, 0, 1, 1, 71 };

        EXPECT_TRUE(context->BeginFrame());
        context->ClearFrameColor(0.1f, 0.2f, 0.3f);
        context->SetState(1, 0);
        for (int line = 0; line < 8; ++line) {
            font.alpha = 0.3f + 0.1f * (float)line;
            font.DrawText(3, (float)(line * 14), "ABCDE EDCBA ACE", line % 2 ? 2.0f : 1.0f, 1, 0.8f, 0.6f);
        }
        // Midway, a read-back must see everything drawn so far.
        const uint32_t seen = Pixel(4, 5);
        context->SetState(6, 1);
        for (int i = 0; i < 40; ++i) {
            layer.DrawSpriteAlpha((float)(i * 5), (float)(100 + i % 7 * 3), i % 3 ? &red : &green, 12, 10,
                0.2f + 0.02f * (float)i);
        }
        // The texture of the held sprites is rewritten before it is drawn again.
        layer.DrawSpriteAlpha(200, 150, &red, 20, 20, 1.0f);
        SolidTexture(70, 8, 0, 0, 255, 255, 1);
        layer.DrawSpriteAlpha(210, 160, &red, 20, 20, 1.0f);
        context->SetState(6, 0);
        // Tilted sprites: world quads between depth switches, in runs of one texture.
        CLayer2D tilted;
        tilted.context = context;
        tilted.tilt = 1;
        tilted.tiltAngle = 30;
        tilted.width = 4;
        tilted.height = 3;
        tilted.SetupView(0, 0);
        context->SetViewMatrix(Matrix4x4());
        for (int i = 0; i < 30; ++i) {
            tilted.DrawSprite(0.1f + 0.12f * (float)(i % 10), 1.8f + 0.3f * (float)(i / 10), i / 4 % 2 ? &red : &green,
                0.2f, 0.25f);
        }
        ScreenCapture screen(context);
        std::vector<uint8_t> pixels(screen.image.pixels,
            screen.image.pixels + (size_t)screen.image.width * screen.image.height * 4);
        pixels.push_back((uint8_t)(seen & 0xFF));
        DWORD blend = 7;
        context->device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        pixels.push_back((uint8_t)blend);
        DWORD depth = 7;
        context->device->GetRenderState(D3DRS_ZENABLE, &depth);
        pixels.push_back((uint8_t)depth);
        context->EndFrame();
        font.Release();
        return pixels;
    }
};

TEST_F(MergedDrawsTest, MergedDrawsGiveThePixelsOfDrawingOneByOne)
{
    Open(256, 192);
    context->SetVariable("W", 1);
    const std::vector<uint8_t> single = DrawScene(false);
    const std::vector<uint8_t> merged = DrawScene(true);
    ASSERT_EQ(single.size(), merged.size());
    size_t differing = 0;
    for (size_t i = 0; i < single.size(); ++i) {
        differing += single[i] != merged[i];
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(merged[merged.size() - 3], 80) << "the read-back saw the text over the clear colour (76)";
    EXPECT_EQ(merged[merged.size() - 2], 0) << "blending is off at the end";
    EXPECT_EQ(merged[merged.size() - 1], 1) << "depth is on after the tilted sprites";
    const uint8_t* rewritten = &merged[((size_t)175 * 256 + 225) * 4];
    EXPECT_GT(rewritten[2], 200) << "the second sprite shows the rewritten texture";
    EXPECT_LT(rewritten[0], 30);
}

} // namespace
