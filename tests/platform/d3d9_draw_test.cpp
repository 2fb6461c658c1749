/*
 * Checks the Direct3D 9 device mostly by drawing small shapes and reading back single pixels. A
 * typical test sets the states it depends on, draws with DrawRect in screen pixels or with
 * DrawPrimitiveUP, and compares Pixel with a colour worked out by hand. Others check return codes,
 * reference holding, the lost-device sequence and the matrix helpers. Resources a test creates are
 * its own to release, and textures are unbound before that.
 */
#include "d3d9_test_device.h"

#include <cstring>
#include <vector>

#include "platform/d3dx9_math.h"

// Rectangles include their left and top edges and exclude the right and bottom ones. The call with
// 8, 4, 24, 12 therefore fills columns 8 to 23 and rows 4 to 11, and the pixels tested lie just
// inside and just outside those limits.
TEST_F(DeviceTest, ClearAndScreenRectanglesCoverExactlyTheirPixels)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    EXPECT_COLOUR(Pixel(0, 0), 0xFF102030u);
    device->SetTexture(0, nullptr);
    // Argument 2 of stage 0 is by default the current colour, which at the first stage is the
    // diffuse colour, so the rectangle's own colour comes out without any texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    DrawRect(8, 4, 24, 12, 0xFFFF0000);
    EXPECT_COLOUR(Pixel(8, 4), 0xFFFF0000u);
    EXPECT_COLOUR(Pixel(23, 11), 0xFFFF0000u);
    EXPECT_COLOUR(Pixel(24, 11), 0xFF102030u);
    EXPECT_COLOUR(Pixel(23, 12), 0xFF102030u);
    EXPECT_COLOUR(Pixel(7, 4), 0xFF102030u);
    EXPECT_COLOUR(Pixel(8, 3), 0xFF102030u);
    // A clear limited to a rectangle.
    const RECT area = { 0, 40, 10, 50 };
    // The rectangle covers columns 0 to 9 and rows 40 to 49, so column 15 keeps the earlier
    // background.
    device->Clear(1, &area, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    EXPECT_COLOUR(Pixel(5, 45), 0xFF00FF00u);
    EXPECT_COLOUR(Pixel(15, 45), 0xFF102030u);
}

// With three identity matrices the vertices are already in clip space, where y points up and (-1,
// 1) is the top left corner of the view. Pixel (4, 4) is inside the triangle, while (60, 60) lies
// beyond its diagonal edge and must stay black.
TEST_F(DeviceTest, TransformedTrianglesKeepUpAndTheirFacing)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetFVF(WORLD_FVF);
    // Top-left half of the view, wound clockwise on the screen: the front face.
    const WorldVertex clockwise[3] = { { -1, 1, 0.5f, 0xFF00FF00 }, { 1, 1, 0.5f, 0xFF00FF00 }, { -1, -1, 0.5f, 0xFF00FF00 } };
    // These are the same three corners with the first two swapped, which reverses the winding
    // without changing the area covered.
    const WorldVertex counter[3] = { { 1, 1, 0.5f, 0xFFFF0000 }, { -1, 1, 0.5f, 0xFFFF0000 }, { -1, -1, 0.5f, 0xFFFF0000 } };

    struct Case {
        DWORD cull;
        bool clockwiseShows;
        bool counterShows;
    };
    // The cull mode names the winding that is thrown away, so D3DCULL_CCW leaves the clockwise
    // triangle visible.
    const Case cases[] = { { D3DCULL_CCW, true, false }, { D3DCULL_CW, false, true }, { D3DCULL_NONE, true, true } };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(WorldVertex));
        EXPECT_COLOUR(Pixel(4, 4), c.clockwiseShows ? 0xFF00FF00u : 0xFF000000u) << "cull " << c.cull;
        EXPECT_COLOUR(Pixel(60, 60), 0xFF000000u);
        // Without this clear the green triangle would still be there when the second winding is
        // culled, and black could not be expected.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(WorldVertex));
        EXPECT_COLOUR(Pixel(4, 4), c.counterShows ? 0xFFFF0000u : 0xFF000000u) << "cull " << c.cull;
    }
}

// The steps build on each other through the depth buffer. It holds 0.2 after the first rectangle,
// 0.8 after the D3DCMP_ALWAYS draw, still 0.8 after the draw without depth writes, and 0.5 after
// the white one.
TEST_F(DeviceTest, DepthTestAndWrites)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    DrawRect(0, 0, 32, 32, 0xFFFF0000, 0.2f);
    DrawRect(0, 0, 32, 32, 0xFF0000FF, 0.8f);
    EXPECT_COLOUR(Pixel(10, 10), 0xFFFF0000u) << "the farther rectangle is hidden";
    // D3DCMP_ALWAYS lets the farther rectangle through, and because depth writes are still on it
    // replaces 0.2 with 0.8.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    DrawRect(0, 0, 32, 32, 0xFF0000FF, 0.8f);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF0000FFu);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawRect(0, 0, 32, 32, 0xFF00FF00, 0.1f);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // 0.5 passes against the stored 0.8. Had the green rectangle written its 0.1, this draw would
    // be hidden and the pixel would stay green.
    DrawRect(0, 0, 32, 32, 0xFFFFFFFF, 0.5f);
    EXPECT_COLOUR(Pixel(10, 10), 0xFFFFFFFFu) << "a draw without depth writes leaves the depth as it was";
    // With the depth test off, 0.9 is drawn although 0.5 is stored.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    DrawRect(0, 0, 32, 32, 0xFF808080, 0.9f);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF808080u);
}

TEST_F(DeviceTest, BlendModes)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    struct Case {
        // These are the factors for the drawn colour and for the colour already in the target; the
        // two products are added.
        DWORD source;
        DWORD destination;
        D3DCOLOR background;
        D3DCOLOR drawn;
        D3DCOLOR expected;
    };
    // Channels count as fractions of 255. In the first case alpha 0x80 leaves 127/255 of the white
    // background, giving 0x7F. In the third the drawn colour is multiplied by the background: 0x80
    // times 0x80 is 128 * 128 / 255, about 64 or 0x40, and 0x80 times 0xFF stays 0x80. In the
    // last, red 0xFF is scaled by alpha 0x40 and added to black.
    const Case cases[] = {
        { D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFFFF, 0x80000000, 0xFF7F7F7F },
        { D3DBLEND_ONE, D3DBLEND_ONE, 0xFF204060, 0xFF101010, 0xFF305070 },
        { D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF80FF40, 0xFF808080, 0xFF408020 },
        { D3DBLEND_ZERO, D3DBLEND_ONE, 0xFF123456, 0xFFFFFFFF, 0xFF123456 },
        { D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF000000, 0x40FF0000, 0xFF400000 },
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, c.background, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, c.source);
        device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        DrawRect(0, 0, SIZE, SIZE, c.drawn);
        EXPECT_COLOUR(Pixel(20, 20), c.expected) << "blend " << c.source << "/" << c.destination;
    }
}

TEST_F(DeviceTest, AlphaTestAndFlatShading)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Alpha 0x64 is 100, not greater than the reference 128, so the rectangle is dropped and the
    // background stays. The next one has alpha 0x90, or 144, and passes.
    DrawRect(0, 0, 16, 16, 0x64FF0000);
    EXPECT_COLOUR(Pixel(8, 8), 0xFF000000u);
    DrawRect(0, 0, 16, 16, 0x90FF0000);
    EXPECT_COLOUR(Pixel(8, 8), 0xFFFF0000u);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

    // Flat shading takes the colour of each triangle's first vertex.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    const ScreenVertex triangle[3] = { { 0, 32, 0.5f, 1, 0xFF0000FF, 0, 0 }, { 64, 32, 0.5f, 1, 0xFFFF0000, 0, 0 },
        { 0, 64, 0.5f, 1, 0xFF00FF00, 0, 0 } };
    device->SetFVF(SCREEN_FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenVertex));
    EXPECT_COLOUR(Pixel(20, 40), 0xFF0000FFu);
    // This pixel is close to the green third vertex, so interpolated colours would be mostly green
    // here. Blue shows that the first vertex colours the whole triangle.
    EXPECT_COLOUR(Pixel(2, 60), 0xFF0000FFu);
}

// The first half marks the left 32 columns with stencil value 1 and then lets a full-size
// rectangle through only there. The second half fills the stencil with 255 and increments each
// side in a different way. The depth test is off, so only the stencil decides which pixels pass.
TEST_F(DeviceTest, StencilWriteThenTest)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    // A mask of 0 blocks all colour channels while the stencil is still written; 0xF further down
    // enables all four again.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawRect(0, 0, 32, SIZE, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF000000u) << "colour writes were off";
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The stencil must now only be read. Keeping its value makes the comparison with 1 independent
    // of what this draw covers.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    DrawRect(0, 0, SIZE, SIZE, 0xFF00FF00);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF00FF00u);
    EXPECT_COLOUR(Pixel(50, 10), 0xFF000000u);

    // Incrementing saturates at 255 (INCRSAT) where wrapping (INCR) goes back to 0.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 255);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    // The colour is black like the background, so these two draws leave no visible trace and only
    // their stencil effect counts.
    DrawRect(0, 0, 32, SIZE, 0);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    DrawRect(32, 0, SIZE, SIZE, 0);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 0);
    // The left half still holds 255 and fails the comparison with 0, while the right half has
    // wrapped from 255 to 0 and turns white.
    DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF000000u);
    EXPECT_COLOUR(Pixel(50, 10), 0xFFFFFFFFu);
}

// A texture of the given format with one texel colour, written in that format.
static IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, D3DFORMAT format, const void* texel, int bytes)
{
    IDirect3DTexture9* texture = nullptr;
    // The texture has a single level, and the managed pool keeps a system memory copy of it, which
    // is why it can outlive a device reset.
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            // Rows are found through Pitch, because a row in memory may be longer than two texels.
            memcpy((uint8_t*)locked.pBits + y * locked.Pitch + x * bytes, texel, (size_t)bytes);
        }
    }
    texture->UnlockRect(0);
    // The caller owns the returned reference and has to release it.
    return texture;
}

// A short channel is widened by repeating its top bits, so that its largest value becomes 0xFF. In
// A4R4G4B4 the texel 0xF8C4 has the digits F, 8, C and 4, which turn into FF, 88, CC and 44. A
// five-bit 31 becomes 255 instead of 248. Formats with an X in place of alpha read as opaque even
// when those bits are 0.
TEST_F(DeviceTest, TextureFormatsExpandByBitReplication)
{
    struct Case {
        D3DFORMAT format;
        uint32_t texel;
        int bytes;
        D3DCOLOR expected;
    };
    const Case cases[] = {
        { D3DFMT_A4R4G4B4, 0xF8C4, 2, 0xFF88CC44 },
        { D3DFMT_R5G6B5, 0xF81F, 2, 0xFFFF00FF },
        { D3DFMT_R5G6B5, 0x07E0, 2, 0xFF00FF00 },
        { D3DFMT_X1R5G5B5, 0x7C00, 2, 0xFFFF0000 },
        { D3DFMT_A8R8G8B8, 0xFF123456, 4, 0xFF123456 },
        { D3DFMT_X8R8G8B8, 0x00654321, 4, 0xFF654321 },
    };
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (const Case& c : cases) {
        // The texel is held in 32 bits, but two-byte formats copy only its first two bytes, which
        // are the low half on a little-endian machine.
        IDirect3DTexture9* const texture = MakeTexture(device, c.format, &c.texel, c.bytes);
        device->SetTexture(0, texture);
        // White diffuse leaves the texel unchanged under the default modulate operation.
        DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
        EXPECT_COLOUR(Pixel(30, 30), c.expected) << "format " << c.format;
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

// Argument 1 is the texture (80, 40, 20 in hex) and argument 2 the diffuse colour (40, 60, 80).
TEST_F(DeviceTest, StageOperationsCombineTextureAndDiffuse)
{
    const uint32_t texel = 0xFF804020; // A8R8G8B8
    IDirect3DTexture9* const texture = MakeTexture(device, D3DFMT_A8R8G8B8, &texel, 4);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const D3DCOLOR diffuse = 0xFF406080;
    struct Case {
        DWORD operation;
        D3DCOLOR expected;
    };
    // Modulate gives 0x80 * 0x40 / 0xFF, about 0x20, for red, and MODULATE2X doubles that to 0x40.
    // ADDSIGNED subtracts one half from the sum: 128 + 64 - 127.5 is 64.5, rounded to 0x41.
    // SUBTRACT takes argument 2 from argument 1 and stops at 0, so only red, 0x80 - 0x40, is left.
    const Case cases[] = {
        { D3DTOP_SELECTARG1, 0xFF804020 },
        { D3DTOP_SELECTARG2, 0xFF406080 },
        { D3DTOP_MODULATE, 0xFF201810 },
        { D3DTOP_MODULATE2X, 0xFF403020 },
        { D3DTOP_ADD, 0xFFC0A0A0 },
        { D3DTOP_ADDSIGNED, 0xFF412121 },
        { D3DTOP_SUBTRACT, 0xFF400000 },
    };
    for (const Case& c : cases) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.operation);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        DrawRect(0, 0, SIZE, SIZE, diffuse);
        EXPECT_COLOUR(Pixel(30, 30), c.expected) << "operation " << c.operation;
    }
    // A second stage adds the texture again unless it is disabled, which ends the cascade.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(1, texture);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Stage 1 would by default read texture coordinate set 1. The vertices carry one set, so the
    // stage is pointed at set 0.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    DrawRect(0, 0, SIZE, SIZE, diffuse);
    // Stage 0 gives 201810 and stage 1 adds the texture's 804020, which makes A05830.
    EXPECT_COLOUR(Pixel(30, 30), 0xFFA05830u);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DrawRect(0, 0, SIZE, SIZE, diffuse);
    EXPECT_COLOUR(Pixel(30, 30), 0xFF201810u);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    texture->Release();
}

// The texture has a system copy that Lock exposes and a copy used for drawing. Only areas marked
// dirty are carried from the first to the second.
TEST_F(DeviceTest, LockedTexturePartsReachTheScreenOnlyWhenMarkedDirty)
{
    const uint16_t red = 0xF800; // R5G6B5
    IDirect3DTexture9* const texture = MakeTexture(device, D3DFMT_R5G6B5, &red, 2);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(10, 10), 0xFFFF0000u);

    D3DLOCKED_RECT locked;
    // This flag stops the lock from marking the texture dirty, so all four texels change to blue
    // in the system copy alone.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_NOSYSLOCK), D3D_OK);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            ((uint16_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = 0x001F;
        }
    }
    texture->UnlockRect(0);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(10, 10), 0xFFFF0000u) << "not marked dirty: the old picture stays";
    // Right and bottom are exclusive, so the rectangle is the single top left texel. Stretched
    // over the view, that texel covers the top left quarter, where (10, 10) lies; (50, 50) belongs
    // to the opposite texel.
    const RECT topLeft = { 0, 0, 1, 1 };
    texture->AddDirtyRect(&topLeft);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(10, 10), 0xFF0000FFu);
    EXPECT_COLOUR(Pixel(50, 50), 0xFFFF0000u) << "only the dirty rectangle was sent";

    // The system copy keeps the exact 16-bit values.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(((uint16_t*)locked.pBits)[0], 0x001F);
    texture->UnlockRect(0);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Draws into a 32 x 32 texture through its surface and then uses that texture as the source for
// the back buffer. The original target and depth surface are fetched first so that they can be put
// back.
TEST_F(DeviceTest, RenderTargetTextureThenDrawnToTheBackBuffer)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr), D3D_OK);
    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DSurface9* savedDepth = nullptr;
    // Both getters add a reference to the surface they return, hence the two releases at the end.
    device->GetRenderTarget(0, &savedTarget);
    device->GetDepthStencilSurface(&savedDepth);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    device->SetDepthStencilSurface(depth);
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    // Setting a render target resets the viewport to the whole of the new surface, so no
    // SetViewport call is needed.
    EXPECT_EQ(viewport.Width, 32u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    DrawRect(0, 0, 16, 32, 0xFFFF0000);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL) << "a null target is refused";

    // The texture has to stop being the render target before it can be sampled. This call also
    // brings the viewport back to the full back buffer.
    device->SetRenderTarget(0, savedTarget);
    device->SetDepthStencilSurface(savedDepth);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTexture(0, target);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
    // The red columns 0 to 15 of the 32-wide target are stretched over the left half of the view.
    EXPECT_COLOUR(Pixel(10, 30), 0xFFFF0000u) << "left half of the target";
    EXPECT_COLOUR(Pixel(50, 30), 0xFF00FF00u) << "right half of the target";
    device->SetTexture(0, nullptr);
    level->Release();
    savedTarget->Release();
    savedDepth->Release();
    depth->Release();
    target->Release();
}

// The useful vertices sit at positions 4 to 7 behind four junk ones. Indices 0 to 3 therefore draw
// the rectangle only if the base vertex 4 is added to them.
TEST_F(DeviceTest, BuffersDrawIndexedWithABaseVertexAndCheckTheirRanges)
{
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, SCREEN_FVF,
                  D3DPOOL_DEFAULT, &vertices, nullptr), D3D_OK);
    ScreenVertex* data = nullptr;
    // Offset and size 0 lock the whole buffer.
    ASSERT_EQ(vertices->Lock(0, 0, (void**)&data, D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
    // Four junk vertices, then the rectangle 0..32 x 0..32.
    for (int i = 0; i < 4; i++) {
        data[i] = { 0, 0, 0, 1, 0, 0, 0 };
    }
    data[4] = { 0, 0, 0.5f, 1, 0xFF0000FF, 0, 0 };
    data[5] = { 32, 0, 0.5f, 1, 0xFF0000FF, 0, 0 };
    data[6] = { 32, 32, 0.5f, 1, 0xFF0000FF, 0, 0 };
    data[7] = { 0, 32, 0.5f, 1, 0xFF0000FF, 0, 0 };
    vertices->Unlock();
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    uint32_t* index = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, (void**)&index, 0), D3D_OK);
    const uint32_t order[6] = { 0, 1, 2, 0, 2, 3 };
    memcpy(index, order, sizeof(order));
    indices->Unlock();

    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetFVF(SCREEN_FVF);
    device->SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
    device->SetIndices(indices);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    EXPECT_COLOUR(Pixel(16, 16), 0xFF0000FFu);
    EXPECT_COLOUR(Pixel(40, 16), 0xFF000000u);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 0), D3D_OK) << "no primitives is harmless";
    // Base 6 plus the highest index 3 asks for vertex 9, but the buffer ends at 7.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 6, 0, 4, 0, 2), D3DERR_INVALIDCALL)
        << "indices past the buffer's end";
    // Two triangles need six indices. Starting at index 2 they would run to index 7, and the
    // buffer holds only 0 to 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 2, 2), D3DERR_INVALIDCALL)
        << "index range past the index buffer";
    // A fan of two triangles uses four vertices. From vertex 4 it ends exactly at 7; from vertex
    // 6, as in the next call, it would need vertex 9.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 4, 2), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 6, 2), D3DERR_INVALIDCALL);
    void* past = nullptr;
    // The offset is already the end of the buffer, so even four bytes do not fit.
    EXPECT_EQ(vertices->Lock(8 * sizeof(ScreenVertex), 4, &past, 0), D3DERR_INVALIDCALL);

    // A draw from memory leaves no stream or index buffer set.
    DrawRect(0, 0, 1, 1, 0);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
    vertices->Release();
    indices->Release();
}

// The device passes from lost, to ready for reset, to working again. Reset must be refused while a
// default-pool resource or the back buffer is still referenced, whereas the managed texture may
// stay alive throughout.
TEST_F(DeviceTest, LostDeviceResetsOnlyWithoutDefaultPoolResources)
{
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &dynamic, nullptr), D3D_OK);
    const uint16_t texel = 0x07E0;
    IDirect3DTexture9* const managed = MakeTexture(device, D3DFMT_R5G6B5, &texel, 2);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // The first two TestCooperativeLevel calls after this report a lost device and the third
    // reports that it can be reset. The Present in between does not use up one of the two.
    SimulateDeviceLost(device, 2);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL) << "a default-pool buffer is still alive";
    // The refused Reset leaves the device waiting for another attempt.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dynamic->Release();
    IDirect3DSurface9* backBuffer = nullptr;
    // GetBackBuffer adds a reference, and that alone is enough to block Reset.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL) << "the back buffer is still held";
    backBuffer->Release();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    // Culling was switched off before the loss. Finding the default again shows that Reset
    // discards earlier states, so whoever resets a device has to set its states anew.
    EXPECT_EQ(value, (DWORD)D3DCULL_CCW);
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, (DWORD)TRUE);
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_DISABLE);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, (DWORD)D3DTEXF_POINT);

    // The managed texture came through and still draws.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTexture(0, managed);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(5, 5), 0xFF00FF00u);
    device->SetTexture(0, nullptr);
    managed->Release();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, AdapterQueriesAndCapabilities)
{
    D3DDISPLAYMODE mode;
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(direct3d->GetAdapterCount(), 1u);
    EXPECT_EQ(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    // Failure codes are negative HRESULT values, so less than 0 means that this depth format is
    // refused.
    EXPECT_LT(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D15S1), 0);
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                  D3DFMT_A8R8G8B8), D3D_OK);
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_GE(caps.PixelShaderVersion, (DWORD)D3DPS_VERSION(1, 4));
    EXPECT_LT(caps.PixelShaderVersion, (DWORD)D3DPS_VERSION(2, 0));
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 1u);
    EXPECT_GT(caps.MaxSimultaneousTextures, 1u);
    EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3, 0u);
    EXPECT_NE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED, 0u);
    caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    // The override must also be visible through direct3d, not just through the device. Passing
    // null below removes it, so that it does not carry over into other tests.
    SetDeviceCapsOverride(&caps);
    D3DCAPS9 changed;
    direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &changed);
    EXPECT_EQ(changed.PixelShaderVersion, (DWORD)D3DPS_VERSION(1, 1));
    SetDeviceCapsOverride(nullptr);
    // Direct3D 9 expects SDK version 32, and any other number gives no object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

TEST(D3DXMath, ProjectionProductAndInverse)
{
    D3DXMATRIX projection;
    // A 90 degree field of view with aspect 1 makes the right edge x = z. The far point (100, 0,
    // 100) therefore lands at x = 1 after the division by w.
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2.0f, 1.0f, 1.0f, 100.0f);
    // A point on the near plane lands at depth 0, one on the far plane at depth 1.
    D3DXVECTOR3 nearPoint(0, 0, 1);
    D3DXVECTOR3 farPoint(100, 0, 100);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &nearPoint, &projection);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    D3DXVec3TransformCoord(&out, &farPoint, &projection);
    EXPECT_NEAR(out.z, 1.0f, 1e-5f);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);

    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 4.0f, 2.0f, 0.0f, 10.0f);
    // Width 4 and height 2 are centred on the axis, so (2, 1) is the top right corner, and z = 10
    // is the far plane. All three coordinates become 1.
    D3DXVECTOR3 corner(2, 1, 10);
    D3DXVec3TransformCoord(&out, &corner, &ortho);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);

    D3DXMATRIX rotation, translation, both, inverse, product;
    D3DXMatrixRotationY(&rotation, 0.7f);
    D3DXMatrixTranslation(&translation, 1, 2, 3);
    // Vectors are rows multiplied from the left, so the left matrix acts first. The origin is
    // unmoved by the rotation and ends at (1, 2, 3); in the opposite order x would be about 2.70.
    D3DXMatrixMultiply(&both, &rotation, &translation);
    D3DXVECTOR3 origin(0, 0, 0);
    D3DXVec3TransformCoord(&out, &origin, &both);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f) << "rotation first, then the translation";
    float determinant = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &both), nullptr);
    // A rotation followed by a translation does not change volume, so the determinant is 1.
    EXPECT_NEAR(determinant, 1.0f, 1e-5f);
    D3DXMatrixMultiply(&product, &both, &inverse);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(product(i, j), i == j ? 1.0f : 0.0f, 1e-5f);
        }
    }
    D3DXMATRIX singular;
    EXPECT_EQ(D3DXMatrixInverse(&inverse, nullptr, &singular), nullptr);
}
