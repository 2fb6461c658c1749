// A small painting kit for the generated pictures: an RGBA canvas, a fixed-seed random source,
// value noise, shapes and FreeType lettering. Everything is deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/image.h"

struct Rgb {
    int r, g, b;
};
Rgb Lerp(Rgb a, Rgb b, float t);
Rgb Scale(Rgb c, float k);
Rgb Hue(float hue, float saturation = 0.8f, float value = 1.0f);  // hue 0..1

struct Canvas {
    int width, height;
    bool alpha;  // written as RGBA when true, else RGB
    std::vector<uint8_t> pixels;
    Canvas(int w, int h, bool withAlpha, Rgb fill = {0, 0, 0}, int fillAlpha = 255);
    void Set(int x, int y, Rgb c, int a = 255);
    // Mixes c over the pixel with weight k (0..1); on an RGBA canvas the alpha rises to a.
    void Blend(int x, int y, Rgb c, float k, int a = 255);
    Rgb Get(int x, int y) const;
    Image AsImage();
};

struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    uint32_t Next();
    float Unit();  // 0..1
};

// Smooth value noise in 0..1 of period `cell` pixels, several octaves, wrapping at `wrap` pixels
// (0: no wrap) so tiles join.
float Noise(float x, float y, int cell, int octaves, uint32_t seed, int wrap = 0);

void Fill(Canvas& c, Rgb colour, int a = 255);
void VerticalGradient(Canvas& c, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom);
void Rect(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, int a = 255);  // x1, y1 exclusive
// A raised box: light upper-left edges, dark lower-right ones.
void Bevel(Canvas& c, int x0, int y0, int x1, int y1, Rgb base, int edge);
// A disc with a soft rim: full inside radius * (1 - soft), fading to nothing at the radius.
void Disc(Canvas& c, float cx, float cy, float radius, Rgb colour, float soft, int a = 255);
// A shaded ball lit from the upper left.
void Ball(Canvas& c, float cx, float cy, float radius, Rgb colour, int a = 255);
void Line(Canvas& c, float x0, float y0, float x1, float y1, float thickness, Rgb colour);
// Latin-1 lettering at pixelSize, left end of the baseline at (x, y); returns the advance.
int Text(Canvas& c, const std::string& latin1, int pixelSize, int x, int y, Rgb colour);
// The same centred on (cx, cy) (the cap height centred vertically).
void TextCentred(Canvas& c, const std::string& latin1, int pixelSize, int cx, int cy, Rgb colour);
