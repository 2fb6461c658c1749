/*
 * Renders single characters and measures text through one FreeType face opened on first use. The
 * face also holds the current pixel size, so SetFaceSize must come before RenderGlyph or
 * TextAdvance, and its size stays in force until the next call.
 */
#include "tools/datagen/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/datagen/output.h"

namespace {

FT_Face Face()
{
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    if (!face) {
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, FacePath().c_str(), 0, &face) != 0)
            FailSource(FacePath(), 0, "FreeType cannot open the face");
    }
    return face;
}

}  // namespace

const std::string& FacePath()
{
    static const std::string path = RUVEX_DEJAVU_SANS;
    return path;
}

FaceMetrics SetFaceSize(int pixelSize, int pixelWidth)
{
    FT_Face face = Face();
    FT_Set_Pixel_Sizes(face, (FT_UInt)pixelWidth, (FT_UInt)pixelSize);
    // FreeType gives these in 1/64 pixel, and the shift rounds down: a descender of -300 becomes
    // -5.
    return {(int)(face->size->metrics.ascender >> 6), (int)(face->size->metrics.descender >> 6)};
}

bool RenderGlyph(unsigned codePoint, RasterGlyph* glyph)
{
    FT_Face face = Face();
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    glyph->width = (int)slot->bitmap.width;
    glyph->rows = (int)slot->bitmap.rows;
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    // Adding 32 rounds to the nearest pixel: 620/64 gives 10.
    glyph->advance = (int)((slot->advance.x + 32) >> 6);
    // The next load overwrites the slot, so the coverage is copied out, row by row because pitch
    // can exceed the width.
    glyph->coverage.assign((size_t)glyph->width * glyph->rows, 0);
    for (int y = 0; y < glyph->rows; y++)
        for (int x = 0; x < glyph->width; x++)
            glyph->coverage[(size_t)y * glyph->width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return true;
}

int TextAdvance(const std::string& latin1)
{
    int width = 0;
    RasterGlyph g;
    for (unsigned char c : latin1)
        if (RenderGlyph(c, &g))
            width += g.advance;
    return width;
}
