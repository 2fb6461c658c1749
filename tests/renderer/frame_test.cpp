// A whole frame: clear, textured quads through the 2D batch, a screenshot checked byte for byte
// against the drawn colours; then device loss in the middle of a run.
#include <cstdio>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "platform/clock.h"
#include "platform/d3d9.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

// The whole file as bytes, or an empty vector when it cannot be opened. A missing file therefore
// shows up in the callers as a size mismatch, and they check the size with ASSERT before they
// index the data.
std::vector<uint8_t> ReadFile(const char* path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return bytes;
    }
    // Read in 64 KiB pieces until fread returns 0; the last piece may be short, so only n bytes of
    // it are appended.
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    fclose(file);
    return bytes;
}

// Red, green and blue quads from two textures, batched.
void DrawScene(CRenderContext* c)
{
    c->ClearFrameColor(0.0f, 0.0f, 0.5f);
    c->SetState(1, 0);
    c->SetState(27, 1);
    c->BindTexture(1);
    c->DrawQuad2D(10, 10, 100, 50, 0, 0, 1, 1, 1, 1, 1);
    c->DrawQuad2D(10, 100, 100, 50, 0, 0, 1, 1, 0, 1, 0);
    // The count is not one per quad: two quads make 4. Both share texture 1, so nothing has forced
    // them out yet.
    EXPECT_EQ(c->quadBatchCount, 4);
    // Another texture cannot join the same batch, so binding it draws the waiting quads first and
    // the count falls to 0.
    c->BindTexture(2);
    EXPECT_EQ(c->quadBatchCount, 0);
    c->DrawQuad2D(300, 200, 64, 64, 0, 0, 1, 1, 1, 1, 1);
    // The last quad is followed by no further bind, so it has to be flushed by hand before the
    // callers read pixels or capture the frame.
    c->FlushQuadBatch();
}

class FrameTest : public RenderTest {};

// Before a device is opened no frame begins, and the other frame calls do nothing.
TEST(FrameWithoutDevice, NothingBegins)
{
    CRenderContext* c = new CRenderContext;
    EXPECT_FALSE(c->BeginFrame());
    c->ClearFrame();
    c->EndFrame();
    c->PresentFrame();
    delete c;
}

TEST_F(FrameTest, BatchedQuadsReachTheScreenshot)
{
    Open(1024, 768);
    SolidTexture(1, 16, 255, 255, 255);
    SolidTexture(2, 16, 0, 0, 255);
    // Screenshots take the first free number, so files left by an earlier run would push these two
    // on to shot0002 and later.
    remove("shot0000.tga");
    remove("shot0001.tga");
    ASSERT_TRUE(context->BeginFrame());
    DrawScene(context);
    // One point inside each quad, then one outside them all. Quads are given as x, y, width,
    // height: the second covers x 10 to 110 and y 100 to 150, so (50, 120) is green. (600, 600)
    // keeps the clear colour, 0.5 * 255 = 127.5, expected as 0x7F.
    EXPECT_RGB(Pixel(50, 30), 0xFFFFFFu);
    EXPECT_RGB(Pixel(50, 120), 0x00FF00u);
    EXPECT_RGB(Pixel(330, 230), 0x0000FFu);
    EXPECT_RGB(Pixel(600, 600), 0x00007Fu);
    context->SaveScreenshotTGA("shot");
    context->SaveScreenshotTGA("shot");
    context->EndFrame();
    context->PresentFrame();

    const std::vector<uint8_t> tga = ReadFile("shot0000.tga");
    // 18 header bytes and three bytes a pixel: 18 + 1024 * 768 * 3 = 2359314.
    ASSERT_EQ(tga.size(), 2359314u);
    EXPECT_EQ(ReadFile("shot0001.tga").size(), 2359314u);
    // Type 2 is uncompressed true colour. Width and height are stored low byte first: 1024 is
    // 0x0400, so 00 04, and 768 is 0x0300, so 00 03; then 24 bits a pixel.
    const uint8_t header[18] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 0x00, 0x03, 24, 0 };
    EXPECT_EQ(memcmp(tga.data(), header, 18), 0);
    // Rows run from the bottom of the screen; pixels are blue, green, red.
    auto filePixel = [&](int x, int y) {
        // Screen pixel (50, 30) is in file row 767 - 30 = 737, so its blue byte is at 18 + (737 *
        // 1024 + 50) * 3 = 2264232.
        const uint8_t* p = tga.data() + 18 + ((size_t)(767 - y) * 1024 + x) * 3;
        return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    };
    // The first and last row and column are among the samples, so a flipped image or one shifted
    // by a row does not pass.
    for (int y : { 0, 30, 120, 230, 767 }) {
        for (int x : { 0, 50, 330, 1023 }) {
            EXPECT_EQ(filePixel(x, y), Pixel(x, y)) << x << "," << y;
        }
    }
    // The loop compares two readings of the same frame; these fixed colours also tie the file to
    // what was drawn. The blue point would come out red if the channel order were swapped.
    EXPECT_RGB(filePixel(50, 30), 0xFFFFFFu);
    EXPECT_RGB(filePixel(330, 230), 0x0000FFu);
}

TEST_F(FrameTest, CaptureToImageAndPngScreenshot)
{
    Open(64, 48);
    SolidTexture(1, 16, 255, 0, 0);
    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrame();
    context->BindTexture(1);
    // Covers the left half of the 64 pixel wide screen; the right half stays as cleared.
    context->DrawQuad2D(0, 0, 32, 48, 0, 0, 1, 1, 1, 1, 1);
    Image image = {};
    context->CaptureToImage(&image);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    // A little below 255 is accepted for red, while green must be exactly 0.
    EXPECT_GE(image.pixels[0], 248);
    EXPECT_EQ(image.pixels[1], 0);
    // Pixel (50, 40), in the right half: four bytes a pixel, rows from the top, red first.
    EXPECT_EQ(image.pixels[(40 * 64 + 50) * 4], 0);
    // CaptureToImage allocates the pixels and the caller frees them.
    free(image.pixels);
    remove("cap0000.png");
    context->SaveScreenshotPNG("cap");
    context->SaveThumbnailPNG("thumb.png");
    context->EndFrame();
    const std::vector<uint8_t> png = ReadFile("cap0000.png");
    // A PNG signature is 8 bytes long with 'P' as its second, so more than 8 bytes means something
    // follows it.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_GT(ReadFile("thumb.png").size(), 8u);
}

TEST_F(FrameTest, LostDeviceDrawsTheSamePictureAgain)
{
    Open(128, 96);
    context->SetState(8, 39);
    // The device is already open, so this resets it with the new state in force. The textures are
    // made afterwards.
    ASSERT_EQ(context->InitDevice(128, 96, 0), 1);
    ASSERT_NE(context->targetTextures[1], nullptr);
    SolidTexture(1, 16, 255, 255, 255);
    SolidTexture(2, 16, 0, 0, 255);
    // A failed ASSERT in here leaves only the lambda, not the test. The images start out zeroed,
    // so the null checks on their pixels below catch a frame that never got as far as the capture.
    auto frame = [&](Image* out) {
        ASSERT_TRUE(context->BeginFrame());
        DrawScene(context);
        context->CaptureToImage(out);
        context->EndFrame();
        context->PresentFrame();
    };
    Image before = {}, after = {};
    frame(&before);
    // With 2, two BeginFrame calls find the device still lost and the third resets it. The
    // resetting call returns false as well, so drawing resumes with the call after it.
    SimulateDeviceLost(context->device, 2);
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_FALSE(context->BeginFrame()); // resets here
    EXPECT_NE(context->backBuffer, nullptr);
    EXPECT_EQ(context->renderTargetsEnabled, 1);
    EXPECT_NE(context->targetTextures[1], nullptr);
    EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
    // Both samplers are back to linear filtering.
    DWORD filter = 0;
    context->device->GetSamplerState(1, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, (DWORD)D3DTEXF_LINEAR);
    context->device->GetSamplerState(1, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, (DWORD)D3DTEXF_LINEAR);
    frame(&after);
    ASSERT_NE(before.pixels, nullptr);
    ASSERT_NE(after.pixels, nullptr);
    int differing = 0;
    for (int i = 0; i < 128 * 96 * 4; i += 4) {
        // Compares colour only, leaving out the fourth byte, and counts pixels so that a mismatch
        // gives one failure instead of thousands.
        differing += memcmp(before.pixels + i, after.pixels + i, 3) != 0;
    }
    EXPECT_EQ(differing, 0);
    free(before.pixels);
    free(after.pixels);
}

TEST_F(FrameTest, RenderTargetsThatCannotBeMadeAgainAreSwitchedOff)
{
    Open(64, 64);
    context->SetState(8, 40);
    ASSERT_EQ(context->InitDevice(64, 64, 0), 1);
    ASSERT_EQ(context->renderTargetsEnabled, 1);
    // Size 0 makes this one target impossible to create during the reset. With 0 passed below, the
    // first BeginFrame does that reset.
    context->renderTargetSizes[2] = 0;
    SimulateDeviceLost(context->device, 0);
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_EQ(context->renderTargetsEnabled, 0);
    // One failed target gives up the whole set, so no entry may keep a texture or surface.
    for (int i = 0; i < RENDER_TARGET_MAX; ++i) {
        EXPECT_EQ(context->targetTextures[i], nullptr);
        EXPECT_EQ(context->targetSurfaces[i], nullptr);
        EXPECT_EQ(context->targetDepthSurfaces[i], nullptr);
    }
    // Losing the render targets does not stop drawing: the next frame begins normally.
    EXPECT_TRUE(context->BeginFrame());
    context->EndFrame();
}

TEST_F(FrameTest, RenderTargetSelectionAndEndFrameRestoreTheBackBuffer)
{
    Open(128, 96);
    context->SetState(8, 40);
    ASSERT_EQ(context->InitDevice(128, 96, 0), 1);
    ASSERT_TRUE(context->BeginFrame());
    // Code 40 is entry 2 of the size table, since codes start at 38.
    context->SetState(9, 40);
    EXPECT_EQ(context->GetVariable("J"), 40);
    EXPECT_EQ(context->GetTargetWidth(), 256);
    // The matrix scales by half the target's size: 256 / 2 = 128 here, and 128 / 2 = 64 and 96 / 2
    // = 48 once EndFrame has brought back the 128 by 96 back buffer.
    EXPECT_FLOAT_EQ(context->viewportMatrix.m[0][0], 128.0f);
    context->EndFrame();
    EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
    EXPECT_EQ(context->GetTargetWidth(), 128);
    EXPECT_FLOAT_EQ(context->viewportMatrix.m[0][0], 64.0f);
    EXPECT_FLOAT_EQ(context->viewportMatrix.m[3][1], 48.0f);
    EXPECT_EQ(context->savedRenderTarget, nullptr);
}

// A render target selected outside a frame holds the back buffer's surfaces: a lost device gives
// them up, so the reset finds nothing of the old device held, and the back buffer is current again.
TEST_F(FrameTest, LostDeviceWithARenderTargetCurrentGivesUpTheBackBuffer)
{
    Open(64, 64);
    context->SetState(8, 40);
    ASSERT_EQ(context->InitDevice(64, 64, 0), 1);
    context->SetState(9, 40);
    ASSERT_NE(context->savedRenderTarget, nullptr);
    SimulateDeviceLost(context->device, 0);
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_EQ(context->savedRenderTarget, nullptr);
    EXPECT_EQ(context->savedDepthSurface, nullptr);
    EXPECT_EQ(context->currentTarget, TARGET_BACK_BUFFER);
    ASSERT_TRUE(context->BeginFrame());
    context->EndFrame();
}

TEST_F(FrameTest, ReleasingTheBuiltInResourcesEmptiesTheScratchObjects)
{
    Open(32, 32);
    ASSERT_NE(context->builtInObjects[3]->vertexBuffer, nullptr);
    context->ReleaseBuiltInResources();
    // The objects themselves stay in the array and can still be dereferenced; only their buffers
    // are gone.
    for (CRenderObject* object : context->builtInObjects) {
        EXPECT_EQ(object->vertexBuffer, nullptr);
    }
    EXPECT_EQ(context->blackTexture, nullptr);
    EXPECT_EQ(context->whiteTexture, nullptr);
}

// Target sizes are set and read through the 10-entry table only: other codes change nothing
// beside it and read the back buffer's size.
TEST_F(FrameTest, TargetSizesKeepToTheirTable)
{
    Open(32, 24);
    const int passTarget = context->passTarget, offset0 = context->textureNumberOffset0;
    // The table takes codes 38 to 47. 49 would be entry 11 and 37 entry -1, on either side of it;
    // 47 below is the last entry, 9.
    context->SetRenderTargetSize(49, 999);
    context->SetRenderTargetSize(37, 999);
    EXPECT_EQ(context->passTarget, passTarget);
    EXPECT_EQ(context->textureNumberOffset0, offset0);
    context->SetRenderTargetSize(47, 64);
    EXPECT_EQ(context->renderTargetSizes[9], 64);
    // Written directly, past the usual selection, to give the size getters a code with no entry.
    // It is put back before the fixture tears down.
    context->currentTarget = 60;
    EXPECT_EQ(context->GetTargetWidth(), 32);
    EXPECT_EQ(context->GetTargetHeight(), 24);
    context->currentTarget = TARGET_BACK_BUFFER;
}

TEST_F(FrameTest, FramesPerSecondFromTheFrameTime)
{
    // A million ticks a second, starting at 0. Advancing by 20000 makes a frame of 0.02 s, hence
    // 50 frames per second; 60 is the value held before a frame has been timed.
    UseManualClock(1000000, 0);
    Open(32, 32);
    ASSERT_TRUE(context->BeginFrame());
    EXPECT_FLOAT_EQ(context->framesPerSecond, 60.0f);
    context->EndFrame();
    AdvanceManualClock(20000);
    context->PresentFrame();
    EXPECT_NEAR(context->framesPerSecond, 50.0f, 0.01f);
    // The clock is shared by the whole process, so later tests need the system one back.
    UseSystemClock();
}

TEST_F(FrameTest, StencilRequestChoosesTheDepthFormat)
{
    Open(32, 32, true);
    EXPECT_EQ(context->stencilEnabled, 1);
    EXPECT_EQ(context->presentParameters.AutoDepthStencilFormat, D3DFMT_D24S8);
    // After a shutdown InitDevice opens a new device instead of resetting, and the cleared stencil
    // request now selects the format without stencil bits.
    context->Shutdown();
    context->stencilEnabled = 0;
    ASSERT_EQ(context->InitDevice(32, 32, 0), 1);
    EXPECT_EQ(context->stencilEnabled, 0);
    EXPECT_EQ(context->presentParameters.AutoDepthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(context->presentParameters.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_ONE);
    EXPECT_EQ(context->adapter, 0);
}

TEST_F(FrameTest, PresentationIntervalIsAppliedAtOpenAndAfterReset)
{
    Open(32, 32);  // "L" is 1: one display refresh per frame
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
    // Changed behind the context's back, so that the 1 read afterwards can only come from the
    // reset applying it again.
    ASSERT_EQ(SDL_GL_SetSwapInterval(0), 0);
    ASSERT_EQ(context->InitDevice(32, 32, 0), 1);  // an open device is reset
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
}

} // namespace
