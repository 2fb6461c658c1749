// Texture slots: each upload format, resizing and dithering, mip chains, rectangle updates that
// reach the screen through the per-frame dirty union, groups, clones and binding.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render_test_context.h"

namespace {

// Uploads RGBA byte buffers into texture slots and checks what comes back, either through
// ReadPixels, a lock on the device texture or pixels drawn on the screen. Variable W and the modes
// of SetState category 7 decide the format and the mip chain at the moment a texture is made, so
// tests set them before each creation and textures made earlier keep what they had. Updates made
// during a frame collect as dirty rectangles on the texture, and EndFrame empties that list. Each
// buffer from ReadPixels or BuildMipLevel belongs to the caller and is released with free.
class TextureTest : public RenderTest {};

// Gives each channel its own pattern, so swapped channels, rows or columns show up as differences.
// Values wrap at 256: the texel at (7, 7) holds 3, 115, 49 and 119, the first from 7 * 37 = 259.
std::vector<uint8_t> Gradient(int w, int h)
{
    std::vector<uint8_t> pixels((size_t)w * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(x * 37), p[1] = (uint8_t)(y * 53), p[2] = (uint8_t)(x * y), p[3] = (uint8_t)(x * 16 + y);
        }
    }
    return pixels;
}

TEST_F(TextureTest, EachUploadFormatReadsBackAsConverted)
{
    Open(32, 32);
    const std::vector<uint8_t> pixels = Gradient(8, 8);
    struct Case {
        // W at 0 selects a 16-bit format and at 1 a 32-bit one, and the alpha flag picks the
        // variant with an alpha channel.
        int w, flags, format;
    } cases[] = { { 0, 0, TEXTURE_FORMAT_R5G6B5 }, { 0, TEXTURE_FLAG_ALPHA, TEXTURE_FORMAT_A4R4G4B4 },
        { 1, 0, TEXTURE_FORMAT_X8R8G8B8 }, { 1, TEXTURE_FLAG_ALPHA, TEXTURE_FORMAT_A8R8G8B8 } };
    for (const Case& c : cases) {
        context->VariableRef("W") = c.w;
        // Making a texture in an occupied slot replaces the old one, which the count after the
        // loop relies on.
        context->CreateSquareTextureInSlot(5, 8, pixels.data(), 8, c.flags);
        CTexture* texture = context->textureObjects[5];
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, c.format);
        uint8_t* back = texture->ReadPixels();
        for (int i = 0; i < 64; ++i) {
            const uint8_t* in = &pixels[(size_t)i * 4];
            const uint8_t* out = back + (size_t)i * 4;
            switch (c.format) {
            case TEXTURE_FORMAT_R5G6B5:
                // The bits lost in the 16-bit format come back as zeros, not as copies of the high
                // bits, so 255 returns as 0xF8 in red and blue and as 0xFC in green with its six
                // bits.
                EXPECT_EQ(out[0], in[0] & 0xF8);
                EXPECT_EQ(out[1], in[1] & 0xFC);
                EXPECT_EQ(out[2], in[2] & 0xF8);
                EXPECT_EQ(out[3], 255);
                break;
            case TEXTURE_FORMAT_A4R4G4B4:
                // Four bits survive in each channel, alpha included: 0x77 comes back as 0x70.
                EXPECT_EQ(out[0], in[0] & 0xF0);
                EXPECT_EQ(out[3], in[3] & 0xF0);
                break;
            default:
                // Both 32-bit formats keep the three colour bytes exactly. Alpha is checked apart
                // because it reads back as 255 even for A8R8G8B8, whose source alpha varies.
                EXPECT_EQ(memcmp(out, in, 3), 0);
                EXPECT_EQ(out[3], 255);
                break;
            }
        }
        free(back);
    }
    // Making slot 5 four times leaves one texture in the list.
    EXPECT_EQ(context->textures->GetCount(), 1);
}

TEST_F(TextureTest, ResizingTakesNearestTexelsAndDithersOnlyWhenResized)
{
    Open(32, 32);
    // Uses 32-bit texels so that the comparison sees exact source colours, free of 16-bit
    // rounding.
    context->VariableRef("W") = 1;
    const std::vector<uint8_t> big = Gradient(16, 16);
    context->CreateSquareTextureInSlot(1, 8, big.data(), 16, 0);
    uint8_t* back = context->textureObjects[1]->ReadPixels();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Halving 16 x 16 to 8 x 8 takes the source texel at twice each coordinate, with no
            // averaging: (3, 5) comes from (6, 10).
            EXPECT_EQ(memcmp(back + (y * 8 + x) * 4, &big[((size_t)(2 * y) * 16 + 2 * x) * 4], 3), 0);
        }
    }
    free(back);

    // A red value with low bits 3 resized into a 2 x 2 block: 0x10 at p = 0, 1, 3 and 0x08 at p = 2.
    context->VariableRef("W") = 0;
    // 0x0B lies between 0x08 and 0x10, the two nearest levels of a five-bit channel, so the dither
    // pattern decides which one a texel gets.
    const uint8_t source[4] = { 0x0B, 0, 0, 255 };
    context->CreateTextureInSlot(2, 2, 2, source, 1, 1, TEXTURE_FLAG_DITHER);
    back = context->textureObjects[2]->ReadPixels();
    EXPECT_EQ(back[0], 0x10);
    free(back);
    std::vector<uint8_t> block(2 * 2 * 4, 0);
    for (int i = 0; i < 4; ++i) {
        block[i * 4] = 0x0B, block[i * 4 + 3] = 255;
    }
    // All four source texels hold the same red, so any difference in the result comes from
    // position alone. Each source texel covers a 2 x 2 block, and reading columns and rows 0 and 2
    // visits each block once.
    context->CreateTextureInSlot(3, 4, 4, block.data(), 2, 2, TEXTURE_FLAG_DITHER);
    back = context->textureObjects[3]->ReadPixels();
    // Texels from source column c, row r: p = (r mod 2) + 2 (c mod 2).
    EXPECT_EQ(back[(0 * 4 + 0) * 4], 0x10); // p = 0
    EXPECT_EQ(back[(2 * 4 + 0) * 4], 0x10); // r 1, c 0: p = 1
    EXPECT_EQ(back[(0 * 4 + 2) * 4], 0x08); // r 0, c 1: p = 2
    EXPECT_EQ(back[(2 * 4 + 2) * 4], 0x10); // p = 3
    free(back);
}

TEST_F(TextureTest, MipChainLevelsAndContents)
{
    Open(32, 32);
    // Mode 15 makes the following textures with mip levels and mode 16 further down stops that.
    // Mode 67 sets W to 1, so the texels can be compared as 32-bit values.
    context->SetState(7, 15);
    context->SetState(7, 67);
    const std::vector<uint8_t> pixels = Gradient(256, 256);
    context->CreateSquareTextureInSlot(1, 256, pixels.data(), 256, 0);
    // 256 halves eight times down to 1, which gives nine levels with the full size.
    EXPECT_EQ(context->textureHandles[1]->GetLevelCount(), 9u);
    EXPECT_EQ(context->textureObjects[1]->mipmapped, 1);
    std::vector<uint8_t> hundred((size_t)100 * 100 * 4, 7);
    context->CreateSquareTextureInSlot(2, 100, hundred.data(), 100, 0);
    // 100, 50 and 25 make three levels; the chain ends at 25 because an odd size cannot be halved
    // evenly.
    EXPECT_EQ(context->textureHandles[2]->GetLevelCount(), 3u);
    context->SetState(7, 16);
    context->CreateSquareTextureInSlot(3, 256, pixels.data(), 256, 0);
    EXPECT_EQ(context->textureHandles[3]->GetLevelCount(), 1u);

    // Level 1 holds BuildMipLevel of level 0.
    uint8_t* expected = BuildMipLevel(pixels.data(), 256, 256);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(context->textureHandles[1]->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The steps 17 and 13 sample 80 of the 16384 texels, spread over rows and columns that do not
    // line up with powers of two.
    for (int y = 0; y < 128; y += 17) {
        for (int x = 0; x < 128; x += 13) {
            // Rows are Pitch bytes apart, which need not equal the width times four, so the row is
            // found in bytes before the pointer is read as 32-bit texels.
            const uint32_t v = ((const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch))[x];
            const uint8_t* e = expected + (y * 128 + x) * 4;
            // The locked texel holds red in bits 16 to 23, while the expected buffer starts with
            // red, so the bytes are put together in that order. The unused top byte is masked off.
            EXPECT_EQ(v & 0xFFFFFF, (uint32_t)e[0] << 16 | (uint32_t)e[1] << 8 | e[2]) << x << "," << y;
        }
    }
    context->textureHandles[1]->UnlockRect(1);
    free(expected);

    // BuildMipLevel of 2 x 2: (6 C + R + D) / 8.
    const uint8_t two[16] = { 80, 0, 0, 0, 160, 0, 0, 0, 240, 0, 0, 0, 0, 0, 0, 0 };
    uint8_t* one = BuildMipLevel(two, 2, 2);
    // The texel itself weighs six and its right and lower neighbours one each: (480 + 160 + 240) /
    // 8 = 110. A plain average of the four would give 120.
    EXPECT_EQ(one[0], (6 * 80 + 160 + 240) / 8);
    free(one);
}

TEST_F(TextureTest, RowUpdatesReachTheScreenThroughTheDirtyUnion)
{
    Open(64, 64);
    context->VariableRef("W") = 1;
    SolidTexture(1, 64, 255, 0, 0);
    std::vector<uint8_t> blue((size_t)64 * 10 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) {
        blue[i] = 0, blue[i + 1] = 0, blue[i + 2] = 255, blue[i + 3] = 255;
    }
    ASSERT_TRUE(context->BeginFrame());
    // Writes rows 10 to 19 through the texture itself, and the next call writes rows 30 to 39
    // through the context. Both ways have to record a rectangle.
    context->textureObjects[1]->UpdateRows(nullptr, 10, 64, 10, blue.data());
    context->UpdateTextureRows(1, 0, 30, 64, 10, blue.data());
    // Inside the frame the two rectangles just wait. EndFrame handles them and empties the list,
    // so a later frame does not repeat them.
    EXPECT_EQ(context->textureObjects[1]->dirtyRects.GetCount(), 2);
    context->EndFrame();
    EXPECT_EQ(context->textureObjects[1]->dirtyRects.GetCount(), 0);

    ASSERT_TRUE(context->BeginFrame());
    context->ClearFrame();
    context->BindTexture(1);
    // The quad covers the 64 x 64 window one to one, so a screen row shows the texture row of the
    // same number.
    context->DrawQuad2D(0, 0, 64, 64, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_RGB(Pixel(5, 5), 0xFF0000u);
    EXPECT_RGB(Pixel(5, 15), 0x0000FFu);
    // Row 25 lies between the two updated bands but inside their union, rows 10 to 39. It has to
    // stay red, which shows that the union carries the untouched texels along correctly.
    EXPECT_RGB(Pixel(5, 25), 0xFF0000u);
    EXPECT_RGB(Pixel(5, 35), 0x0000FFu);
    context->EndFrame();

    // An RGB rectangle in a 16-bit texture.
    context->VariableRef("W") = 0;
    SolidTexture(2, 8, 0, 0, 0);
    // Three bytes per texel with no alpha, so a reader that steps by four would take the wrong
    // colours.
    const uint8_t green[2 * 2 * 3] = { 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0 };
    context->UpdateTextureRectRGB(2, 3, 4, 2, 2, green);
    uint8_t* back = context->textureObjects[2]->ReadPixels();
    // The rectangle starts at column 3, row 4, where full green is cut to 0xFC by six bits. Column
    // 2 beside it stays black, which catches a rectangle that starts too far left.
    EXPECT_EQ(back[(4 * 8 + 3) * 4 + 1], 0xFC);
    EXPECT_EQ(back[(4 * 8 + 2) * 4 + 1], 0);
    free(back);
}

TEST_F(TextureTest, GroupsFreeOnlyTheirOwnTextures)
{
    Open(32, 32);
    // Two arrays with equal text at different addresses: freeing through the second one works only
    // if group tags are compared by their text.
    char groupX[] = "x", sameText[] = "x";
    SolidTexture(0, 4, 1, 2, 3);
    context->textures->SetGroupTag(groupX);
    SolidTexture(1, 4, 1, 2, 3);
    // Without pixels a texture is still created, and it takes the lowest free slot, 2, after slots
    // 0 and 1.
    EXPECT_EQ(context->CreateTexture(4, nullptr, 4, 0), 2);
    context->textures->SetGroupTag(sameText);
    context->textures->FreeGroup();
    context->textures->SetGroupTag(nullptr);
    EXPECT_TRUE(context->IsTextureValid(0));
    EXPECT_FALSE(context->IsTextureValid(1));
    EXPECT_FALSE(context->IsTextureValid(2));
    EXPECT_EQ(context->textures->GetCount(), 1);
    // Slot 1 was emptied with the group, so it is handed out again before the equally free slot 2.
    EXPECT_EQ(context->CreateTexture(4, nullptr, 4, 0), 1);
    context->FreeAllTextures();
    EXPECT_EQ(context->textures->GetCount(), 0);
    // A negative number is answered with false rather than used as an index.
    EXPECT_FALSE(context->IsTextureValid(-1));
}

TEST_F(TextureTest, ClonesShareTheTextureAndMaterialsAreMadeOnce)
{
    Open(32, 32);
    SolidTexture(4, 8, 9, 9, 9);
    EXPECT_EQ(context->GetTextureMaterial(7), nullptr);
    Material* material = context->GetTextureMaterial(4);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->power, 20);
    // The material is made on the first request and kept with the texture, so asking twice returns
    // the same pointer.
    EXPECT_EQ(context->GetTextureMaterial(4), material);
    // The clone goes to the lowest free slot, 0. It shares the device texture of slot 4 but not
    // its material.
    const int copy = context->CloneTexture(4);
    EXPECT_EQ(copy, 0);
    EXPECT_EQ(context->textureHandles[copy], context->textureHandles[4]);
    EXPECT_NE(context->textureObjects[copy]->material, material);
    context->FreeTexture(4);
    // The clone keeps its own reference.
    uint8_t* back = context->textureObjects[copy]->ReadPixels();
    // The texel 9 was stored with five bits per channel, and 9 & 0xF8 is 8.
    EXPECT_EQ(back[0], 8);
    free(back);
    EXPECT_EQ(context->GetTextureWidth(copy), 8);
    // A number that holds no texture gives size 0, so callers can ask without checking first.
    EXPECT_EQ(context->GetTextureHeight(99), 0);
}

// Numbers outside the slot table, clones without a source or onto their own slot, rows outside the
// texture and an empty source are refused without touching memory that is not theirs.
TEST_F(TextureTest, InputOutsideTheTexturesIsRefused)
{
    Open(32, 32);
    const std::vector<uint8_t> pixels = Gradient(8, 8);
    context->CreateTextureInSlot(TEXTURE_SLOT_COUNT, 8, 8, pixels.data(), 8, 8, 0);
    context->CreateTextureInSlot(-1, 8, 8, pixels.data(), 8, 8, 0);
    EXPECT_EQ(context->textures->GetCount(), 0);
    EXPECT_EQ(context->textureObjects[TEXTURE_SLOT_COUNT], nullptr);

    SolidTexture(4, 8, 9, 9, 9);
    // A clone that cannot be made is reported as -1, which is not a slot number.
    EXPECT_EQ(context->CloneTexture(99), -1);
    context->CloneTextureToSlot(5, 99);
    // Source and target are the same slot. Emptying the target first would destroy the source, so
    // the texture has to survive this call with its texels unchanged.
    context->CloneTextureToSlot(4, 4);
    EXPECT_EQ(context->textures->GetCount(), 1);
    uint8_t* back = context->textureObjects[4]->ReadPixels();
    EXPECT_EQ(back[0], 8);
    free(back);

    // Rows 6 to 9 of an 8-row texture: recorded, nothing written.
    std::vector<uint8_t> white((size_t)8 * 4 * 4, 255);
    // Rows 6 and 7 do exist, but the update is refused as a whole instead of being clipped to
    // them. The last texel therefore still reads 8.
    context->UpdateTextureRows(4, 0, 6, 8, 4, white.data());
    EXPECT_EQ(context->textureObjects[4]->dirtyRects.GetCount(), 1);
    back = context->textureObjects[4]->ReadPixels();
    EXPECT_EQ(back[(7 * 8 + 7) * 4], 8);
    free(back);

    // A source of 0 x 0 still takes a slot, but no device texture is made, so code that uses the
    // handle has to expect null.
    const int empty = context->CreateTextureRect(4, 4, pixels.data(), 0, 0, 0);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(context->textureHandles[empty], nullptr);
}

TEST(TextureBinding, WithoutADeviceOnlyTheNumberIsKept)
{
    CRenderContext* c = new CRenderContext;
    c->BindTexture(4);
    c->BindTextureStage1(-1);
    // The numbers are recorded for both stages, including the negative one, even though no sampler
    // or texture can be set without a device.
    EXPECT_EQ(c->boundTexture[0], 4);
    EXPECT_EQ(c->boundTexture[1], -1);
    delete c;
}

TEST_F(TextureTest, BindingSetsAddressingAndMipFilter)
{
    Open(32, 32);
    // Texture 1 is made with mip levels and texture 2 without them but with the clamp flag, so
    // each binding below has different sampler states to set.
    context->SetState(7, 15);
    SolidTexture(1, 16, 1, 1, 1);
    context->SetState(7, 16);
    SolidTexture(2, 16, 1, 1, 1, 255, TEXTURE_FLAG_CLAMP);
    DWORD value = 0;
    context->BindTexture(1);
    context->device->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(value, (DWORD)D3DTEXF_LINEAR);
    context->device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, (DWORD)D3DTADDRESS_WRAP);
    // Sets f to 0, which turns mip filtering off even for a texture that has levels. The texture
    // is bound again because the sampler states are set during binding.
    context->SetState(36, 265);
    context->BindTexture(1);
    context->device->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(value, (DWORD)D3DTEXF_NONE);
    context->BindTextureStage1(2);
    context->device->GetSamplerState(1, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, (DWORD)D3DTADDRESS_CLAMP);
    EXPECT_EQ(context->boundTexture[1], 2);
    // An empty slot binds nothing and keeps the sampler states.
    context->BindTextureStage1(50);
    IDirect3DBaseTexture9* bound = nullptr;
    context->device->GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr);
    context->device->GetSamplerState(1, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, (DWORD)D3DTADDRESS_CLAMP);
    EXPECT_EQ(context->boundTexture[1], 50);
    // Numbers past the ten render-target textures (nothing bound, -555, or -11) bind no texture
    // and are recorded.
    context->SetState(8, 38);
    ASSERT_EQ(context->InitDevice(32, 32, 0), 1);
    ASSERT_NE(context->targetSurfaces[0], nullptr);
    for (const int number : { -11, NO_TEXTURE_BOUND }) {
        context->BindTextureStage1(number);
        bound = nullptr;
        context->device->GetTexture(1, &bound);
        EXPECT_EQ(bound, nullptr) << number;
        // GetTexture adds a reference to what it returns, so a texture found against expectation
        // is released to avoid a second failure from a leak.
        if (bound != nullptr) {
            bound->Release();
        }
        EXPECT_EQ(context->boundTexture[1], number);
    }
    // Stage 1 binding never draws the waiting quads.
    context->SetState(27, 1);
    context->DrawQuad2D(0, 0, 4, 4, 0, 0, 1, 1, 1, 1, 1);
    context->BindTextureStage1(1);
    EXPECT_EQ(context->quadBatchCount, 2);
    // Stage 0 already uses texture 1, so binding it again leaves the quads waiting. Texture 2 is a
    // real change, and the quads are drawn before it because they belong to texture 1.
    context->BindTexture(1);
    EXPECT_EQ(context->quadBatchCount, 2);
    context->BindTexture(2);
    EXPECT_EQ(context->quadBatchCount, 0);
}

} // namespace
