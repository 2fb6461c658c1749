/*
 * Makes one coloured RGBA strip of letters from a TrueType face, set up either by a definition
 * file or by single options. LoadDefinition parses into local values, passes them through
 * SetOption and calls LoadFace last, because the face metrics are computed from size and bold.
 * GenerateStrip then has RenderTextMask draw a coverage mask at twice the size, grows the outline
 * in it, colours shadow, ring and body, and averages 2 x 2 blocks. stripWidth and stripHeight
 * carry the mask's size between the two methods and end as the halved strip's size.
 */
#include "screens2d/font_atlas_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/png_reader.h"
#include "screens2d/face_file.h"
#include "scripts/definition_file.h"

namespace {

// Red sits in the lowest byte: 255 + 256 * 128 gives {255, 128, 0}. Bits above the 24th are
// ignored.
void Unpack(intptr_t value, int rgb[3])
{
    rgb[0] = (int)(value & 255), rgb[1] = (int)((value >> 8) & 255), rgb[2] = (int)((value >> 16) & 255);
}

// Fractions are cut off and v[3] is not used: {300, 127.9, -5} becomes 255 + 256 * 127 + 0 =
// 32767. Clamping keeps one channel from carrying into the next.
int Pack(const float v[4])
{
    auto channel = [](float c) { return c <= 0 ? 0 : c >= 255 ? 255 : (int)c; };
    return channel(v[0]) + 256 * channel(v[1]) + 65536 * channel(v[2]);
}

// The face's pen advance after one character, in 26.6.
FT_Pos Advance(const FT_Glyph_Metrics& m, long w, int bold, int boldWidth, unsigned char ch)
{
    // With horiAdvance 640 and w 8 the step is (640 + 1152) / 3 = 597, about 9.3 pixels. A glyph
    // without ink adds 384 in place of the width term, and a space gets ten more pixels. Both
    // passes of RenderTextMask must use this same step, or glyphs would leave their measured
    // places.
    FT_Pos step = (m.horiAdvance + (m.width != 0 ? w * 128 + 128 : 384)) / 3;
    if (bold != 0) step += boldWidth;
    if (ch == ' ') step += 640;
    return step;
}

} // namespace

// A size of -1 means none was given: LoadFace then leaves the face's size alone and GenerateStrip
// refuses to work.
CFont2DGenerator::CFont2DGenerator()
    : face(nullptr), library(nullptr), libraryFailed(0), ascent(0), descent(0), boldWidth(0), yScale(0), stripWidth(0),
      stripHeight(0), bodyTop{255, 255, 255}, bodyBottom{255, 255, 255}, outlineTop{0, 0, 0}, outlineBottom{0, 0, 0},
      shadowColumn(0), shadowRow(0), shadow(0), size(-1), outlineSteps(0), texture(nullptr), textureHeight(0),
      textureWidth(0), shadowAlpha(128), bold(0), textureImage{}
{
}

// The face goes before the library it was opened from. Only textureImage's pixels are owned; an
// address set through option 6 by a caller is not freed here.
CFont2DGenerator::~CFont2DGenerator()
{
    DoneFace();
    free(textureImage.pixels);
    if (library != nullptr) FT_Done_FreeType(library);
}

// Does nothing when the library is already open. On failure the pointer is put back to null, which
// LoadFace and the destructor test.
int CFont2DGenerator::InitLibrary()
{
    if (library != nullptr) return 0;
    const FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
        library = nullptr;
        libraryFailed = 1;
    }
    return error;
}

// Options only store values. Size and bold reach the face's metrics at the next LoadFace, so they
// must be set before it. Options 0 and 7 write both ends of a gradient, so a single end has to be
// set after them.
void CFont2DGenerator::SetOption(intptr_t value, int option)
{
    switch (option) {
    case 0: Unpack(value, bodyTop), Unpack(value, bodyBottom); break;
    case 1: size = (int)value; break;
    case 2: Unpack(value, bodyTop); break;
    case 3: Unpack(value, bodyBottom); break;
    case 4: outlineSteps = (int)value; break;
    case 5:
        // A value of 3 * 65536 + 2 shifts the shadow by 3 rows and 2 columns of the doubled
        // picture. Setting the option also turns the shadow on, and no option turns it off.
        shadowRow = (int)((value >> 16) & 0xFFFF);
        shadowColumn = (int)(value & 0xFFFF);
        shadow = 1;
        break;
    // Only the address is kept: the pixels must stay alive until GenerateStrip has read them.
    case 6: texture = (const uint8_t*)value; break;
    case 7: Unpack(value, outlineTop), Unpack(value, outlineBottom); break;
    case 8: Unpack(value, outlineTop); break;
    case 9: Unpack(value, outlineBottom); break;
    case 10: bold = (int)value; break;
    case 11:
        textureWidth = (int)((value >> 16) & 0xFFFF);
        textureHeight = (int)(value & 0xFFFF);
        break;
    case 12: shadowAlpha = (int)value; break;
    default: break;
    }
}

void CFont2DGenerator::LoadDefinition(const char* path)
{
    // Values not given read as -1, FORCE as 128.
    float bodyColour[4] = {-1, -1, -1, -1}, bodyUp[4] = {-1, -1, -1, -1}, bodyDown[4] = {-1, -1, -1, -1};
    float lineColour[4] = {-1, -1, -1, -1}, lineUp[4] = {-1, -1, -1, -1}, lineDown[4] = {-1, -1, -1, -1};
    int bodySize = -1, boldValue = -1, shadowX = -1, shadowY = -1, force = 128, lineSize = -1;
    char* bitmap = nullptr;
    char* name = nullptr;
    int one = 1;
    // COLOR, UP, DOWN and SIZE appear twice, with the body's targets under BODY and the outline's
    // under OUTLINE. SHADOW and SHADOW_X write the same variable.
    const DefinitionKeyword table[] = {
        {DEFKEY_BLOCK, "DATA", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_SUBBLOCK, "BODY", nullptr, &one, nullptr, nullptr, nullptr},
        {DEFKEY_VEC4, "COLOR", nullptr, nullptr, nullptr, bodyColour, nullptr},
        {DEFKEY_VEC4, "UP", nullptr, nullptr, nullptr, bodyUp, nullptr},
        {DEFKEY_VEC4, "DOWN", nullptr, nullptr, nullptr, bodyDown, nullptr},
        {DEFKEY_INT, "SIZE", nullptr, &bodySize, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "BOLD", nullptr, &boldValue, nullptr, nullptr, nullptr},
        {DEFKEY_STRING, "BITMAP", &bitmap, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_STRING, "NAME", &name, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "SHADOW_X", nullptr, &shadowX, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "SHADOW", nullptr, &shadowX, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "SHADOW_Y", nullptr, &shadowY, nullptr, nullptr, nullptr},
        {DEFKEY_INT, "FORCE", nullptr, &force, nullptr, nullptr, nullptr},
        {DEFKEY_SUBBLOCK_END, "BODY", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_SUBBLOCK, "OUTLINE", nullptr, &one, nullptr, nullptr, nullptr},
        {DEFKEY_VEC4, "COLOR", nullptr, nullptr, nullptr, lineColour, nullptr},
        {DEFKEY_VEC4, "UP", nullptr, nullptr, nullptr, lineUp, nullptr},
        {DEFKEY_VEC4, "DOWN", nullptr, nullptr, nullptr, lineDown, nullptr},
        {DEFKEY_INT, "SIZE", nullptr, &lineSize, nullptr, nullptr, nullptr},
        {DEFKEY_SUBBLOCK_END, "OUTLINE", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_BLOCK_END, "DATA", nullptr, nullptr, nullptr, nullptr, nullptr},
        {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    ReadDefinitionFile(table, path);

    // The red component alone tells whether a colour was given. COLOR goes first because it sets
    // both ends; applied later it would wipe out UP and DOWN.
    if (lineColour[0] >= 0) SetOption(Pack(lineColour), 7);
    if (lineUp[0] >= 0) SetOption(Pack(lineUp), 8);
    if (lineDown[0] >= 0) SetOption(Pack(lineDown), 9);
    // Without an outline SIZE this stores -1, and the ring loop in GenerateStrip runs no step.
    SetOption(lineSize, 4);
    if (shadowX >= 0) {
        // One shadow value serves both directions: 3 alone gives 3 * 65536 + 3 = 196611. The limit
        // of 0xFFFF keeps each offset in its 16 bits, and the 64-bit type keeps the product from
        // overflowing an int.
        const int64_t rows = std::min(shadowX, 0xFFFF), columns = shadowY >= 0 ? std::min(shadowY, 0xFFFF) : rows;
        SetOption((intptr_t)(rows * 65536 + columns), 5);
        SetOption(force, 12);
    }
    if (bodyColour[0] >= 0) SetOption(Pack(bodyColour), 0);
    if (bodyUp[0] >= 0) SetOption(Pack(bodyUp), 2);
    if (bodyDown[0] >= 0) SetOption(Pack(bodyDown), 3);
    SetOption(bodySize, 1);
    SetOption(boldValue, 10);
    if (bitmap != nullptr) {
        // textureImage goes on owning the picture, since option 6 stores just the address; it is
        // freed by the next BITMAP or by the destructor.
        free(textureImage.pixels);
        textureImage = Image{};
        LoadPngFile(bitmap, &textureImage, 0);
        // Option 11 packs both sides into 16 bits each, so a larger picture is refused. One of 256
        // x 64 is passed as 256 * 65536 + 64 = 16777280.
        if (textureImage.pixels != nullptr && textureImage.width <= 0xFFFF && textureImage.height <= 0xFFFF) {
            SetOption((intptr_t)textureImage.pixels, 6);
            SetOption((intptr_t)((int64_t)textureImage.width * 65536 + textureImage.height), 11);
        } else {
            fprintf(stderr, "CFont2DGenerator: texture %s cannot be read\n", bitmap);
        }
    }
    // Must follow options 1 and 10, whose values LoadFace uses for the character size and
    // boldWidth.
    LoadFace(name != nullptr ? name : "");
    free(bitmap);
    free(name);
}

// Replaces the current face. When the new one does not open, face stays null and RenderTextMask
// returns null.
void CFont2DGenerator::LoadFace(const char* path)
{
    printf("CFont2DGenerator::load(%s)", path);
    fflush(stdout);
    DoneFace();
    if (library == nullptr) InitLibrary();
    const FT_Error error = library != nullptr ? OpenFaceFile(library, path, &face) : 1;
    if (error != 0) {
        face = nullptr;
        fprintf(stderr, "ERROR: Could not load face: %s  (error# %d)\n", path, error);
        return;
    }
    // The unit is 1/64 point, and a resolution of 0 means 72 dpi, where a point is a pixel. Size
    // 24 gives 3072, that is 48 pixels: twice the size, which GenerateStrip halves again.
    if (size > 0 && size < 4096) FT_Set_Char_Size(face, size * 128, 0, 0, 0);
    yScale = (int)face->size->metrics.y_scale;
    // The product is in 1/64 pixel, and adding 63 before the shift rounds up: 2000 (31.25 pixels)
    // becomes 32. The mask's top row is measured from this ascent.
    ascent = (int)((FT_MulFix(face->bbox.yMax, yScale) + 63) >> 6);
    descent = (int)((FT_MulFix(face->bbox.yMin, yScale) + 63) >> 6);
    // Taken after the size is set, as y_ppem depends on it. With 48 pixels per em and bold 5 this
    // is 48 * 6.4 * 5 / 10 = 153, about 2.4 pixels.
    boldWidth = (int)(face->size->metrics.y_ppem * 6.4 * bold / 10);
}

void CFont2DGenerator::DoneFace()
{
    if (face != nullptr) FT_Done_Face(face);
    face = nullptr;
}

// Works in two passes over the text: the first measures the ink to size the mask, the second draws
// into it. A glyph that does not load is skipped in both and moves the pen in neither.
uint8_t* CFont2DGenerator::RenderTextMask(const char* text)
{
    if (face == nullptr || text == nullptr) return nullptr;
    // The bounds start the wrong way round so that the first glyph replaces them; left > right
    // afterwards means nothing was measured.
    long left = 2024, right = -2024, bottom = 2024;
    const long top = ascent;
    FT_Pos pen = 0;
    for (const char* c = text; *c; c++) {
        const unsigned char ch = (unsigned char)*c;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        const long w = (long)std::ceil(m.width / 64.0);
        left = std::min(left, m.horiBearingX / 64 + pen / 64);
        right = std::max(right, m.horiBearingX / 64 + pen / 64 + w);
        bottom = std::min(bottom, m.horiBearingY / 64 - (long)std::ceil(m.height / 64.0));
        pen += Advance(m, w, bold, boldWidth, ch);
    }
    if (left > right) left = right = 0;
    // The two extra columns leave one free on each side of the ink. With left 1, right 40 and the
    // pen at 42 the width is 43, made even as 44 because GenerateStrip averages pairs. A shadow
    // widens the mask by its offsets so that the shifted copy fits.
    long W = std::max(right, pen / 64) - left + 2, H = top - bottom + 1;
    if (shadow) W += shadowColumn, H += shadowRow;
    W += W & 1, H += H & 1;
    if (!ImageSizeAllowed(W, H)) {
        fprintf(stderr, "CFont2DGenerator: a mask of %ld x %ld refused\n", W, H);
        return nullptr;
    }
    uint8_t* mask = (uint8_t*)calloc((size_t)W * H, 1);
    if (mask == nullptr) return nullptr;
    // Moves the leftmost ink to column 1, whatever its bearing.
    pen = -left * 64;
    for (const char* c = text; *c; c++) {
        const unsigned char ch = (unsigned char)*c;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics m = face->glyph->metrics;
        const long w = (long)std::ceil(m.width / 64.0);
        // The copy below reads one byte a pixel, so other bitmap modes are left out.
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& b = face->glyph->bitmap;
            // At the pen plus the bearing, as measured: the first glyph starts at column 1. At the
            // pen alone a first glyph with a positive bearing would start left of the mask and lose
            // its first columns, and glyphs would not lie where the mask's width was measured.
            const long row0 = ascent - m.horiBearingY / 64, col0 = pen / 64 + m.horiBearingX / 64 + 1;
            for (unsigned r = 0; r < b.rows; r++) {
                const long y = row0 + r;
                if (y < 0 || y >= H) continue;
                for (unsigned k = 0; k < b.width; k++) {
                    const long x = col0 + k;
                    if (x >= 0 && x < W) mask[y * W + x] = b.buffer[(long)r * b.pitch + k];
                }
            }
        }
        pen += Advance(m, w, bold, boldWidth, ch);
    }
    // Each pass smears the ink one column to the right, and boldWidth 153 gives two passes. Going
    // from right to left adds the neighbour's old value: 200, 0, 0 becomes 200, 200, 0 and then
    // 200, 255, 200. From left to right, one pass would drag the ink along the whole row.
    if (bold != 0)
        for (int t = 0; t < boldWidth / 64; t++)
            for (long y = 0; y < H; y++)
                for (long j = W - 1; j >= 1; j--) mask[y * W + j] = (uint8_t)std::min(255, mask[y * W + j] + mask[y * W + j - 1]);
    stripWidth = (int)W;
    stripHeight = (int)H;
    return mask;
}

uint8_t* CFont2DGenerator::GenerateStrip()
{
    if (size <= 0) {
        fprintf(stderr, "CFont2DGenerator: no size given, no strip made\n");
        return nullptr;
    }
    // Two spaces after every character keep the letters apart, leaving room for the outline and
    // the shadow.
    std::string text;
    for (int c = 33; c <= 255; c++) text += (char)c, text += "  ";
    uint8_t* mask = RenderTextMask(text.c_str());
    if (mask == nullptr) return nullptr;
    const int W = stripWidth, H = stripHeight;
    // From here the mask has three values: 255 for body, 128 for ring, 0 for empty. Soft edges
    // come back through the averaging at the end.
    for (size_t i = 0; i < (size_t)W * H; i++) mask[i] = mask[i] > 120 ? 255 : 0;
    // Past the mask's size the ring has reached the border: further steps change nothing.
    const int steps = std::min(outlineSteps, W + H);
    std::vector<uint8_t> next((size_t)W * H);
    for (int s = 0; s < steps; s++) {
        // Results go to a second buffer, so a step grows the ring by exactly one pixel; written in
        // place, it would spread along the scan. The border stays empty because its pixels lack a
        // neighbour.
        std::fill(next.begin(), next.end(), 0);
        for (int y = 1; y + 1 < H; y++)
            for (int x = 1; x + 1 < W; x++) {
                const size_t i = (size_t)y * W + x;
                if (mask[i] == 255) next[i] = 255;
                else if (mask[i - 1] || mask[i + 1] || mask[i - W] || mask[i + W]) next[i] = 128;
            }
        memcpy(mask, next.data(), next.size());
    }
    std::vector<uint8_t> picture((size_t)W * H * 4, 0);
    // Drawn first, so that body and ring cover it. The shadow is black, takes the shape of both
    // and carries shadowAlpha as its alpha.
    if (shadow)
        for (int i = shadowRow; i < H; i++)
            for (int j = shadowColumn; j < W; j++)
                if (mask[(size_t)(i - shadowRow) * W + (j - shadowColumn)] != 0) picture[((size_t)i * W + j) * 4 + 3] = (uint8_t)shadowAlpha;
    const bool textured = texture != nullptr && textureWidth > 0 && textureHeight > 0;
    for (int i = 0; i < H; i++) {
        int body[3], line[3];
        for (int ch = 0; ch < 3; ch++) {
            // The gradient spans the strip's height, not each letter's: from 0 to 255 over 50
            // rows, row 49 gets 255 * 49 / 50 = 249.
            body[ch] = bodyTop[ch] + (bodyBottom[ch] - bodyTop[ch]) * i / H;
            line[ch] = outlineTop[ch] + (outlineBottom[ch] - outlineTop[ch]) * i / H;
        }
        for (int j = 0; j < W; j++) {
            const uint8_t m = mask[(size_t)i * W + j];
            uint8_t* p = &picture[((size_t)i * W + j) * 4];
            if (m == 255) {
                // The texture repeats in both directions, counted in pixels of the doubled
                // picture.
                const uint8_t* t = textured ? texture + ((size_t)(i % textureHeight) * textureWidth + j % textureWidth) * 4 : nullptr;
                for (int ch = 0; ch < 3; ch++) p[ch] = (uint8_t)(t ? t[ch] : body[ch]);
                p[3] = 255;
            } else if (m == 128) {
                for (int ch = 0; ch < 3; ch++) p[ch] = (uint8_t)line[ch];
                p[3] = 255;
            }
        }
    }
    free(mask);
    const int w = W / 2, h = H / 2;
    uint8_t* strip = (uint8_t*)malloc((size_t)std::max(w, 1) * std::max(h, 1) * 4);
    if (strip == nullptr) return nullptr;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int ch = 0; ch < 4; ch++) {
                // All four channels are averaged alike: one opaque white pixel among three empty
                // ones gives 63 in colour and alpha.
                const int sum = picture[((size_t)(2 * y) * W + 2 * x) * 4 + ch] + picture[((size_t)(2 * y) * W + 2 * x + 1) * 4 + ch] +
                                picture[((size_t)(2 * y + 1) * W + 2 * x) * 4 + ch] + picture[((size_t)(2 * y + 1) * W + 2 * x + 1) * 4 + ch];
                strip[((size_t)y * w + x) * 4 + ch] = (uint8_t)(sum / 4);
            }
    // Replaces the mask's size with that of the returned strip.
    stripWidth = w;
    stripHeight = h;
    return strip;
}
