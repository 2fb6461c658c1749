// The 2D layer: flat sprites on their screen rectangles, the tilted plane as the processor
// projects it, and tilt 0 drawing like flat mode.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderer/render_test_context.h"
#include "screen_capture.h"
#include "screens2d/layer2d.h"

namespace {

class Layer2DTest : public RenderTest {
protected:
    CLayer2D layer;
    SpriteFrame white = { 1, 1, 1, 1, 0, 0, 1, 1, 5 };

    void SetUp() override
    {
        Open(256, 192);
        context->SetVariable("W", 1);
        SolidTexture(5, 8, 255, 255, 255);
        layer.context = context;
        ASSERT_TRUE(context->BeginFrame());
        context->ClearFrame();
        context->SetState(1, 0);
    }
    void TearDown() override
    {
        context->EndFrame();
        RenderTest::TearDown();
    }
    // A virtual rectangle of width x height units over the whole screen.
    void View(uint8_t tilt, float angle, float width, float height)
    {
        layer.tilt = tilt;
        layer.tiltAngle = angle;
        layer.width = width;
        layer.height = height;
        layer.scaleX = (float)context->width / width;
        layer.scaleY = (float)context->height / height;
        layer.SetupView(0, 0);
    }
    // Where the device's view and projection put a point, in pixels.
    void Project(float x, float y, float z, float* sx, float* sy)
    {
        D3DMATRIX view, projection;
        context->device->GetTransform(D3DTS_VIEW, &view);
        context->device->GetTransform(D3DTS_PROJECTION, &projection);
        float p[4] = { x, y, z, 1 }, q[4] = {}, r[4] = {};
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) {
                q[c] += p[k] * view.m[k][c];
            }
        }
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) {
                r[c] += q[k] * projection.m[k][c];
            }
        }
        *sx = (r[0] / r[3] + 1) * 0.5f * (float)context->width;
        *sy = (1 - r[1] / r[3]) * 0.5f * (float)context->height;
    }
};

TEST_F(Layer2DTest, FlatSpritesCoverTheirScaledRectangle)
{
    layer.tilt = 0;
    layer.scaleX = layer.scaleY = 2;
    layer.width = 128;
    layer.height = 96;
    layer.SetupView(0, 0);
    // No sprite, or a layer without a render context, draws nothing.
    layer.DrawSprite(40, 30, nullptr, 5, 5);
    layer.DrawSpriteAlpha(40, 30, nullptr, 5, 5, 1.0f);
    CLayer2D unattached;
    unattached.DrawSprite(40, 30, &white, 5, 5);
    unattached.DrawSpriteAlpha(40, 30, &white, 5, 5, 1.0f);
    layer.DrawSpriteAtDepth(10, 20, &white, 5, 5, 1.0f); // depth means nothing when flat
    layer.DrawSpriteAlpha(60, 20, &white, 5, 5, 1.0f);
    ScreenCapture screen(context);
    for (int left : { 20, 120 }) {
        for (int y : { 40, 49 }) {
            EXPECT_TRUE(screen.Lit(left, y)) << left << "," << y;
            EXPECT_TRUE(screen.Lit(left + 9, y)) << left << "," << y;
            EXPECT_FALSE(screen.Lit(left - 1, y)) << left << "," << y;
            EXPECT_FALSE(screen.Lit(left + 10, y)) << left << "," << y;
        }
        EXPECT_FALSE(screen.Lit(left + 5, 39));
        EXPECT_FALSE(screen.Lit(left + 5, 50));
    }
    EXPECT_FALSE(screen.Lit(85, 65));
}

// Tilted 30 degrees, a sprite on the plane is a trapezoid whose top edge is shorter, its corners
// where the view (holding the tilt) and the projection put them, and where the layer says it
// projects them.
TEST_F(Layer2DTest, TiltedSpriteIsTheProjectedTrapezoid)
{
    View(1, 30, 4, 3);
    EXPECT_NEAR(layer.height * (1 + tan(30 * M_PI / 180) * 0.125), 3.2165, 1e-3);
    context->SetViewMatrix(Matrix4x4()); // as play does before its scene
    const float x = 0.5f, y = 0.25f, w = 3.0f, h = 2.5f;
    layer.DrawSprite(x, y, &white, w, h);
    DWORD depth = 0;
    context->device->GetRenderState(D3DRS_ZENABLE, &depth);
    EXPECT_EQ(depth, (DWORD)TRUE) << "depth is on after a tilted sprite";

    float corners[4][2]; // top left, top right, bottom right, bottom left
    const float cx[4] = { x, x + w, x + w, x }, cy[4] = { y, y, y + h, y + h };
    for (int i = 0; i < 4; ++i) {
        Project(cx[i], cy[i], LAYER2D_SPRITE_DEPTH, &corners[i][0], &corners[i][1]);
        // The layer projects its points as the device does.
        float sx = 0, sy = 0;
        ASSERT_TRUE(layer.ProjectToScreen(cx[i], cy[i], LAYER2D_SPRITE_DEPTH, &sx, &sy));
        EXPECT_NEAR(sx, corners[i][0], 0.01f) << i;
        EXPECT_NEAR(sy, corners[i][1], 0.01f) << i;
    }
    float sx, sy;
    EXPECT_FALSE(layer.ProjectToScreen(x, y, -5.0f, &sx, &sy)) << "a point behind the eye";
    ScreenCapture screen(context);
    int top, bottom;
    screen.RowRange(&top, &bottom);
    ASSERT_GE(top, 0);
    EXPECT_NEAR(top, corners[0][1], 1.0);
    EXPECT_NEAR(bottom + 1, corners[3][1], 1.0);
    // The side edges at the centres of the first and last rows.
    auto along = [&](int a, int b, int row) {
        const float t = ((float)row + 0.5f - corners[a][1]) / (corners[b][1] - corners[a][1]);
        return corners[a][0] + t * (corners[b][0] - corners[a][0]);
    };
    int topLeft, topRight, bottomLeft, bottomRight;
    screen.RowExtent(top, &topLeft, &topRight);
    screen.RowExtent(bottom, &bottomLeft, &bottomRight);
    EXPECT_LT(topRight - topLeft, bottomRight - bottomLeft - 10) << "the top edge is shorter";
    EXPECT_NEAR(topLeft, along(0, 3, top), 1.0);
    EXPECT_NEAR(topRight + 1, along(1, 2, top), 1.0);
    EXPECT_NEAR(bottomLeft, along(0, 3, bottom), 1.0);
    EXPECT_NEAR(bottomRight + 1, along(1, 2, bottom), 1.0);
}

// Tilt mode at angle 0 puts an alpha sprite where flat mode puts it, within a pixel.
TEST_F(Layer2DTest, TiltZeroDrawsLikeFlat)
{
    int extents[2][4];
    for (int tilt = 0; tilt < 2; ++tilt) {
        context->ClearFrame();
        View((uint8_t)tilt, 0, 64, 48);
        layer.DrawSpriteAlpha(10, 8, &white, 20, 16, 1.0f);
        ScreenCapture screen(context);
        screen.RowRange(&extents[tilt][0], &extents[tilt][1]);
        screen.RowExtent((extents[tilt][0] + extents[tilt][1]) / 2, &extents[tilt][2], &extents[tilt][3]);
    }
    EXPECT_EQ(extents[0][0], 32);
    EXPECT_EQ(extents[0][2], 40);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(extents[1][i], extents[0][i], 1) << i;
    }
}

} // namespace
