/*
 * Turns colours, noise and shapes into the bytes of a canvas whose pixels lie row by row, four
 * bytes each. Rectangles, gradients and bevels write through Canvas::Set, which replaces a pixel;
 * discs, balls and lettering go through Canvas::Blend, which mixes by coverage, and a line is a
 * row of discs. Both drop points outside the canvas, so shapes may hang over its edges. Lettering
 * depends on a face size held outside this code, which has to be set before a glyph is measured or
 * rendered.
 */
#include "tools/datagen/paint.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/glyph_raster.h"

Rgb Lerp(Rgb a, Rgb b, float t)
{
    return {(int)std::lround(a.r + (b.r - a.r) * t), (int)std::lround(a.g + (b.g - a.g) * t),
            (int)std::lround(a.b + (b.b - a.b) * t)};
}

Rgb Scale(Rgb c, float k)
{
    return {std::clamp((int)(c.r * k), 0, 255), std::clamp((int)(c.g * k), 0, 255),
            std::clamp((int)(c.b * k), 0, 255)};
}

Rgb Hue(float hue, float s, float v)
{
    // Only the fraction counts, so callers may run past a full turn: 1.126 becomes 0.126.
    hue -= std::floor(hue);
    const float h = hue * 6.0f;
    // The remainder covers a tiny negative hue that rounds up to exactly 1, which would otherwise
    // give a seventh sector.
    const int i = (int)h % 6;
    const float f = h - std::floor(h);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float r = v, g = t, b = p;
    switch (i) {
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: break;
    }
    return {(int)(r * 255 + 0.5f), (int)(g * 255 + 0.5f), (int)(b * 255 + 0.5f)};
}

// The buffer has four bytes a pixel even without alpha; the flag only tells Blend and AsImage how
// to treat the fourth.
Canvas::Canvas(int w, int h, bool withAlpha, Rgb fill, int fillAlpha)
    : width(w), height(h), alpha(withAlpha), pixels((size_t)w * h * 4)
{
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = (uint8_t)fill.r;
        pixels[i + 1] = (uint8_t)fill.g;
        pixels[i + 2] = (uint8_t)fill.b;
        pixels[i + 3] = (uint8_t)fillAlpha;
    }
}

void Canvas::Set(int x, int y, Rgb c, int a)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t* p = &pixels[((size_t)y * width + x) * 4];
    p[0] = (uint8_t)std::clamp(c.r, 0, 255);
    p[1] = (uint8_t)std::clamp(c.g, 0, 255);
    p[2] = (uint8_t)std::clamp(c.b, 0, 255);
    p[3] = (uint8_t)std::clamp(a, 0, 255);
}

void Canvas::Blend(int x, int y, Rgb c, float k, int a)
{
    if (x < 0 || y < 0 || x >= width || y >= height || k <= 0)
        return;
    k = std::min(k, 1.0f);
    uint8_t* p = &pixels[((size_t)y * width + x) * 4];
    if (alpha && p[3] == 0) {
        // Over a transparent pixel the colour is taken whole and the coverage goes to alpha.
        p[0] = (uint8_t)c.r;
        p[1] = (uint8_t)c.g;
        p[2] = (uint8_t)c.b;
        p[3] = (uint8_t)std::lround(a * k);
        return;
    }
    // Nothing is clamped here as it is in Set, so c has to lie in 0..255; 100 towards 200 at 0.25
    // gives 125.
    p[0] = (uint8_t)std::lround(p[0] + (c.r - p[0]) * k);
    p[1] = (uint8_t)std::lround(p[1] + (c.g - p[1]) * k);
    p[2] = (uint8_t)std::lround(p[2] + (c.b - p[2]) * k);
    // The maximum keeps a fainter layer from thinning what is there: alpha 200 painted with a =
    // 100 stays 200.
    if (alpha)
        p[3] = (uint8_t)std::max<int>(p[3], (int)std::lround(p[3] + (a - p[3]) * k));
}

Rgb Canvas::Get(int x, int y) const
{
    const uint8_t* p = &pixels[((size_t)y * width + x) * 4];
    return {p[0], p[1], p[2]};
}

Image Canvas::AsImage()
{
    Image image{};
    // The image borrows the canvas's buffer, so the canvas must outlive it and keep its size.
    image.pixels = pixels.data();
    image.width = width;
    image.height = height;
    image.hasAlpha = alpha ? 1 : 0;
    return image;
}

uint32_t Rng::Next()
{
    // An xorshift step; a zero state would stay zero, and the constructor's + 1 keeps seed 0 clear
    // of that.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float Rng::Unit()
{
    return (Next() >> 8) * (1.0f / 16777216.0f);
}

static float Lattice(int x, int y, uint32_t seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float Noise(float x, float y, int cell, int octaves, uint32_t seed, int wrap)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves && cell >= 1; o++) {
        // The period counts lattice cells, so wrap must be a multiple of each octave's cell for
        // the edges to meet: 256 over 64 gives 4, then 8 for cell 32.
        const int period = wrap ? std::max(1, wrap / cell) : 0;
        const float fx = x / cell, fy = y / cell;
        const int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
        float tx = fx - ix, ty = fy - iy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        auto at = [&](int gx, int gy) {
            if (period) {
                gx = ((gx % period) + period) % period;
                gy = ((gy % period) + period) % period;
            }
            return Lattice(gx, gy, seed + o * 7919u);
        };
        const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
        const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
        sum += (top + (bottom - top) * ty) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        cell /= 2;
    }
    // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the result in 0..1.
    return weight > 0 ? sum / weight : 0;
}

void Fill(Canvas& c, Rgb colour, int a)
{
    Rect(c, 0, 0, c.width, c.height, colour, a);
}

// The divisor is one less than the height, so the last row gets bottom exactly; a single row gets
// top.
void VerticalGradient(Canvas& c, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            c.Set(x, y, Lerp(top, bottom, (float)(y - y0) / std::max(1, y1 - y0 - 1)));
}

void Rect(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, int a)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            c.Set(x, y, colour, a);
}

void Bevel(Canvas& c, int x0, int y0, int x1, int y1, Rgb base, int edge)
{
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            // Distance to the nearest side, 0 on the outermost pixels, so the rim is edge pixels
            // wide and the rest keeps base.
            const int d = std::min({x - x0, y - y0, x1 - 1 - x, y1 - 1 - y});
            Rgb colour = base;
            if (d < edge)
                colour = (x - x0 < edge || y - y0 < edge) && (x - x0 <= y1 - 1 - y) && (y - y0 <= x1 - 1 - x)
                             ? Scale(base, 1.45f) : Scale(base, 0.55f);
            c.Set(x, y, colour);
        }
    }
}

void Disc(Canvas& c, float cx, float cy, float radius, Rgb colour, float soft, int a)
{
    const int x0 = (int)std::floor(cx - radius - 1), x1 = (int)std::ceil(cx + radius + 1);
    const int y0 = (int)std::floor(cy - radius - 1), y1 = (int)std::ceil(cy + radius + 1);
    const float inner = radius * (1 - soft);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // With radius 20 and soft 0.2 the fade starts at 16 and stands at 0.5 for d = 18; the
            // lower limit on the divisor covers soft = 0.
            float k = d <= inner ? 1.0f : (radius - d) / std::max(0.5f, radius - inner);
            c.Blend(x, y, colour, std::clamp(k, 0.0f, 1.0f), a);
        }
    }
}

void Ball(Canvas& c, float cx, float cy, float radius, Rgb colour, int a)
{
    for (int y = (int)(cy - radius - 1); y <= (int)(cy + radius + 1); y++) {
        for (int x = (int)(cx - radius - 1); x <= (int)(cx + radius + 1); x++) {
            const float dx = (x + 0.5f - cx) / radius, dy = (y + 0.5f - cy) / radius;
            const float d2 = dx * dx + dy * dy;
            if (d2 > 1.0f)
                continue;
            const float nz = std::sqrt(1 - d2);
            const float light = std::max(0.0f, (-dx * 0.45f - dy * 0.55f + nz * 0.7f));
            const float spec = std::pow(std::max(0.0f, -dx * 0.4f - dy * 0.5f + nz * 0.77f), 24.0f);
            Rgb shade = Scale(colour, 0.25f + 0.9f * light);
            shade = Lerp(shade, {255, 255, 255}, std::min(1.0f, spec));
            // The distance to the rim in pixels, so only the last pixel fades.
            const float edge = std::clamp((1 - std::sqrt(d2)) * radius, 0.0f, 1.0f);
            c.Blend(x, y, shade, edge, a);
        }
    }
}

void Line(Canvas& c, float x0, float y0, float x1, float y1, float thickness, Rgb colour)
{
    // The lower limit gives at least two steps, so t never divides by zero and a line of no length
    // still leaves a dot.
    const float length = std::max(1.0f, std::hypot(x1 - x0, y1 - y0));
    const int steps = (int)(length * 2);
    for (int i = 0; i <= steps; i++) {
        const float t = (float)i / steps;
        Disc(c, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thickness / 2, colour, 0.5f);
    }
}

int Text(Canvas& c, const std::string& latin1, int pixelSize, int x, int y, Rgb colour)
{
    SetFaceSize(pixelSize);
    int pen = x;
    RasterGlyph g;
    for (unsigned char ch : latin1) {
        if (!RenderGlyph(ch, &g))
            continue;
        for (int gy = 0; gy < g.rows; gy++)
            for (int gx = 0; gx < g.width; gx++)
                c.Blend(pen + g.left + gx, y - g.top + gy, colour, g.coverage[(size_t)gy * g.width + gx] / 255.0f);
        pen += g.advance;
    }
    return pen - x;
}

void TextCentred(Canvas& c, const std::string& latin1, int pixelSize, int cx, int cy, Rgb colour)
{
    // TextAdvance takes no size, so the face must be set before it measures.
    SetFaceSize(pixelSize);
    const int width = TextAdvance(latin1);
    // For size 26 this is 18, which puts the baseline 9 below cy.
    const int capHeight = (int)(pixelSize * 0.73f);
    Text(c, latin1, pixelSize, cx - width / 2, cy + capHeight / 2, colour);
}
