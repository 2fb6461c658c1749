/*
 * Shrinks pictures to one width and lays them out in rows of up to five, each with its title
 * beneath. Add averages a picture into a cell of its own, so the caller may free the picture
 * afterwards. Save paints a grey sheet, copies the cells in the order they were added and blends
 * the titles in from the font's strip. Every row is as high as the tallest cell needs, and Save
 * leaves the cells as they are, so it can be called again after further pictures.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/png_reader.h"
#include "foundation/png_writer.h"
#include "screens2d/image_font.h"

namespace {

constexpr int CELL_WIDTH = 320;
constexpr int COLUMNS = 5;
constexpr int GAP = 8;
// A title starts 4 rows below its picture, which leaves 22 rows for the half-size glyphs before
// the gap.
constexpr int TITLE_ROWS = 26;

// The main font's strip, cut into glyphs by the engine's own loader step (no device needed).
struct TitleFont {
    CImageFont font;
    Image strip = {};
    explicit TitleFont(const char* path)
    {
        // Without a render context the font is only cut into glyphs.
        font.Load(path, g_ImageFontSources[0].characters, 0);
        LoadPngFile(path, &strip, 0);
    }
    ~TitleFont() { free(strip.pixels); }
};

// Alpha runs from 0 (keep the sheet) to 255 (replace it): white at 128 over the grey 40 gives (255
// * 128 + 40 * 127) / 255 = 147. The sheet's own alpha is left alone.
void Blend(uint8_t* to, const uint8_t* from, int alpha)
{
    for (int c = 0; c < 3; c++)
        to[c] = (uint8_t)((from[c] * alpha + to[c] * (255 - alpha)) / 255);
}

// Draws the text at half the font's size with its left edge at x and top at y.
void DrawTitle(Image* sheet, TitleFont& title, const std::string& text, int x, int y)
{
    // A strip that did not load costs only the titles; the sheet is still written.
    if (title.strip.pixels == nullptr)
        return;
    const CImageFont& font = title.font;
    int pen = x;
    for (unsigned char c : text) {
        if (c == ' ') {
            pen += 5;
            continue;
        }
        if (font.characters == nullptr || strchr(font.characters, c) == nullptr)
            continue;
        const int index = font.characterMap[c];
        const ImageFontGlyph& glyph = font.glyphs[index];
        for (int gy = 0; gy < title.strip.height / 2; gy++) {
            for (int gx = 0; gx < glyph.width / 2; gx++) {
                const int sx = pen + gx, sy = y + gy;
                if (sx < 0 || sx >= sheet->width || sy < 0 || sy >= sheet->height)
                    continue;
                // Takes every second pixel of every second row; stopping at half the glyph's width
                // keeps gx * 2 inside the glyph.
                const uint8_t* from =
                    title.strip.pixels + ((size_t)(gy * 2) * title.strip.width + glyph.sourceX + gx * 2) * 4;
                Blend(sheet->pixels + ((size_t)sy * sheet->width + sx) * 4, from, from[3]);
            }
        }
        pen += glyph.width / 2 + 1;
    }
}

} // namespace

void ContactSheet::Add(const Image& picture, const std::string& title)
{
    Cell cell;
    cell.width = CELL_WIDTH;
    // Keeps the proportions: 1920 x 1080 becomes 320 x 180.
    cell.height = picture.height * CELL_WIDTH / std::max(1, picture.width);
    cell.title = title;
    cell.rgba.resize((size_t)cell.width * cell.height * 4);
    // Each cell pixel is the mean of the picture's pixels it covers.
    for (int y = 0; y < cell.height; y++) {
        // The span is at least one row, and likewise one column below, so a picture smaller than
        // its cell repeats pixels and n is never 0 in the division.
        const int y0 = y * picture.height / cell.height, y1 = std::max(y0 + 1, (y + 1) * picture.height / cell.height);
        for (int x = 0; x < cell.width; x++) {
            const int x0 = x * picture.width / cell.width, x1 = std::max(x0 + 1, (x + 1) * picture.width / cell.width);
            int sum[3] = { 0, 0, 0 }, n = 0;
            for (int sy = y0; sy < y1; sy++) {
                for (int sx = x0; sx < x1; sx++, n++) {
                    const uint8_t* p = picture.pixels + ((size_t)sy * picture.width + sx) * 4;
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                }
            }
            uint8_t* out = &cell.rgba[((size_t)y * cell.width + x) * 4];
            for (int c = 0; c < 3; c++)
                out[c] = (uint8_t)(sum[c] / n);
            out[3] = 255;
        }
    }
    cells_.push_back(std::move(cell));
}

void ContactSheet::Save(const char* path, const char* fontPath) const
{
    if (cells_.empty())
        return;
    int cellHeight = 0;
    for (const Cell& cell : cells_)
        cellHeight = std::max(cellHeight, cell.height);
    // Rounds up: 7 cells need (7 + 4) / 5 = 2 rows.
    const int rows = ((int)cells_.size() + COLUMNS - 1) / COLUMNS;
    const int columns = std::min(COLUMNS, (int)cells_.size());
    Image sheet = { nullptr, GAP + columns * (CELL_WIDTH + GAP), GAP + rows * (cellHeight + TITLE_ROWS + GAP), 0, 0 };
    // The vector owns the pixels and the sheet only points at them, so nothing is freed here.
    std::vector<uint8_t> pixels((size_t)sheet.width * sheet.height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 40;
        pixels[i + 3] = 255;
    }
    sheet.pixels = pixels.data();
    TitleFont title(fontPath);
    for (size_t i = 0; i < cells_.size(); i++) {
        const Cell& cell = cells_[i];
        const int left = GAP + (int)(i % COLUMNS) * (CELL_WIDTH + GAP);
        const int top = GAP + (int)(i / COLUMNS) * (cellHeight + TITLE_ROWS + GAP);
        for (int y = 0; y < cell.height; y++)
            memcpy(&pixels[((size_t)(top + y) * sheet.width + left) * 4], &cell.rgba[(size_t)y * cell.width * 4],
                (size_t)cell.width * 4);
        DrawTitle(&sheet, title, cell.title, left + 2, top + cell.height + 4);
    }
    SavePngRgb(path, &sheet);
}
