// The lightmap atlas: rotation over pages, page openings, occupancy, uploads read back from the
// page texture, binding, and the bounds that bad input meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "render_test_context.h"
#include "renderer/lightmap_atlas.h"

namespace {

// A new entry, made over memory that held something else, is a whole block at its block's
// corner with no pixels.
TEST(LightmapEntryDefault, IsAWholeBlockAtItsCornerWithNoPixels)
{
    alignas(LightmapEntry) unsigned char raw[sizeof(LightmapEntry)];
    memset(raw, 0xAB, sizeof raw);
    const LightmapEntry* e = new (raw) LightmapEntry;
    EXPECT_EQ(e->width, 4);
    EXPECT_EQ(e->height, 4);
    EXPECT_EQ(e->subColumn, 0);
    EXPECT_EQ(e->subRow, 0);
    EXPECT_EQ(e->extraPixels, nullptr);
    EXPECT_EQ(e->pixelCopy, nullptr);
}

class LightmapAtlasTest : public RenderTest {
protected:
    void SetUp() override
    {
        Open(64, 64);
        context->SetVariable("W", 1);   // 32-bit pages, read back exactly
    }

    const LightmapEntry& Entry(int index) { return context->lightmapPageList.GetAt(index)->value; }

    // The page's texel (x, y) as 0xRRGGBB.
    uint32_t PageTexel(int page, int x, int y)
    {
        IDirect3DTexture9* texture = context->lightmapPages->GetTexture(page)->texture;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint32_t value = ((const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch))[x] & 0xFFFFFF;
        texture->UnlockRect(0);
        return value;
    }
};

TEST_F(LightmapAtlasTest, CellsRotateOverThePagesOfB)
{
    context->SetVariable("B", 3);
    context->ResetLightmapAtlas();
    EXPECT_EQ(context->lightmapPageList.count, 1);   // the reserved cell of page 0
    const int pages[3] = { 1, 2, 0 };
    const int columns[3] = { 0, 0, 1 };
    for (int k = 0; k < 3; ++k) {
        const int index = context->AllocateLightmapCell();
        EXPECT_EQ(index, k + 1);
        EXPECT_EQ(Entry(index).page, pages[k]);
        EXPECT_EQ(Entry(index).column, columns[k]);
        EXPECT_EQ(Entry(index).row, 0);
        EXPECT_EQ(Entry(index).width, 4);
    }
    // Slot 0 fills page 0 (63 free cells after the reserved one), then opens page 0 + B.
    std::vector<int> slotZeroPages = { 0 };
    for (int k = 0; k < 3 * 63; ++k) {
        const int index = context->AllocateLightmapCell();
        if (k % 3 == 2) {
            slotZeroPages.push_back(Entry(index).page);
        }
    }
    ASSERT_EQ(slotZeroPages.size(), 64u);
    EXPECT_EQ(slotZeroPages[62], 0);
    EXPECT_EQ(slotZeroPages[63], 3);
    EXPECT_EQ(context->lightmapSlotPages[0], 3);
}

TEST_F(LightmapAtlasTest, UnusableBCountsAsOnePage)
{
    for (const int b : { ENGINE_VARIABLE_MISSING, 0, -2, 17 }) {
        if (b == ENGINE_VARIABLE_MISSING) {
            context->SetVariable("B", 1);
            context->ClearVariables();
        } else {
            context->SetVariable("B", b);
        }
        context->FreeLightmapAtlas();
        context->ResetLightmapAtlas();
        EXPECT_EQ(context->lightmapNextSlot, 0) << b;
        const int index = context->AllocateLightmapCell();
        EXPECT_EQ(Entry(index).page, 0) << b;
        EXPECT_EQ(Entry(index).column, 1) << b;
        EXPECT_EQ(context->lightmapCellMaps[1], nullptr) << b;
    }
}

TEST_F(LightmapAtlasTest, OnlyTheTopLeftQuarterBlockIsExamined)
{
    context->SetVariable("B", 1);
    context->ResetLightmapAtlas();
    // The reserved cell covers quarter blocks 0-3 of rows 0-3: a single quarter block goes next
    // to it in row 0.
    const int single = context->AllocateLightmapBlock(1);
    EXPECT_EQ(Entry(single).column, 1);
    EXPECT_EQ(Entry(single).subColumn, 0);
    UnmarkLightmapBlock(context->lightmapCellMaps[0], 0, 0, 4);
    MarkLightmapBlock(context->lightmapCellMaps[0], 1, 0, 1);
    const int cell = context->AllocateLightmapBlock(4);
    EXPECT_EQ(Entry(cell).column, 0);
    EXPECT_EQ(Entry(cell).row, 0);
    EXPECT_EQ(FindFreeLightmapBlock(nullptr, 4, 4), -1);
    EXPECT_EQ(context->AllocateLightmapBlock(3), -1);
}

// A block that does not fit the map marks nothing, and block sizes the map cannot hold count
// as 16 texels.
TEST(LightmapMap, BlocksAndWidthsKeepToTheMap)
{
    std::vector<uint8_t> map(LIGHTMAP_MAP_BYTES, 0);
    MarkLightmapBlock(map.data(), 30, 0, 4);     // would run on into row 1
    MarkLightmapBlock(map.data(), 0, 31, 2);     // would run past the last row
    EXPECT_EQ(std::count(map.begin(), map.end(), 1), 0);
    MarkLightmapBlock(map.data(), 28, 28, 4);
    EXPECT_EQ(std::count(map.begin(), map.end(), 1), 16);
    const int saved = g_LightmapBlockSize;
    struct Case {
        int blockSize, width;
    };
    for (const Case c : { Case{ 16, 32 }, Case{ 4, 128 }, Case{ 512, 1 }, Case{ 0, 32 }, Case{ 2, 32 },
             Case{ 1024, 32 }, Case{ -16, 32 } }) {
        g_LightmapBlockSize = c.blockSize;
        EXPECT_EQ(LightmapMapWidth(), c.width) << c.blockSize;
    }
    g_LightmapBlockSize = saved;
}

TEST_F(LightmapAtlasTest, NoPagePastTheLastSlot)
{
    context->SetVariable("B", 16);
    context->ResetLightmapAtlas();
    context->lightmapSlotPages[1] = 2040;
    context->CreateLightmapPage(2040);
    memset(context->lightmapCellMaps[2040], 1, LIGHTMAP_MAP_BYTES);
    EXPECT_EQ(context->AllocateLightmapCell(), -1);
    EXPECT_EQ(context->lightmapSlotPages[1], 2040);
}

TEST_F(LightmapAtlasTest, UploadsLandInTheEntrysTexelRectangle)
{
    context->ResetLightmapAtlas();
    LightmapEntry e = {};
    e.page = 0;
    e.column = 2;
    e.row = 1;
    e.subColumn = 1;
    e.subRow = 3;
    e.width = e.height = 2;
    context->lightmapPageList.Append(e);
    const int index = context->lightmapPageList.count - 1;
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i) {
        rgba[i * 4] = (uint8_t)(i * 3);
        rgba[i * 4 + 1] = 200;
        rgba[i * 4 + 2] = (uint8_t)i;
        rgba[i * 4 + 3] = 7;
    }
    context->UploadLightmapEntryRGBA(index, rgba.data());
    // x 36 to 43, y 28 to 35.
    EXPECT_EQ(PageTexel(0, 36, 28), 0x00C800u);
    EXPECT_EQ(PageTexel(0, 43, 35), (uint32_t)(63 * 3) << 16 | 200 << 8 | 63);
    EXPECT_EQ(PageTexel(0, 35, 28), 0u);
    EXPECT_EQ(PageTexel(0, 44, 35), 0u);
    EXPECT_EQ(PageTexel(0, 36, 36), 0u);
    ASSERT_NE(Entry(index).pixelCopy, nullptr);
    EXPECT_EQ(memcmp(Entry(index).pixelCopy, rgba.data(), rgba.size()), 0);

    // RGB uploads fill the copy's first three bytes; index past the end takes the last entry.
    std::vector<uint8_t> rgb(8 * 8 * 3, 90);
    context->UploadLightmapEntryRGB(index + 5, rgb.data());
    EXPECT_EQ(PageTexel(0, 40, 30), 0x5A5A5Au);
    EXPECT_EQ(Entry(index).pixelCopy[4 * 4 + 3], 7);
    EXPECT_EQ(Entry(index).pixelCopy[4 * 4], 90);

    // Texels survive a lost device.
    SimulateDeviceLost(context->device, 0);
    EXPECT_FALSE(context->BeginFrame());
    EXPECT_EQ(PageTexel(0, 40, 30), 0x5A5A5Au);

    context->FreeLightmapEntryPixels();
    EXPECT_EQ(Entry(index).pixelCopy, nullptr);
    context->SetVariable("V", 0);
    context->UploadLightmapEntryRGBA(index, rgba.data());
    EXPECT_EQ(Entry(index).pixelCopy, nullptr);
}

TEST_F(LightmapAtlasTest, BindingAndBadIndices)
{
    std::vector<uint8_t> rgba(16 * 16 * 4, 1);
    // An empty list: nothing happens.
    context->UploadLightmapEntryRGBA(0, rgba.data());
    context->BindLightmapEntry(0);
    EXPECT_EQ(context->lightmapEntryStage0, 0);
    context->ResetLightmapAtlasWithColour(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(Entry(0).page, 1);
    EXPECT_EQ(PageTexel(0, 3, 3), 0xFF7F00u);
    const int cell = context->AllocateLightmapCell();
    // A negative index names the first entry, as the list finds it.
    context->BindLightmapEntryStage1(-3);
    EXPECT_EQ(context->lightmapEntryStage1, -3);
    std::vector<uint8_t> grey(16 * 16 * 4, 0x40);
    context->UploadLightmapEntryRGBA(-1, grey.data());
    EXPECT_EQ(PageTexel(1, 3, 3), 0x404040u);
    context->BindLightmapEntryStage1(cell);
    EXPECT_EQ(context->lightmapEntryStage1, cell);
    IDirect3DBaseTexture9* bound = nullptr;
    context->device->GetTexture(1, &bound);
    EXPECT_EQ(bound, context->lightmapPages->GetTexture(1)->texture);
    bound->Release();
    DWORD address = 0;
    context->device->GetSamplerState(1, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, (DWORD)D3DTADDRESS_WRAP);

    context->ResetLightmapAtlasWithPalette(1, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(PageTexel(3, 0, 0), 0x0000FFu);
    EXPECT_EQ(PageTexel(5, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(context->lightmapCellMaps[0], nullptr);
    EXPECT_EQ(context->lightmapPageList.GetAt(1000)->value.page, 8);
    // With one page in rotation the scan starts at the first page with a map.
    const int next = context->AllocateLightmapCell();
    EXPECT_EQ(Entry(next).page, 8);
    EXPECT_EQ(Entry(next).column, 1);

    context->FreeLightmapAtlas();
    EXPECT_EQ(context->lightmapPageList.count, 0);
    EXPECT_EQ(context->lightmapPages->slots, nullptr);
    EXPECT_EQ(context->lightmapPages->count, 0);
    EXPECT_EQ(context->lightmapCellMaps[8], nullptr);
}

}  // namespace

TEST_F(LightmapAtlasTest, ARotationCountOutsideItsTableUsesOnePage)
{
    for (const int b : { 0, -3, 40 }) {
        context->SetVariable("B", b);
        context->ResetLightmapAtlas();
        const int cell = context->AllocateLightmapCell();
        ASSERT_GE(cell, 0) << b;
        EXPECT_EQ(Entry(cell).page, 0) << b;
        EXPECT_EQ(context->lightmapNextSlot, 0) << b;
    }
}
