// The cut-and-pack step of image fonts over arbitrary strip sizes, pixels and character strings.
// Input: flags (bit 0 alpha mode, bit 1 no string), width and height (16-bit little-endian,
// bounded), page limit, string length, the string, then a pixel pattern repeated over the strip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screens2d/image_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7) {
        return 0;
    }
    const bool byAlpha = data[0] & 1;
    const int width = (data[1] | data[2] << 8) % 4097;
    const int height = (data[3] | data[4] << 8) % 301;
    const int maxPages = data[5] % (IMAGE_FONT_MAX_PAGES + 1);
    size_t length = data[6];
    size_t at = 7;
    if (length > size - at) {
        length = size - at;
    }
    CImageFont font;
    font.firstSlot = 100;
    font.SetColorKey(data[0] >> 2 & 1 ? 255 : 0, 0, 0, data[0] >> 3 & 1 ? 255 : 0);
    if (!(data[0] & 2)) {
        font.characters = (char*)malloc(length + 1);
        for (size_t i = 0; i < length; ++i) {
            font.characters[i] = data[at + i] != 0 ? (char)data[at + i] : 'A';
        }
        font.characters[length] = 0;
    }
    at += length;
    std::vector<uint8_t> strip((size_t)width * height * 4);
    const size_t patternLength = size - at;
    for (size_t i = 0; i < strip.size() && patternLength > 0; ++i) {
        strip[i] = data[at + i % patternLength];
    }
    const std::vector<ImageFontPage> pages =
        CutAndPackImageFont(&font, strip.empty() ? nullptr : strip.data(), width, height, byAlpha, maxPages);

    // Every glyph lies inside its page and the page exists.
    if ((int)pages.size() > maxPages || font.lastPage != (int)pages.size() - 1) {
        abort();
    }
    const int count = font.characters != nullptr ? (int)strlen(font.characters) : 0;
    for (int i = 0; i < count; ++i) {
        const ImageFontGlyph& g = font.glyphs[i];
        if (g.width < 0 || g.width > IMAGE_FONT_MAX_GLYPH_WIDTH || g.sourceX < 0 || g.sourceX + g.width > width) {
            abort();
        }
        if (g.width > 0 && (g.atlasX < 0 || g.atlasX + g.width > IMAGE_FONT_PAGE_SIZE || g.atlasY < 0
            || g.atlasY + height > IMAGE_FONT_PAGE_SIZE || g.slot < font.firstSlot || g.slot > font.firstSlot + font.lastPage)) {
            abort();
        }
    }
    // The space is as wide as its glyph when the strip holds one, else the default.
    if (font.spaceWidth < 0 || font.spaceWidth > IMAGE_FONT_MAX_GLYPH_WIDTH) {
        abort();
    }
    for (int code = 0; code < 256; ++code) {
        if (font.characterMap[code] < 0 || (font.characterMap[code] >= count && font.characterMap[code] != 0)) {
            abort();
        }
    }
    return 0;
}
