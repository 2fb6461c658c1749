// CFont2DGenerator: a coloured glyph strip of the characters 33 to 255 from a TrueType face and a
// small font-definition file: letters with a vertical gradient or a repeated texture, an optional
// outline ring with its own gradient, drop shadow and bold, rendered at twice the size and halved.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "foundation/image.h"

struct CFont2DGenerator {
    FT_Face face;
    FT_Library library;
    uint8_t libraryFailed;
    int ascent, descent;
    int boldWidth; // 26.6 units
    int yScale;    // 16.16
    int stripWidth, stripHeight;
    int bodyTop[3], bodyBottom[3];
    int outlineTop[3], outlineBottom[3];
    int shadowColumn, shadowRow;
    uint8_t shadow;
    int size;
    int outlineSteps;
    const uint8_t* texture; // RGBA, optional
    int textureHeight, textureWidth;
    int shadowAlpha;
    int bold;
    Image textureImage;

    CFont2DGenerator();
    ~CFont2DGenerator();
    CFont2DGenerator(const CFont2DGenerator&) = delete;
    CFont2DGenerator& operator=(const CFont2DGenerator&) = delete;

    int InitLibrary();
    // Reads the definition file and applies it; the face is opened last.
    void LoadDefinition(const char* path);
    // Colours are packed r + 256 g + 65536 b, pairs as high and low 16 bits; option 6 takes the
    // texture's pixel address.
    void SetOption(intptr_t value, int option);
    void LoadFace(const char* path);
    // An 8-bit coverage mask of the text (malloc'ed); strip width and height become its size.
    uint8_t* RenderTextMask(const char* text);
    // The RGBA strip of the characters 33 to 255 (malloc'ed; null when there is no face or no
    // size); strip width and height become its size.
    uint8_t* GenerateStrip();
    void DoneFace();
};
