// Rendering a composition in software: every element in file order over an RGBA picture of the
// canvas's output size.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/image.h"
#include "screens2d/ui_composition.h"
#include "screens2d/ui_composition_paint.h"

// Renders a composition into a new RGBA buffer: Render starts from opaque black, then walks the
// element table and lets each kind paint over what earlier elements left. Order therefore shows,
// since the ripple and emboss effects read the picture built so far and do not touch what is
// painted after them. Positions are scaled to output pixels through the global canvas, and the
// bitmap, square and text painters also store the covered rectangle back into the element.
// SoftEdgeWeight gives the shadow and feather painters their falloff. The painters write only the
// three colour bytes, so alpha keeps its initial 255.
float SoftEdgeWeight(int k, int j, int w, int h, int n)
{
    // With no border the weight is full everywhere; this also keeps the division below away from
    // zero.
    if (n <= 0) return 1.0f;
    const float n2 = 2.0f * n * n;
    // The area of a 2n by 2n window around the pixel, cut to the rectangle. Well inside it is 4n²,
    // giving weight 1; at the middle of an edge it is 2n², giving 0; corners fall below that and
    // clamp to 0. With n = 6, a pixel 3 in from the left edge has 9 * 12 = 108, so (108 - 72) / 72
    // = 0.5.
    const float area = (float)(std::min(k + n, w - 1) - std::max(k - n, 0)) * (float)(std::min(j + n, h - 1) - std::max(j - n, 0));
    return std::clamp((area - n2) / n2, 0.0f, 1.0f);
}

void ShadeShadowRect(const CompositionPicture& p, int sx, int sy, int w, int h, int n)
{
    for (int j = 0; j < h; j++)
        for (int k = 0; k < w; k++) {
            if (!p.Inside(sx + k, sy + j)) continue;
            const float a = SoftEdgeWeight(k, j, w, h, n);
            // Full weight halves the picture and weight 0.5 leaves 0.875 of it, so a shadow never
            // goes darker than half.
            const float factor = 1.0f - a * a / 2;
            uint8_t* q = p.At(sx + k, sy + j);
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)(q[ch] * factor);
        }
}

namespace {

// The % operator keeps the sign of a, so m is added to bring negative positions into 0..m-1: -3
// with m = 10 gives 7. m must be positive.
int Mod(long a, long m) { return (int)(((a % m) + m) % m); }

const CompositionBitmap* BitmapOf(const CUiComposition* c, const CompositionElement& e)
{
    const int i = FindCompositionBitmap(c, e.name);
    // The positive sizes are relied on later: Mosaic divides by them, and the other painters clamp
    // to size - 1. Null makes Render skip the element.
    if (i < 0 || c->bitmaps[i].pixels == nullptr || c->bitmaps[i].width <= 0 || c->bitmaps[i].height <= 0) return nullptr;
    return &c->bitmaps[i];
}

// Does no bounds check; callers wrap or clamp x and y first. The cast makes the offset arithmetic
// size_t rather than int.
const uint8_t* Texel(const CompositionBitmap& b, int x, int y) { return b.pixels + ((size_t)y * b.width + x) * 4; }

void Mosaic(const CompositionPicture& p, const CompositionBitmap& b, int X, int Y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    std::vector<int> columns(p.width);
    // The offset moves the sampling point, not the tile, so a positive X shifts the pattern left.
    // Source columns are the same for every row and are worked out once.
    for (int col = 0; col < p.width; col++) columns[col] = Mod(ToPixel((X + col) / c.scaleX), b.width);
    for (int r = 0; r < p.height; r++) {
        const int sr = Mod(ToPixel((Y + r) / c.scaleY), b.height);
        for (int col = 0; col < p.width; col++) {
            const uint8_t* t = Texel(b, columns[col], sr);
            uint8_t* q = p.At(col, r);
            q[0] = t[0], q[1] = t[1], q[2] = t[2];
        }
    }
}

// Stretched over the picture; the source position is clamped after the offset is added.
void Stretch(const CompositionPicture& p, const CompositionBitmap& b, int X, int Y)
{
    // Source pixels per output pixel: a bitmap 101 wide over a picture 200 wide steps by 0.5.
    const float stepX = (float)(b.width - 1) / p.width, stepY = (float)(b.height - 1) / p.height;
    std::vector<int> columns(p.width);
    float fx = 0;
    // X is added in source pixels, and positions pushed past an edge repeat the edge column. With
    // width 101 and X = 20, source column 99 becomes 119 and is held at 100.
    for (int col = 0; col < p.width; col++, fx += stepX) columns[col] = std::clamp(std::min((int)fx, b.width - 1) + X, 0, b.width - 1);
    float fy = 0;
    for (int r = 0; r < p.height; r++, fy += stepY) {
        const int sr = std::clamp(std::min((int)fy, b.height - 1) + Y, 0, b.height - 1);
        for (int col = 0; col < p.width; col++) {
            const uint8_t* t = Texel(b, columns[col], sr);
            uint8_t* q = p.At(col, r);
            q[0] = t[0], q[1] = t[1], q[2] = t[2];
        }
    }
}

void PlaceBitmap(const CompositionPicture& p, const CompositionBitmap& b, CompositionElement& e, int X, int Y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    const int w = ToPixel(b.width * c.scaleX), h = ToPixel(b.height * c.scaleY);
    // The shadow goes first so that the bitmap covers the part beneath it. Its offset is three
    // times the stored one, in canvas units, while the soft edge stays 6 output pixels at every
    // scale.
    if (b.shadow)
        ShadeShadowRect(p, ToPixel((3.0 * b.shadowDx + e.x) * c.scaleX), ToPixel((3.0 * b.shadowDy + e.y) * c.scaleY), w, h, 6);
    for (int r = 0; r < h; r++)
        for (int col = 0; col < w; col++) {
            if (!p.Inside(X + col, Y + r)) continue;
            // Walks output pixels and maps each back to its source, so enlarging leaves no holes.
            // The min keeps a rounded-up output size from reading past the last row or column.
            const uint8_t* s = Texel(b, std::min((int)(col / c.scaleX), b.width - 1), std::min((int)(r / c.scaleY), b.height - 1));
            uint8_t* q = p.At(X + col, Y + r);
            const float a = s[3] / 255.0f;
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)(s[ch] * a + q[ch] * (1 - a));
        }
    // Any positive outline gives the same one-pixel white ring just outside the bitmap; the stored
    // bounds below do not include it.
    if (b.outline > 0) {
        auto white = [&](int x, int y) {
            if (p.Inside(x, y)) memset(p.At(x, y), 255, 3);
        };
        for (int x = X - 1; x <= X + w; x++) white(x, Y - 1), white(x, Y + h);
        for (int y = Y - 1; y <= Y + h; y++) white(X - 1, y), white(X + w, y);
    }
    // Right and bottom are exclusive, and the rectangle is not cut to the picture.
    e.left = X, e.top = Y, e.right = X + w, e.bottom = Y + h;
}

// The feathered border is laid over the scaled rectangle, so that copied and blended pixels
// share one geometry at every scale.
void FeatherBitmap(const CompositionPicture& p, const CompositionBitmap& b, CompositionElement& e, int X, int Y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    // The border is a tenth of the source diagonal, scaled horizontally: a 300 by 400 bitmap at
    // scale 1 gets 500 / 10 = 50 pixels.
    const int border = ToPixel(std::sqrt((double)b.width * b.width + (double)b.height * b.height) * c.scaleX / 10);
    const int w = ToPixel(b.width * c.scaleX), h = ToPixel(b.height * c.scaleY);
    for (int j = 0; j < h; j++)
        for (int k = 0; k < w; k++) {
            if (!p.Inside(X + k, Y + j)) continue;
            const uint8_t* s = Texel(b, std::min((int)(k / c.scaleX), b.width - 1), std::min((int)(j / c.scaleY), b.height - 1));
            uint8_t* q = p.At(X + k, Y + j);
            // Here the window of SoftEdgeWeight lies wholly inside the rectangle and the weight
            // would be 1, so a plain copy gives the same result faster.
            if (border < j && j < h - border && border < k && k < w - border) {
                memcpy(q, s, 3);
                continue;
            }
            // The weight is squared for a softer start: 0.5 takes a quarter of the bitmap and
            // three quarters of the picture. The bitmap's own alpha is not used.
            const float a = SoftEdgeWeight(k, j, w, h, border);
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)(s[ch] * a * a + q[ch] * (1 - a * a));
        }
    e.left = X, e.top = Y, e.right = X + w, e.bottom = Y + h;
}

void FeatheredSquare(const CompositionPicture& p, CompositionElement& e, int X, int Y)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    const int W = ToPixel(e.sizeW * c.scaleX), H = ToPixel(e.sizeH * c.scaleY);
    // A refused size draws nothing and leaves the element's previous bounds as they were.
    if (!ImageSizeAllowed(W, H)) return;
    ShadeShadowRect(p, X + 16, Y + 16, W, H, 24);
    const int n = ToPixel(c.scaleX * 24);
    // Clamped because the blend result is cast to a byte, which would wrap for components outside
    // 0..255.
    const int colour[3] = {std::clamp(e.r, 0, 255), std::clamp(e.g, 0, 255), std::clamp(e.b, 0, 255)};
    for (int j = 0; j < H; j++)
        for (int k = 0; k < W; k++) {
            if (!p.Inside(X + k, Y + j)) continue;
            const float a = SoftEdgeWeight(k, j, W, H, n);
            uint8_t* q = p.At(X + k, Y + j);
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)(q[ch] * (1 - a * a) + colour[ch] * a * a);
        }
    e.left = X, e.top = Y, e.right = X + e.sizeW, e.bottom = Y + e.sizeH;
}

// The ripple height f over the picture and one pixel around it, computed once per position.
// The scratch buffers are kept between pages (rendering runs on the main thread only), which
// spares a fresh picture-sized allocation per effect.
float RippleHeightIn(int x, int y, int W, int H, int amplitude, int frequency)
{
    // Half the diagonal, so t runs from 0 at the centre to 1 at the corners. A picture one pixel
    // in size has R = 0 and takes t = 1, hence height 0.
    const float R = std::sqrt((W / 2) * (float)(W / 2) + (H / 2) * (float)(H / 2));
    const float dx = (float)(x - W / 2), dy = (float)(y - H / 2);
    const float t = R > 0 ? std::min(1.0f, std::sqrt(dx * dx + dy * dy) / R) : 1.0f;
    // The sine is moved into 0..1 and fades out towards the corners, so heights stay within 0 and
    // amplitude. At the centre the sine is 0, and an amplitude of 10 gives 5.
    return (std::sin(t * frequency * 3.14159f) + 1) * 0.5f * (1 - t) * amplitude;
}

void RippleHeights(std::vector<float>& f, int W, int H, int amplitude, int frequency)
{
    // The one-pixel margin lets Ripple take differences at the picture's edges without special
    // cases. Old contents need no clearing, as every entry is rewritten.
    f.resize((size_t)(W + 2) * (H + 2));
    for (int y = -1; y <= H; y++)
        for (int x = -1; x <= W; x++)
            f[(size_t)(y + 1) * (W + 2) + (x + 1)] = RippleHeightIn(x, y, W, H, amplitude, frequency);
}

// Every pixel taken from a copy displaced by the ripple's slope; lit, its colour is also scaled
// by the slope seen along the light direction (lx, ly).
void Ripple(const CompositionPicture& p, const CompositionElement& e, bool lit)
{
    static std::vector<float> f;
    static std::vector<uint8_t> copy;
    const int W = p.width, H = p.height;
    RippleHeights(f, W, H, e.waveA, e.waveB);
    auto F = [&](int x, int y) { return f[(size_t)(y + 1) * (W + 2) + (x + 1)]; };
    // Sources can lie in any direction, including pixels already rewritten, so reading must go
    // through an untouched copy.
    copy.assign(p.pixels, p.pixels + (size_t)W * H * 4);
    for (int r = 0; r < H; r++)
        for (int col = 0; col < W; col++) {
            // Heights of 4 on the right and 1 on the left give gx = 3, so the colour comes from
            // three pixels to the right.
            const float gx = F(col + 1, r) - F(col - 1, r), gy = F(col, r + 1) - F(col, r - 1);
            const int sx = (int)std::clamp(col + gx, 0.0f, W - 1.0f), sy = (int)std::clamp(r + gy, 0.0f, H - 1.0f);
            const uint8_t* s = &copy[((size_t)sy * W + sx) * 4];
            uint8_t* q = p.At(col, r);
            if (!lit) {
                q[0] = s[0], q[1] = s[1], q[2] = s[2];
                continue;
            }
            const double slope = std::clamp((double)e.x * gx + (double)e.y * gy, -1e12, 1e12);
            // A slope of 1024 brightens by half; -2048 or lower gives black after the clamp.
            const double light = 1 + std::trunc(slope) / 2048;
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)std::clamp(s[ch] * light, 0.0, 255.0);
        }
}

// A spotlight around (x, y) with relief from the brightness slope; c <= 0 lights nothing. The
// light map (2 W x 2 H, radial around the spot) is evaluated at the one place each pixel reads,
// and the picture is changed in place: a pixel's own, right and lower neighbours are still
// unchanged when it is reached.
void Emboss(const CompositionPicture& p, const CompositionElement& e)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    const int W = p.width, H = p.height, MW = 2 * W, MH = 2 * H;
    const float radius = (float)e.waveB;
    auto map = [&](long long k, long long j) -> float {
        if (radius <= 0) return 0.0f;
        // The map is offset by half the picture, leaving room for slopes of either sign. Where
        // brightness is flat the offsets cancel and the distance is simply from the pixel to the
        // spot.
        const float u = (float)ToPixel(e.x * c.scaleX - k + W / 2), v = (float)ToPixel(e.y * c.scaleY - j + H / 2);
        const float d = std::sqrt(u * u + v * v);
        // The factor 300 saturates at 255, so the inner 15% of the radius is fully lit; halfway
        // out the value is 150.
        return (float)(uint8_t)std::min(255.0f, (1 - std::min(1.0f, d / radius)) * 300);
    };
    auto brightness = [&](int x, int y) {
        const uint8_t* s = p.At(x, y);
        return (long long)e.r * s[0] + (long long)e.g * s[1] + (long long)e.b * s[2];
    };
    // The in-place update depends on this order, top to bottom and left to right; reversing it
    // would feed lit pixels into the slopes.
    for (int row = 0; row < H; row++)
        for (int col = 0; col < W; col++) {
            const long long I = brightness(col, row);
            const long long right = brightness(std::min(col + 1, W - 1), row);
            const long long below = brightness(col, std::min(row + 1, H - 1));
            const long long my = std::clamp<long long>(row + below - I + H / 2, 0, MH - 1);
            const long long mx = std::clamp<long long>(col + right - I + W / 2, 0, MW - 1);
            const float L = map(mx, my) / 255.0f;
            uint8_t* q = p.At(col, row);
            // Light 255 doubles the colour, and 150 turns 100 into 117. Outside the radius the
            // picture becomes black.
            for (int ch = 0; ch < 3; ch++) q[ch] = (uint8_t)std::min(255, (int)(q[ch] * 2 * L));
        }
}

} // namespace

// Uses the same formula as the ripple elements, at the canvas's output size.
float CompositionRippleHeight(int x, int y, int amplitude, int frequency)
{
    return RippleHeightIn(x, y, g_CompositionCanvas.outputWidth, g_CompositionCanvas.outputHeight, amplitude,
        frequency);
}

// The caller owns the returned malloc buffer. Null means a refused size or failed allocation; a
// null composition yields a plain black picture.
uint8_t* CUiComposition::Render(CUiComposition* composition)
{
    const CompositionCanvas& c = g_CompositionCanvas;
    if (!ImageSizeAllowed(c.outputWidth, c.outputHeight)) {
        fprintf(stderr, "composition: output of %d x %d refused\n", c.outputWidth, c.outputHeight);
        return nullptr;
    }
    const size_t count = (size_t)c.outputWidth * c.outputHeight;
    uint8_t* pixels = (uint8_t*)malloc(count * 4);
    if (pixels == nullptr) return nullptr;
    for (size_t i = 0; i < count; i++) pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 0, pixels[4 * i + 3] = 255;
    if (composition == nullptr) return pixels;
    const CompositionPicture p{pixels, c.outputWidth, c.outputHeight};
    // Bounded by the table size as well, so a larger count cannot run past the array.
    for (int i = 0; i < composition->elementCount && i < COMPOSITION_TABLE_SIZE; i++) {
        // Taken by reference because painters record their bounds in it, so rendering modifies the
        // composition.
        CompositionElement& e = composition->elements[i];
        const int X = ToPixel(e.x * c.scaleX), Y = ToPixel(e.y * c.scaleY);
        switch (e.kind) {
        case COMPOSITION_MOSAIC:
        case COMPOSITION_ETIRER:
        case COMPOSITION_BITMAP:
        case COMPOSITION_FBITMAP: {
            const CompositionBitmap* b = BitmapOf(composition, e);
            if (b == nullptr) break;
            if (e.kind == COMPOSITION_MOSAIC) Mosaic(p, *b, X, Y);
            else if (e.kind == COMPOSITION_ETIRER) Stretch(p, *b, X, Y);
            else if (e.kind == COMPOSITION_BITMAP) PlaceBitmap(p, *b, e, X, Y);
            else FeatherBitmap(p, *b, e, X, Y);
            break;
        }
        case COMPOSITION_TEXTE:
        case COMPOSITION_CTEXTE: {
            // An element whose font name is not found is skipped, and the rest still render.
            const int f = FindCompositionFont(composition, e.name);
            if (f >= 0) PaintText(p, composition->fonts[f], e, e.kind == COMPOSITION_CTEXTE);
            break;
        }
        case COMPOSITION_CARREDEGRADE: FeatheredSquare(p, e, X, Y); break;
        case COMPOSITION_ONDE: Ripple(p, e, false); break;
        case COMPOSITION_ONDEOMBREE: Ripple(p, e, true); break;
        case COMPOSITION_EMBOSS: Emboss(p, e); break;
        default: break;
        }
    }
    return pixels;
}
