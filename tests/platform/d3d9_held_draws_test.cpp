// Draws the device holds and sends as one (sprites under changing textures, boxes under
// changing transforms) give the pixels of drawing them one by one, bit for bit.
#include "d3d9_test_device.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3dx9_math.h"

namespace {

// The members must stay in this order, because TEXTURED_WORLD_FVF declares position, then diffuse
// colour, then one pair of texture coordinates. The size of the struct is also the stride given to
// the draws and to the vertex stream.
struct TexturedWorldVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
const DWORD TEXTURED_WORLD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A 4 x 4 texture of varied colours and alphas, so filtering mixes texels.
IDirect3DTexture9* PatternTexture(IDirect3DDevice9* device, uint32_t seed)
{
    // The returned texture carries the reference made here, so each caller has to release it.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < 4; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            // The products wrap in 32 bits, so the same seed gives the same texels on each run.
            // The final OR keeps alpha at 64 or more, so no texel is fully transparent. For seed 1
            // the first texel has k = 0x9E3779B1; folding in k >> 13 gives 0x9E33880A and the OR
            // makes it 0xDE33880A.
            const uint32_t k = seed * 2654435761u + (y * 4 + x) * 40503u;
            ((uint32_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = (k ^ (k >> 13)) | 0x40000000u;
        }
    }
    texture->UnlockRect(0);
    return texture;
}

// Copies the top left size x size pixels row by row, stepping by Pitch because a locked row may be
// longer than its visible pixels. The top byte is kept as it was read, unlike in Pixel.
// GetBackBuffer adds a reference, which the Release gives back.
std::vector<D3DCOLOR> BackBuffer(IDirect3DDevice9* device, int size)
{
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<D3DCOLOR> pixels;
    for (int y = 0; y < size; y++) {
        const D3DCOLOR* row = (const D3DCOLOR*)((const uint8_t*)locked.pBits + y * locked.Pitch);
        pixels.insert(pixels.end(), row, row + size);
    }
    surface->UnlockRect();
    surface->Release();
    return pixels;
}

// Sets all three transforms, so nothing from an earlier pass leaks into the next. The aspect ratio
// of 1 fits the square back buffer.
void Perspective(IDirect3DDevice9* device)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 0.1f, 20.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_WORLD, &identity);
}

size_t Differing(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b)
{
    // A difference in length counts as one, so a picture cut short can't pass by matching only in
    // the part both have.
    size_t differing = a.size() != b.size() ? 1 : 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        differing += a[i] != b[i];
    }
    return differing;
}

} // namespace

// Each stage setup is drawn twice with identical calls, merging off and then on, and the two
// pictures must agree in every bit.
TEST_F(DeviceTest, HeldSpritesUnderChangingTexturesMatchDrawsOneByOne)
{
    IDirect3DTexture9* textures[3] = { PatternTexture(device, 1), PatternTexture(device, 2), PatternTexture(device, 3) };
    struct Stage {
        DWORD colourOperation, colourArgument1, colourArgument2, alphaOperation, alphaArgument1, alphaArgument2;
    };
    // The rows vary which argument is the texture and whether alpha comes from the product or from
    // the vertex colour alone, so the merged path has to follow the stage state and not assume one
    // fixed formula.
    const Stage stages[] = {
        { D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE },
        { D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE },
        { D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE },
        // Not taken by the texture-selecting program: drawn in runs of one texture.
        { D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE },
    };
    for (const Stage& stage : stages) {
        std::vector<D3DCOLOR> pictures[2];
        long long glDraws[2] = {};
        // The loop variable is both the merging switch and the array index: pass 0 draws one by
        // one and is the reference for pass 1.
        for (int merged = 0; merged < 2; merged++) {
            SetDrawMerging(device, merged);
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
            // With depth testing off and blending on, overlapping pixels depend on the order of
            // drawing, so a merged draw that changed the order would show up in the comparison.
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetTextureStageState(0, D3DTSS_COLOROP, stage.colourOperation);
            device->SetTextureStageState(0, D3DTSS_COLORARG1, stage.colourArgument1);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, stage.colourArgument2);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, stage.alphaOperation);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, stage.alphaArgument1);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, stage.alphaArgument2);
            // Reset in each pass, so the counts cover just the 24 sprites and 18 quads that
            // follow.
            ResetDrawCounters();
            // Overlapping screen sprites, each texture in turn.
            for (int i = 0; i < 24; i++) {
                // The texture changes at every sprite, so no two neighbours could be joined by
                // texture alone.
                device->SetTexture(0, textures[i % 3]);
                // Eight sprites to a row, each 13.3 wide but only 6.5 apart, so neighbours overlap
                // by about half. Sprite 9 starts at (6.5, 9.25). The fractional edges make
                // coverage and filtering sensitive to small changes in the coordinates.
                const float x = (float)(i % 8) * 6.5f, y = (float)(i / 8) * 9.25f;
                DrawRect(x, y, x + 13.3f, y + 11.6f, D3DCOLOR_ARGB(90 + i * 6, 255 - i * 9, 128 + i * 5, 60 + i * 7));
            }
            // Tilted world quads under a perspective projection.
            Perspective(device);
            device->SetFVF(TEXTURED_WORLD_FVF);
            for (int i = 0; i < 18; i++) {
                // The order is 0, 2, 1 and repeats, so the texture again changes at every draw,
                // but in a different sequence from the sprites.
                device->SetTexture(0, textures[(i * 2) % 3]);
                const float x = -1.2f + 0.13f * (float)i, z = 3.0f + 0.05f * (float)i;
                const D3DCOLOR c = D3DCOLOR_ARGB(120 + i * 7, 200, 255 - i * 11, 90 + i * 8);
                // Texture coordinates run to 1.5, past the texture's edge, so addressing outside
                // 0..1 is compared too. The array ends with each iteration, so a draw that is held
                // needs its own copy of the vertices.
                const TexturedWorldVertex quad[4] = { { x, 0.1f, z, c, 0, 0 }, { x + 0.4f, 0.1f, z + 0.3f, c, 1.5f, 0 },
                    { x + 0.4f, -0.5f, z + 0.6f, c, 1.5f, 1.5f }, { x, -0.5f, z + 0.3f, c, 0, 1.5f } };
                device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedWorldVertex));
            }
            // The pixels are read before the counters, because reading them needs the held draws
            // to have been sent.
            pictures[merged] = BackBuffer(device, SIZE);
            glDraws[merged] = ReadDrawCounters().glDraws;
        }
        EXPECT_EQ(Differing(pictures[0], pictures[1]), 0u) << "colour operation " << stage.colourOperation;
        EXPECT_EQ(glDraws[0], 42);
        // The ADD stage is left out of this check, since it is drawn in runs of one texture and
        // the texture changes at each draw. Its picture must still match.
        if (stage.colourOperation != D3DTOP_ADD) {
            EXPECT_EQ(glDraws[1], 2) << "one draw for the sprites, one for the quads";
        }
    }
    // Merging is left on for later tests, and the texture is unbound before the references are
    // released.
    SetDrawMerging(device, 1);
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture9* texture : textures) texture->Release();
}

TEST_F(DeviceTest, HeldBoxesUnderChangingTransformsMatchDrawsOneByOne)
{
    // A textured, vertex-coloured box in a vertex and an index buffer.
    std::vector<TexturedWorldVertex> corners;
    // Bits 0, 1 and 2 of i choose the side in x, y and z. Corner 5 (binary 101) is at (0.5, -0.4,
    // 0.3), with colour (185, 150, 185) and texture coordinates (1.3, 0).
    for (int i = 0; i < 8; i++) {
        corners.push_back({ i & 1 ? 0.5f : -0.5f, i & 2 ? 0.4f : -0.4f, i & 4 ? 0.3f : -0.3f,
            D3DCOLOR_ARGB(255, 60 + 25 * i, 250 - 20 * i, 100 + 17 * i), (float)(i & 1) * 1.3f, (float)(i >> 1 & 1) });
    }
    // Two triangles for each of the six sides, 12 in all, over corners 0 to 7; the 8 and 12 in the
    // draw calls below must agree with this.
    const uint16_t faces[36] = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4,
        6, 1, 3, 5, 3, 7, 5 };
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer((UINT)(corners.size() * sizeof(TexturedWorldVertex)), 0, TEXTURED_WORLD_FVF,
                  D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    void* data = nullptr;
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    memcpy(data, corners.data(), corners.size() * sizeof(TexturedWorldVertex));
    vertices->Unlock();
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(sizeof(faces), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    memcpy(data, faces, sizeof(faces));
    indices->Unlock();
    IDirect3DTexture9* texture = PatternTexture(device, 7);

    std::vector<D3DCOLOR> pictures[2];
    long long glDraws[2] = {};
    for (int merged = 0; merged < 2; merged++) {
        SetDrawMerging(device, merged);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        // The boxes cut into each other, so depth decides visibility for single pixels. Merged
        // vertices must come out at the same depth as separate ones, or the pixels along the cuts
        // would change.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // This also undoes the view that the previous pass moved at box 30; without it the second
        // pass would start from another camera.
        Perspective(device);
        device->SetFVF(TEXTURED_WORLD_FVF);
        device->SetStreamSource(0, vertices, 0, sizeof(TexturedWorldVertex));
        device->SetIndices(indices);
        ResetDrawCounters();
        for (int i = 0; i < 40; i++) {
            // Turned and placed boxes, some under a moved view; they overlap and cut into each other.
            D3DXMATRIX yaw, pitch, turn, place, world;
            D3DXMatrixRotationY(&yaw, 0.37f * (float)i);
            D3DXMatrixRotationX(&pitch, 0.21f * (float)i);
            // D3DX matrices apply from left to right: yaw, then pitch, and below that the
            // translation, so each box turns about its own centre.
            D3DXMatrixMultiply(&turn, &yaw, &pitch);
            // Ten boxes to a row and four rows: box 23 has column 3 and row 2, which puts it at x
            // = -0.55, y = 0.1.
            D3DXMatrixTranslation(&place, -1.6f + 0.35f * (float)(i % 10), -1.0f + 0.55f * (float)(i / 10),
                3.0f + 0.4f * std::sin((float)i));
            D3DXMatrixMultiply(&world, &turn, &place);
            device->SetTransform(D3DTS_WORLD, &world);
            // The view stays moved for boxes 30 to 39. The single draw expected below means that a
            // new view, like a new world matrix, must not end the run.
            if (i == 30) {
                D3DXMATRIX view;
                D3DXMatrixTranslation(&view, 0.1f, -0.2f, 0.5f);
                device->SetTransform(D3DTS_VIEW, &view);
            }
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        }
        pictures[merged] = BackBuffer(device, SIZE);
        glDraws[merged] = ReadDrawCounters().glDraws;
    }
    EXPECT_EQ(Differing(pictures[0], pictures[1]), 0u);
    EXPECT_EQ(glDraws[0], 40);
    EXPECT_EQ(glDraws[1], 1);
    // A change of the vertices ends the run: the box after it starts a new one.
    SetDrawMerging(device, 1);
    ResetDrawCounters();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
    // The first box may still be held at this point and has to be drawn with the old colour, so
    // the write can't share a draw with the box after it.
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    ((TexturedWorldVertex*)data)[0].colour = 0xFFFFFFFF;
    vertices->Unlock();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
    // The pixels are not used; the read makes the device send what it still holds, so that the
    // count is complete.
    BackBuffer(device, SIZE);
    EXPECT_EQ(ReadDrawCounters().glDraws, 2);
    device->SetTexture(0, nullptr);
    texture->Release();
    vertices->Release();
    indices->Release();
}
