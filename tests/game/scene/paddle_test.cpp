/*
 * Checks the paddle from ball contact to pixels on the screen. The contact cases pass a ball's
 * path to BallHitsPaddle and read the result from the hit globals. The strip and model cases check
 * texture cuts and loaded meshes, and the drawing cases render to the back buffer and lock it to
 * read the colours back. The tests share global state such as the layer, the texture slots and the
 * display mode, so each one sets what it needs before drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "data_tree_fixture.h"
#include "foundation/matrix4x4.h"
#include "game/level/play_view.h"
#include "game/level/game_config.h"
#include "game/level/paddle.h"
#include "game/play/paddle_contact.h"
#include "game/scene/paddle_drawing.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "platform/d3d9.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"
#include <vector>

namespace {

// Value initialisation leaves the velocity at 0, and previousX equal to x gives the contact test
// no sweep to cover.
Paddle StillPaddle(float x)
{
    Paddle p{};
    p.x = p.previousX = x;
    p.y = 3.9f;
    p.widthScale = 0.1f;
    return p;
}

} // namespace

TEST(PaddleContact, Cases)
{
    g_FreezeTimer = g_ReverseTimer = 0;
    // The contact code takes the ball's velocity from these globals, not from the path. With the
    // normal (0, -1) the dot product is 0.01 * -1 = -0.01, negative because the ball moves towards
    // the edge.
    g_BallTestVX = 0.0f, g_BallTestVY = 0.01f;
    // Straight down onto the middle: the top edge, normal up.
    Paddle p = StillPaddle(0.5f);
    // The path crosses the top edge, y 3.9, halfway, so the contact lies there and not at either
    // end of the path.
    EXPECT_EQ(BallHitsPaddle(p, 0.5f, 3.89f, 0.5f, 3.91f), 1);
    EXPECT_FLOAT_EQ(g_PaddleHitNormalX, 0.0f);
    EXPECT_FLOAT_EQ(g_PaddleHitNormalY, -1.0f);
    EXPECT_NEAR(g_PaddleHitY, 3.9f, 1e-5f);
    EXPECT_FLOAT_EQ(g_PaddleHitDot, -0.01f);
    // Half width of the outline: (0.1 + 0.014583333) * 0.05.
    const float half = 0.114583333f * 0.05f;
    // A ball between the previous and the new left end is caught when the paddle moved right over it.
    p = StillPaddle(0.55f);
    p.previousX = 0.5f;
    // The half width is about 0.00573, so the ball falls at x 0.4963. The left end moved from
    // 0.4943 to 0.5443 and passed over it; the same paddle without that travel begins at 0.5443
    // and misses the ball.
    const float bx = 0.5f - half + 0.002f;
    EXPECT_EQ(BallHitsPaddle(p, bx, 3.89f, bx, 3.905f), 1);
    Paddle still = StillPaddle(0.55f);
    EXPECT_EQ(BallHitsPaddle(still, bx, 3.89f, bx, 3.905f), 0);
    // A path inside: result 2, contact at its start, the paddle set back by one sub-step.
    p = StillPaddle(0.5f);
    // One sub-step of travel is 0.01 * 0.2 = 0.002. BallHitsPaddle changes the paddle it is given,
    // so p.x is 0.498 afterwards and the checks below use p.x instead of 0.5.
    p.vx = 0.01f;
    g_SubStepLength = 0.2f;
    EXPECT_EQ(BallHitsPaddle(p, 0.5f, 3.92f, 0.501f, 3.93f), 2);
    EXPECT_FLOAT_EQ(g_PaddleHitX, 0.5f);
    EXPECT_FLOAT_EQ(g_PaddleHitNormalY, -1.0f);
    EXPECT_FLOAT_EQ(p.x, 0.5f - 0.002f);
    EXPECT_TRUE(PointInsidePaddle(p, p.x, 3.93f));
    EXPECT_FALSE(PointInsidePaddle(p, p.x, 3.89f));
    // The point is 0.01 above the top edge: outside the plain outline, but inside one grown by
    // 0.02.
    EXPECT_TRUE(PointInsideGrownPaddle(p, 0.02f, p.x, 3.89f));
    EXPECT_TRUE(BallNearPaddle(p, p.x, 3.95f));
}

TEST(PaddleStrip, LayoutsAndStretch)
{
    // The image spans u 0 to 1, so the expected u values are plain fractions of its width. Its
    // colour is 0.5 on purpose: the pieces must come out at 1.0 and not inherit it.
    const SpriteFrame sprite{ 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.2f, 1.0f, 0.4f, 6 };
    SetPaddleStripLayoutA(sprite);
    EXPECT_NEAR(g_PaddleStripSprites[2].u1 - g_PaddleStripSprites[2].u0, 7.0f / 12.0f, 1e-6f);
    EXPECT_EQ(g_PaddleStripSprites[2].slot, 6);
    EXPECT_EQ(g_PaddleStripSprites[2].v1, 0.4f);
    EXPECT_EQ(g_PaddleStripSprites[4].r, 1.0f);
    SetPaddleStripLayoutB(sprite);
    EXPECT_NEAR(g_PaddleStripSprites[1].u0, 5.0f / 24.0f, 1e-6f);
    SetPaddleStripLayoutC(sprite);
    EXPECT_NEAR(g_PaddleStripSprites[3].u1, 0.75f, 1e-6f);
    // At scale 0.5 the paddle is 0.05 long, less than the 0.075 its fixed pieces take, so the
    // stretch is held at 0 instead of going negative. At scale 1 the remaining 0.025 is shared by
    // two stretch pieces, 0.0125 each.
    EXPECT_EQ(PaddleStretchLength(0.5f), 0.0f);
    EXPECT_NEAR(PaddleStretchLength(1.0f), (0.1f - 0.016666668f - 0.058333334f) / 2, 1e-6f);
}

// Parts are kept, baked two units high, centred; a missing part is left undrawn.
TEST(PaddleModel, PartsFromTheModel)
{
    OpenGameDevice();
    WriteDataTree();
    LoadPaddleModel();
    for (int i = 0; i < PADDLE_PARTS; ++i) {
        ASSERT_NE(g_PaddlePartMeshes[i], nullptr) << i;
        EXPECT_NE(g_PaddlePartObjects[i], nullptr);
        // The limits start far outside the model, so the first vertex replaces both.
        float low = 1e9f, high = -1e9f;
        for (int v = 0; v < g_PaddlePartMeshes[i]->vertexCount; ++v) {
            low = std::min(low, g_PaddlePartMeshes[i]->vertices[v].position.y);
            high = std::max(high, g_PaddlePartMeshes[i]->vertices[v].position.y);
        }
        EXPECT_NEAR(high - low, 2.0f, 1e-4f) << i;
    }
    ASSERT_NE(g_PaddleGlassMesh, nullptr);
    // The model file is rewritten with two parts and loaded again without an unload between. Part
    // 0 must become null, which shows that nothing from the first load is kept.
    static const char* const SOME[] = { "centre", "glace" };
    WriteBoxModel("data/3d/raquette/raquette.3d", SOME, 2);
    LoadPaddleModel();
    EXPECT_EQ(g_PaddlePartMeshes[0], nullptr);
    EXPECT_NE(g_PaddlePartMeshes[2], nullptr);
    UnloadPaddleModel();
    EXPECT_EQ(g_PaddleGlassMesh, nullptr);
}

// A part with no height (here all its points on one line along x) keeps finite points: made 2
// units high by dividing by its height, it would turn into NaNs.
TEST(PaddleModel, AFlatPartKeepsFinitePoints)
{
    CObject3D mesh;
    mesh.Allocate(3, 1);
    mesh.vertices[0].SetPosition(0, 0, 0);
    mesh.vertices[1].SetPosition(1, 0, 0);
    mesh.vertices[2].SetPosition(2, 0, 0);
    mesh.SetTriangleFace(0, 0, 1, 2);
    // The faces are linked to their vertices before the part is prepared, so the mesh is complete
    // when PreparePaddlePart changes its points.
    mesh.LinkFaceVertices();
    PreparePaddlePart(&mesh);
    for (int i = 0; i < 3; ++i) {
        const Vector3& p = mesh.vertices[i].position;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
    mesh.Free();
}

namespace {

// Returns the pixel as 0xRRGGBB with the top byte masked off. A failed lock returns 0, which looks
// the same as black, so it also records a failure; otherwise the checks for an empty pixel would
// pass.
uint32_t BackBufferPixel(int x, int y)
{
    D3DLOCKED_RECT locked;
    if (g_RenderContext.backBuffer == nullptr ||
        g_RenderContext.backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "back buffer not readable";
        return 0;
    }
    // Pitch counts bytes and can be larger than the row's pixels, so the row is found with a byte
    // pointer before the cast to 32-bit pixels.
    const uint32_t value = ((const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch))[x] & 0xFFFFFF;
    g_RenderContext.backBuffer->UnlockRect();
    return value;
}

} // namespace

// The flat strip covers the paddle's width at its place on the layer: 320 pixels a unit, the
// view's top at y 3.6.
TEST(PaddleStrip, FlatStripReadsBackWhereThePaddleIs)
{
    OpenGameDevice();
    std::vector<uint8_t> red((size_t)256 * 256 * 4);
    // The bytes go in as red, green, blue, alpha; a drawn texel is read back as 0xFF0000.
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 1] = 0, red[i + 2] = 0, red[i + 3] = 255;
    // The slot may still hold another test's texture, so it is freed before the new one is
    // created.
    g_RenderContext.FreeTexture(6);
    g_RenderContext.CreateSquareTextureInSlot(6, 256, red.data(), 256, 1);
    for (int s : { 0, 9, 10, 11 }) g_PaddleSprites[s] = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 6 };
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.tilt = 0;
    g_Layer2D.originX = 0.0f, g_Layer2D.originY = 3.6f;
    g_Layer2D.scaleX = g_Layer2D.scaleY = 320.0f;
    g_Paddle = Paddle{};
    g_Paddle.x = 0.5f, g_Paddle.y = 3.9f;
    // The display mode is global and is put back at the end, so later tests keep theirs.
    const int flat = g_PlayFlatDisplay;
    g_PlayFlatDisplay = 1;
    g_RenderContext.ClearFrameColor(0, 0, 0);
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    g_RenderContext.SetState(6, 1);
    DrawPaddleMiddle(0, 1.0f, 1.0f);
    g_RenderContext.EndFrame();
    // x0 = 0.45 (144 px), length 0.1 (32 px); y 0.3 below the top (96 px), 0.06 high.
    EXPECT_EQ(BackBufferPixel(160, 104), 0xFF0000u);
    // The strip covers x 144 to 176 and y 96 to 115. This point is just inside the left end; the
    // next two lie left of it and above it and must keep the clear colour.
    EXPECT_EQ(BackBufferPixel(146, 110), 0xFF0000u);
    EXPECT_EQ(BackBufferPixel(120, 104), 0u);
    EXPECT_EQ(BackBufferPixel(160, 90), 0u);
    // A short paddle (w 0.5) has stretch pieces 0 wide: the strip is still five pieces and the light.
    ResetDrawCounters();
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    DrawPaddleMiddle(0, 1.0f, 0.5f);
    g_RenderContext.EndFrame();
    // Pieces of zero width are still sent, so five pieces and the light make 6 draws whatever the
    // paddle's length.
    EXPECT_EQ(ReadDrawCounters().drawCalls, 6);
    g_PlayFlatDisplay = flat;
}

namespace {

// Counts the pixels that are not black in the 320 x 240 frame. A failed lock gives -1, which fails
// the callers' check for more than 0.
int LitPixels()
{
    D3DLOCKED_RECT locked;
    if (g_RenderContext.backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return -1;
    int lit = 0;
    for (int y = 0; y < 240; ++y) {
        const uint32_t* row = (const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch);
        for (int x = 0; x < 320; ++x) lit += (row[x] & 0xFFFFFF) != 0;
    }
    g_RenderContext.backBuffer->UnlockRect();
    return lit;
}

} // namespace

// The 3D parts, with the ice cover of a frozen paddle, show on screen; every flat call draws.
TEST(PaddleModel, DrawingCallsShow)
{
    OpenGameDevice();
    WriteDataTree();
    LoadPaddleModel();
    std::vector<uint8_t> white((size_t)256 * 256 * 4, 255);
    // All these slots are filled with opaque white, so what is drawn from them stands out against
    // the black clear.
    for (int slot : { 6, 103, 1000, 1002, 1007, 1008 }) {
        g_RenderContext.FreeTexture(slot);
        g_RenderContext.CreateSquareTextureInSlot(slot, 256, white.data(), 256, 1);
    }
    for (SpriteFrame& sprite : g_PaddleSprites) sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 6 };
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.tilt = 0;
    g_Layer2D.originX = 0.0f, g_Layer2D.originY = 3.6f;
    g_Layer2D.scaleX = g_Layer2D.scaleY = 320.0f;
    g_Paddle = Paddle{};
    g_Paddle.x = 0.5f, g_Paddle.y = 3.9f;
    g_SecondPaddle = g_Paddle;
    const int flat = g_PlayFlatDisplay;
    for (int mode : { 0, 1 }) {
        g_PlayFlatDisplay = mode;
        g_RenderContext.ClearFrameColor(0, 0, 0);
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        // The planes and the focal length are set first, because the projection is built from
        // them.
        g_RenderContext.nearPlane = 0.1f, g_RenderContext.farPlane = 100.0f;
        g_RenderContext.focal = 768.0f;
        g_RenderContext.SetPerspectiveProjection();
        Matrix4x4 view;
        // Moves the paddle's place (0.5, 3.9) to the origin, in the middle of the perspective
        // view.
        view.Translate(-0.5f, -3.9f, 0.0f);
        g_RenderContext.viewPreMatrix = view;
        DrawPaddleMiddle(1, 1.0f, 1.2f);
        DrawPaddleEnds(7, 1.0f, 1.2f);
        // The matrix is put back before the frame ends, so the shift does not reach later draws.
        g_RenderContext.viewPreMatrix = Matrix4x4();
        g_RenderContext.EndFrame();
        EXPECT_GT(LitPixels(), 0) << "mode " << mode;
    }
    g_PlayFlatDisplay = 1;
    // Clearing again removes the pixels of the loop above, so the last count can come from the
    // calls in this frame alone.
    g_RenderContext.ClearFrameColor(0, 0, 0);
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    g_GunLevel = 2;
    DrawPaddleGuns(1, 1.2f);
    DrawPaddleShadow(0, 1.2f);
    DrawPaddleEndsShadow(0, 1, 1.2f);
    DrawSecondPaddle(1, 1.2f);
    DrawSecondPaddleEnds(0, 1, 1.2f);
    DrawSecondPaddleShadow(1, 1.2f);
    DrawSecondPaddleEndsShadow(1, 1.2f);
    g_ViewSpan = 1.0f;
    DrawLifeIcon(0.5f, 3.7f, 1);
    g_RenderContext.EndFrame();
    EXPECT_GT(LitPixels(), 0);
    g_PlayFlatDisplay = flat;
    UnloadPaddleModel();
}
