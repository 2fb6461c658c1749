// Hit tests of the editor widgets on the 1,280-pixel reference layout.
#include <gtest/gtest.h>

#include "game/level/brick_types.h"
#include "game/shell/editor/editor_widgets.h"

namespace {

// The edges themselves miss: at scale 1, x 145 and 245 and y 32 and 50 all fail. At scale 1.5 the
// left edge falls at 145 * 1.5 = 217.5, so pixel 217 misses and 218 hits, and the bottom edge 50 *
// 1.5 = 75 misses.
TEST(EditorWidgets, ButtonHitBoxIsStrictAndScaled)
{
    // A text 100 pixels wide at reference y 30: x 145..245, y 32..50 (times sx).
    const struct {
        float sx;
        int x, y;
        bool hit;
    } cases[] = {
        { 1.0f, 195, 40, true }, { 1.0f, 146, 33, true }, { 1.0f, 145, 40, false }, { 1.0f, 245, 40, false },
        { 1.0f, 195, 32, false }, { 1.0f, 195, 50, false }, { 1.5f, 292, 60, true }, { 1.5f, 292, 75, false },
        { 1.5f, 217, 60, false }, { 1.5f, 218, 60, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorButtonHit(c.sx, 100, 30, c.x, c.y), c.hit) << c.sx << " " << c.x << "," << c.y;
}

TEST(EditorWidgets, ButtonAtTakesScreenPixels)
{
    // The position and the width of 40 are not scaled by the 2.0: x runs from 500, which hits, up
    // to 540, which misses. Row 302 still misses and 303 hits.
    EXPECT_TRUE(EditorButtonAtHit(2.0f, 40, 500, 300, 500, 303));
    EXPECT_FALSE(EditorButtonAtHit(2.0f, 40, 500, 300, 500, 302));
    EXPECT_TRUE(EditorButtonAtHit(2.0f, 40, 500, 300, 539, 369));
    EXPECT_FALSE(EditorButtonAtHit(2.0f, 40, 500, 300, 540, 330));
}

TEST(EditorWidgets, SpinnerPartsLeftRightAndMiddle)
{
    // Part 2 is the left arrow, 1 the right one, and 0 the middle or a point off the spinner. Both
    // axes scale: at 2.0, x 500 is reference 250 and y 170 is reference 85, while y 90 is
    // reference 45, above the row.
    const struct {
        float sx;
        int x, y, part;
    } cases[] = {
        { 1.0f, 50, 90, 2 }, { 1.0f, 300, 90, 1 }, { 1.0f, 150, 90, 0 }, { 1.0f, 10, 90, 0 }, { 1.0f, 109, 90, 2 },
        { 1.0f, 110, 90, 0 }, { 1.0f, 211, 90, 1 }, { 1.0f, 359, 90, 1 }, { 1.0f, 360, 90, 0 }, { 1.0f, 50, 100, 0 },
        { 2.0f, 50, 170, 2 }, { 2.0f, 500, 170, 1 }, { 2.0f, 50, 90, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorSpinnerPart(c.sx, 80, c.x, c.y), c.part) << c.sx << " " << c.x << "," << c.y;
    // The row test also accepts the middle, where the part is 0.
    EXPECT_TRUE(EditorSpinnerRowHit(1.0f, 80, 150, 90));
}

TEST(EditorWidgets, BrickTypeAtATexturePointIsTheLastDefinedBoxHoldingIt)
{
    for (SpriteFrame& s : g_BrickSprites)
        s = SpriteFrame {};
    // Boxes 2 and 7 overlap between 0.25 and 0.5, so (0.3, 0.3) must give 7, the later one. Entry
    // 9 covers the whole texture but lacks the defined slot, so (0.9, 0.9) gives -1. Points on an
    // edge, such as u 0.5 or u 0.0 of box 2, are outside.
    g_BrickSprites[2] = SpriteFrame { 1, 1, 1, 1, 0.0f, 0.0f, 0.5f, 0.5f, BRICK_TYPE_DEFINED_SLOT };
    g_BrickSprites[7] = SpriteFrame { 1, 1, 1, 1, 0.25f, 0.25f, 0.75f, 0.75f, BRICK_TYPE_DEFINED_SLOT };
    g_BrickSprites[9] = SpriteFrame { 1, 1, 1, 1, 0.0f, 0.0f, 1.0f, 1.0f, -1 };
    const struct {
        float u, v;
        int type;
    } cases[] = {
        { 0.1f, 0.1f, 2 }, { 0.3f, 0.3f, 7 }, { 0.6f, 0.6f, 7 }, { 0.9f, 0.9f, -1 }, { 0.5f, 0.1f, -1 },
        { 0.0f, 0.1f, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBrickTypeAtTexturePoint(c.u, c.v), c.type) << c.u << "," << c.v;
}

} // namespace
