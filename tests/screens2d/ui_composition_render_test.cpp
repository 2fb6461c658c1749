// Rendering compositions: tiling, stretching, placing at a scale, ripples, emboss, text colours,
// the clouds' tiling, and a page with every element kind against its golden picture.

#include "screens2d/ui_composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/png_reader.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "screens2d/slide_screen.h"
#include "tests/screens2d/composition_fixture.h"
#include "tests/screens2d/composition_page.h"

namespace {

class CompositionRender : public ::testing::Test {
protected:
    CUiComposition* page = nullptr;
    void SetUp() override
    {
        PrepareCompositionFolder();
        // The 64 x 64 test pattern: red = 4 x, green = 4 y.
        WritePng("pres/motif.png", 64, 64, [](int x, int y) { return 0xFF000000u | (uint32_t)(x * 4) << 16 | (uint32_t)(y * 4) << 8; });
        WritePng("pres/rouge.png", 100, 50, [](int, int) { return 0xFFFF0000u; });
        WritePng("pres/blanc.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
    }
    void TearDown() override { CUiComposition::Free(page); }
    // Loads a page of the fixture bitmaps and fonts with the given elements, on a canvas whose
    // reference size is (rw, rh) and output size (w, h).
    uint8_t* Render(const std::string& elements, int rw, int rh, int w, int h)
    {
        const std::string text = "FONTES {\nnoir\n{\nFICHIER=\"zov.ttf\"\nSIZE=40\n}\n"
                                 "degrade\n{\nFICHIER=\"zov.ttf\"\nSIZE=40\nDEGRADE=(255,0,0)/(0,0,255)\n}\n}\n"
                                 "BITMAPS {\nmotif\n{\nFICHIER=\"motif.png\"\n}\nrouge\n{\nFICHIER=\"rouge.png\"\n"
                                 "OMBRAGE=(2,2)\nOUTLINE=1\n}\nblanc\n{\nFICHIER=\"blanc.png\"\n}\n}\n"
                                 "COMPOSITION p {\n" + elements + "\n}\n";
        WriteUtf16File("p.txt", U16(text));
        testing::internal::CaptureStdout();
        CUiComposition::Free(page);
        page = CUiComposition::Load("p.txt");
        testing::internal::GetCapturedStdout();
        EXPECT_NE(page, nullptr);
        g_CompositionCanvas.referenceWidth = rw;
        g_CompositionCanvas.referenceHeight = rh;
        SetCompositionOutputSize(w, h);
        return CUiComposition::Render(page);
    }
};

// MOSAIC repeats the bitmap every 64 pixels; an offset shifts the pattern, a negative one too.
TEST_F(CompositionRender, MosaicTilesAndShifts)
{
    for (const int shift : {0, 10, -10}) {
        uint8_t* p = Render("MOSAIC=motif (" + std::to_string(shift) + ",0)", 128, 96, 128, 96);
        ASSERT_NE(p, nullptr);
        for (const auto& [x, y] : {std::pair{0, 0}, {5, 70}, {63, 1}, {64, 64}, {127, 95}}) {
            const int sx = ((x + shift) % 64 + 64) % 64, sy = y % 64;
            EXPECT_EQ(RgbAt(p, 128, x, y), (uint32_t)(sx * 4) << 16 | (uint32_t)(sy * 4) << 8) << shift << " " << x << "," << y;
        }
        free(p);
    }
}

// ETIRER stretches the bitmap over the picture; the offset moves the source and stays inside it.
TEST_F(CompositionRender, StretchCoversThePicture)
{
    uint8_t* p = Render("ETIRER=motif (0,0)", 128, 128, 128, 128);
    EXPECT_EQ(RgbAt(p, 128, 0, 0), 0u);
    EXPECT_EQ(RgbAt(p, 128, 127, 127), (uint32_t)(62 * 4) << 16 | (uint32_t)(62 * 4) << 8);
    EXPECT_EQ(RgbAt(p, 128, 64, 0) >> 16, 31u * 4);
    free(p);
    p = Render("ETIRER=motif (40,0)", 128, 128, 128, 128);
    EXPECT_EQ(RgbAt(p, 128, 127, 0) >> 16, 63u * 4);
    EXPECT_EQ(RgbAt(p, 128, 0, 0) >> 16, 40u * 4);
    free(p);
}

// At scale 1.5 a 100 x 50 BITMAP covers 150 x 75 pixels, framed in white one pixel outside, with
// its shadow 6 reference units right and below.
TEST_F(CompositionRender, PlacedBitmapScalesWithFrameAndShadow)
{
    uint8_t* p = Render("MOSAIC=blanc (0,0)\nBITMAP=rouge (10,10)", 200, 200, 300, 300);
    const int X = 15, Y = 15;
    EXPECT_EQ(RgbAt(p, 300, X, Y), 0xFF0000u);
    EXPECT_EQ(RgbAt(p, 300, X + 149, Y + 74), 0xFF0000u);
    EXPECT_EQ(RgbAt(p, 300, X + 151, Y + 40), 0x7F7F7Fu); // in the shadow, beside the frame
    EXPECT_EQ(RgbAt(p, 300, X + 150, Y + 40), 0xFFFFFFu); // the frame
    EXPECT_EQ(RgbAt(p, 300, X + 40, Y + 75), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(p, 300, X + 40, Y + 76), 0x7F7F7Fu);
    EXPECT_EQ(RgbAt(p, 300, X + 20, Y + 95), 0xFFFFFFu); // below the shadow
    free(p);
}

// A ripple of amplitude 0 leaves the picture as it was; EMBOSS with a radius of 0 lights nothing.
TEST_F(CompositionRender, FlatRippleKeepsThePictureAndEmptyEmbossIsDark)
{
    uint8_t* plain = Render("MOSAIC=motif (0,0)", 128, 96, 128, 96);
    uint8_t* rippled = Render("MOSAIC=motif (0,0)\nONDE=(0,7)\nONDEOMBREE=(0,3) (100,100)", 128, 96, 128, 96);
    EXPECT_EQ(memcmp(plain, rippled, 128 * 96 * 4), 0);
    free(rippled);
    rippled = Render("MOSAIC=motif (0,0)\nONDE=(20,7)", 128, 96, 128, 96);
    EXPECT_NE(memcmp(plain, rippled, 128 * 96 * 4), 0);
    free(rippled);
    uint8_t* dark = Render("MOSAIC=blanc (0,0)\nEMBOSS=(64,48,0) (1,1,1)", 128, 96, 128, 96);
    int lit = 0;
    for (int i = 0; i < 128 * 96; i++) lit += dark[4 * i] != 0;
    EXPECT_EQ(lit, 0);
    free(dark);
    free(plain);
}

// Text colours: black without a gradient; with DEGRADE=(255,0,0)/(0,0,255) at SIZE 40 a fully
// covered pixel of block row i has the colour red + (blue - red) x i / 21, from red at the top to
// nearly blue at row 20; an empty text or an unknown font draws nothing.
TEST_F(CompositionRender, TextsTakeTheirFontsColours)
{
    uint8_t* p = Render("MOSAIC=blanc (0,0)\nTEXTE=noir (0,0) \"H\"\nTEXTE=degrade (40,0) \"H\"", 128, 64, 128, 64);
    int black = 0, covered = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            const uint32_t c = RgbAt(p, 128, x, y);
            if (x < 30) black += c == 0;
            if (x < 40 || (c >> 8 & 255) != 0) continue;
            covered++;
            const float L = y / 21.0f;
            EXPECT_EQ((int)(c >> 16), std::clamp((int)(255 - 255 * L), 0, 255)) << x << "," << y;
            EXPECT_EQ((int)(c & 255), std::clamp((int)(255 * L), 0, 255)) << x << "," << y;
        }
    EXPECT_GT(black, 10);
    EXPECT_GT(covered, 20);
    free(p);

    uint8_t* white = Render("MOSAIC=blanc (0,0)", 128, 64, 128, 64);
    p = Render("MOSAIC=blanc (0,0)\nTEXTE=noir (0,0) \"\"\nTEXTE=absent (0,0) \"H\"\nBITMAP=absent (0,0)", 128, 64, 128, 64);
    EXPECT_EQ(memcmp(p, white, 128 * 64 * 4), 0);
    free(p);
    free(white);
}

// A last glyph whose picture reaches past the measured width (the underscore after H, by nine
// mask pixels) is cut there: written on, each of its rows would run into the start of the next
// one, and the lowest row, the underscore's alone, would show ink under the H.
TEST_F(CompositionRender, AGlyphPastTheMeasuredWidthIsCutThere)
{
    uint8_t* p = Render("MOSAIC=blanc (0,0)\nTEXTE=noir (20,10) \"H_\"", 128, 64, 128, 64);
    int lowest = -1, left = 128;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            if (RgbAt(p, 128, x, y) != 0xFFFFFFu) {
                if (y > lowest) lowest = y, left = 128;
                left = std::min(left, x);
            }
    ASSERT_GT(lowest, 30);
    EXPECT_GE(left, 30) << "row " << lowest;
    free(p);
}

// Clouds tile: the last column and row continue into the first as the inner ones do.
TEST(CompositionClouds, CloudsTileSeamlessly)
{
    srand(7);
    uint8_t* c = MakeCloudsPicture(65, 65, 255, 255, 255);
    ASSERT_NE(c, nullptr);
    auto v = [&](int x, int y) { return (int)c[((y % 65) * 65 + (x % 65)) * 4]; };
    // Mean steps across the seams and between inner neighbours (a map that did not wrap would
    // jump by tens of levels across the seams).
    double seam = 0, inner = 0;
    for (int i = 0; i < 65; i++) {
        seam += std::abs(v(64, i) - v(65, i)) + std::abs(v(i, 64) - v(i, 65));
        for (int k = 0; k < 64; k++) inner += std::abs(v(k, i) - v(k + 1, i)) + std::abs(v(i, k) - v(i, k + 1));
    }
    seam /= 2 * 65;
    inner /= 2 * 65 * 64;
    EXPECT_LE(seam, 2 * inner + 1);
    int distinct[256] = {};
    for (int i = 0; i < 65 * 65; i++) distinct[c[4 * i]] = 1;
    EXPECT_GT(std::accumulate(distinct, distinct + 256, 0), 20);
    free(c);
    EXPECT_EQ(MakeCloudsPicture(0, 10, 1, 1, 1), nullptr);
}

// Mean difference at most 1 level, at most 0.5 % of the values off by more than 24.
void ExpectNearGolden(const uint8_t* picture, const Image& expected)
{
    double sum = 0;
    int far = 0;
    for (int i = 0; i < 640 * 512; i++)
        for (int ch = 0; ch < 3; ch++) {
            const int d = std::abs(picture[4 * i + ch] - expected.pixels[4 * i + ch]);
            sum += d;
            far += d > 24;
        }
    EXPECT_LE(sum / (640.0 * 512 * 3), 1.0);
    EXPECT_LE(far, 640 * 512 * 3 / 200);
}

std::string GoldenPath() { return std::string(RUVEX_TEST_DIR) + "/golden/composition_page.png"; }

// The page of every element kind at 640 x 512 against its golden picture (made by this test with
// RUVEX_UPDATE_GOLDEN=1 and checked by eye): mean difference at most 1 level, at most 0.5 % of
// the values off by more than 24.
TEST(CompositionGolden, PageMatchesItsGoldenPicture)
{
    WriteCompositionPage();
    snprintf(g_WindowTitle, sizeof g_WindowTitle, "%s", "3D Ruvex");
    ResetCompositionCanvas();
    g_CompositionCanvas.baseFolder = "pres";
    SetCompositionOutputSize(640, 512);
    srand(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CUiComposition* page = CUiComposition::Load(COMPOSITION_PAGE_PATH);
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(errors, "") << "rampe.jpg reads as rampe.png";
    uint8_t* picture = CUiComposition::Render(page);
    ASSERT_NE(picture, nullptr);
    const std::string golden = GoldenPath();
    if (getenv("RUVEX_UPDATE_GOLDEN") != nullptr) {
        Image image = {};
        image.pixels = picture;
        image.width = 640;
        image.height = 512;
        SavePngRgb(golden.c_str(), &image);
    }
    Image expected = {};
    LoadPngFile(golden.c_str(), &expected, 0);
    ASSERT_NE(expected.pixels, nullptr) << golden;
    ASSERT_EQ(expected.width, 640);
    ASSERT_EQ(expected.height, 512);
    ExpectNearGolden(picture, expected);
    free(expected.pixels);
    free(picture);
    CUiComposition::Free(page);
}

// A composition slide on a 640 x 512 screen shows the page with every alpha at 255.
TEST(CompositionGolden, CompositionSlideShowsThePageOpaque)
{
    WriteCompositionPage();
    snprintf(g_WindowTitle, sizeof g_WindowTitle, "%s", "3D Ruvex");
    ResetCompositionCanvas();
    g_CompositionCanvas.baseFolder = "pres";
    CRenderContext* screen = new CRenderContext;
    screen->width = 640;
    screen->height = 512;
    g_SlideContext.context = screen;
    SlideScreen slide = {};
    slide.kind = SLIDE_KIND_COMPOSITION;
    slide.mode = SLIDE_MODE_WAIT;
    slide.step = 0.01f;
    srand(1);
    testing::internal::CaptureStdout();
    BuildSlideScreen(&slide, COMPOSITION_PAGE_PATH);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(slide.pixels, nullptr);
    Image expected = {};
    LoadPngFile(GoldenPath().c_str(), &expected, 0);
    ASSERT_NE(expected.pixels, nullptr);
    ExpectNearGolden(slide.pixels, expected);
    int opaque = 0;
    for (int i = 0; i < 640 * 512; i++) opaque += slide.pixels[4 * i + 3] == 255;
    EXPECT_EQ(opaque, 640 * 512);
    free(expected.pixels);
    free(slide.pixels);
    g_SlideContext.context = nullptr;
    delete screen;
}

// The ripple's height: half the amplitude at the centre, nothing from the half-diagonal out, and
// the sine's crest halfway out at frequency 1.
TEST(CompositionRipple, HeightFallsFromTheCentreToTheCorners)
{
    SetCompositionOutputSize(200, 100);
    const float halfway = std::sqrt(100.0f * 100.0f + 50.0f * 50.0f) / 2;
    const struct {
        int x, y, amplitude, frequency;
        float height;
    } cases[] = {
        { 100, 50, 8, 3, 4.0f },
        { 0, 0, 8, 3, 0.0f },
        { 200, 100, 8, 3, 0.0f },
        { 100 + (int)std::lround(halfway), 50, 8, 1, 4.0f },
        { 100, 50, 0, 3, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CompositionRippleHeight(c.x, c.y, c.amplitude, c.frequency), c.height, 0.05f)
            << c.x << "," << c.y;
    ResetCompositionCanvas();
}

// A text drawn by call at a reference position, or centred, paints what the TEXTE or CTEXTE
// element at that place paints.
TEST_F(CompositionRender, TextsDrawnByCallMatchTheirElements)
{
    for (const bool centred : {false, true}) {
        SCOPED_TRACE(centred);
        const std::string kind = centred ? "CTEXTE" : "TEXTE";
        uint8_t* element = Render("MOSAIC=blanc (0,0)\n" + kind + "=degrade (40,4) \"Hi\"", 128, 32, 256, 64);
        uint8_t* white = Render("MOSAIC=blanc (0,0)", 128, 32, 256, 64);
        uint8_t* called = Render("MOSAIC=blanc (0,0)", 128, 32, 256, 64);
        const CompositionFont& font = page->fonts[FindCompositionFont(page, u"degrade")];
        if (centred)
            DrawCompositionTextCentred(called, font, u"Hi", 40, 4);
        else
            DrawCompositionText(called, font, u"Hi", 40, 4);
        EXPECT_NE(memcmp(called, white, 256 * 64 * 4), 0);
        EXPECT_EQ(memcmp(called, element, 256 * 64 * 4), 0);
        free(element);
        free(white);
        free(called);
    }
}

// The variant text, on a picture narrower than the reference canvas: its ring is black, its letters
// take the gradient, every pixel it changes lies in its block, and its shadow halves the picture.
TEST_F(CompositionRender, OutlinedTextWritesRingAndLettersInItsBlock)
{
    uint8_t* p = Render("MOSAIC=blanc (0,0)", 256, 128, 128, 64);
    CompositionFont font = page->fonts[FindCompositionFont(page, u"degrade")];
    font.outline = 3;
    DrawCompositionTextOutlined(p, font, u"HH", 40, 20);
    const int X = 20, Y = 10; // the reference position at half scale
    int ring = 0, letters = 0, outside = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            const uint32_t c = RgbAt(p, 128, x, y);
            if (c == 0xFFFFFFu) continue;
            ring += c == 0;
            letters += c != 0 && (c >> 8 & 255) == 0 && (c >> 16) + (c & 255) >= 250;
            outside += x < X - 2 || y < Y - 2 || y > Y + 30;
        }
    EXPECT_GT(ring, 10);
    EXPECT_GT(letters, 10);
    EXPECT_EQ(outside, 0);
    free(p);

    p = Render("MOSAIC=blanc (0,0)", 256, 128, 128, 64);
    // The render loads the page anew: the font's face is the new page's.
    font = page->fonts[FindCompositionFont(page, u"degrade")];
    font.outline = 3;
    font.shadow = 1;
    font.shadowDx = 40;
    DrawCompositionTextOutlined(p, font, u"HH", 40, 20);
    int halved = 0;
    for (int i = 0; i < 128 * 64; i++) halved += RgbAt(p, 128, i % 128, i / 128) == 0x7F7F7Fu;
    EXPECT_GT(halved, 10);
    free(p);
}

// The 5 x 5 filter over a picture of the reference size: a kernel of its centre keeps the picture;
// 24 ones spread a lone white pixel to the pixels whose window's first 24 cells hold it; a cleared
// kernel blackens the picture rather than dividing by zero.
TEST(CompositionFilter, KernelsWeighTheWindow)
{
    g_CompositionCanvas.referenceWidth = 8;
    g_CompositionCanvas.referenceHeight = 8;
    std::vector<uint8_t> lone(8 * 8 * 4, 0);
    std::copy_n("\xFF\xFF\xFF", 3, &lone[(3 * 8 + 3) * 4]);

    CompositionFilterKernel centre;
    centre.weights[12] = 1;
    centre.divisor = 1;
    std::vector<uint8_t> p = lone;
    FilterCompositionPicture(p.data(), centre);
    EXPECT_EQ(p, lone);

    CompositionFilterKernel ones;
    std::fill_n(ones.weights, COMPOSITION_FILTER_WEIGHTS, 1);
    ones.divisor = 1;
    p = lone;
    FilterCompositionPicture(p.data(), ones);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const int dx = 3 - x + 2, dy = 3 - y + 2;
            const bool reached = dx >= 0 && dx < 5 && dy >= 0 && dy < 5 && dx + 5 * dy < 24;
            EXPECT_EQ(RgbAt(p.data(), 8, x, y), reached ? 0xFFFFFFu : 0u) << x << "," << y;
        }

    p = lone;
    FilterCompositionPicture(p.data(), CompositionFilterKernel{});
    EXPECT_EQ(std::count(p.begin(), p.end(), 0), 8 * 8 * 4);
    ResetCompositionCanvas();
}

} // namespace
