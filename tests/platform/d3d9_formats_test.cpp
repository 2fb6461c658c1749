/*
 * Checks vertex formats and declarations, the dot product stage, mip levels, two-sided stencil,
 * lighting, the viewport and alpha operations on the Direct3D 9 device. Many of the tests use
 * identity transforms, so that vertex positions are clip coordinates, and draw a four-corner fan.
 * Most then read one pixel inside the expected area and one outside it. The expected colours
 * follow from the states set just before the draw, so changing a state usually means working them
 * out again.
 */
#include "d3d9_test_device.h"

#include <cstring>
#include <vector>

#include "platform/d3dx9_math.h"

// Builds a quad over the left half of the view in any vertex format: screen formats in pixels,
// world formats in clip units under identity transforms, each with the given colour where the
// format has one, normals facing the viewer and texture coordinates 0..1.
static std::vector<uint8_t> QuadInFormat(DWORD fvf, D3DCOLOR colour, int size, int* stride)
{
    // Both tables list the corners clockwise from the top left, and the fan of two triangles as
    // well as the texture coordinates below depend on that order.
    const float screen[4][2] = { { 0, 0 }, { (float)size / 2, 0 }, { (float)size / 2, (float)size }, { 0, (float)size } };
    const float world[4][2] = { { -1, 1 }, { 0, 1 }, { 0, -1 }, { -1, -1 } };
    std::vector<float> one;
    std::vector<uint8_t> bytes;
    int vertexSize = 0;
    // The fields are appended in the order the format flags prescribe: position, blend weights,
    // normal, diffuse, specular, texture coordinates. Any other order would make the device read
    // one field as another.
    for (int corner = 0; corner < 4; corner++) {
        std::vector<uint8_t> vertex;
        auto putFloat = [&](float value) {
            uint8_t raw[4];
            memcpy(raw, &value, 4);
            vertex.insert(vertex.end(), raw, raw + 4);
        };
        auto putDword = [&](DWORD value) {
            uint8_t raw[4];
            memcpy(raw, &value, 4);
            vertex.insert(vertex.end(), raw, raw + 4);
        };
        // The position kind is a value inside the mask and not a single flag, so it has to be
        // compared as a whole.
        const DWORD position = fvf & D3DFVF_POSITION_MASK;
        if (position == D3DFVF_XYZRHW) {
            putFloat(screen[corner][0]);
            putFloat(screen[corner][1]);
            putFloat(0.5f);
            putFloat(1.0f);
        } else {
            putFloat(world[corner][0]);
            putFloat(world[corner][1]);
            putFloat(0.5f);
            if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) {
                // The XYZB1 to XYZB5 constants are 2 apart, so the number of extra 4-byte values
                // is half the distance plus one. For XYZB5 that is (14 - 6) / 2 + 1 = 5.
                for (DWORD beta = 0; beta < (position - D3DFVF_XYZB1) / 2 + 1; beta++) {
                    putFloat(0.0f);
                }
            }
        }
        if (fvf & D3DFVF_NORMAL) {
            putFloat(0);
            putFloat(0);
            putFloat(-1);
        }
        if (fvf & D3DFVF_DIFFUSE) {
            putDword(colour);
        }
        if (fvf & D3DFVF_SPECULAR) {
            putDword(0);
        }
        const int sets = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
        for (int set = 0; set < sets; set++) {
            // u is 1 at the two right-hand corners, 1 and 2, and v is 1 at the two lower ones, 2
            // and 3.
            putFloat(corner == 1 || corner == 2 ? 1.0f : 0.0f);
            putFloat(corner >= 2 ? 1.0f : 0.0f);
        }
        // The size is the same for all corners and becomes the stride. Format 0x144, for example,
        // has 16 bytes of position, 4 of diffuse and 8 of texture coordinates, 28 in all.
        vertexSize = (int)vertex.size();
        bytes.insert(bytes.end(), vertex.begin(), vertex.end());
    }
    *stride = vertexSize;
    return bytes;
}

// Draws the same left-half quad in each listed format. A wrong stride or field offset would move
// the corners or change the colour, which the pixels on both sides of the middle can reveal.
TEST_F(DeviceTest, EveryVertexFormatOfTheRendererDraws)
{
    const DWORD formats[] = { 0x144, 0x44, 0x244, 0x444, 0x142, 0x42, 0x242, 0x112, 0x342, 0x252, 0x452, 0x114E, 0x104E,
        0x124E, 0x111E, 0x134E, 0x125E, 0x145E };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // The formats with blend weights still carry those bytes, but with blending disabled the
    // position is transformed by the world matrix alone.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    for (const DWORD fvf : formats) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        int stride = 0;
        const std::vector<uint8_t> quad = QuadInFormat(fvf, 0xFF3060C0, SIZE, &stride);
        ASSERT_EQ(device->SetFVF(fvf), D3D_OK) << std::hex << fvf;
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), (UINT)stride), D3D_OK) << std::hex << fvf;
        // A vertex without a diffuse colour counts as white.
        const D3DCOLOR expected = (fvf & D3DFVF_DIFFUSE) ? 0xFF3060C0 : 0xFFFFFFFF;
        EXPECT_COLOUR(Pixel(10, 30), expected) << "format 0x" << std::hex << fvf;
        EXPECT_COLOUR(Pixel(50, 30), 0xFF000000u) << "format 0x" << std::hex << fvf;
    }
}

TEST_F(DeviceTest, DotProductStageAndMipLevels)
{
    // Texture (1, 0.5, 0.5) is the unit vector (1, 0, 0) once biased; diffuse the same vector.
    const uint32_t normal = 0xFFFF8080;
    IDirect3DTexture9* dot = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &dot, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    dot->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 2; y++) {
        memcpy((uint8_t*)locked.pBits + y * locked.Pitch, &normal, 4);
        // The second texel of the row starts 4 bytes after the first.
        memcpy((uint8_t*)locked.pBits + y * locked.Pitch + 4, &normal, 4);
    }
    dot->UnlockRect(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTexture(0, dot);
    // DOTPRODUCT3 subtracts one half from each channel, sums the three products, multiplies by 4
    // and copies the result into every channel. For two equal vectors along x that is 4 * 0.5 *
    // 0.5 = 1, which is white.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFF8080);
    EXPECT_COLOUR(Pixel(20, 20), 0xFFFFFFFFu);
    DrawRect(0, 0, SIZE, SIZE, 0xFF80FF80);
    EXPECT_COLOUR(Pixel(20, 20), 0xFF000000u) << "perpendicular vectors give 0";
    device->SetTexture(0, nullptr);
    dot->Release();

    // A 16 x 16 texture drawn 4 pixels wide samples its third level.
    IDirect3DTexture9* mipped = nullptr;
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 texels wide, which makes five
    // levels.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &mipped, nullptr), D3D_OK);
    EXPECT_EQ(mipped->GetLevelCount(), 5u);
    // Each level gets its own colour (red, green, blue, white, black), so the pixel read back
    // tells which level was sampled.
    const uint16_t levelColours[5] = { 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000 };
    for (UINT level = 0; level < 5; level++) {
        D3DSURFACE_DESC description;
        mipped->GetLevelDesc(level, &description);
        mipped->LockRect(level, &locked, nullptr, 0);
        // Width and height halve from level to level, so the loop limits come from the description
        // of the level being filled.
        for (UINT y = 0; y < description.Height; y++) {
            for (UINT x = 0; x < description.Width; x++) {
                ((uint16_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = levelColours[level];
            }
        }
        mipped->UnlockRect(level);
    }
    device->SetTexture(0, mipped);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // Sixteen texels over 4 pixels are 4 texels per pixel, and log2 of 4 is 2, so level 2, the
    // blue one, is chosen.
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(1, 1), 0xFF0000FFu);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_COLOUR(Pixel(1, 1), 0xFFFF0000u) << "without mip filtering the top level is used";
    device->SetTexture(0, nullptr);
    mipped->Release();
}

// One pass with culling off counts clockwise faces up and counter-clockwise faces down. Two
// ordinary stencil tests then paint each half according to its count.
TEST_F(DeviceTest, TwoSidedStencilCountsFrontAndBackFaces)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Starting at 5 leaves room in both directions: the left half ends at 6 and the right half at
    // 4.
    device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // In two-sided mode the CCW states apply to counter-clockwise triangles and the plain ones to
    // clockwise triangles, so both sets have to be filled in.
    device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetFVF(WORLD_FVF);
    // Left half: one clockwise triangle pair (+1); right half: counter-clockwise (-1).
    const WorldVertex clockwise[4] = { { -1, 1, 0.5f, 0 }, { 0, 1, 0.5f, 0 }, { 0, -1, 0.5f, 0 }, { -1, -1, 0.5f, 0 } };
    const WorldVertex counter[4] = { { 0, 1, 0.5f, 0 }, { 0, -1, 0.5f, 0 }, { 1, -1, 0.5f, 0 }, { 1, 1, 0.5f, 0 } };
    // The two triangles of a fan share an edge but no pixels, so each pixel is counted once.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, clockwise, sizeof(WorldVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, counter, sizeof(WorldVertex));
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // The mode is switched off again so that the plain stencil states alone govern the two
    // rectangles that follow.
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // Only the left half holds 6, so red appears there; the next reference, 4, matches only the
    // right half.
    device->SetRenderState(D3DRS_STENCILREF, 6);
    DrawRect(0, 0, SIZE, SIZE, 0xFFFF0000);
    device->SetRenderState(D3DRS_STENCILREF, 4);
    DrawRect(0, 0, SIZE, SIZE, 0xFF0000FF);
    EXPECT_COLOUR(Pixel(10, 30), 0xFFFF0000u);
    EXPECT_COLOUR(Pixel(50, 30), 0xFF0000FFu);
}

// The vertices have a normal but no colour, so the result comes from the material, the light and
// the ambient state alone.
TEST_F(DeviceTest, DirectionalLightAndMaterial)
{
    struct LitVertex {
        float x, y, z;
        float nx, ny, nz;
    };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // Clearing the structure leaves emissive and specular at 0, so they add nothing to the
    // expected colours.
    D3DMATERIAL9 material = {};
    material.Diffuse = { 1.0f, 0.5f, 0.25f, 1.0f };
    material.Ambient = { 1.0f, 1.0f, 1.0f, 1.0f };
    device->SetMaterial(&material);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = { 1, 1, 1, 1 };
    // The light travels along +z and the normals point to -z, so the surface faces it directly and
    // receives the full diffuse amount.
    light.Direction = { 0, 0, 1 };
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    const LitVertex quad[4] = { { -1, 1, 0.5f, 0, 0, -1 }, { 1, 1, 0.5f, 0, 0, -1 }, { 1, -1, 0.5f, 0, 0, -1 },
        { -1, -1, 0.5f, 0, 0, -1 } };
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    // Red is 255 + 32, clamped to 0xFF; green is 127.5 + 32, about 0xA0; blue is 63.75 + 32, about
    // 0x60.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(LitVertex));
    // Full diffuse (the light faces the surface) plus the ambient 0x20 on each channel.
    EXPECT_COLOUR(Pixel(30, 30), 0xFFFFA060u);
    device->LightEnable(0, FALSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(LitVertex));
    EXPECT_COLOUR(Pixel(30, 30), 0xFF202020u) << "ambient only";
}

// The declaration also names an element on stream 1, for which no data is supplied. The draw must
// still work from the stream 0 elements.
TEST_F(DeviceTest, DeclarationDrawsFromStreamZero)
{
    const D3DVERTEXELEMENT9 elements[] = {
        { 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
        { 0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0 },
        { 0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
        { 1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 1 },
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    UINT count = 0;
    // With a null array the call only returns the number of elements; the end marker is counted,
    // which makes it five.
    declaration->GetDeclaration(nullptr, &count);
    EXPECT_EQ(count, 5u);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetVertexDeclaration(declaration);
    // Eight floats per vertex match the declared offsets: position at 0, normal at 12, texture
    // coordinates at 24, 32 bytes in total.
    const float quad[4][8] = { { -1, 1, 0.5f, 0, 0, -1, 0, 0 }, { 0, 1, 0.5f, 0, 0, -1, 1, 0 },
        { 0, -1, 0.5f, 0, 0, -1, 1, 1 }, { -1, -1, 0.5f, 0, 0, -1, 0, 1 } };
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(quad[0])), D3D_OK);
    EXPECT_COLOUR(Pixel(10, 30), 0xFFFFFFFFu);
    EXPECT_COLOUR(Pixel(50, 30), 0xFF000000u);
    // With 24 bytes per vertex the texture coordinates, which end at byte 32, would lie outside
    // the vertex.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 24), D3DERR_INVALIDCALL)
        << "a stride shorter than the declared elements";
    device->SetVertexDeclaration(nullptr);
    declaration->Release();
}

// The accepted viewport covers columns 32 to 63 and rows 0 to 15. The refused one must leave it in
// force, as the later pixel checks show.
TEST_F(DeviceTest, ViewportPlacesTransformedDrawsAndBoundsClears)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    const D3DVIEWPORT9 corner = { 32, 0, 32, 16, 0.0f, 1.0f };
    ASSERT_EQ(device->SetViewport(&corner), D3D_OK);
    // 40 + 32 is 72, which goes past the right edge of the target.
    const D3DVIEWPORT9 outside = { 40, 0, 32, 16, 0.0f, 1.0f };
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    // No rectangle is passed, yet the clear is limited to the viewport: row 20 keeps its black.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_COLOUR(Pixel(40, 8), 0xFF0000FFu);
    EXPECT_COLOUR(Pixel(40, 20), 0xFF000000u) << "the clear stays inside the viewport";
    // The whole clip square fills exactly the viewport.
    const WorldVertex quad[4] = { { -1, 1, 0.5f, 0xFFFFFF00 }, { 1, 1, 0.5f, 0xFFFFFF00 }, { 1, -1, 0.5f, 0xFFFFFF00 },
        { -1, -1, 0.5f, 0xFFFFFF00 } };
    device->SetFVF(WORLD_FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(WorldVertex));
    // The first two pixels are opposite corners inside the viewport; the next two lie one column
    // to the left of it and one row below it.
    EXPECT_COLOUR(Pixel(32, 0), 0xFFFFFF00u);
    EXPECT_COLOUR(Pixel(63, 15), 0xFFFFFF00u);
    EXPECT_COLOUR(Pixel(31, 0), 0xFF000000u);
    EXPECT_COLOUR(Pixel(32, 16), 0xFF000000u);
}

// Black is blended over white, so the grey that remains is 255 * (1 - alpha) and shows directly
// which alpha left the texture stage.
TEST_F(DeviceTest, AlphaOperationsAndTheTextureFactorReachBlending)
{
    // Texture alpha 0x80 times diffuse alpha 0x80 gives 0x40 over a white background.
    const uint32_t texel = 0x80FFFFFF;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    memcpy(locked.pBits, &texel, 4);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The colour is taken from the black diffuse alone, so the white texture can influence the
    // picture only through its alpha.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    struct Case {
        DWORD operation;
        DWORD argument1;
        DWORD argument2;
        D3DCOLOR expected;
    };
    // Modulate gives alpha 0.25 and leaves 0xBF. Alpha 0x80 from either source leaves 0x7F, and
    // the texture factor's 0x20 leaves 0xDF. The complement of 0x80 is 0x7F, which leaves 0x80.
    const Case cases[] = {
        { D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFBFBFBF },
        { D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF7F7F7F },
        { D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF7F7F7F },
        { D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xFFDFDFDF },
        { D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xFF808080 },
    };
    // Only the top byte, 0x20, matters here, because the factor is used as an alpha argument and
    // not as a colour.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x20FFFFFF);
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.operation);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.argument1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.argument2);
        DrawRect(0, 0, SIZE, SIZE, 0x80000000);
        EXPECT_COLOUR(Pixel(20, 20), c.expected) << "alpha operation " << c.operation << " arguments " << c.argument1;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}
