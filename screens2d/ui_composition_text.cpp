// Texts of a composition: an 8-bit coverage mask rasterised by FreeType at the font's size, drawn
// at half its size times the canvas scale in two passes (a darkening background under the
// letters and their outline, then the coloured letters), first for the shadow and then in place.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/image.h"
#include "screens2d/ui_composition.h"
#include "screens2d/ui_composition_paint.h"
#include "screens2d/utf16_text.h"

namespace {

constexpr FT_Int32 TEXT_LOAD_FLAGS = FT_LOAD_IGNORE_TRANSFORM;

struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> v;
    uint8_t Get(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height ? v[(size_t)y * width + x] : 0; }
};

struct TextMetrics {
    int left = 2024, right = -2024, bottom = 2024, top = -2024;
};

long CeilPixels(FT_Pos v) { return (long)std::ceil(v / 64.0); }

// The metrics pass: the text's extent in whole pixels from the pen's start.
bool MeasureText(const CompositionFont& f, const char16_t* text, TextMetrics& m)
{
    FT_Pos pen = 0;
    bool any = false;
    for (const char16_t* c = text; *c; c++) {
        if (FT_Load_Glyph(f.face, FT_Get_Char_Index(f.face, *c), TEXT_LOAD_FLAGS) != 0) continue;
        const FT_Glyph_Metrics& g = f.face->glyph->metrics;
        any = true;
        m.left = (int)std::min<long>(m.left, g.horiBearingX / 64 + pen / 64);
        m.right = (int)std::max<long>(m.right, g.horiBearingX / 64 + CeilPixels(g.width) + pen / 64);
        m.bottom = (int)std::min<long>(m.bottom, g.horiBearingY / 64 - CeilPixels(g.height));
        m.top = f.ascent;
        pen += f.face->glyph->metrics.horiAdvance + (f.bold ? f.boldWidth : 0);
    }
    m.right = (int)std::max<long>(m.right, pen / 64);
    return any;
}

// The mask: as wide as the measured extent, every glyph copied with its top at the ascent less
// its bearing and its left at the pen.
bool RasteriseText(const CompositionFont& f, const char16_t* text, Mask& mask, TextMetrics& m)
{
    if (!MeasureText(f, text, m)) return false;
    mask.width = m.right - m.left + 1;
    mask.height = m.top - m.bottom + 1;
    if (!ImageSizeAllowed(mask.width + 6, mask.height + 6)) {
        fprintf(stderr, "composition: a text mask of %d x %d refused\n", mask.width, mask.height);
        return false;
    }
    mask.v.assign((size_t)mask.width * mask.height, 0);
    FT_Pos pen = 0;
    for (const char16_t* c = text; *c; c++) {
        if (FT_Load_Glyph(f.face, FT_Get_Char_Index(f.face, *c), TEXT_LOAD_FLAGS) != 0) continue;
        const FT_GlyphSlot g = f.face->glyph;
        const FT_Pos advance = g->metrics.horiAdvance + (f.bold ? f.boldWidth : 0);
        const long row0 = f.ascent - g->metrics.horiBearingY / 64;
        if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) == 0 && g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& b = g->bitmap;
            // A glyph whose picture reaches past the measured width (an underscore's passes its
            // advance) would run into the start of the next row: writes are clipped to the row.
            const long col0 = pen / 64;
            for (unsigned r = 0; r < b.rows; r++) {
                const long y = row0 + r;
                if (y < 0 || y >= mask.height) continue;
                for (unsigned k = 0; k < b.width; k++) {
                    const long x = col0 + k;
                    if (x >= 0 && x < mask.width) mask.v[(size_t)y * mask.width + x] = b.buffer[(long)r * b.pitch + k];
                }
            }
        }
        pen += advance;
    }
    if (f.bold) {
        const int times = f.boldWidth / 64;
        for (int y = 0; y < mask.height; y++) {
            uint8_t* row = &mask.v[(size_t)y * mask.width];
            for (int t = 0; t < times; t++)
                for (int j = mask.width - 1; j >= 1; j--) row[j] = (uint8_t)std::min(255, row[j] + row[j - 1]);
        }
    }
    return true;
}

// One outline step: every inner pixel stays 255 where it was, else becomes 128 next to any
// coverage, else 0.
Mask OutlineStep(const Mask& old)
{
    Mask next;
    next.width = old.width, next.height = old.height;
    next.v.assign(old.v.size(), 0);
    for (int y = 1; y + 1 < old.height; y++)
        for (int x = 1; x + 1 < old.width; x++) {
            uint8_t out = 0;
            if (old.Get(x, y) == 255) out = 255;
            else if (old.Get(x - 1, y) || old.Get(x + 1, y) || old.Get(x, y - 1) || old.Get(x, y + 1)) out = 128;
            next.v[(size_t)y * old.width + x] = out;
        }
    return next;
}

// The mask padded by 3 zero pixels on every side and grown by the font's outline steps.
Mask OutlinedMask(const CompositionFont& f, const Mask& mask)
{
    Mask padded;
    padded.width = mask.width + 6, padded.height = mask.height + 6;
    padded.v.assign((size_t)padded.width * padded.height, 0);
    for (int y = 0; y < mask.height; y++)
        std::copy_n(&mask.v[(size_t)y * mask.width], mask.width, &padded.v[(size_t)(y + 3) * padded.width + 3]);
    // Past the mask's size the ring has reached the border and further steps change nothing.
    const int steps = std::min(f.outline, padded.width + padded.height);
    for (int s = 0; s < steps; s++) padded = OutlineStep(padded);
    return padded;
}

// Visits every pixel of the block the outlined mask covers at (px - 2, py - 2), half its size
// times the canvas scale, with the picture's pixel, the outlined mask and the sample's place in it.
template <typename Visit>
void WalkOutlinedBlock(const CompositionPicture& p, const CompositionFont& f, const Mask& mask, int px, int py,
                       Visit visit)
{
    const Mask padded = OutlinedMask(f, mask);
    const CompositionCanvas& c = g_CompositionCanvas;
    const int bw = ToPixel(padded.width / 2 * c.scaleX), bh = ToPixel(padded.height / 2 * c.scaleY);
    for (int m = 0; m < bh; m++)
        for (int o = 0; o < bw; o++) {
            const int x = px - 2 + o, y = py - 2 + m;
            if (!p.Inside(x, y)) continue;
            const int sx = (int)((long)o * (mask.width + 5) / bw), sy = (int)((long)m * (mask.height + 5) / bh);
            visit(p.At(x, y), padded, sx, sy, o, m);
        }
}

// The background pass: the mask padded by 3 pixels, grown by the outline steps; where it covers,
// the picture is darkened (shadow: black; in place: halved), averaged over 2 x 2 samples.
void BackgroundPass(const CompositionPicture& p, const CompositionFont& f, const Mask& mask, int px, int py,
                    bool shadow)
{
    WalkOutlinedBlock(p, f, mask, px, py, [shadow](uint8_t* q, const Mask& padded, int sx, int sy, int, int) {
        int sum[3] = {0, 0, 0};
        for (int k = 0; k < 4; k++) {
            const bool covered = padded.Get(sx + (k & 1), sy + (k >> 1)) != 0;
            for (int ch = 0; ch < 3; ch++) sum[ch] += covered ? (shadow ? 0 : q[ch] / 2) : q[ch];
        }
        for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)(sum[ch] / 4);
    });
}

// The font's gradient colour at row i and column j of a text's block: the first colour at the
// top, moving towards the second over half the font's size; with SINUS the rows follow a sine.
void GradientColour(const CompositionFont& f, int i, int j, int colour[3])
{
    const int half = f.size / 2;
    int t = i;
    if (f.colourEffect == 2) t = std::clamp(i + (int)(7 * std::sin(j * 3.14159 / 90)), 0, std::max(half, 0));
    const float L = (float)t / (half + 1);
    colour[0] = (int)(f.r1 + (f.r2 - f.r1) * L);
    colour[1] = (int)(f.g1 + (f.g2 - f.g1) * L);
    colour[2] = (int)(f.b1 + (f.b2 - f.b1) * L);
}

// The colour pass: the letters' coverage blends the colour (shadow: the picture halved; in place:
// the font's vertical gradient, following a sine with SINUS).
void ColourPass(const CompositionPicture& p, const CompositionFont& f, const Mask& mask, int px, int py, bool shadow)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    const int bw = ToPixel(mask.width / 2 * c.scaleX), bh = ToPixel(mask.height / 2 * c.scaleY);
    for (int i = 0; i < bh; i++)
        for (int j = 0; j < bw; j++) {
            const int x = px + j, y = py + i;
            if (!p.Inside(x, y)) continue;
            const int sx = (int)((long)j * (mask.width - 1) / bw), sy = (int)((long)i * (mask.height - 1) / bh);
            const int sum = mask.Get(sx, sy) + mask.Get(sx + 1, sy) + mask.Get(sx, sy + 1) + mask.Get(sx + 1, sy + 1);
            const float C = (sum / 4.0f) / 255.0f;
            uint8_t* q = p.At(x, y);
            int colour[3];
            if (shadow) {
                for (int ch = 0; ch < 3; ch++) colour[ch] = q[ch] / 2;
            } else {
                GradientColour(f, i, j, colour);
            }
            for (int ch = 0; ch < 3; ch++) {
                const int v = (int)(q[ch] * (1.0f - C) + colour[ch] * C);
                q[ch] = (uint8_t)std::clamp(v, 0, 255);
            }
        }
}

// The variant pass: the outlined mask written straight into the picture, one sample a pixel,
// over the background pass's block. Where the mask is 0 the picture stays; in the shadow pass
// the ring and the letters halve it; in place the ring (128) is black and the letters take the
// gradient. Rows are those of the picture: addressed by the reference width, a picture narrower
// than the reference would be written past its end.
void OutlinedMaskPass(const CompositionPicture& p, const CompositionFont& f, const Mask& mask, int px, int py,
                      bool shadow)
{
    WalkOutlinedBlock(p, f, mask, px, py, [&f, shadow](uint8_t* q, const Mask& padded, int sx, int sy, int o, int m) {
        const uint8_t v = padded.Get(sx, sy);
        if (v == 0) return;
        int colour[3] = {0, 0, 0};
        if (shadow) {
            for (int ch = 0; ch < 3; ch++) colour[ch] = q[ch] / 2;
        } else if (v != 128) {
            GradientColour(f, std::max(m - 2, 0), o, colour);
        }
        for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)std::clamp(colour[ch], 0, 255);
    });
}

struct TextPlace {
    int left, top, right, bottom;
};

// A text at output pixel (X, Y), shifted left by a quarter of its measured width when centred:
// its shadow first, then in place, each pass drawn by `draw`. False when nothing is drawn.
template <typename Draw>
bool PlaceText(const CompositionPicture& p, const CompositionFont& font, const char16_t* text, int X, int Y,
               bool centred, TextPlace& place, Draw draw)
{
    if (text == nullptr || text[0] == 0 || font.face == nullptr || p.pixels == nullptr) return false;
    Mask mask;
    TextMetrics m;
    if (!RasteriseText(font, text, mask, m)) return false;
    const CompositionCanvas& c = g_CompositionCanvas;
    const int measured = ToPixel((m.right - m.left) * c.scaleX);
    const int shift = centred ? measured / 4 : 0;
    if (font.shadow) {
        const int sx = ToPixel(X + (double)font.shadowDx * c.scaleX640 - shift), sy = ToPixel(Y + (double)font.shadowDy * c.scaleY480);
        draw(mask, sx, sy, true);
    }
    draw(mask, ToPixel((double)X - shift), Y, false);
    place.left = X - shift;
    place.top = Y;
    place.right = centred ? X + measured / 4 : X + mask.width / 2;
    place.bottom = Y + mask.height / 2;
    return true;
}

// The two passes of a composition text: the background, then the colour.
bool PaintTextPasses(const CompositionPicture& p, const CompositionFont& font, const char16_t* text, int X, int Y,
                     bool centred, TextPlace& place)
{
    return PlaceText(p, font, text, X, Y, centred, place, [&](const Mask& mask, int px, int py, bool shadow) {
        BackgroundPass(p, font, mask, px, py, shadow);
        ColourPass(p, font, mask, px, py, shadow);
    });
}

CompositionPicture OutputPicture(uint8_t* picture)
{
    return CompositionPicture{picture, g_CompositionCanvas.outputWidth, g_CompositionCanvas.outputHeight};
}

} // namespace

void PaintText(const CompositionPicture& p, const CompositionFont& font, CompositionElement& e, bool centred)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    TextPlace place{};
    if (!PaintTextPasses(p, font, e.text, ToPixel(e.x * c.scaleX), ToPixel(e.y * c.scaleY), centred, place)) return;
    e.left = place.left;
    e.top = place.top;
    e.right = place.right;
    e.bottom = place.bottom;
}

void DrawCompositionText(uint8_t* picture, const CompositionFont& font, const char16_t* text, int x, int y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    TextPlace place{};
    PaintTextPasses(OutputPicture(picture), font, text, ToPixel(x * c.scaleX), ToPixel(y * c.scaleY), false, place);
}

void DrawCompositionTextCentred(uint8_t* picture, const CompositionFont& font, const char16_t* text, int x, int y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    TextPlace place{};
    PaintTextPasses(OutputPicture(picture), font, text, ToPixel(x * c.scaleX), ToPixel(y * c.scaleY), true, place);
}

void DrawCompositionTextOutlined(uint8_t* picture, const CompositionFont& font, const char16_t* text, int x, int y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    const CompositionPicture p = OutputPicture(picture);
    TextPlace place{};
    PlaceText(p, font, text, ToPixel(x * c.scaleX), ToPixel(y * c.scaleY), false, place,
              [&](const Mask& mask, int px, int py, bool shadow) { OutlinedMaskPass(p, font, mask, px, py, shadow); });
}
