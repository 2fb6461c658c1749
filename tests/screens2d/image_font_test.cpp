// Image fonts: cutting and packing strips the tests make, the limits on strips and strings, and
// text drawn and read back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "font_strips.h"
#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "../renderer/render_test_context.h"
#include "screens2d/image_font.h"

namespace {

int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    return lines;
}

// Glyphs 60 columns wide every 100 columns of a 40-row strip: two glyphs a row, six rows a
// page at 0, 41, ..., 205, then the next page.
TEST(ImageFontPacking, RowsKeepTheStripSpacingAndPagesHoldSixRows)
{
    std::vector<int> starts, widths;
    for (int i = 0; i < 20; ++i) {
        starts.push_back(100 * i);
        widths.push_back(60);
    }
    CImageFont font;
    font.LoadFromPixels(MakeStrip(starts, widths, 2000, 40), 2000, 40, "ABCDEFGHIJKLMNOPQRST", 30);
    EXPECT_EQ(font.lastPage, 1);
    EXPECT_EQ(font.pixels, nullptr);
    struct Case {
        int glyph, atlasX, atlasY, slot;
    };
    const Case cases[] = { { 0, 0, 0, 30 }, { 1, 100, 0, 30 }, { 2, 0, 41, 30 }, { 3, 100, 41, 30 },
        { 10, 0, 205, 30 }, { 11, 100, 205, 30 }, { 12, 0, 0, 31 }, { 19, 100, 123, 31 } };
    for (const Case& c : cases) {
        const ImageFontGlyph& g = font.glyphs[c.glyph];
        EXPECT_EQ(g.sourceX, 100 * c.glyph) << c.glyph;
        EXPECT_EQ(g.width, 60) << c.glyph;
        EXPECT_EQ(g.atlasX, c.atlasX) << c.glyph;
        EXPECT_EQ(g.atlasY, c.atlasY) << c.glyph;
        EXPECT_EQ(g.slot, c.slot) << c.glyph;
    }
    EXPECT_EQ(font.GetGlyphIndex('M'), 12);
    EXPECT_EQ(font.GetGlyphIndex('z'), 0);
}

TEST(ImageFontPacking, PagesCopyTheSliceAndClearTheRest)
{
    CImageFont font;
    font.characters = strdup("AB");
    const std::vector<int> starts = { 10, 300 }, widths = { 4, 6 };
    uint8_t* strip = MakeStrip(starts, widths, 320, 8);
    const std::vector<ImageFontPage> pages = CutAndPackImageFont(&font, strip, 320, 8, true, 16);
    free(strip);
    ASSERT_EQ(pages.size(), 1u);
    auto alphaAt = [&](int x, int y) { return pages[0][((size_t)y * 256 + x) * 4 + 3]; };
    // Glyph B starts a new row 9 rows down, at the left of the page.
    EXPECT_EQ(font.glyphs[1].atlasX, 0);
    EXPECT_EQ(font.glyphs[1].atlasY, 9);
    EXPECT_EQ(alphaAt(0, 0), 255);
    EXPECT_EQ(alphaAt(3, 7), 255);
    EXPECT_EQ(alphaAt(4, 0), 0);
    EXPECT_EQ(alphaAt(0, 8), 0);
    EXPECT_EQ(alphaAt(5, 16), 255);
    EXPECT_EQ(alphaAt(6, 16), 0);
}

TEST(ImageFontPacking, CharacterStringsAndTheMap)
{
    CImageFont font;
    const Strip strip1 = MakePackedStrip({ 2, 3, 4 }, 5);
    font.LoadFromPixels(strip1.pixels, strip1.width, 5, "ABA", 0);
    // A later repeat of a character wins; characters past the strip's glyphs are zero wide.
    EXPECT_EQ(font.GetGlyphIndex('A'), 2);
    EXPECT_EQ(font.glyphs[2].width, 4);

    const Strip strip2 = MakePackedStrip({ 2, 3 }, 5);
    font.LoadFromPixels(strip2.pixels, strip2.width, 5, nullptr, 0);
    ASSERT_EQ(strlen(font.characters), 223u);
    EXPECT_EQ((unsigned char)font.characters[222], 255);
    EXPECT_EQ(font.GetGlyphIndex('"'), 1);
    EXPECT_EQ(font.glyphs[2].width, 0);
    EXPECT_EQ(font.glyphs[2].sourceX, strip2.width);
    EXPECT_EQ(font.GetGlyphIndex(255), 222);
}

TEST(ImageFontPacking, WidthsCountSpacingAfterEveryGlyphAndTheSpaceWidth)
{
    CImageFont font;
    const Strip strip = MakePackedStrip({ 5, 7 }, 4);
    font.LoadFromPixels(strip.pixels, strip.width, 4, "AB", 0);
    EXPECT_EQ(font.GetTextWidth(""), 0);
    EXPECT_EQ(font.GetTextWidth("A A"), 5 + 1 + 4 + 5 + 1);
    EXPECT_EQ(font.GetTextWidth("Bz"), 7 + 1 + 5 + 1); // z is not in the font: glyph 0
    font.SetSpacing(3);
    font.SetSpaceWidth(10);
    EXPECT_EQ(font.GetTextWidth("A B"), 5 + 3 + 10 + 7 + 3);
    // The characters that fit a width are those GetTextWidth measures within it.
    for (const auto& fit : { std::pair<float, int> { 27, 2 }, { 28, 3 }, { 7, 0 }, { 1000, 3 }, { -1, 0 } })
        EXPECT_EQ(font.FittingLength("A B", fit.first), fit.second) << fit.first;
    EXPECT_EQ(font.FittingLength("", 5), 0);

    // The space is never looked up among the glyphs: a strip with a glyph named by it leaves the
    // space its own width.
    CImageFont spaced;
    const Strip withSpace = MakePackedStrip({ 5, 9 }, 4);
    spaced.LoadFromPixels(withSpace.pixels, withSpace.width, 4, "A ", 0);
    EXPECT_EQ(spaced.spaceWidth, 4);
    EXPECT_EQ(spaced.GetTextWidth("A A"), 5 + 1 + 4 + 5 + 1);
}

// A run of columns past the named glyphs is the space: its width becomes the space width, and it
// is packed nowhere. A strip without one leaves the space width as it was; a run past the
// 255 columns of a glyph is cut to them, with one line.
TEST(ImageFontPacking, ARunPastTheNamedGlyphsIsTheSpace)
{
    const struct {
        std::vector<int> runs;
        const char* characters;
        int spaceBefore, spaceAfter, lines;
    } cases[] = {
        { { 5, 7, 12 }, "AB", 4, 12, 0 },
        { { 5, 7 }, "AB", 4, 4, 0 },
        { { 5, 7 }, "AB", 9, 9, 0 },      // set by the caller, kept
        { { 5, 7, 12, 3 }, "AB", 4, 12, 0 }, // only the first run past the glyphs counts
        { { 5, 300 }, "A", 4, 255, 1 },
    };
    for (const auto& c : cases) {
        CImageFont font;
        font.SetSpaceWidth(c.spaceBefore);
        const Strip strip = MakePackedStrip(c.runs, 4);
        testing::internal::CaptureStderr();
        font.LoadFromPixels(strip.pixels, strip.width, 4, c.characters, 0);
        EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), c.lines) << c.runs.size();
        EXPECT_EQ(font.spaceWidth, c.spaceAfter) << c.runs.size();
        EXPECT_EQ(font.GetTextWidth("A A"), 5 + 1 + c.spaceAfter + 5 + 1) << c.runs.size();
        EXPECT_EQ(font.lastPage, 0) << "the space takes no page";
    }
}

// Limits: long strings are cut, too tall a strip or a missing picture gives an empty font, too
// wide a glyph is cut, and glyphs past the last page get no width; one line each.
TEST(ImageFontLimits, OutOfRangeStripsAndStringsGiveSafeFonts)
{
    CImageFont font;
    std::string longString(300, 'a');
    testing::internal::CaptureStderr();
    const Strip strip1 = MakePackedStrip({ 3 }, 4);
    font.LoadFromPixels(strip1.pixels, strip1.width, 4, longString.c_str(), 0);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(strlen(font.characters), 256u);

    testing::internal::CaptureStderr();
    const Strip strip2 = MakePackedStrip({ 3, 3 }, 300);
    font.LoadFromPixels(strip2.pixels, strip2.width, 300, "AB", 0);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(font.lastPage, -1);
    EXPECT_EQ(font.glyphs[0].width, 0);
    EXPECT_EQ(font.GetTextWidth("AB"), 2);

    testing::internal::CaptureStderr();
    const Strip strip3 = MakePackedStrip({ 300, 6 }, 4);
    font.LoadFromPixels(strip3.pixels, strip3.width, 4, "AB", 0);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(font.glyphs[0].width, 255);
    EXPECT_EQ(font.glyphs[1].sourceX, 301);
    EXPECT_EQ(font.glyphs[1].width, 6);

    // 200-column glyphs 120 rows high: two rows a page, so 40 glyphs would need 20 pages.
    std::vector<int> widths(40, 200);
    std::string characters(40, 'x');
    testing::internal::CaptureStderr();
    const Strip strip4 = MakePackedStrip(widths, 120);
    font.LoadFromPixels(strip4.pixels, strip4.width, 120, characters.c_str(), 0);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(font.lastPage, 15);
    EXPECT_EQ(font.glyphs[31].width, 200);
    EXPECT_EQ(font.glyphs[31].slot, 15);
    EXPECT_EQ(font.glyphs[32].width, 0);
    EXPECT_EQ(font.glyphs[39].width, 0);

    testing::internal::CaptureStderr();
    font.Load("no/such/font.png", "AB", 0);
    const std::string missing = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(missing), 1) << missing;
    EXPECT_EQ(font.lastPage, -1);
    EXPECT_EQ(font.GetTextWidth("AB"), 2);
}

class ImageFontDraw : public RenderTest {
protected:
    CImageFont font;

    void SetUp() override
    {
        Open(512, 128);
        context->SetVariable("W", 1); // 32-bit textures
        font.SetContext(context);
    }
    // The first column and row of a glyph are filtered with the clear texels before them and
    // show a quarter of the ink.
    bool Lit(int x, int y) { return (Pixel(x, y) & 0xFF) > 32; }
    void Frame()
    {
        ASSERT_TRUE(context->BeginFrame());
        context->ClearFrame();
        context->SetState(1, 0);
    }
};

// Text lights the columns from x to x + width - spacing - 1 and the strip's rows, with the clear
// column after each glyph, at scales 1 and 2.
TEST_F(ImageFontDraw, TextCoversItsWidthAndHeightAtBothScales)
{
    const Strip strip = MakePackedStrip({ 5, 7, 3 }, 10);
    font.LoadFromPixels(strip.pixels, strip.width, 10, "ABC", 40);
    const int textWidth = font.GetTextWidth("ABCA");
    ASSERT_EQ(textWidth, 24);
    struct Case {
        float scale;
        int x, y;
    };
    for (const Case& c : { Case{ 1, 20, 30 }, Case{ 2, 100, 40 } }) {
        Frame();
        font.DrawText((float)c.x, (float)c.y, "ABCA", c.scale, 1, 1, 1);
        const int s = (int)c.scale;
        const int last = c.x + textWidth * s - s - 1;
        const int mid = c.y + 5 * s;
        EXPECT_FALSE(Lit(c.x - 1, mid)) << c.scale;
        EXPECT_TRUE(Lit(c.x, mid)) << c.scale;
        EXPECT_TRUE(Lit(last, mid)) << c.scale;
        EXPECT_FALSE(Lit(last + 1, mid)) << c.scale;
        EXPECT_FALSE(Lit(c.x + 5 * s + s / 2, mid)) << "the column after A, scale " << c.scale;
        EXPECT_TRUE(Lit(c.x + 1, c.y)) << c.scale;
        EXPECT_TRUE(Lit(c.x + 1, c.y + 10 * s - 1)) << c.scale;
        EXPECT_FALSE(Lit(c.x + 1, c.y - 1)) << c.scale;
        EXPECT_FALSE(Lit(c.x + 1, c.y + 10 * s)) << c.scale;
        context->EndFrame();
    }
}

TEST_F(ImageFontDraw, CentredPartialAndFadedText)
{
    const Strip strip = MakePackedStrip({ 100, 5, 7 }, 10);
    font.LoadFromPixels(strip.pixels, strip.width, 10, "WAB", 40);
    Frame();
    // 101 pixels wide, centred on 400: starts at 349.
    font.DrawTextCentered(400, 10, "W", 1, 1, 1, 1);
    EXPECT_FALSE(Lit(348, 15));
    EXPECT_TRUE(Lit(349, 15));
    EXPECT_TRUE(Lit(448, 15));
    EXPECT_FALSE(Lit(449, 15));

    // "ABA" is 20 wide; half of it shows columns 0 to 9: A, the gap, and B's first four.
    font.DrawTextPartial(20, 40, "ABA", 1, 1, 1, 0.5f);
    EXPECT_TRUE(Lit(20, 45));
    EXPECT_FALSE(Lit(25, 45));
    EXPECT_TRUE(Lit(29, 45));
    EXPECT_FALSE(Lit(30, 45));
    EXPECT_FALSE(Lit(34, 45));

    font.alpha = 0.5f;
    font.DrawText(20, 70, "A", 1, 1, 1, 1);
    EXPECT_TRUE(NearColour(Pixel(22, 75), 0x7F7F7Fu, 3)) << std::hex << Pixel(22, 75);
    context->EndFrame();
}

// A listener hears each text once, where it is drawn, at its scaled size, colour and alpha.
TEST_F(ImageFontDraw, ObserverHearsEveryTextOnce)
{
    static std::vector<ImageFontTextDraw> heard;
    static std::vector<std::string> texts;
    heard.clear();
    texts.clear();
    g_ImageFontTextObserver = [](const ImageFontTextDraw& draw) {
        heard.push_back(draw);
        texts.push_back(draw.text);
    };
    const Strip strip = MakePackedStrip({ 5, 7 }, 10);
    font.LoadFromPixels(strip.pixels, strip.width, 10, "AB", 40);
    Frame();
    font.alpha = 0.5f;
    font.DrawTextCentered(100, 10, "AB", 2, 1, 0.5f, 0);
    font.DrawTextUnscaled(5, 60, "BA", 1, 1, 1);
    font.DrawTextPartial(5, 90, "A", 1, 1, 1, 0.5f);
    context->EndFrame();
    CImageFont unbound;
    unbound.DrawText(0, 0, "A", 1, 1, 1, 1);
    g_ImageFontTextObserver = nullptr;
    ASSERT_EQ(texts, (std::vector<std::string> { "AB", "BA", "A" }));
    EXPECT_EQ(heard[0].font, &font);
    EXPECT_FLOAT_EQ(heard[0].x, 100.0f - 14.0f);
    EXPECT_FLOAT_EQ(heard[0].y, 10.0f);
    EXPECT_FLOAT_EQ(heard[0].width, 28.0f);
    EXPECT_FLOAT_EQ(heard[0].height, 20.0f);
    EXPECT_FLOAT_EQ(heard[0].g, 0.5f);
    EXPECT_FLOAT_EQ(heard[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(heard[1].x, 5.0f);
    EXPECT_FLOAT_EQ(heard[1].width, 14.0f);
}

// One glyph a row of a 40-row strip: the sixth row fills the page and opens an empty one, which
// Release frees with the other.
TEST_F(ImageFontDraw, ReleaseFreesEveryPageItMade)
{
    std::vector<int> widths(6, 250);
    std::string characters(6, 'x');
    const Strip strip = MakePackedStrip(widths, 40);
    font.LoadFromPixels(strip.pixels, strip.width, 40, characters.c_str(), 600);
    ASSERT_EQ(font.lastPage, 1);
    for (int slot = 600; slot <= 601; ++slot) {
        EXPECT_TRUE(context->IsTextureValid(slot)) << slot;
    }
    font.Release();
    for (int slot = 600; slot <= 601; ++slot) {
        EXPECT_FALSE(context->IsTextureValid(slot)) << slot;
    }
}

// A grey picture is widened to opaque RGBA; with black as the key its black columns separate
// the glyphs and are drawn transparent.
TEST_F(ImageFontDraw, GreyPictureIsReadAsOpaqueRgba)
{
    const int width = 12, height = 6;
    std::vector<uint8_t> grey((size_t)width * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x : { 1, 2, 3, 6, 7 }) {
            grey[(size_t)y * width + x] = 200;
        }
    }
    Image image = { grey.data(), width, height, 0, 1 };
    SavePngFile("grey_font.png", &image, 0);
    font.SetColorKey(0, 0, 0, 255);
    font.Load("grey_font.png", "AB", 40);
    EXPECT_EQ(font.glyphs[0].sourceX, 1);
    EXPECT_EQ(font.glyphs[0].width, 3);
    EXPECT_EQ(font.glyphs[1].sourceX, 6);
    EXPECT_EQ(font.glyphs[1].width, 2);
    Frame();
    context->ClearFrameColor(0, 0, 1);
    font.DrawText(10, 10, "AB", 1, 1, 1, 1);
    EXPECT_TRUE(NearColour(Pixel(11, 12), 0xC8C8C8u, 3)) << std::hex << Pixel(11, 12);
    EXPECT_TRUE(NearColour(Pixel(13, 12), 0x0000FFu, 3)) << "the spacing column";
    context->EndFrame();
}

} // namespace
