// Shared helpers of the data-set checks: paths as the game spells them resolved under the build
// folder, whole-file reads, the six fonts' character strings and the font loader's page packing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tools.h"
#include "platform/file_paths.h"

// A path spelled as the game spells it ("data/gfx/divers/PHONG.PNG") resolved under the build
// folder; "" when some component does not exist.
inline std::string Resolve(const std::string& spelled)
{
    char out[4096];
    const std::string full = std::string(RUVEX_BUILD_DIR) + "/" + spelled;
    return ResolveDataPath(full.c_str(), out, sizeof out) == 1 ? std::string(out) : std::string();
}

// The entries of a menu-text table as the game reads them, the closing "END" included.
inline std::vector<std::string> MenuTexts(const std::string& spelled)
{
    std::vector<std::string> entries;
    Tools stream;
    if (!stream.FileOpen(Resolve(spelled).c_str()))
        return entries;
    while (entries.empty() || entries.back() != "END") {
        char* text = stream.ReadQuotedString();
        const bool end = stream.IsAtEnd() && text[0] == 0;
        entries.push_back(text);
        free(text);
        if (end)
            break;
    }
    stream.Close();
    return entries;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string Range(int first, int last)
{
    std::string s;
    for (int c = first; c <= last; c++)
        s += (char)c;
    return s;
}

struct FontCase {
    const char* spelled;
    std::string chars;
    int maxPages;  // slots up to the next one in use, the loader's trailing empty page included
};

inline const std::vector<FontCase>& Fonts()
{
    static const std::vector<FontCase> fonts = [] {
        std::string main = Range(0x21, 0x5F) + Range(0x61, 0x7E) + "\xB0\xA9\xAB\xBB\xBF" + Range(0xE0, 0xF6) +
                           Range(0xF9, 0xFC);
        std::string menu = Range('A', 'Z') + Range('a', 'z') + Range('0', '9') + "~`!@#$%^&*()-_=+[{]};:'\",<.>/?" +
                           "\xA1\xA2\xA3\xA5\xA7\xA9\xAE\xBF" + Range(0xC0, 0xD6) + Range(0xD8, 0xDD) + "\xDF" +
                           Range(0xE0, 0xF6) + Range(0xF9, 0xFC);
        return std::vector<FontCase>{
            {"data/gfx/fontes/fonte.png", main, 11},
            {"data/gfx/fontes/fonte_fichier.png",
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789,.:/*-+()=&'\xE9\xE8\xE0\xF9<>!?_\xF4", 1},
            {"data/gfx/fontes/fonte_jeu.png", "ABCDEFGHIJKLMNOPQRSTUVWXYZ:0123456789", 2},
            {"data/gfx/fontes/bigfonte.png", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?:.'()/*-+,<>", 17},
            {"data/gfx/fontes/fontemenu0.png", menu, 4},
            {"data/gfx/fontes/fontemenu1.png", menu, 4},
        };
    }();
    return fonts;
}
enum { MAIN_FONT, FILE_FONT, GAME_FONT, BIG_FONT, MENU0_FONT, MENU1_FONT };

inline bool Drawable(int font, const std::string& text)
{
    for (char c : text)
        if (c != ' ' && Fonts()[font].chars.find(c) == std::string::npos)
            return false;
    return true;
}

// The font loader's packing: rows are slices of the strip narrower than 256 columns starting at
// a glyph, one pixel row apart; when a page cannot take another row a new page opens at once,
// also after the last row. Returns the number of pages.
inline int PackedPages(const std::vector<std::pair<int, int>>& glyphs, int height)
{
    int pages = 1, y = 0;
    for (size_t i = 0; i < glyphs.size();) {
        const int start = glyphs[i].first;
        while (i < glyphs.size() && glyphs[i].first + glyphs[i].second - start < 256)
            i++;
        y += height + 1;
        if (y + height > 256) {
            pages++;
            y = 0;
        }
    }
    return pages;
}

// Runs the body with stderr captured and expects nothing on it: a loader that complains about a
// data file has found a fault.
template <typename Body>
void ExpectQuiet(Body body)
{
    testing::internal::CaptureStderr();
    body();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
