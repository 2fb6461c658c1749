// UI compositions: pages described in UTF-16 text files (fonts, bitmaps and an ordered list of
// elements on a 1280 x 1024 reference canvas), read into a CUiComposition and painted in
// software into an RGBA picture of the canvas's output size.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

// Settings shared by loading and rendering.
struct CompositionCanvas {
    int referenceWidth;
    int outputHeight;
    const char* baseFolder; // folder of the files that FICHIER names
    int outputWidth;
    float scaleY;    // output height / reference height
    float scaleX;    // output width / reference width
    float scaleX640; // output width / 640
    int referenceHeight;
    float scaleY480; // output height / 480
};

extern CompositionCanvas g_CompositionCanvas;
// The folder in front of every file a composition names; the presentation list fills it.
extern char g_CompositionFolder[512];

void SetCompositionOutputSize(int width, int height);
void ResetCompositionCanvas();

constexpr int COMPOSITION_TABLE_SIZE = 256;
constexpr int COMPOSITION_TEXT_MAX = 255;

enum CompositionKind {
    COMPOSITION_MOSAIC = 1,
    COMPOSITION_TEXTE = 2,
    COMPOSITION_BITMAP = 3,
    COMPOSITION_ETIRER = 4,
    COMPOSITION_CARREDEGRADE = 5,
    COMPOSITION_CTEXTE = 6,
    COMPOSITION_FBITMAP = 7,
    COMPOSITION_ONDE = 8,
    COMPOSITION_ONDEOMBREE = 9,
    COMPOSITION_EMBOSS = 10,
};

#pragma pack(push, 1)
struct CompositionBitmap {
    char fileName[256];
    char16_t name[256];
    int32_t width, height;
    uint8_t* pixels; // RGBA, owned
    int32_t shadow;
    int32_t shadowDx, shadowDy;
    int32_t outline;
};

struct CompositionFont {
    char fileName[256];
    char16_t name[256];
    FT_Face face;
    int32_t ascent, descent; // pixels
    int32_t boldWidth;       // 26.6 units
    int32_t size;
    int32_t shadow;
    int32_t shadowDx, shadowDy;
    int32_t outline; // outline steps
    int32_t colourEffect; // 0 none, 1 DEGRADE, 2 SINUS
    int32_t r1, g1, b1, r2, g2, b2;
    uint8_t bold;
};

struct CompositionElement {
    int32_t kind;
    int32_t x, y;
    char16_t name[512];
    char16_t* text; // texts only, owned
    int32_t sizeW, sizeH;
    int32_t r, g, b;
    int32_t left, top, right, bottom; // output pixels, written by Render
    int32_t waveA, waveB;
};
#pragma pack(pop)

struct CUiComposition {
    int32_t bitmapCount;
    CompositionBitmap bitmaps[COMPOSITION_TABLE_SIZE];
    int32_t fontCount;
    CompositionFont fonts[COMPOSITION_TABLE_SIZE];
    int32_t elementCount;
    CompositionElement elements[COMPOSITION_TABLE_SIZE];

    // A new composition, or null when the file does not open or is not UTF-16.
    static CUiComposition* Load(const char* path);
    // Frees the bitmaps' pixels, the texts, the faces and the record; null is accepted.
    static void Free(CUiComposition* composition);
    // Writes the composition as a UTF-16 file that Load reads back (atomically); 1 on success.
    static int Save(const char* path, const CUiComposition* composition);
    // A new picture of output width x output height RGBA pixels (the caller frees it with free()).
    static uint8_t* Render(CUiComposition* composition);
};

int FindCompositionFont(const CUiComposition* composition, const char16_t* name);
int FindCompositionBitmap(const CUiComposition* composition, const char16_t* name);

// Procedural clouds of w x h pixels tinted by (r, g, b): a tiling midpoint-displacement height
// map drawn on rand(). Null when the size is not allowed.
uint8_t* MakeCloudsPicture(int w, int h, int r, int g, int b);

// The height of the ONDE ripple at output pixel (x, y) of a picture of the canvas's output size:
// (sin(t b pi) + 1) / 2 (1 - t) a, with t the distance from the picture's centre over its
// half-diagonal, at most 1.
float CompositionRippleHeight(int x, int y, int amplitude, int frequency);

// A text in the font at reference position (x, y) of a picture of the canvas's output size, drawn
// as a TEXTE element draws it (its shadow, then in place, each a background and a colour pass);
// the centred form shifts it left by a quarter of its measured width, as CTEXTE does.
void DrawCompositionText(uint8_t* picture, const CompositionFont& font, const char16_t* text, int x, int y);
void DrawCompositionTextCentred(uint8_t* picture, const CompositionFont& font, const char16_t* text, int x, int y);
// The same text written straight from its outlined mask, one sample a pixel: where the mask is 0
// the picture stays; in place the outline ring is black and the letters take the font's gradient;
// the shadow halves the picture under both.
void DrawCompositionTextOutlined(uint8_t* picture, const CompositionFont& font, const char16_t* text, int x, int y);

// A 5 x 5 filter's kernel: weights for the first 24 cells of the window in row order (the
// bottom-right cell takes no part) and the divisor of the weighted sum. Cleared, it blackens.
constexpr int COMPOSITION_FILTER_WEIGHTS = 24;
struct CompositionFilterKernel {
    int32_t weights[COMPOSITION_FILTER_WEIGHTS] = {};
    int32_t divisor = 0;
};
// Filters the R, G and B of a picture of the canvas's reference size: each pixel becomes the
// weighted sum of its 5 x 5 window (centred on it, edges repeated) over the divisor, kept to 0..255.
void FilterCompositionPicture(uint8_t* picture, const CompositionFilterKernel& kernel);

// The FreeType library of the compositions, made on first use (null when it cannot be made).
FT_Library CompositionFreeTypeLibrary();
