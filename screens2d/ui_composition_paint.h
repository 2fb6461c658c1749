// The picture that a composition is rendered into, with the clipped pixel access and the
// soft-edge weight its elements share.
#pragma once

#include <cstdint>

// A position or size in output pixels, truncated; values from the file are kept far inside int.
inline int ToPixel(double v) { return v < -1e9 ? -1000000000 : v > 1e9 ? 1000000000 : (int)v; }

struct CompositionPicture {
    uint8_t* pixels; // RGBA
    int width, height;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* At(int x, int y) const { return pixels + ((size_t)y * width + x) * 4; }
};

// 1 at least n pixels inside every edge of a w x h rectangle, falling to 0 towards the corners and
// edges; a border of 0 weighs 1 everywhere.
float SoftEdgeWeight(int k, int j, int w, int h, int n);

// Every channel of the w x h rectangle at (sx, sy) multiplied by 1 - a^2 / 2 (halved inside the
// border of width n).
void ShadeShadowRect(const CompositionPicture& p, int sx, int sy, int w, int h, int n);

struct CompositionFont;
struct CompositionElement;
// A TEXTE or CTEXTE element in the font (ui_composition_text.cpp).
void PaintText(const CompositionPicture& p, const CompositionFont& font, CompositionElement& e, bool centred);
