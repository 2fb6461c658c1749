/*
 * Works out where a text should show ink on a screen and measures how much of it a picture really
 * shows. The constructor cuts the six font strips and records, per glyph, its place, width and
 * inked rows, and per strip row the mean ink colour; the lookups scale these to a text's height.
 * InkBox turns them into a box of the picture. TextPixelShare and InkGaps take the median colour
 * of that box as the background and test each pixel against the ink colour expected in its row.
 */
#include "data_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "screens2d/image_font.h"

namespace {

// Ink: a strip pixel this opaque or more.
constexpr int INK_ALPHA = 128;

} // namespace

DataFonts::DataFonts(const std::string& dataDir)
{
    for (int f = 0; f < 6; f++) {
        const ImageFontSource& source = g_ImageFontSources[f];
        const std::string path = dataDir + "/" + std::string(source.path).substr(5); // past "data/"
        CImageFont cut; // without a render context the strip is only cut into glyphs
        cut.Load(path.c_str(), source.characters, 0);
        Image strip = {};
        LoadPngFile(path.c_str(), &strip, 0);
        // The loops below read four bytes per pixel, so a single-channel strip is skipped like one
        // that failed to load. The entry's height is then not set, which is what Loaded goes by.
        if (strip.pixels == nullptr || cut.lastPage < 0 || strip.singleChannel) {
            free(strip.pixels);
            continue;
        }
        Font& font = fonts_[f];
        font.height = strip.height;
        font.characters = source.characters;
        font.rowColour.resize(strip.height);
        std::vector<int> rowCount(strip.height, 0);
        for (unsigned char c : font.characters) {
            const ImageFontGlyph& glyph = cut.glyphs[cut.characterMap[c]];
            font.sourceX.push_back(glyph.sourceX);
            font.width.push_back(glyph.width);
            // A glyph without ink keeps this reversed pair, which changes nothing in the minimum
            // and maximum InkRows takes.
            std::pair<int, int> rows { strip.height, -1 };
            for (int y = 0; y < strip.height; y++) {
                for (int x = glyph.sourceX; x < glyph.sourceX + glyph.width && x < strip.width; x++) {
                    const uint8_t* p = strip.pixels + ((size_t)y * strip.width + x) * 4;
                    if (p[3] < INK_ALPHA)
                        continue;
                    rows.first = std::min(rows.first, y), rows.second = std::max(rows.second, y);
                    // Half-transparent edge pixels extend the inked rows, but only fully opaque
                    // ones enter the mean colour.
                    if (p[3] == 255) {
                        font.rowColour[y].r += p[0], font.rowColour[y].g += p[1], font.rowColour[y].b += p[2];
                        rowCount[y]++;
                    }
                }
            }
            font.inkRows.push_back(rows);
        }
        for (int y = 0; y < strip.height; y++) {
            if (rowCount[y] > 0) {
                Colour& c = font.rowColour[y];
                c.r /= rowCount[y], c.g /= rowCount[y], c.b /= rowCount[y];
            } else {
                // A row without opaque pixels has no mean to divide out; white leaves the text's
                // own tint unchanged in InkColour.
                font.rowColour[y] = Colour { 255, 255, 255 };
            }
        }
        font.spaceWidth = cut.spaceWidth;
        font.spacing = cut.spacing;
        free(strip.pixels);
    }
}

bool DataFonts::Loaded(int font) const
{
    return font >= 0 && font < 6 && fonts_[font].height > 0;
}

std::pair<float, float> DataFonts::InkRows(const TourText& text) const
{
    if (!Loaded(text.font) || text.height <= 0)
        return { 0, 0 };
    const Font& font = fonts_[text.font];
    const float scale = text.height / (float)font.height;
    int first = font.height, last = -1;
    for (unsigned char c : text.text) {
        const size_t i = font.characters.find((char)c);
        if (c == ' ' || i == std::string::npos)
            continue;
        first = std::min(first, font.inkRows[i].first);
        last = std::max(last, font.inkRows[i].second);
    }
    if (last < first)
        return { 0, 0 };
    // The end is exclusive, hence last + 1: ink in rows 8 to 31 of a 40-row strip, drawn 20 high,
    // gives 4 to 16.
    return { first * scale, (last + 1) * scale };
}

// The row counts from the text's top in picture pixels: row 10.5 of a text 20 high reads row 21 of
// a 40-row strip. The text's r, g and b are factors on the strip's colour, or on white when the
// font is not loaded.
Colour DataFonts::InkColour(const TourText& text, float row) const
{
    Colour c { 255, 255, 255 };
    if (Loaded(text.font) && text.height > 0) {
        const Font& font = fonts_[text.font];
        const int y = std::clamp((int)(row * font.height / text.height), 0, font.height - 1);
        c = font.rowColour[y];
    }
    return Colour { c.r * text.r, c.g * text.g, c.b * text.b };
}

std::vector<std::pair<float, float>> DataFonts::SpaceSpans(const TourText& text) const
{
    std::vector<std::pair<float, float>> spans;
    if (!Loaded(text.font) || text.height <= 0)
        return spans;
    const Font& font = fonts_[text.font];
    const float scale = text.height / (float)font.height;
    float pen = text.x;
    for (unsigned char c : text.text) {
        if (c == ' ') {
            spans.push_back({ pen, pen + font.spaceWidth * scale });
            // A space advances by its width alone; the font's spacing is added only after other
            // characters.
            pen += font.spaceWidth * scale;
            continue;
        }
        // A character the font lacks draws its first glyph.
        const size_t i = font.characters.find((char)c);
        pen += (font.width[i == std::string::npos ? 0 : i] + font.spacing) * scale;
    }
    return spans;
}

namespace {

// The colour most of a box shows: behind a text, its background.
Colour MedianColour(const Picture& picture, const PixelBox& box)
{
    // Each channel has its own median, so the result is the background as long as ink covers less
    // than half of the box. An empty box gives black.
    std::vector<int> channel[3];
    for (int y = box.y0; y < box.y1; y++) {
        for (int x = box.x0; x < box.x1; x++) {
            for (int c = 0; c < 3; c++)
                channel[c].push_back(picture.At(x, y)[c]);
        }
    }
    double median[3] = { 0, 0, 0 };
    for (int c = 0; c < 3 && !channel[c].empty(); c++) {
        std::nth_element(channel[c].begin(), channel[c].begin() + channel[c].size() / 2, channel[c].end());
        median[c] = channel[c][channel[c].size() / 2];
    }
    return Colour { median[0], median[1], median[2] };
}

// A pixel shows ink when it lies at least 40 % of the way from the background to the ink colour,
// near the line between the two (an edge pixel half covered counts; a star or a model does not).
bool InkPixel(const Picture& picture, int x, int y, const TourText& text, const DataFonts& fonts, const Colour& back)
{
    const Colour ink = fonts.InkColour(text, (float)y + 0.5f - text.y);
    const uint8_t* p = picture.At(x, y);
    const double d[3] = { ink.r - back.r, ink.g - back.g, ink.b - back.b };
    const double q[3] = { p[0] - back.r, p[1] - back.g, p[2] - back.b };
    const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (length < 40.0 * 40.0)
        return false; // ink the colour of its background shows nothing
    // The pixel's place along the line from background (0) to ink (1). With black behind ink of
    // 200 grey, a pixel of 100 grey gives 0.5 and counts, while 60 grey gives 0.3 and does not.
    // Pure red gives 0.425 but lies about 208 off the line, far over the limit of 60.
    const double t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / length;
    double off = 0;
    for (int c = 0; c < 3; c++)
        off += (q[c] - t * d[c]) * (q[c] - t * d[c]);
    return t >= 0.4 && t <= 1.3 && off < 60.0 * 60.0;
}

} // namespace

PixelBox InkBox(const Picture& picture, const TourText& text, const DataFonts& fonts)
{
    const std::pair<float, float> rows = fonts.InkRows(text);
    return ClipBox(picture, text.x, text.y + rows.first, text.x + text.width, text.y + rows.second);
}

double TextPixelShare(const Picture& picture, const TourText& text, const DataFonts& fonts)
{
    const PixelBox box = InkBox(picture, text, fonts);
    if (box.Empty())
        return 0;
    const Colour back = MedianColour(picture, box);
    // The share in the poorest of the pieces the box is cut into, each about a glyph wide.
    const int pieceWidth = std::max(4, (int)(text.height * 0.75f));
    const int pieces = std::max(1, box.Width() / pieceWidth);
    // The least share is kept, not the mean, so a text with one glyph covered scores low however
    // clear the rest is.
    double least = 1;
    for (int piece = 0; piece < pieces; piece++) {
        // Multiplying before dividing spreads the remainder: 100 columns in 6 pieces are cut at 0,
        // 16, 33, 50, 66, 83 and 100, with none lost or counted twice.
        const int x0 = box.x0 + piece * box.Width() / pieces, x1 = box.x0 + (piece + 1) * box.Width() / pieces;
        int ink = 0;
        for (int y = box.y0; y < box.y1; y++) {
            for (int x = x0; x < x1; x++)
                ink += InkPixel(picture, x, y, text, fonts, back);
        }
        least = std::min(least, (double)ink / ((double)(x1 - x0) * box.Height()));
    }
    return least;
}

std::vector<std::pair<int, int>> InkGaps(const Picture& picture, const TourText& text, const DataFonts& fonts)
{
    const PixelBox box = InkBox(picture, text, fonts);
    const Colour back = MedianColour(picture, box);
    std::vector<std::pair<int, int>> gaps;
    int run = 0;
    bool inkSeen = false;
    for (int x = box.x0; x < box.x1; x++) {
        bool ink = false;
        for (int y = box.y0; y < box.y1 && !ink; y++)
            ink = InkPixel(picture, x, y, text, fonts, back);
        if (ink) {
            // A gap is stored as first column and width, once ink follows it: ink in columns 11
            // and 15 gives { 12, 3 }. Empty columns before the first ink or after the last are not
            // gaps.
            if (inkSeen && run > 0)
                gaps.push_back({ x - run, run });
            inkSeen = true;
            run = 0;
        } else {
            run++;
        }
    }
    return gaps;
}
