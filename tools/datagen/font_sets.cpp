#include "tools/datagen/font_sets.h"

namespace {

std::string Range(int first, int last)
{
    std::string s;
    for (int c = first; c <= last; c++)
        s += (char)c;
    return s;
}

std::string MainChars()
{
    std::string s;
    for (int c = 0x21; c <= 0x7E; c++)
        if (c != 0x60)
            s += (char)c;
    s += "\xB0\xA9\xAB\xBB\xBF";
    return s + Range(0xE0, 0xF6) + Range(0xF9, 0xFC);
}

std::string MenuChars()
{
    return Range('A', 'Z') + Range('a', 'z') + Range('0', '9') + "~`!@#$%^&*()-_=+[{]};:'\",<.>/?" +
           "\xA1\xA2\xA3\xA5\xA7\xA9\xAE\xBF" + Range(0xC0, 0xD6) + Range(0xD8, 0xDD) + "\xDF" +
           Range(0xE0, 0xF6) + Range(0xF9, 0xFC);
}

// The main font's lines sit 20 reference pixels apart in the level editor's panel (and 25 on the
// closing screen): its strip is that high. The menu fonts' rows fill the options screen's frame
// with eight rows on wide screens.
const FontSet kFonts[FONT_COUNT] = {
    {"fonte.png", MainChars(), 16, 20, 11, 0xFFFFFF, 0xD8E4F0},
    {"fonte_fichier.png",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789,.:/*-+()=&'\xE9\xE8\xE0\xF9<>!?_\xF4",
     20, 24, 1, 0xFFFFFF, 0xFFFFFF},
    {"fonte_jeu.png", "ABCDEFGHIJKLMNOPQRSTUVWXYZ:0123456789", 30, 36, 2, 0xFFFFFF, 0xFFE8B0},
    // Extended, spaced letters in a strip made to measure, no wider than the top-left corner the
    // stage title glides to allows: there, at a scale of the screen's width / 2,048 about 150/1,024
    // of it, the longest title of two digits ("NIVEAU 12!", with its space) starts inside the
    // screen.
    {"bigfonte.png", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?:.'()/*-+,<>", 60, 0, 17, 0xFFF4C0, 0xFF9020, 150, 5},
    {"fontemenu0.png", MenuChars(), 30, 36, 4, 0xFFFFFF, 0xA8C8FF},
    {"fontemenu1.png", MenuChars(), 30, 36, 4, 0xFFFFA0, 0xFF8000},
};

}  // namespace

const FontSet& GetFontSet(int font)
{
    return kFonts[font];
}

bool FontDraws(int font, const std::string& text, char* missing)
{
    for (char c : text) {
        if (c == ' ')
            continue;
        if (kFonts[font].chars.find(c) == std::string::npos) {
            *missing = c;
            return false;
        }
    }
    return true;
}
