// The six image fonts: their files, the characters of each strip in order (Latin-1 codes), the
// size they are drawn at and how many 256 x 256 texture pages the slots after them leave free.
#pragma once

#include <string>

struct FontSet {
    const char* file;    // under gfx/fontes/
    std::string chars;   // Latin-1, one byte per glyph, left to right
    int pixelSize;       // FreeType pixel size of the em
    int height;          // strip height; 0: made to measure for the glyphs
    int maxPages;        // the page after the last full one counts
    unsigned topColour, bottomColour;  // vertical gradient, 0xRRGGBB
    int widthPercent = 100;  // the em's width against its height: above 100 the letters are extended
    int tracking = 0;        // empty columns after every glyph but the space
};

// The FreeType pixel width of the font's em.
inline int FontPixelWidth(const FontSet& font)
{
    return font.pixelSize * font.widthPercent / 100;
}

enum { FONT_MAIN, FONT_FILE, FONT_GAME, FONT_BIG, FONT_MENU0, FONT_MENU1, FONT_COUNT };

const FontSet& GetFontSet(int font);
// True when every byte of the Latin-1 text is a blank or a character of the font.
bool FontDraws(int font, const std::string& latin1Text, char* missing);
