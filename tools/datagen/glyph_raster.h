// FreeType rendering of DejaVu Sans shared by the font strips and the pictures that carry lettering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One rendered glyph: coverage bytes (0..255), its placement relative to the pen on the baseline.
struct RasterGlyph {
    int width = 0, rows = 0;
    int left = 0, top = 0;  // bitmap left of the pen, bitmap top above the baseline
    int advance = 0;        // pixels
    std::vector<uint8_t> coverage;
};

struct FaceMetrics {
    int ascender, descender;  // pixels, descender negative
};

// Opens the face once; the path is the system's DejaVu Sans.
const std::string& FacePath();
// The em pixelSize high and pixelWidth wide (0: as wide as high).
FaceMetrics SetFaceSize(int pixelSize, int pixelWidth = 0);
// Renders a Latin-1 or Unicode code point at the size last set; false when the face lacks it.
bool RenderGlyph(unsigned codePoint, RasterGlyph* glyph);
// Width in pixels of a Latin-1 text at the size last set.
int TextAdvance(const std::string& latin1);
