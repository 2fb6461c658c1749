// Fixtures of the UI composition tests: UTF-16 files, small PNG bitmaps and the test face, all
// made in the test's working folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "screens2d/ui_composition.h"
#include "tests/screens2d/text3d_face.h"

// Writes the text as UTF-16 with a byte-order mark: little endian (FF FE) or big endian (FE FF).
inline void WriteUtf16File(const char* path, const std::u16string& text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        const char lo = (char)(u & 255), hi = (char)(u >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    FILE* f = fopen(path, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::u16string U16(const std::string& s)
{
    std::u16string out;
    for (const unsigned char c : s) out += (char16_t)c;
    return out;
}

// An RGBA PNG whose pixel (x, y) is colour(x, y).
template <typename Colour>
void WritePng(const char* path, int w, int h, Colour colour)
{
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t c = colour(x, y); // 0xAARRGGBB
            uint8_t* p = &rgba[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(c >> 16), p[1] = (uint8_t)(c >> 8), p[2] = (uint8_t)c, p[3] = (uint8_t)(c >> 24);
        }
    Image image = {};
    image.pixels = rgba.data();
    image.width = w;
    image.height = h;
    image.hasAlpha = 1;
    SavePngFile(path, &image, 0);
}

// The composition folder "pres" with the face as zov.ttf, and the canvas at the given size.
inline void PrepareCompositionFolder(int width = 1280, int height = 1024)
{
    CopyDejaVuSans("pres", "zov.ttf");
    ResetCompositionCanvas();
    g_CompositionCanvas.baseFolder = "pres";
    SetCompositionOutputSize(width, height);
}

// The RGB of a rendered pixel as 0xRRGGBB.
inline uint32_t RgbAt(const uint8_t* picture, int width, int x, int y)
{
    const uint8_t* p = picture + ((size_t)y * width + x) * 4;
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}
