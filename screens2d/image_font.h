// Bitmap fonts: one strip of glyphs side by side, cut into glyphs and packed into 256 x 256
// texture pages in consecutive texture slots; each glyph is drawn as one coloured screen quad.
#pragma once

#include <cstdint>
#include <vector>

struct CRenderContext;

// One glyph: where it lies in the strip and in its page.
struct ImageFontGlyph {
    int sourceX;  // first column in the strip
    int width;    // columns
    int atlasX;   // column in its page
    int atlasY;   // row in its page
    int slot;     // texture slot of its page
};
static_assert(sizeof(ImageFontGlyph) == 20, "ImageFontGlyph is five ints");

constexpr int IMAGE_FONT_PAGE_SIZE = 256;
constexpr int IMAGE_FONT_MAX_CHARACTERS = 256;
constexpr int IMAGE_FONT_MAX_GLYPH_WIDTH = 255;
constexpr int IMAGE_FONT_MAX_HEIGHT = 256;
// Pages a font may fill from a picture file, and from a caller's pixel buffer.
constexpr int IMAGE_FONT_MAX_PAGES = 17;
constexpr int IMAGE_FONT_MAX_PAGES_FROM_PIXELS = 16;

struct CImageFont {
    CRenderContext* context;
    uint8_t* pixels;  // the strip while it is being loaded
    int imageWidth;
    int imageHeight;  // height of the strip and of every glyph
    int firstSlot;    // page k lies in slot firstSlot + k
    int lastPage;     // pages 0 .. lastPage; -1 when the font holds none
    int spacing;      // added after every glyph
    int spaceWidth;   // advance of the space character: 4, or the run a strip holds past its glyphs
    char* characters; // character i names glyph i
    ImageFontGlyph glyphs[IMAGE_FONT_MAX_CHARACTERS];
    int colourKey[4]; // r, g, b, a: separator colour of strips without alpha channel
    float alpha;      // alpha of every glyph drawn
    float widthDivisor;
    int characterMap[256]; // character code to glyph index

    CImageFont();
    ~CImageFont();
    CImageFont(const CImageFont&) = delete;
    CImageFont& operator=(const CImageFont&) = delete;

    void SetContext(CRenderContext* renderContext) { context = renderContext; }
    void SetColorKey(int r, int g, int b, int a);
    void SetSpacing(int value) { spacing = value; }
    void SetSpaceWidth(int value) { spaceWidth = value; }
    void SetAlpha(float value) { alpha = value; }

    // Reads the PNG strip, cuts and packs its glyphs and uploads the pages. characters null:
    // the codes 33 to 255. A picture that does not load gives an empty font.
    void Load(const char* path, const char* characterString, int first);
    // The same over a caller's RGBA buffer (malloc'ed), always by alpha; the font frees it.
    void LoadFromPixels(uint8_t* rgba, int width, int height, const char* characterString, int first);

    int GetGlyphIndex(unsigned char character) const { return characterMap[character]; }
    int GetTextWidth(const char* text) const;
    // How many leading characters of the text fit in the width (in the font's own pixels), as
    // GetTextWidth measures them.
    int FittingLength(const char* text, float width) const;

    void DrawText(float x, float y, const char* text, float scale, float r, float g, float b);
    void DrawTextCentered(float x, float y, const char* text, float scale, float r, float g, float b);
    void DrawTextUnscaled(int x, int y, const char* text, float r, float g, float b);
    void DrawTextCenteredUnscaled(int x, int y, const char* text, float r, float g, float b);
    // Only the first trunc(width x fraction) columns of the text.
    void DrawTextPartial(int x, int y, const char* text, float r, float g, float b, float fraction);
    void DrawTextPartialCentered(int x, int y, const char* text, float r, float g, float b, float fraction);
    int DrawChar(int x, int y, char character, float r, float g, float b);
    float DrawCharScaled(float x, float y, char character, float scale, float r, float g, float b);
    // Draws the glyph only while pen < limit, cut at the limit; returns the full glyph width.
    int DrawCharClipped(int x, int y, int pen, int limit, char character, float r, float g, float b);

    // Frees the texture pages.
    void Release();

private:
    // The pen's advance over one character.
    float Advance(char character) const;
    void LoadStrip(uint8_t* rgba, int width, int height, bool byAlpha, const char* characterString, int first,
        int maxPages, const char* name);
    void SetCharacters(const char* characterString);
    void DrawGlyphQuad(const ImageFontGlyph& glyph, float x, float y, float w, float h, float columns, float r,
        float g, float b);
};

// A text an image font was asked to draw (by DrawText, DrawTextUnscaled, DrawTextPartial and
// their centred forms), for a caller that wants to know what the screens wrote where.
struct ImageFontTextDraw {
    const CImageFont* font;
    const char* text;
    float x, y;          // top-left corner in pixels
    float width, height; // the text's advance width and the font's height, both scaled
    float r, g, b, alpha;
};
// Told of every text drawn while it is set; null (the default) when nobody listens.
extern void (*g_ImageFontTextObserver)(const ImageFontTextDraw& draw);

// One 256 x 256 RGBA page of a font.
using ImageFontPage = std::vector<uint8_t>;

// The cut-and-pack step of loading, without a device: from the font's characters, cuts one
// glyph per character out of the strip (a column belongs to a glyph when any pixel has alpha,
// or, without byAlpha, when not every pixel equals the colour key), packs the glyphs row by row
// into at most maxPages pages, and fills the glyphs, the character map and lastPage. A strip
// that is empty or taller than a page gives no pages and zero-width glyphs (with one line on
// stderr, unless rgba is null: the caller tells why). One more run of columns past the named
// glyphs sets the space width to its width (not packed). Returns the pages.
std::vector<ImageFontPage> CutAndPackImageFont(CImageFont* font, const uint8_t* rgba, int width, int height,
    bool byAlpha, int maxPages);

// The game's six fonts, their pictures, character strings and first slots.
extern CImageFont g_FontMain;
extern CImageFont g_FontFile;
extern CImageFont g_FontGame;
extern CImageFont g_FontBig;
extern CImageFont g_FontMenu0;
extern CImageFont g_FontMenu1;

struct ImageFontSource {
    CImageFont* font;
    const char* path;
    const char* characters;
    int firstSlot;
};
// In the order above.
extern const ImageFontSource g_ImageFontSources[6];
