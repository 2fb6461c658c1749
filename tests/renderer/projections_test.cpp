// Projections: the device draws a world point where ProjectToScreen says it lands, and
// unprojection gives the point back.
#include <cmath>
#include <cstdlib>

#include "render_test_context.h"

namespace {

// Adds no set-up: the tests that need a device open it at their own size, and the matrix-only test
// opens none.
class ProjectionTest : public RenderTest {};

// Draws a small red quad around a world point, averages the positions of the red pixels and
// compares that centre with the computed screen position.
TEST_F(ProjectionTest, ProjectToScreenAgreesWithTheDrawnPoint)
{
    Open(256, 192);
    context->focal = 192.0f;
    SolidTexture(1, 4, 255, 255, 255);
    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrame();
    context->SetState(4, 0);
    context->BindTexture(1);
    context->SetPerspectiveProjection();
    Matrix4x4 camera;
    camera.Translate(-5.0f, 3.0f, 2.0f);
    context->SetCameraMatrix(camera);
    context->SetWorldMatrix(Matrix4x4());
    // At a depth near 100 with a focal of 192, the 2-unit quad is about 2 x 192 / 100, or 4
    // pixels, wide. That is small enough for its pixel centre to stand for the projected point.
    const float px = 20.0f, py = -8.0f, pz = 100.0f, half = 1.0f;
    context->DrawColouredQuad3D(px - half, py - half, pz, px + half, py - half, pz, px + half, py + half, pz,
        px - half, py + half, pz, 1, 0, 0);
    Vector4 screen;
    context->ProjectToScreen(&screen, px, py, pz);
    Image image = {};
    context->CaptureToImage(&image);
    ASSERT_NE(image.pixels, nullptr);
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Four bytes per pixel with red first. The cleared background stays below the
            // threshold, so only the quad is counted.
            if (image.pixels[(y * 256 + x) * 4] > 128) {
                // The half moves each sample to the centre of its pixel, matching continuous
                // screen coordinates.
                sumX += x + 0.5, sumY += y + 0.5, ++count;
            }
        }
    }
    // The caller owns the captured pixels and releases them with free.
    free(image.pixels);
    // Fatal, because the averages below divide by count.
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sumX / count, screen.x, 1.0);
    EXPECT_NEAR(sumY / count, screen.y, 1.0);
    EXPECT_EQ(screen.w, 1.0f);
    context->EndFrame();
}

TEST_F(ProjectionTest, PerspectiveAndCameraConventions)
{
    Open(64, 48);
    // Only the context's size fields change, not the 64 x 48 device. They must be put back before
    // teardown.
    context->width = 1024;
    context->height = 768;
    context->SetPerspectiveProjection();
    // fovY = 2 atan(0.5): P[1][1] = 2 focal / H.
    EXPECT_NEAR(context->projectionMatrix.m[1][1], 2.0f, 1e-5);
    // 2 x 768 / 1024 = 1.5: the horizontal scale is the vertical one divided by the aspect.
    EXPECT_NEAR(context->projectionMatrix.m[0][0], 2.0f * 768.0f / 1024.0f, 1e-5);
    context->SetCameraMatrix(Matrix4x4());
    D3DMATRIX view;
    context->device->GetTransform(D3DTS_VIEW, &view);
    // The device receives the view with y negated, while the context keeps the matrix as it was
    // given.
    EXPECT_EQ(view.m[1][1], -1.0f);
    EXPECT_EQ(context->viewMatrix.m[1][1], 1.0f);
    // World = m x pre, kept m.
    Matrix4x4 m, pre;
    m.Translate(1, 2, 3);
    pre.Scale(2, 2, 2);
    context->SetWorldPreMatrix(pre);
    context->SetWorldMatrix(m);
    D3DMATRIX world;
    context->device->GetTransform(D3DTS_WORLD, &world);
    // Translating by 1 and then scaling by 2 gives 2. The opposite order would leave 1, so this
    // fixes the order of the product.
    EXPECT_EQ(world.m[3][0], 2.0f);
    EXPECT_EQ(context->worldMatrix.m[3][0], 1.0f);
    // A render target with "M" = 0 uses aspect 1.
    context->SetState(8, 38);
    // Set by hand to imitate a bound render target without creating one, and undone below.
    context->renderTargetsEnabled = 1;
    context->currentTarget = 38;
    context->SetState(8, 37);
    context->UpdatePerspectiveProjection();
    EXPECT_NEAR(context->projectionMatrix.m[0][0], context->projectionMatrix.m[1][1], 1e-5);
    context->currentTarget = TARGET_BACK_BUFFER;
    context->renderTargetsEnabled = 0;
    context->width = 64;
    context->height = 48;
}

TEST_F(ProjectionTest, ScreenToWorldOfTheCentreAndAxis)
{
    Open(64, 48);
    context->SetPerspectiveProjection();
    context->SetViewMatrix(Matrix4x4());
    Vector3 out;
    context->ScreenToWorld(&out, 32, 24);
    EXPECT_NEAR(out.x, 0.0f, 1e-5);
    EXPECT_NEAR(out.y, 0.0f, 1e-5);
    EXPECT_NEAR(out.z, 1.0f, 1e-5);
    context->SetViewportRect(0, 0, 64, 48);
    Vector4 centre;
    // A point on the view axis lands on the viewport centre at whatever positive depth, so 50 is
    // arbitrary.
    context->ProjectToScreen(&centre, 0, 0, 50);
    EXPECT_NEAR(centre.x, 32.0f, 1e-4);
    EXPECT_NEAR(centre.y, 24.0f, 1e-4);
}

TEST_F(ProjectionTest, ScreenRectProjectionMapsTheRectangle)
{
    Matrix4x4 p;
    // Pixel coordinates serve as x and y at depth 2.5. Screen y grows downwards, so 0 must map to
    // +1 and 480 to -1.
    BuildScreenProjection(&p, 0, 640, 480, 0, 0.1f, 5.0f, 2.5f);
    // (px, py, D) lands on NDC (-1, +1) at the top-left and (+1, -1) at the bottom-right.
    const Vector4 topLeft = TransformHomogeneous(Vector4{ 0, 0, 2.5f, 1 }, p);
    const Vector4 bottomRight = TransformHomogeneous(Vector4{ 640, 480, 2.5f, 1 }, p);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-5);
    EXPECT_NEAR(topLeft.y, 1.0f, 1e-5);
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-5);
    EXPECT_NEAR(bottomRight.y, -1.0f, 1e-5);
}

} // namespace
