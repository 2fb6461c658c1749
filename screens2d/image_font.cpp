// Loading, measuring, drawing and releasing image fonts.
#include "screens2d/image_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "renderer/render_context.h"

// Called once for a whole text, before its glyphs are drawn; DrawChar and the other
// single-character calls do not report.
void (*g_ImageFontTextObserver)(const ImageFontTextDraw& draw) = nullptr;

static void TellObserver(const CImageFont& font, const char* text, float x, float y, float scale, float r, float g,
    float b)
{
    if (g_ImageFontTextObserver != nullptr) {
        g_ImageFontTextObserver(ImageFontTextDraw { &font, text, x, y, (float)font.GetTextWidth(text) * scale,
            (float)font.imageHeight * scale, r, g, b, font.alpha });
    }
}

// lastPage -1 lets Release free nothing before a load. The zeroed characterMap sends every code to
// glyph 0, and widthDivisor must not be zero, as widths are divided by it.
CImageFont::CImageFont()
    : context(nullptr), pixels(nullptr), imageWidth(0), imageHeight(0), firstSlot(0), lastPage(-1), spacing(1),
      spaceWidth(4), characters(nullptr), glyphs{}, colourKey{ 0, 0, 0, 0 }, alpha(1.0f), widthDivisor(1.0f),
      characterMap{}
{
}

// The page textures are not freed here; Release does that and needs the context.
CImageFont::~CImageFont()
{
    free(characters);
}

// Only stores the key: a strip already cut is not cut again, so set it before loading.
void CImageFont::SetColorKey(int r, int g, int b, int a)
{
    colourKey[0] = r;
    colourKey[1] = g;
    colourKey[2] = b;
    colourKey[3] = a;
}

// Without a string the font takes codes 33 to 255 in order, the same 223 characters that
// CFont2DGenerator::GenerateStrip draws. The old string is freed first, so the argument must not
// be the font's own characters.
void CImageFont::SetCharacters(const char* characterString)
{
    free(characters);
    characters = (char*)malloc(IMAGE_FONT_MAX_CHARACTERS + 1);
    if (characterString == nullptr) {
        for (int code = 33; code <= 255; ++code) {
            characters[code - 33] = (char)code;
        }
        characters[255 - 33 + 1] = 0;
        return;
    }
    const size_t length = strlen(characterString);
    if (length > IMAGE_FONT_MAX_CHARACTERS) {
        fprintf(stderr, "image font: %zu characters, only the first %d are used\n", length,
            IMAGE_FONT_MAX_CHARACTERS);
    }
    const size_t kept = length < IMAGE_FONT_MAX_CHARACTERS ? length : IMAGE_FONT_MAX_CHARACTERS;
    memcpy(characters, characterString, kept);
    characters[kept] = 0;
}

// Takes over rgba, which must come from malloc and is freed before returning. A null strip gives a
// font of height 0. Without a context the strip is still cut, but no page is uploaded.
void CImageFont::LoadStrip(uint8_t* rgba, int width, int height, bool byAlpha, const char* characterString,
    int first, int maxPages, const char* name)
{
    firstSlot = first;
    SetCharacters(characterString);
    pixels = rgba;
    imageWidth = rgba != nullptr ? width : 0;
    imageHeight = rgba != nullptr ? height : 0;
    if (rgba == nullptr) {
        fprintf(stderr, "image font: %s did not load: the font is empty\n", name);
    }
    std::vector<ImageFontPage> pages = CutAndPackImageFont(this, rgba, imageWidth, imageHeight, byAlpha, maxPages);
    if (context != nullptr) {
        for (size_t k = 0; k < pages.size(); ++k) {
            // Page k goes to slot firstSlot + k, the numbering Release relies on.
            context->CreateSquareTextureInSlot(firstSlot + (int)k, IMAGE_FONT_PAGE_SIZE, pages[k].data(),
                IMAGE_FONT_PAGE_SIZE, 1);
        }
    }
    free(pixels);
    pixels = nullptr;
}

void CImageFont::Load(const char* path, const char* characterString, int first)
{
    // Starts empty, so a picture that does not load reaches LoadStrip as null pixels.
    Image image = {};
    LoadPngFile(path, &image, 0);
    if (image.pixels != nullptr && image.singleChannel) {
        // A grey picture: one byte a pixel, widened to opaque RGBA; cut as RGBA it would be read
        // four times past its end.
        const size_t count = (size_t)image.width * image.height;
        uint8_t* wide = (uint8_t*)malloc(count * 4);
        // A grey of 90 becomes 90, 90, 90, 255.
        for (size_t i = 0; i < count; ++i) {
            memset(wide + i * 4, image.pixels[i], 3);
            wide[i * 4 + 3] = 255;
        }
        free(image.pixels);
        image.pixels = wide;
        image.singleChannel = 0;
    }
    LoadStrip(image.pixels, image.width, image.height, image.hasAlpha != 0, characterString, first,
        IMAGE_FONT_MAX_PAGES, path);
}

// Ownership of rgba passes to LoadStrip, so the caller must not free it.
void CImageFont::LoadFromPixels(uint8_t* rgba, int width, int height, const char* characterString, int first)
{
    LoadStrip(rgba, width, height, true, characterString, first, IMAGE_FONT_MAX_PAGES_FROM_PIXELS, "pixel buffer");
}

// A glyph 13 wide with divisor 2 and spacing 1 advances 7.5. Spaces use spaceWidth as it is,
// without divisor or spacing. The unsigned cast keeps codes above 127 from becoming negative
// indexes.
float CImageFont::Advance(char character) const
{
    if (character == ' ')
        return (float)spaceWidth;
    return (float)glyphs[characterMap[(unsigned char)character]].width / widthDivisor + (float)spacing;
}

// Fractions are summed and cut once at the end: two advances of 7.5 give 15, not 14. The spacing
// after the last glyph is included.
int CImageFont::GetTextWidth(const char* text) const
{
    if (text == nullptr) {
        return 0;
    }
    float width = 0.0f;
    for (const char* c = text; *c != 0; ++c) {
        width += Advance(*c);
    }
    return (int)width;
}

// Cuts the running sum to an int as GetTextWidth does, so both agree on what fits. With advances
// of 7 and a width of 20 the sums are 7, 14, 21, and the result is 2.
int CImageFont::FittingLength(const char* text, float width) const
{
    if (text == nullptr)
        return 0;
    float used = 0.0f;
    int n = 0;
    for (; text[n] != 0; n++) {
        used += Advance(text[n]);
        if ((float)(int)used > width)
            break;
    }
    return n;
}

// One glyph as its own draw: its page bound, blending on around one alpha quad that shows the
// glyph's first `columns` columns.
void CImageFont::DrawGlyphQuad(const ImageFontGlyph& glyph, float x, float y, float w, float h, float columns,
    float r, float g, float b)
{
    const float page = (float)IMAGE_FONT_PAGE_SIZE;
    context->BindTexture(glyph.slot);
    context->SetState(6, 1);
    // Texture coordinates are fractions of the page. Fewer columns than the glyph's width move
    // only the right edge, while all imageHeight rows are used.
    context->DrawQuad2DAlpha(x, y, w, h, (float)glyph.atlasX / page, (float)glyph.atlasY / page,
        ((float)glyph.atlasX + columns) / page, (float)(glyph.atlasY + imageHeight) / page, r, g, b, alpha);
    // The state is set to 0, not put back to what it was before the call.
    context->SetState(6, 0);
}

// The pen moves by Advance times scale, so the drawn text matches GetTextWidth times scale up to
// rounding.
void CImageFont::DrawText(float x, float y, const char* text, float scale, float r, float g, float b)
{
    if (text == nullptr || context == nullptr) {
        return;
    }
    TellObserver(*this, text, x, y, scale, r, g, b);
    float pen = x;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == ' ') {
            pen += (float)spaceWidth * scale;
            continue;
        }
        const ImageFontGlyph& glyph = glyphs[characterMap[(unsigned char)*c]];
        const float w = (float)glyph.width * scale / widthDivisor;
        DrawGlyphQuad(glyph, pen, y, w, (float)imageHeight * scale, (float)glyph.width, r, g, b);
        pen += w + (float)spacing * scale;
    }
}

// The left edge is cut to a whole pixel: x 100 with a width of 33 starts at 83, not 83.5.
void CImageFont::DrawTextCentered(float x, float y, const char* text, float scale, float r, float g, float b)
{
    DrawText((float)(int)(x - (float)GetTextWidth(text) * scale * 0.5f), y, text, scale, r, g, b);
}

// Draws at full glyph width, ignoring widthDivisor, and returns that width without spacing even
// when nothing can be drawn.
int CImageFont::DrawChar(int x, int y, char character, float r, float g, float b)
{
    const ImageFontGlyph& glyph = glyphs[characterMap[(unsigned char)character]];
    if (context != nullptr) {
        DrawGlyphQuad(glyph, (float)x, (float)y, (float)glyph.width, (float)imageHeight, (float)glyph.width, r, g, b);
    }
    return glyph.width;
}

// Returns the scaled width without spacing, which the caller has to add.
float CImageFont::DrawCharScaled(float x, float y, char character, float scale, float r, float g, float b)
{
    const ImageFontGlyph& glyph = glyphs[characterMap[(unsigned char)character]];
    const float w = (float)glyph.width * scale / widthDivisor;
    if (context != nullptr) {
        DrawGlyphQuad(glyph, x, y, w, (float)imageHeight * scale, (float)glyph.width, r, g, b);
    }
    return w;
}

int CImageFont::DrawCharClipped(int x, int y, int pen, int limit, char character, float r, float g, float b)
{
    const ImageFontGlyph& glyph = glyphs[characterMap[(unsigned char)character]];
    if (pen < limit && context != nullptr) {
        // With pen 15, limit 20 and width 8, five columns are shown. The same count sets the
        // quad's width and its texture range, so the glyph is cut, not squeezed. The full width is
        // still returned, to keep the caller's pen in step.
        const int shown = glyph.width < limit - pen ? glyph.width : limit - pen;
        DrawGlyphQuad(glyph, (float)x, (float)y, (float)shown, (float)imageHeight, (float)shown, r, g, b);
    }
    return glyph.width;
}

void CImageFont::DrawTextUnscaled(int x, int y, const char* text, float r, float g, float b)
{
    if (text == nullptr) {
        return;
    }
    if (context != nullptr) {
        TellObserver(*this, text, (float)x, (float)y, 1.0f, r, g, b);
    }
    for (const char* c = text; *c != 0; ++c) {
        if (*c == ' ') {
            x += spaceWidth;
        } else {
            x += DrawChar(x, y, *c, r, g, b) + spacing;
        }
    }
}

// GetTextWidth divides by widthDivisor and DrawChar does not, so the text is truly centred only
// while the divisor is 1.
void CImageFont::DrawTextCenteredUnscaled(int x, int y, const char* text, float r, float g, float b)
{
    DrawTextUnscaled(x - GetTextWidth(text) / 2, y, text, r, g, b);
}

void CImageFont::DrawTextPartial(int x, int y, const char* text, float r, float g, float b, float fraction)
{
    if (text == nullptr) {
        return;
    }
    // The limit is in pixels from the text's start: a width of 40 at fraction 0.25 shows 10.
    const int limit = (int)((float)GetTextWidth(text) * fraction);
    if (context != nullptr) {
        // The observer gets the whole text and its full width, whatever the fraction.
        TellObserver(*this, text, (float)x, (float)y, 1.0f, r, g, b);
    }
    int pen = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == ' ') {
            pen += spaceWidth;
            x += spaceWidth;
            continue;
        }
        const int advance = DrawCharClipped(x, y, pen, limit, *c, r, g, b) + spacing;
        // pen counts from the text's start for the limit and x is the screen position; both must
        // move by the same amount.
        pen += advance;
        x += advance;
    }
}

// Centres by the full text's width, so the letters stay in place as the fraction grows.
void CImageFont::DrawTextPartialCentered(int x, int y, const char* text, float r, float g, float b, float fraction)
{
    DrawTextPartial(x - GetTextWidth(text) / 2, y, text, r, g, b, fraction);
}

// Frees slots firstSlot to firstSlot + lastPage. Call it before loading into another first slot,
// since LoadStrip overwrites firstSlot. The glyphs keep their slot numbers, so the font must be
// loaded again before it draws.
void CImageFont::Release()
{
    if (context == nullptr) {
        return;
    }
    for (int k = 0; k <= lastPage; ++k) {
        context->FreeTexture(firstSlot + k);
    }
}
