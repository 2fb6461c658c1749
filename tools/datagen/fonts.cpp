// The six image fonts as RGBA strips: each glyph is one run of visible columns (a column the
// outline leaves empty, as inside '"', gets one pixel of alpha 1 so that the font loader does not
// split it), glyphs are one fully transparent column apart, a last run of such faint columns
// gives the space's width, and the strip is checked against the loader's page packing so that
// the font stays within the texture slots left for it.
// Also copies the TrueType face used for the 3D titles, with its licence.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/datagen/font_sets.h"
#include "tools/datagen/generators.h"
#include "tools/datagen/glyph_raster.h"

namespace {

// Pages the font loader fills for glyphs of the given source x and width: rows are slices of
// the strip under 256 columns wide, one pixel row apart; a page that cannot take one more row is
// closed at once, also after the last row, so the count includes that empty page.
int PagesForStrip(const std::vector<std::pair<int, int>>& glyphs, int height)
{
    int pages = 1, y = 0;
    size_t i = 0;
    while (i < glyphs.size()) {
        const int rowStart = glyphs[i].first;
        while (i < glyphs.size() && glyphs[i].first + glyphs[i].second - rowStart < 256)
            i++;
        y += height + 1;
        if (y + height > 256) {
            pages++;
            y = 0;
        }
    }
    return pages;
}

uint8_t Mix(unsigned top, unsigned bottom, int shift, int y, int height)
{
    const int a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
    return (uint8_t)(a + (b - a) * y / std::max(1, height - 1));
}

void MakeStrip(DataOutput& out, const FontSet& font)
{
    const FaceMetrics metrics = SetFaceSize(font.pixelSize, FontPixelWidth(font));
    std::vector<RasterGlyph> glyphs;
    std::vector<std::pair<int, int>> placed;  // source x, width
    int x = 0, above = 0, below = 0;          // rows the glyphs reach above and below the baseline
    for (unsigned char c : font.chars) {
        RasterGlyph g;
        if (!RenderGlyph(c, &g))
            FailSource(__FILE__, __LINE__, std::string("DejaVu Sans lacks a glyph of ") + font.file);
        const int left = std::min(0, g.left);
        const int right = std::max(g.advance - 1, g.left + g.width);
        placed.push_back({x, std::max(1, right - left) + font.tracking});
        g.left -= left;  // now relative to the glyph's first column
        above = std::max(above, g.top);
        below = std::max(below, g.rows - g.top);
        glyphs.push_back(g);
        x += placed.back().second + 1;
    }
    // The space, one run past the named glyphs (the font loader takes its width as the space's
    // advance, and packs it nowhere): the face's own space, the tracking and the column the
    // loader adds after every glyph, so that a space stands between two words as it would as a
    // glyph. The loader's own space of 4 columns is narrower than the gaps these letters leave
    // between themselves: words would run together.
    RasterGlyph space;
    if (!RenderGlyph(' ', &space))
        FailSource(__FILE__, __LINE__, std::string("DejaVu Sans lacks the space for ") + font.file);
    const int spaceX = x, spaceWidth = space.advance + font.tracking + 1;
    x += spaceWidth + 1;
    const int width = x;
    // A strip of a given height shares its spare rows between ascender and descender; a strip
    // made to measure holds the tallest glyph and the lowest tail with a margin of a twelfth of
    // the em above and below (a text drawn at the screen's edge keeps off it).
    const int margin = font.pixelSize / 12;
    const int height = font.height > 0 ? font.height : above + below + 2 * margin;
    const int baseline = font.height > 0
        ? metrics.ascender + (height - (metrics.ascender - metrics.descender)) / 2
        : above + margin;
    if (baseline < above || height - baseline < below)
        FailSource(__FILE__, __LINE__, std::string(font.file) + " cuts off the tops or tails of its glyphs");
    if (height > 256)
        FailSource(__FILE__, __LINE__, std::string(font.file) + " is over 256 rows high");
    const int pages = PagesForStrip(placed, height);
    if (pages > font.maxPages)
        FailSource(__FILE__, __LINE__, std::string(font.file) + " needs " + std::to_string(pages) +
                                           " texture pages, more than the slots left for it");
    Image image{};
    image.width = width;
    image.height = height;
    image.hasAlpha = 1;
    std::vector<uint8_t> pixels((size_t)width * height * 4, 0);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const RasterGlyph& g = glyphs[i];
        const int x0 = placed[i].first, w = placed[i].second;
        for (int gy = 0; gy < g.rows; gy++) {
            const int y = baseline - g.top + gy;
            if (y < 0 || y >= height)
                continue;
            for (int gx = 0; gx < g.width; gx++) {
                const uint8_t a = g.coverage[(size_t)gy * g.width + gx];
                if (!a)
                    continue;
                uint8_t* p = &pixels[((size_t)y * width + x0 + g.left + gx) * 4];
                p[0] = Mix(font.topColour, font.bottomColour, 16, y, height);
                p[1] = Mix(font.topColour, font.bottomColour, 8, y, height);
                p[2] = Mix(font.topColour, font.bottomColour, 0, y, height);
                p[3] = a;
            }
        }
        // Columns the outline leaves empty (side bearings, gaps) keep the glyph in one run.
        for (int cx = x0; cx < x0 + w; cx++) {
            bool visible = false;
            for (int y = 0; y < height && !visible; y++)
                visible = pixels[((size_t)y * width + cx) * 4 + 3] != 0;
            if (!visible)
                pixels[((size_t)(height - 1) * width + cx) * 4 + 3] = 1;
        }
    }
    for (int cx = spaceX; cx < spaceX + spaceWidth; cx++)
        pixels[((size_t)(height - 1) * width + cx) * 4 + 3] = 1;
    image.pixels = pixels.data();
    out.WritePng(std::string("gfx/fontes/") + font.file, image);
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailSource(path, 0, "cannot read the file");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void MakeFontStrips(DataOutput& out)
{
    for (int f = 0; f < FONT_COUNT; f++)
        MakeStrip(out, GetFontSet(f));
    out.WriteBytes("gfx/fontes/zov.fnt", ReadWhole(FacePath()));
    const std::string licence = out.ReadSource("gfx/fontes/zov_licence.txt");
    out.WriteText("gfx/fontes/zov_licence.txt", licence);
}
