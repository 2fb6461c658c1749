// Measures taken on the tour's pictures: how much of a box two frames differ in, where the solid
// part of a difference lies, how a box's colours compare with a texture's, and whether a picture
// holds a smaller one at a place.
#pragma once

#include <string>

#include "picture.h"

// A box of whole pixels, x0 <= x < x1, y0 <= y < y1, clipped to a picture.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};
PixelBox ClipBox(const Picture& picture, float x0, float y0, float x1, float y1);
// The box with `fraction` of its width and height taken off each side.
PixelBox ShrinkBox(const PixelBox& box, float fraction);
std::string Describe(const PixelBox& box);

// Two pixels differ when their channels differ by more than this in sum.
constexpr int CHANGED = 45;
bool Changed(const Picture& a, const Picture& b, int x, int y);
// Share of the box's pixels that differ between the two pictures (0 for an empty box).
double ChangedShare(const Picture& a, const Picture& b, const PixelBox& box);
// The box around the changed pixels of the window whose eight neighbours changed too (lone
// pixels and thin lines, such as edges moved by a hair, are left out); empty when none.
PixelBox SolidChange(const Picture& a, const Picture& b, const PixelBox& window);

struct Colour {
    double r = 0, g = 0, b = 0;
};
// The mean colour of the pixels of `from` in the box that differ between `a` and `b`.
Colour MeanOfChanged(const Picture& from, const Picture& a, const Picture& b, const PixelBox& box);
// The mean colour of an image file's opaque pixels (black when it does not read).
Colour MeanColourOfFile(const std::string& path);
// How far apart two colours' hues and saturations are, whatever their brightness: the distance
// of their chromaticities (each channel over the sum of the three).
double ChromaDistance(const Colour& a, const Colour& b);

// Share of the pictured pixels in the box whose colour differs from the box's median colour by
// more than 100 (the sum over the channels): a flat box has none, a box holding text its strokes.
double ContrastShare(const Picture& picture, const PixelBox& box);
