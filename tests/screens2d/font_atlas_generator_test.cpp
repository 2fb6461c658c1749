// The font atlas generator: its definition file, where each glyph lands in the strip, the
// texture's repeat, and the strip refused without a size.

#include "screens2d/font_atlas_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/screens2d/composition_fixture.h"

namespace {

void WriteText(const char* path, const std::string& text)
{
    FILE* f = fopen(path, "wb");
    fputs(text.c_str(), f);
    fclose(f);
}

class FontAtlas : public ::testing::Test {
protected:
    CFont2DGenerator generator;
    void SetUp() override
    {
        ASSERT_TRUE(CopyDejaVuSans("fontes", "face.ttf"));
        generator.InitLibrary();
    }
    void Load(const std::string& body, const std::string& outline = "")
    {
        WriteText("font.txt", "DATA\n{\n  BODY\n  {\n" + body + "\n    NAME=\"fontes/face.ttf\"\n  }\n" +
                                  (outline.empty() ? "" : "  OUTLINE\n  {\n" + outline + "\n  }\n") + "}\n");
        testing::internal::CaptureStdout();
        generator.LoadDefinition("font.txt");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "CFont2DGenerator::load(fontes/face.ttf)");
    }
};

} // namespace

// The definition's values reach the settings: SHADOW_X alone offsets rows and columns alike,
// FORCE defaults to 128, BOLD absent reads -1 and shrinks the bold width below zero.
TEST_F(FontAtlas, DefinitionFileSetsTheOptions)
{
    Load("    COLOR=(200,100,50,0)\n    DOWN=(10,20,30,0)\n    SIZE=40\n    SHADOW_X=4",
         "    COLOR=(0,0,255,0)\n    SIZE=2");
    EXPECT_EQ(generator.size, 40);
    EXPECT_EQ(generator.bodyTop[0], 200);
    EXPECT_EQ(generator.bodyTop[2], 50);
    EXPECT_EQ(generator.bodyBottom[1], 20);
    EXPECT_EQ(generator.outlineTop[2], 255);
    EXPECT_EQ(generator.outlineBottom[2], 255);
    EXPECT_EQ(generator.outlineSteps, 2);
    EXPECT_EQ(generator.shadow, 1);
    EXPECT_EQ(generator.shadowRow, 4);
    EXPECT_EQ(generator.shadowColumn, 4);
    EXPECT_EQ(generator.shadowAlpha, 128);
    EXPECT_EQ(generator.bold, -1);
    EXPECT_LT(generator.boldWidth, 0);
    ASSERT_NE(generator.face, nullptr);
    EXPECT_GT(generator.ascent, 60);

    Load("    SIZE=20\n    SHADOW=3\n    SHADOW_Y=5\n    FORCE=90\n    BOLD=10");
    EXPECT_EQ(generator.shadowRow, 3);
    EXPECT_EQ(generator.shadowColumn, 5);
    EXPECT_EQ(generator.shadowAlpha, 90);
    EXPECT_GT(generator.boldWidth, 0);
}

// Glyph k of the strip is the code 33 + k at its pen position (plus its bearing): every inked
// column of the strip lies in the columns of one glyph, and every glyph with ink shows some.
TEST_F(FontAtlas, EachGlyphSitsAtItsPenPosition)
{
    Load("    SIZE=40");
    uint8_t* strip = generator.GenerateStrip();
    ASSERT_NE(strip, nullptr);
    const int w = generator.stripWidth, h = generator.stripHeight;
    FT_Face face = generator.face;
    // The pen walk at the doubled size.
    std::string text;
    for (int c = 33; c <= 255; c++) text += (char)c, text += "  ";
    long left = 2024;
    FT_Pos pen = 0;
    std::vector<FT_Pos> starts;
    for (const char ch : text) {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, (unsigned char)ch), FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        const long gw = (long)std::ceil(m.width / 64.0);
        left = std::min(left, m.horiBearingX / 64 + pen / 64);
        starts.push_back(pen);
        pen += (m.horiAdvance + (m.width != 0 ? gw * 128 + 128 : 384)) / 3 + generator.boldWidth + (ch == ' ' ? 640 : 0);
    }
    std::vector<int> owner(w, -1);
    std::vector<bool> expectInk(223, false);
    for (int k = 0; k < 223; k++) {
        const unsigned char ch = (unsigned char)(33 + k);
        FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const long col0 = (starts[3 * k] - left * 64) / 64 + face->glyph->metrics.horiBearingX / 64 + 1;
        const long col1 = col0 + face->glyph->bitmap.width;
        expectInk[k] = face->glyph->bitmap.width > 2 && face->glyph->bitmap.rows > 2;
        for (long x = std::max(col0 / 2, 0L); x <= col1 / 2 && x < w; x++) owner[x] = k;
    }
    std::vector<bool> inked(223, false);
    int stray = 0;
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            if (strip[((size_t)y * w + x) * 4 + 3] != 0) {
                if (owner[x] < 0) stray++;
                else inked[owner[x]] = true;
            }
    EXPECT_EQ(stray, 0);
    for (int k = 0; k < 223; k++)
        if (expectInk[k]) {
            EXPECT_TRUE(inked[k]) << "code " << 33 + k;
        }
    free(strip);
}

// A 64 x 32 texture repeats every 64 columns and 32 rows of the doubled picture: a body pixel of
// the strip averages the four texels under it.
TEST_F(FontAtlas, TextureRepeatsOverTheBodies)
{
    WritePng("motif.png", 64, 32, [](int x, int y) { return 0xFF000000u | (uint32_t)(x * 4) << 16 | (uint32_t)(y * 8) << 8 | 7u; });
    Load("    SIZE=40\n    BITMAP=\"motif.png\"");
    ASSERT_EQ(generator.textureWidth, 64);
    ASSERT_EQ(generator.textureHeight, 32);
    uint8_t* strip = generator.GenerateStrip();
    ASSERT_NE(strip, nullptr);
    const int w = generator.stripWidth, h = generator.stripHeight;
    int checked = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &strip[((size_t)y * w + x) * 4];
            if (p[3] != 255) continue;
            const int red = ((2 * x) % 64 * 4 + (2 * x + 1) % 64 * 4) / 2;
            const int green = ((2 * y) % 32 * 8 + (2 * y + 1) % 32 * 8) / 2;
            EXPECT_NEAR(p[0], red, 1) << x << "," << y;
            EXPECT_NEAR(p[1], green, 1) << x << "," << y;
            if (++checked > 2000 || HasFailure()) break;
        }
    EXPECT_GT(checked, 100);
    free(strip);
}

// Without a size there is no strip, and a missing face is reported.
TEST_F(FontAtlas, NoSizeOrNoFaceGivesNoStrip)
{
    Load("    COLOR=(1,2,3,0)");
    testing::internal::CaptureStderr();
    EXPECT_EQ(generator.GenerateStrip(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no size"), std::string::npos);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    generator.LoadFace("fontes/absent.ttf");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: Could not load face: fontes/absent.ttf  (error# "),
              std::string::npos);
    generator.size = 40;
    EXPECT_EQ(generator.GenerateStrip(), nullptr);
}
