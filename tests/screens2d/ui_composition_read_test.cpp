// Reading and writing UI composition files: the byte-order check, keywords found inside tokens,
// quoted texts, dropped entries and the bounds of the tables.

#include "screens2d/ui_composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/regular_file.h"
#include "screens2d/input_state.h"
#include "screens2d/utf16_text.h"
#include "tests/screens2d/composition_fixture.h"

namespace {

// Writes small UTF-16 pages to disk, loads them with CUiComposition::Load and compares the
// resulting tables of fonts, bitmaps and elements with what the page says. The fixture prepares
// the folder, one bitmap and the window title before each test, and one large page serves both the
// reading test and the round trip through Save. Standard error is captured around most loads,
// because a dropped or cut entry shows itself there and in the counts. A loaded composition
// belongs to the test, which hands it back to CUiComposition::Free.
std::string Latin1(const char16_t* s)
{
    // The buffer size goes along with the buffer; a composition text stops at 255 characters, so
    // at one byte per Latin-1 character it fits with room to spare.
    char out[1024];
    Utf16ToLatin1(out, sizeof out, s);
    return out;
}

// Each oddity here is checked by a test: a font with no SIZE, braces on the same line as a name or
// a value, a line break and runs of blanks inside a quoted text, a bitmap whose file does not
// exist, and a second FONTES block after the composition. Changing an entry shifts the indices and
// counts that EveryElementKindReadsInBothByteOrders expects.
const char* const PAGE = "FONTES\n"
                         "{\n"
                         "\t\tmenu\n"
                         "\t\t{\n"
                         "\t\t\tFICHIER=\"zov.ttf\"\n"
                         "\t\t\tSIZE=40\n"
                         "\t\t\tOMBRAGE=(2,-3)\n"
                         "\t\t\tDEGRADE=(255,0,0)/(0,0,255)\n"
                         "\t\t\tOUTLINE=2\n"
                         "\t\t\tSINUS\n"
                         "\t\t\tGRAS\n"
                         "\t\t}\n"
                         "\t\tnosize\n"
                         "\t\t{\n"
                         "\t\t\tFICHIER=\"zov.ttf\"\n"
                         "\t\t}\n"
                         "\t\ttitre {\n"
                         "\t\t\tFICHIER=\"zov.ttf\"\n"
                         "\t\t\tSIZE=20 }\n"
                         "}\n"
                         "BITMAPS\n"
                         "{\n"
                         "\t\tMOSAICFOND\n"
                         "\t\t{\n"
                         "\t\t\tFICHIER=\"fond.bmp\"\n"
                         "\t\t\tOMBRAGE=(1,1)\n"
                         "\t\t\tOUTLINE=1\n"
                         "\t\t}\n"
                         "\t\tnuages\n"
                         "\t\t{\n"
                         "\t\t\tCLOUDS=(255,128,0,33,17)\n"
                         "\t\t}\n"
                         "\t\tmissing\n"
                         "\t\t{\n"
                         "\t\t\tFICHIER=\"absent.png\"\n"
                         "\t\t}\n"
                         "}\n"
                         "COMPOSITION page\n"
                         "{\n"
                         "\t\tBITMAP=MOSAICFOND (1,2)\n"
                         "\t\tCTEXTE=menu (10,20) \"Bonjour\n   le    monde\"\n"
                         "\t\tTEXTE=titre (-5,6) \"$x$ 2\"\n"
                         "\t\tETIRER=nuages (3,4)\n"
                         "\t\tFBITMAP=nuages (7,8)\n"
                         "\t\tONDE=(3,4)\n"
                         "\t\tONDEOMBREE=(5,6) (7,8)\n"
                         "\t\tEMBOSS=(1,2,3) (4,5,6)\n"
                         "\t\tCARREDEGRADE=COULEUR(9,10,11) (12,13) (14,15)\n"
                         "}\n"
                         "FONTES { late { FICHIER=\"zov.ttf\"\nSIZE=10\n} }\n";

class CompositionRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareCompositionFolder();
        // The pages ask for fond.bmp while only fond.png exists, so loading it also shows that the
        // other extension is tried. Red is 30 x and blue is 60 y; at 8 by 4 pixels they reach 210
        // and 180, so neither spills out of its byte.
        WritePng("pres/fond.png", 8, 4, [](int x, int y) { return 0xFF000000u | (uint32_t)(x * 30) << 16 | (uint32_t)y * 60; });
        // The title replaces $x$ in texts, so "$x$ 2" reads as "Brique 2". Setting it here for
        // each test also undoes the long title that TablesAndTextsAreBounded leaves behind.
        snprintf(g_WindowTitle, sizeof g_WindowTitle, "%s", "Brique");
    }
};

int g_BitmapOpens = 0;
void CountBitmapOpen(const char* path)
{
    // The searched name stops at the dot, so an open of fond.bmp or of fond.png counts, and one of
    // absent.png does not.
    if (strstr(path, "fond.") != nullptr)
        ++g_BitmapOpens;
}

// A bitmap is read from its one open; one that is not there is said naming it and why.
TEST_F(CompositionRead, ABitmapIsOpenedOnceAndAMissingOneIsSaid)
{
    WriteUtf16File("page.txt", U16("BITMAPS\n{\n\tfond\n\t{\n\t\tFICHIER=\"fond.bmp\"\n\t}\n\tmissing\n\t{\n"
                                   "\t\tFICHIER=\"absent.png\"\n\t}\n}\nCOMPOSITION page\n{\n}\n"));
    g_BitmapOpens = 0;
    SetRegularFileOpenHook(CountBitmapOpen);
    testing::internal::CaptureStderr();
    CUiComposition* c = CUiComposition::Load("page.txt");
    const std::string errors = testing::internal::GetCapturedStderr();
    // The hook is taken off before the first ASSERT, since a failing ASSERT leaves the test at
    // once and would let the hook run on in later tests.
    SetRegularFileOpenHook(nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bitmapCount, 1);
    EXPECT_EQ(g_BitmapOpens, 1);
    // The whole output is compared, so reading fond.png in place of fond.bmp must pass without a
    // line of its own.
    EXPECT_EQ(errors, "composition: bitmap pres/absent.png: missing, dropped\n");
    CUiComposition::Free(c);
}

// One page through both byte orders: every element kind, keywords found inside tokens, the
// quoted text's blanks, the title, and the entries that are dropped.
TEST_F(CompositionRead, EveryElementKindReadsInBothByteOrders)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "FE FF" : "FF FE");
        WriteUtf16File("page.txt", U16(PAGE), bigEndian);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        CUiComposition* c = CUiComposition::Load("page.txt");
        // Both captures end before the first ASSERT; a failure that returned earlier would leave
        // them open, and gtest allows one capture per stream at a time.
        testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_NE(c, nullptr);
        EXPECT_NE(errors.find("absent.png"), std::string::npos);

        // "nosize" is dropped and "titre" takes its place; the fonts after COMPOSITION are not read.
        ASSERT_EQ(c->fontCount, 2);
        const CompositionFont& menu = c->fonts[0];
        EXPECT_EQ(Latin1(menu.name), "menu");
        EXPECT_STREQ(menu.fileName, "zov.ttf");
        EXPECT_EQ(menu.size, 40);
        EXPECT_EQ(menu.shadow, 1);
        EXPECT_EQ(menu.shadowDx, 2);
        EXPECT_EQ(menu.shadowDy, -3);
        EXPECT_EQ(menu.outline, 2);
        // The entry carries both DEGRADE and SINUS, and this one field stands for the result of
        // the two.
        EXPECT_EQ(menu.colourEffect, 2);
        // The gradient is (255,0,0)/(0,0,255), so red of the first colour and blue of the second
        // are the values that would read 0 if the two colours were swapped.
        EXPECT_EQ(menu.r1, 255);
        EXPECT_EQ(menu.b2, 255);
        EXPECT_EQ(menu.bold, 1);
        EXPECT_NE(menu.face, nullptr);
        EXPECT_GT(menu.ascent, 25);
        // Ascent and descent are the box's top and bottom in pixels, rounded down on both sides.
        const FT_Pos low = FT_MulFix(menu.face->bbox.yMin, menu.face->size->metrics.y_scale) + 63;
        EXPECT_LT(menu.descent, 0);
        // FreeType's scaled heights are in 64ths of a pixel, and low already has 63 added. A
        // scaled yMin of -500 gives -437, and -437 / 64 = -6.83 floors to -7, where integer
        // division would cut toward zero and give -6.
        EXPECT_EQ(menu.descent, (int)std::floor((double)low / 64.0));
        EXPECT_EQ(Latin1(c->fonts[1].name), "titre");
        EXPECT_EQ(c->fonts[1].size, 20);

        ASSERT_EQ(c->bitmapCount, 2);
        EXPECT_EQ(Latin1(c->bitmaps[0].name), "MOSAICFOND");
        EXPECT_EQ(c->bitmaps[0].width, 8);
        EXPECT_EQ(c->bitmaps[0].height, 4);
        EXPECT_EQ(c->bitmaps[0].shadow, 1);
        EXPECT_EQ(c->bitmaps[0].outline, 1);
        EXPECT_EQ(c->bitmaps[0].pixels[4 * 2], 60); // pixel (2, 0): red 60
        EXPECT_EQ(Latin1(c->bitmaps[1].name), "nuages");
        // The last two numbers of CLOUDS are the size, the first three the colour.
        EXPECT_EQ(c->bitmaps[1].width, 33);
        EXPECT_EQ(c->bitmaps[1].height, 17);
        EXPECT_EQ(FindCompositionBitmap(c, u"nuages"), 1);
        // A dropped entry cannot be found by name either: the lookup gives -1, where a found one
        // gives its index in the table.
        EXPECT_EQ(FindCompositionFont(c, u"nosize"), -1);

        ASSERT_EQ(c->elementCount, 9);
        const CompositionElement* e = c->elements;
        EXPECT_EQ(e[0].kind, COMPOSITION_MOSAIC); // BITMAP=MOSAICFOND holds MOSAIC
        EXPECT_EQ(Latin1(e[0].name), "MOSAICFOND");
        EXPECT_EQ(e[0].x, 1);
        EXPECT_EQ(e[0].y, 2);
        // The page gives this element only an offset; its right and bottom edges are filled in
        // without being written there.
        EXPECT_EQ(e[0].right, 1280);
        EXPECT_EQ(e[0].bottom, 1024);
        // CTEXTE contains TEXTE, as FBITMAP contains BITMAP and ONDEOMBREE contains ONDE further
        // down. Since keywords are found inside tokens, these checks fail if a shorter word is
        // allowed to win over the longer one.
        EXPECT_EQ(e[1].kind, COMPOSITION_CTEXTE);
        // The line break and the runs of blanks in the quoted text each come down to a single
        // blank.
        EXPECT_EQ(Latin1(e[1].text), "Bonjour le monde");
        EXPECT_EQ(e[2].kind, COMPOSITION_TEXTE);
        EXPECT_EQ(e[2].x, -5);
        EXPECT_EQ(Latin1(e[2].text), "Brique 2");
        EXPECT_EQ(e[3].kind, COMPOSITION_ETIRER);
        EXPECT_EQ(e[4].kind, COMPOSITION_FBITMAP);
        EXPECT_EQ(e[5].kind, COMPOSITION_ONDE);
        EXPECT_EQ(e[5].waveA, 3);
        EXPECT_EQ(e[5].waveB, 4);
        EXPECT_EQ(e[6].kind, COMPOSITION_ONDEOMBREE);
        EXPECT_EQ(e[6].waveA, 5);
        // For a shaded ripple the first pair goes to the wave fields and the second to the
        // position; a plain ONDE has the wave pair alone.
        EXPECT_EQ(e[6].x, 7);
        EXPECT_EQ(e[6].y, 8);
        EXPECT_EQ(e[7].kind, COMPOSITION_EMBOSS);
        EXPECT_EQ(e[7].x, 1);
        // EMBOSS has no wave: the third number of its first group is kept in waveB, and its second
        // group is the colour.
        EXPECT_EQ(e[7].waveB, 3);
        EXPECT_EQ(e[7].b, 6);
        EXPECT_EQ(e[8].kind, COMPOSITION_CARREDEGRADE);
        EXPECT_EQ(e[8].r, 9);
        EXPECT_EQ(e[8].x, 12);
        EXPECT_EQ(e[8].sizeH, 15);
        CUiComposition::Free(c);
    }
}

// The byte-order check: a file in 8-bit text is refused with one line; a missing file gives nothing.
TEST_F(CompositionRead, OnlyUtf16FilesAreRead)
{
    // The file is written byte by byte rather than with WriteUtf16File, so it starts with the
    // letters "FO" and not with a byte-order mark.
    FILE* f = fopen("plain.txt", "wb");
    fputs("FONTES\n{\n}\n", f);
    fclose(f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CUiComposition::Load("plain.txt"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain.txt : Not a Unicode UTF16 File\n");
    EXPECT_EQ(CUiComposition::Load("nowhere.txt"), nullptr);
}

// The tables hold 256 entries, texts 255 characters: the rest is dropped or cut with one line.
TEST_F(CompositionRead, TablesAndTextsAreBounded)
{
    std::string page = "COMPOSITION p {\n";
    // Each ripple carries its own index as second number, so waveB tells which ones were kept:
    // element 255 holding 255 means the first 256 stayed, in order. The text after them is entry
    // 301 and falls past the table as well.
    for (int i = 0; i < 300; i++) page += "ONDE=(0," + std::to_string(i) + ")\n";
    page += "TEXTE=f (0,0) \"" + std::string(300, 'a') + "\"\n}\n";
    WriteUtf16File("big.txt", U16(page));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    CUiComposition* c = CUiComposition::Load("big.txt");
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->elementCount, 256);
    EXPECT_EQ(c->elements[255].waveB, 255);
    EXPECT_NE(errors.find("elements"), std::string::npos);
    CUiComposition::Free(c);

    page = "COMPOSITION p {\nTEXTE=f (0,0) \"$x$ $x$\"\n}\n";
    // The quoted text is 7 characters in the file but grows to 200 + 1 + 200 = 401 once both
    // titles are put in, so the limit of 255 has to hold after the replacement. memset writes no
    // terminator, hence the next line.
    memset(g_WindowTitle, 'T', 200);
    g_WindowTitle[200] = 0;
    WriteUtf16File("title.txt", U16(page));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    c = CUiComposition::Load("title.txt");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut"), std::string::npos);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Utf16Length(c->elements[0].text), 255u);
    CUiComposition::Free(c);

    // A quote never closed takes in at most four tokens' worth of text: the elements after that
    // are still read, where the rest of the file would otherwise be one lost text.
    page = "COMPOSITION p {\nTEXTE=f (0,0) \"open";
    // This adds 6300 characters behind the open quote, more than the text may take in. The words
    // left over must not become elements, so the count stays at the text and the ripple.
    for (int i = 0; i < 2100; i++) page += " ab";
    page += "\nONDE=(3,4)\n}\n";
    WriteUtf16File("open.txt", U16(page));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    c = CUiComposition::Load("open.txt");
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->elementCount, 2);
    EXPECT_EQ(c->elements[1].kind, COMPOSITION_ONDE);
    EXPECT_EQ(c->elements[1].waveB, 4);
    CUiComposition::Free(c);
}

// What Save writes, Load reads back: fonts (bold included), bitmaps and every element but EMBOSS.
TEST_F(CompositionRead, SaveAndLoadRoundTrip)
{
    WriteUtf16File("page.txt", U16(PAGE));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    CUiComposition* a = CUiComposition::Load("page.txt");
    ASSERT_NE(a, nullptr);
    // Clouds are made, not named by a file: leave them out of the round trip.
    free(a->bitmaps[1].pixels);
    // The pixels of entry 1 are freed by hand first, because nothing that goes by the count
    // reaches that entry once it is 1.
    a->bitmapCount = 1;
    ASSERT_EQ(CUiComposition::Save("saved.txt", a), 1);
    CUiComposition* b = CUiComposition::Load("saved.txt");
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->fontCount, a->fontCount);
    for (int i = 0; i < a->fontCount; i++) {
        const CompositionFont &x = a->fonts[i], &y = b->fonts[i];
        EXPECT_EQ(Latin1(x.name), Latin1(y.name));
        EXPECT_STREQ(x.fileName, y.fileName);
        EXPECT_EQ(x.size, y.size);
        EXPECT_EQ(x.shadow, y.shadow);
        EXPECT_EQ(x.shadowDy, y.shadowDy);
        EXPECT_EQ(x.outline, y.outline);
        EXPECT_EQ(x.colourEffect, y.colourEffect);
        EXPECT_EQ(x.g2, y.g2);
        EXPECT_EQ(x.bold, y.bold);
    }
    ASSERT_EQ(b->bitmapCount, 1);
    EXPECT_EQ(b->bitmaps[0].shadow, 1);
    EXPECT_EQ(b->bitmaps[0].outline, 1);
    // EMBOSS alone is lost, leaving 8 of 9. The two elements naming nuages are still there
    // although the saved file has no such bitmap: an element is kept with its name even when the
    // table lacks it.
    ASSERT_EQ(b->elementCount, a->elementCount - 1);
    // The second index moves only for elements that were saved, so after EMBOSS at 7, element 8 of
    // the first page is compared with element 7 of the second.
    for (int i = 0, j = 0; i < a->elementCount; i++) {
        const CompositionElement& x = a->elements[i];
        if (x.kind == COMPOSITION_EMBOSS) continue;
        const CompositionElement& y = b->elements[j++];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.x, y.x);
        EXPECT_EQ(x.y, y.y);
        EXPECT_EQ(Latin1(x.name), Latin1(y.name));
        EXPECT_EQ(x.waveA, y.waveA);
        EXPECT_EQ(x.waveB, y.waveB);
        EXPECT_EQ(x.sizeW, y.sizeW);
        EXPECT_EQ(x.r, y.r);
        // Elements other than texts have no string to convert, so a null text is passed over.
        if (x.text) {
            EXPECT_EQ(Latin1(x.text), Latin1(y.text));
        }
    }
    CUiComposition::Free(a);
    CUiComposition::Free(b);
}

} // namespace
