// The brick shadow map: stamps and their guard, and dirty rows reaching texture 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/level/shadow_map.h"
#include "game_fixtures.h"
#include "renderer/render_context.h"

namespace {

// Alpha is the last of a pixel's four bytes, hence the offset 3. Nothing checks x and y, so
// callers must keep them inside the map.
int AlphaAt(int x, int y)
{
    return g_ShadowMap[(y * SHADOW_MAP_SIZE + x) * 4 + 3];
}

// Alpha bytes of a 32-bit texture, read from the device's copy.
std::vector<uint8_t> TextureAlpha(int slot)
{
    // Filled with zeros first, so a failed lock still returns a full-sized vector that callers can
    // index.
    std::vector<uint8_t> alpha(256 * 256, 0);
    CTexture* texture = g_RenderContext.textureObjects[slot];
    D3DLOCKED_RECT locked;
    if (texture == nullptr || texture->texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
        ADD_FAILURE() << "texture " << slot << " not readable";
        return alpha;
    }
    for (int y = 0; y < 256; ++y) {
        // Pitch counts bytes and may exceed 256 * 4, so each row's address is worked out on a byte
        // pointer before the cast to pixels.
        const uint32_t* row = (const uint32_t*)((const uint8_t*)locked.pBits + (size_t)y * locked.Pitch);
        for (int x = 0; x < 256; ++x) alpha[y * 256 + x] = (uint8_t)(row[x] >> 24);
    }
    texture->texture->UnlockRect(0);
    return alpha;
}

class ShadowMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateShadowMap();
        // The first test leaves this at 0, so it is set again before each test.
        g_DyingBrickFadeLength = 1;
    }
    void TearDown() override { FreeShadowMap(); }
};

TEST_F(ShadowMap, ClearDrawsTheBorderAndStampsFillExactlyTheirRectangle)
{
    ClearShadowMap();
    EXPECT_EQ(AlphaAt(0, 0), 175);
    EXPECT_EQ(AlphaAt(2, 2), 0);
    EXPECT_EQ(AlphaAt(1, 200), 175);
    EXPECT_EQ(AlphaAt(200, 1), 175);

    StampShadow(0, 0, 1, 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // A stamp of one cell is 3 x 2 pixels, moved right and down by the 2-pixel border:
            // columns 2 to 4, rows 2 to 3.
            const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 3;
            const bool border = x < 2 || y < 2;
            EXPECT_EQ(AlphaAt(x, y), inside || border ? 175 : 0) << x << "," << y;
        }
    }
    // The brick ending at column 39, row 119 fits; one pixel further is refused whole.
    StampShadow(39 * 3, 119 * 2, 1, 1);
    // The last pixel of that stamp: 117 + 2 + 2 = 121 across, 238 + 2 + 1 = 241 down.
    EXPECT_EQ(AlphaAt(121, 241), 175);
    ClearShadowMap();
    const struct {
        int x, y, w, h;
    } refused[] = { { 251, 0, 1, 1 }, { 0, 252, 1, 1 }, { -3, 0, 1, 1 }, { 0, -2, 1, 1 }, { 10, 10, 1, 0 } };
    for (const auto& r : refused) {
        StampShadow(r.x, r.y, r.w, r.h);
        int dark = 0;
        // Starting at 2 skips the border, which is dark after a clear. The map is not cleared
        // between cases, so a wrongly drawn stamp also fails the cases after it.
        for (int y = 2; y < 256; ++y) {
            for (int x = 2; x < 256; ++x) dark += AlphaAt(x, y) != 0;
        }
        EXPECT_EQ(dark, 0) << r.x << "," << r.y;
    }

    g_DyingBrickFadeLength = 6;
    StampShadowAlpha(30, 30, 2, 1, 3);
    // 175 * 3 / 6 is 87.5, cut to 87.
    EXPECT_EQ(AlphaAt(32, 32), 87);
    // A count above the fade length stays a byte.
    StampShadowAlpha(30, 30, 2, 1, 32);
    // 175 * 32 / 6 is 933, which would wrap to 165 in a byte; 255 shows that it is capped.
    EXPECT_EQ(AlphaAt(32, 32), 255);
    g_DyingBrickFadeLength = 0;
    StampShadowAlpha(30, 30, 2, 1, 3);
    // A fade length of 0 must not be divided by. The pixel held 255 before, so this stamp
    // overwrites instead of keeping the larger alpha.
    EXPECT_EQ(AlphaAt(32, 32), 0);
    StampShadow(30, 30, 2, 1);
    ClearShadowRect(30, 30, 2, 1);
    EXPECT_EQ(AlphaAt(37, 33), 0);
}

TEST_F(ShadowMap, OddShapesKeepTheLargerAlphaInsideTheMap)
{
    StampShadowRect(10.5f, 10.0f, 12.0f, 11.0f, 200);
    // The left edge at 10.5 covers half of column 10, so it gets half of 200.
    EXPECT_EQ(AlphaAt(10, 10), 100);
    EXPECT_EQ(AlphaAt(11, 10), 200);
    StampShadowRect(10.0f, 10.0f, 12.0f, 11.0f, 50);
    EXPECT_EQ(AlphaAt(11, 10), 200);
    StampShadowRect(-5.0f, -5.0f, 300.0f, 300.0f, 9);
    // The oversized rectangle is clipped, and the last row and column stay empty.
    EXPECT_EQ(AlphaAt(255, 255), 0);
    EXPECT_EQ(AlphaAt(254, 254), 9);

    BuildCircleTable();
    for (int r : { 1, 5, 30 }) {
        StampShadowDisc(r, 120, 100, 100);
        StampShadowRing(r, 130, 100, 100);
    }
    // Ten pixels above the centre is inside the disc of radius 30 but clear of its ring, so 130
    // must not show here.
    EXPECT_EQ(AlphaAt(100, 90), 120);
    // Circles reaching the map's edge are not drawn.
    StampShadowDisc(20, 77, 230, 100);
    EXPECT_NE(AlphaAt(230, 100), 77);
}

TEST_F(ShadowMap, SmallDiscsCoverTheirCentreAndEndOnAnEmptyRow)
{
    BuildCircleTable();
    const auto darkPixels = [] {
        std::vector<std::pair<int, int>> dark;
        for (int y = 2; y < 256; ++y) {
            for (int x = 2; x < 256; ++x) {
                if (AlphaAt(x, y) != 0) dark.emplace_back(x, y);
            }
        }
        return dark;
    };
    ClearShadowMap();
    StampShadowDisc(1, 90, 100, 100);
    EXPECT_EQ(darkPixels(), (std::vector<std::pair<int, int>> { { 100, 100 } }));

    // A radius that is a power of two takes its last row from the table's last entry: width 0.
    for (int r : { 2, 4, 8 }) {
        ClearShadowMap();
        StampShadowDisc(r, 90, 100, 100);
        int lastRow = 0;
        for (const auto& p : darkPixels()) lastRow = std::max(lastRow, p.second);
        // For r = 4 the last dark row is 102, as row 103 has width 0. An empty disc leaves lastRow
        // at 0 and fails.
        EXPECT_EQ(lastRow, 100 + r - 2) << r;
        EXPECT_EQ(AlphaAt(100, 100), 90) << r;
    }
}

TEST_F(ShadowMap, DirtyRowsReachTextureSeven)
{
    OpenGameDevice();
    g_RenderContext.VariableRef("W") = 1;
    std::vector<uint8_t> zero(256 * 256 * 4, 0);
    g_RenderContext.CreateSquareTextureInSlot(SHADOW_TEXTURE_SLOT, 256, zero.data(), 256, 1);
    ClearShadowMap();
    StampShadow(30, 20, 2, 1);
    ASSERT_EQ(g_RenderContext.textureObjects[SHADOW_TEXTURE_SLOT]->format, TEXTURE_FORMAT_A8R8G8B8);
    // An empty range uploads nothing.
    g_ShadowDirtyMinY = 10, g_ShadowDirtyMaxY = 10;
    UploadShadowMapRows();
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    g_RenderContext.EndFrame();
    // The map's row 5 starts with border alpha 175, so 0 here means that nothing was copied.
    EXPECT_EQ(TextureAlpha(SHADOW_TEXTURE_SLOT)[5 * 256], 0);

    g_ShadowDirtyMinY = 0, g_ShadowDirtyMaxY = 23;
    UploadShadowMapRows();
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    g_RenderContext.EndFrame();
    // The stamp covers columns 32 to 37 from row 22, so 38 is the first pixel beside it. Columns 0
    // and 130 below are border pixels in the map, so a 0 there comes from the upload's limits.
    const std::vector<uint8_t> alpha = TextureAlpha(SHADOW_TEXTURE_SLOT);
    EXPECT_EQ(alpha[5 * 256 + 0], 175);   // border
    EXPECT_EQ(alpha[22 * 256 + 32], 175); // the stamp
    EXPECT_EQ(alpha[22 * 256 + 38], 0);
    EXPECT_EQ(alpha[1 * 256 + 130], 0);   // past the 122 pixels uploaded
    EXPECT_EQ(alpha[30 * 256 + 0], 0);    // past the dirty rows
    g_RenderContext.VariableRef("W") = 0;
}

} // namespace
