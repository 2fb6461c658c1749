// Cutting a font strip into glyphs and packing them into texture pages, without a device.
#include <cstdio>
#include <cstring>
#include <string>

#include "screens2d/image_font.h"

namespace {

// Which columns of the strip carry ink: any alpha, or (without alpha) any pixel that differs
// from the colour key in one of its four bytes.
std::vector<uint8_t> InkedColumns(const CImageFont& font, const uint8_t* rgba, int width, int height, bool byAlpha)
{
    std::vector<uint8_t> inked((size_t)width, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + (size_t)y * width * 4;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + (size_t)x * 4;
            if (byAlpha) {
                inked[x] |= p[3] != 0;
            } else {
                inked[x] |= p[0] != font.colourKey[0] || p[1] != font.colourKey[1] || p[2] != font.colourKey[2]
                    || p[3] != font.colourKey[3];
            }
        }
    }
    return inked;
}

// The next run of inked columns from x on: its first column, and x moved past it.
int NextRun(const std::vector<uint8_t>& inked, int width, int* x)
{
    while (*x < width && !inked[*x]) {
        ++*x;
    }
    const int start = *x;
    while (*x < width && inked[*x]) {
        ++*x;
    }
    return start;
}

// A row of a page is at most 255 columns: a wider glyph would never fit a row and the packing
// would write past the page.
int CutToGlyphWidth(int columns, const std::string& what)
{
    if (columns <= IMAGE_FONT_MAX_GLYPH_WIDTH)
        return columns;
    fprintf(stderr, "image font: %s is %d columns wide, cut to %d\n", what.c_str(), columns,
        IMAGE_FONT_MAX_GLYPH_WIDTH);
    return IMAGE_FONT_MAX_GLYPH_WIDTH;
}

// One glyph per character, each run of inked columns continuing where the previous ended;
// characters past the last run get zero-width glyphs at the right edge.
// A run past the named glyphs is the space's advance: a space of a few columns, made for small
// pixel fonts, leaves no gap between the words of a font whose letters are 36 pixels high and
// more, as wide as the gaps their round letters leave, so such a font's strip carries a space
// that fits its letters. A strip without that run leaves the space width as it was.
void CutGlyphs(CImageFont* font, const std::vector<uint8_t>& inked, int width, int count)
{
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const int start = NextRun(inked, width, &x);
        font->glyphs[i].sourceX = start;
        font->glyphs[i].width = CutToGlyphWidth(x - start, "glyph " + std::to_string(i));
    }
    const int space = NextRun(inked, width, &x);
    if (x > space)
        font->spaceWidth = CutToGlyphWidth(x - space, "the space");
}

// Copies the strip's columns [from, to) into the page at (0, top); without alpha, pixels of the
// key colour become transparent black.
void CopySlice(const CImageFont& font, const uint8_t* rgba, int width, int height, bool byAlpha, int from, int to,
    int top, uint8_t* page)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = rgba + ((size_t)y * width + from) * 4;
        uint8_t* target = page + ((size_t)(top + y) * IMAGE_FONT_PAGE_SIZE) * 4;
        if (byAlpha) {
            memcpy(target, source, (size_t)(to - from) * 4);
            continue;
        }
        for (int x = 0; x < to - from; ++x) {
            const uint8_t* p = source + x * 4;
            const bool key = p[0] == font.colourKey[0] && p[1] == font.colourKey[1] && p[2] == font.colourKey[2];
            if (!key) {
                memcpy(target + x * 4, p, 4);
            }
        }
    }
}

} // namespace

std::vector<ImageFontPage> CutAndPackImageFont(CImageFont* font, const uint8_t* rgba, int width, int height,
    bool byAlpha, int maxPages)
{
    std::vector<ImageFontPage> pages;
    memset(font->glyphs, 0, sizeof(font->glyphs));
    memset(font->characterMap, 0, sizeof(font->characterMap));
    font->lastPage = -1;
    const int count = font->characters != nullptr ? (int)strlen(font->characters) : 0;
    for (int i = 0; i < count; ++i) {
        font->characterMap[(unsigned char)font->characters[i]] = i;
    }
    // A strip taller than a page would be copied past the page's last row.
    if (rgba == nullptr || width <= 0 || height <= 0 || height > IMAGE_FONT_MAX_HEIGHT || maxPages <= 0) {
        if (rgba != nullptr) {
            fprintf(stderr, "image font: a strip of %d x %d pixels cannot be cut (at most %d rows): the font is empty\n",
                width, height, IMAGE_FONT_MAX_HEIGHT);
        }
        for (int i = 0; i < count; ++i) {
            font->glyphs[i].slot = font->firstSlot;
        }
        return pages;
    }
    CutGlyphs(font, InkedColumns(*font, rgba, width, height, byAlpha), width, count);

    const size_t pageBytes = (size_t)IMAGE_FONT_PAGE_SIZE * IMAGE_FONT_PAGE_SIZE * 4;
    pages.emplace_back(pageBytes, 0);
    int top = 0;
    bool full = false;
    int next = 0;
    while (next < count) {
        const int first = next;
        const int left = font->glyphs[first].sourceX;
        if (full) {
            // No page left: the rest of the characters get no glyph, rather than pages in the
            // slots of whatever lies after the font.
            fprintf(stderr, "image font: more than %d pages; %d characters from glyph %d are left out\n", maxPages,
                count - first, first);
            for (int i = first; i < count; ++i) {
                font->glyphs[i] = { font->glyphs[i].sourceX, 0, 0, 0, font->firstSlot };
            }
            break;
        }
        int right = left;
        while (next < count && font->glyphs[next].sourceX + font->glyphs[next].width - left < IMAGE_FONT_PAGE_SIZE) {
            ImageFontGlyph& glyph = font->glyphs[next];
            glyph.atlasX = glyph.sourceX - left;
            glyph.atlasY = top;
            glyph.slot = font->firstSlot + (int)pages.size() - 1;
            if (glyph.sourceX + glyph.width > right) {
                right = glyph.sourceX + glyph.width;
            }
            ++next;
        }
        CopySlice(*font, rgba, width, height, byAlpha, left, right, top, pages.back().data());
        top += height + 1;
        if (top + height > IMAGE_FONT_PAGE_SIZE) {
            if ((int)pages.size() < maxPages) {
                pages.emplace_back(pageBytes, 0);
                top = 0;
            } else {
                full = true;
            }
        }
    }
    font->lastPage = (int)pages.size() - 1;
    return pages;
}
