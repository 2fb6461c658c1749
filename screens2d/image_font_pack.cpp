// Cutting a font strip into glyphs and packing them into texture pages, without a device.
#include <cstdio>
#include <cstring>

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

// One glyph per character, each run of inked columns continuing where the previous ended;
// characters past the last run get zero-width glyphs at the right edge.
void CutGlyphs(CImageFont* font, const std::vector<uint8_t>& inked, int width, int count)
{
    int x = 0;
    for (int i = 0; i < count; ++i) {
        while (x < width && !inked[x]) {
            ++x;
        }
        const int start = x;
        while (x < width && inked[x]) {
            ++x;
        }
        int columns = x - start;
        // A row of a page is at most 255 columns: a wider glyph would never fit a row and the
        // packing would write past the page.
        if (columns > IMAGE_FONT_MAX_GLYPH_WIDTH) {
            fprintf(stderr, "image font: glyph %d is %d columns wide, cut to %d\n", i, columns,
                IMAGE_FONT_MAX_GLYPH_WIDTH);
            columns = IMAGE_FONT_MAX_GLYPH_WIDTH;
        }
        font->glyphs[i].sourceX = start;
        font->glyphs[i].width = columns;
    }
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
