// Text tables, the 3D-text face, backdrop and sprite scripts, the presentation list and pages,
// and the properties of the data set as a whole.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <set>
#include <sstream>

#include "data_support.h"
#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "foundation/tools.h"
#include "scripts/definition_file.h"

namespace {

namespace fs = std::filesystem;

// The font each menu-text line is drawn with; lines shown as menu items and labels in either menu
// font or the main font must suit all three.
std::vector<int> FontsOfLine(int line, const std::string& text)
{
    // The line numbers named here and in the next two tests do not overlap, so their order is
    // free. A line below 96 that none of them names falls through to the strict case: it must suit
    // all three fonts.
    if (line == 27 || line == 48)
        return {BIG_FONT};
    if (line == 39 || line == 40 || line == 42 || line == 43 || line == 45)
        return {GAME_FONT};
    if (line == 56 || line == 57 || line == 59)
        return {FILE_FONT};
    if (line >= 96)
        return {!text.empty() && text[0] == '*' ? MENU1_FONT : MENU0_FONT};
    return {MAIN_FONT, MENU0_FONT, MENU1_FONT};
}

TEST(DataTexts, MenuTablesHoldEveryLineDrawableByItsFont)
{
    ExpectQuiet([] {
        for (const char* spelled : {"DATA/TEXTES0.TXT", "data/textes1.txt"}) {
            SCOPED_TRACE(spelled);
            const std::vector<std::string> entries = MenuTexts(spelled);
            // 96 fixed lines, at least one credit line and "END" make 98. The ASSERT returns from
            // the lambda, so back() is not reached on an empty table.
            ASSERT_GE(entries.size(), 98u);  // lines 0 to 95, credits, "END"
            EXPECT_EQ(entries.back(), "END");
            bool heading = false;
            // The bound leaves out the last entry, already checked as "END", so an "END" met
            // inside the loop means that the table stops too early.
            for (size_t i = 0; i + 1 < entries.size(); i++) {
                const std::string& e = entries[i];
                SCOPED_TRACE("line " + std::to_string(i) + ": " + e);
                EXPECT_LE(e.size(), 511u);
                EXPECT_NE(e, "END");
                const std::string shown = i >= 96 && !e.empty() && e[0] == '*' ? e.substr(1) : e;
                heading |= shown.size() != e.size();
                for (int font : FontsOfLine((int)i, e))
                    EXPECT_TRUE(Drawable(font, shown)) << Fonts()[font].spelled;
            }
            EXPECT_TRUE(heading) << "no '*' line among the credits";
        }
    });
}

TEST(DataTexts, HelpFilesHoldEveryLineKind)
{
    for (const char* spelled : {"DATA/AIDE0.TXT", "data/aide1.txt"}) {
        SCOPED_TRACE(spelled);
        Tools stream;
        ASSERT_TRUE(stream.FileOpen(Resolve(spelled).c_str()));
        std::set<std::string> models;
        int centred = 0, headed = 0, plain = 0, gems = 0;
        bool ended = false;
        // The loop leaves on "END" or at the end of the file, and ended tells the two apart: a
        // file without its end mark fails even when every kind of line is in it.
        while (!ended && !stream.IsAtEnd()) {
            char line[512] = "";
            stream.ReadLine(line, sizeof line);
            const std::string text = line;
            if (text == "END") {
                ended = true;
            } else if (text[0] == '&' || text[0] == '#') {
                // The whole line goes into the set, so a model shown twice counts once, and a name
                // with stray characters after it raises the size checked below.
                models.insert(text);
            } else if (text == "|") {
                gems++;
            } else {
                // "**" has to be tested before "*", since it begins with "*" too. The prefix
                // length picks the counter and is cut before the font check: "**Title" gives skip
                // 2 and checks "Title". An empty line gives skip 0 and counts as plain.
                const size_t skip = text.rfind("**", 0) == 0 ? 2 : text.rfind("*", 0) == 0 ? 1 : 0;
                (skip == 2 ? centred : skip == 1 ? headed : plain)++;
                EXPECT_TRUE(Drawable(MAIN_FONT, text.substr(skip))) << text;
            }
        }
        stream.Close();
        EXPECT_TRUE(ended);
        for (int i = 0; i <= 17; i++)
            EXPECT_EQ(models.count((i < 10 ? "&0" : "&") + std::to_string(i)), 1u) << i;
        for (int i = 0; i <= 12; i++)
            EXPECT_EQ(models.count((i < 10 ? "#0" : "#") + std::to_string(i)), 1u) << i;
        // 18 names from "&00" to "&17" and 13 from "#00" to "#12" make 31. As each was found
        // above, this size shows that no other model is named.
        EXPECT_EQ(models.size(), 31u);
        // The product is zero as soon as one of the four counts is zero, so this asks for every
        // kind at once.
        EXPECT_GT(centred * headed * plain * gems, 0);
    }
}

// Ray and turret stages give no ball: each help file has a section that says how they are
// played, with the magnet on the left button and the laser on the right one (the words looked
// for are plain ASCII, so the files' Latin-1 does not matter).
TEST(DataTexts, HelpFilesSayHowStagesWithoutABallArePlayed)
{
    // words[0] does two jobs: it picks the section by its heading, and like the other four it must
    // be found in the section's text. The heading line is not added to that text, so the word has
    // to occur again below it.
    const struct {
        const char* spelled;
        const char* words[5];
    } files[] = {
        {"data/aide0.txt", {"tourelles", "bouton gauche", "aimant", "bouton droit", "laser"}},
        {"data/aide1.txt", {"turret", "left button", "magnet", "right button", "laser"}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.spelled);
        Tools stream;
        ASSERT_TRUE(stream.FileOpen(Resolve(f.spelled).c_str()));
        // Body lines are joined with a space, so "left button" is found even when the file breaks
        // the line between the two words.
        std::string section;
        bool inSection = false;
        while (!stream.IsAtEnd()) {
            char line[512] = "";
            stream.ReadLine(line, sizeof line);
            const std::string text = line;
            // A line starting with '*', a "**" line too, ends the section before it and opens the
            // wanted one if it holds words[0]. If two headings hold the word, both bodies are
            // gathered.
            if (text.rfind("*", 0) == 0)
                inSection = text.find(f.words[0]) != std::string::npos;
            else if (inSection)
                section += text + " ";
        }
        stream.Close();
        for (const char* word : f.words)
            EXPECT_NE(section.find(word), std::string::npos) << word << " in: " << section;
    }
}

// Play pauses on P and offers to leave on Escape: the help says so, and never that Escape pauses.
TEST(DataTexts, HelpFilesNamePForThePauseAndEscapeForLeaving)
{
    const struct {
        const char* spelled;
        const char* pause;
        const char* leave;
        const char* escape;
    } files[] = {
        {"data/aide0.txt", "P met en pause", "Echap quitte", "Echap met"},
        {"data/aide1.txt", "P pauses", "Escape leaves", "Escape pauses"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.spelled);
        Tools stream;
        ASSERT_TRUE(stream.FileOpen(Resolve(f.spelled).c_str()));
        std::string all;
        while (!stream.IsAtEnd()) {
            char line[512] = "";
            stream.ReadLine(line, sizeof line);
            // Lines are joined with a newline here and not with a space, so a phrase is found only
            // when it stands whole on one line.
            all += std::string(line) + "\n";
        }
        stream.Close();
        EXPECT_NE(all.find(f.pause), std::string::npos) << f.pause;
        EXPECT_NE(all.find(f.leave), std::string::npos) << f.leave;
        EXPECT_EQ(all.find(f.escape), std::string::npos) << f.escape;
    }
}

TEST(DataTexts, LanguageListAndGameNames)
{
    const std::vector<uint8_t> languages = ReadBytes(Resolve("data/scripts/languages.txt"));
    // The literal is split after \xE7 because the 'a' is a hex digit and would be taken into the
    // escape. The file is compared whole, its final newline included.
    EXPECT_EQ(std::string(languages.begin(), languages.end()), "2 Fran\xE7" "ais English\n");
    const std::vector<uint8_t> names = ReadBytes(Resolve("data/gamename.ini"));
    const std::string ini(names.begin(), names.end());
    EXPECT_EQ(ini.rfind("[Name]", 0), 0u);
    for (const char* key : {"WindowName=", "GameName=", "SubTitle="})
        EXPECT_NE(ini.find(key), std::string::npos) << key;
    EXPECT_EQ(Resolve("repertoire.ini"), "");
}

// The editor's text file read with the sub-blocks in the game's order.
TEST(DataTexts, EditorTextsReadIntoEverySubBlock)
{
    // The index into names is also the first index of texts, so 5 is BUIBUI and 6 is TYPEBUIBUI in
    // the checks below. Moving a name means changing those numbers too.
    const char* names[] = {"NOUVEAU", "OUVRIR", "SAUVER", "BRIQUE", "DOSSIER", "BUIBUI", "TYPEBUIBUI",
                           "HELP1", "HELP2", "NUMERO", "GARDIEN"};
    // The null start lets the checks tell a text that was not read, and lets free() take every
    // slot at the end.
    char* texts[11][2][1] = {};
    int levels = 0;
    std::vector<DefinitionKeyword> table;
    table.push_back({DEFKEY_BLOCK, "MENU", nullptr, nullptr, nullptr, nullptr, nullptr});
    // The table keeps the address of this variable, so it must live until the read is over. Its
    // value matches the single slot of each texts[i][language].
    int one = 1;
    for (int i = 0; i < 11; i++) {
        table.push_back({DEFKEY_SUBBLOCK, names[i], nullptr, &one, nullptr, nullptr, nullptr});
        table.push_back({DEFKEY_STRING, "LANGUE0", texts[i][0], nullptr, nullptr, nullptr, nullptr});
        table.push_back({DEFKEY_STRING, "LANGUE1", texts[i][1], nullptr, nullptr, nullptr, nullptr});
        table.push_back({DEFKEY_SUBBLOCK_END, names[i], nullptr, nullptr, nullptr, nullptr, nullptr});
    }
    table.push_back({DEFKEY_BLOCK_END, "MENU", nullptr, nullptr, nullptr, nullptr, nullptr});
    table.push_back({DEFKEY_BLOCK, "EDITEUR", nullptr, nullptr, nullptr, nullptr, nullptr});
    table.push_back({DEFKEY_INT, "NBRESUBNIVEAUX", nullptr, &levels, nullptr, nullptr, nullptr});
    table.push_back({DEFKEY_BLOCK_END, "EDITEUR", nullptr, nullptr, nullptr, nullptr, nullptr});
    table.push_back({DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    // The reader gets no length, so the DEFKEY_END row must already close the table.
    ExpectQuiet([&] { ASSERT_TRUE(ReadDefinitionFile(table.data(), Resolve("DATA/SCRIPTS/EDITEUR.TXT").c_str())); });
    EXPECT_EQ(levels, 3);
    for (int i = 0; i < 11; i++) {
        // TYPEBUIBUI's block opens BUIBUI, the first sub-block keyword its line holds; BUIBUI's own
        // block, later in the file, then sets BUIBUI's texts again. Nothing shows these texts.
        if (i == 6)
            continue;
        for (int language = 0; language < 2; language++) {
            ASSERT_NE(texts[i][language][0], nullptr) << names[i];
            EXPECT_NE(texts[i][language][0][0], 0) << names[i];
        }
    }
    ASSERT_NE(texts[5][1][0], nullptr);
    EXPECT_STREQ(texts[5][1][0], "Enemy");
    // The strings are heap memory left to the caller. Index 6, skipped by the checks, is freed
    // here too.
    for (auto& sub : texts)
        for (auto& text : sub)
            free(text[0]);
}

TEST(DataTexts, TitleFaceHasOutlinesForTheEndTitles)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, Resolve("data/gfx/fontes/zov.fnt").c_str(), 0, &face), 0);
    EXPECT_NE(Resolve("data/gfx/fontes/zov_licence.txt"), "");
    for (const char* table : {"data/textes0.txt", "data/textes1.txt"}) {
        const std::vector<std::string> entries = MenuTexts(table);
        // The highest index used below is 44, so the table needs at least 45 entries.
        ASSERT_GT(entries.size(), 44u);
        for (int line : {28, 44}) {
            // Read as unsigned char, since a Latin-1 letter such as 0xE9 could be negative as a
            // plain char and would look up a wrong code.
            for (unsigned char c : entries[line]) {
                if (c == ' ')
                    continue;
                const FT_UInt glyph = FT_Get_Char_Index(face, c);
                ASSERT_NE(glyph, 0u) << table << " line " << line << " char " << (int)c;
                // FT_LOAD_NO_SCALE loads the outline in font units, so no size has to be set on
                // the face first.
                ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_SCALE), 0);
                EXPECT_GT(face->glyph->outline.n_points, 0);
            }
        }
    }
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
    // library.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Picture of a script: it exists as the game names it, at its size, RGB or RGBA as asked.
void ExpectPicture(const char* spelled, int size, bool alpha)
{
    SCOPED_TRACE(spelled);
    const std::string path = Resolve(spelled);
    ASSERT_NE(path, "");
    // Zeroed so that pixels is null if the load stores nothing. The ASSERTs leave only this
    // helper, so a caller goes on to its next picture.
    Image image{};
    LoadPngFile(path.c_str(), &image, 0);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    EXPECT_EQ(image.hasAlpha != 0, alpha);
    free(image.pixels);
}

TEST(DataScripts, BackdropScriptsNameTheirTiles)
{
    for (int number : {0, 1, 2, 3, 4, 12}) {
        const std::string spelled = "data/scripts/fonds/FOND" + std::to_string(number) + ".TXT";
        SCOPED_TRACE(spelled);
        // capacity matches the 64 slots of files, and count is filled from NBRE. The table holds
        // the addresses of both.
        int count = 0, capacity = 64;
        char* files[64] = {};
        const DefinitionKeyword table[] = {
            {DEFKEY_BLOCK, "FOND", nullptr, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_INT, "NBRE", nullptr, &count, nullptr, nullptr, nullptr},
            {DEFKEY_SUBBLOCK, "TEXTURE", nullptr, &capacity, nullptr, nullptr, nullptr},
            {DEFKEY_STRING, "FICHIER", files, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_SUBBLOCK_END, "TEXTURE", nullptr, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_BLOCK_END, "FOND", nullptr, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        ExpectQuiet([&] { ASSERT_TRUE(ReadDefinitionFile(table, Resolve(spelled).c_str())); });
        EXPECT_GE(count, 3);
        EXPECT_LE(count, 16);
        // The two EXPECTs above do not stop the test, so i < 64 keeps a wrong NBRE from reading
        // past the end of files.
        for (int i = 0; i < count && i < 64; i++) {
            ASSERT_NE(files[i], nullptr) << i;
            ExpectPicture(files[i], 64, false);
        }
        for (char* f : files)
            free(f);
    }
}

TEST(DataScripts, SpriteScriptsCutTheirSheets)
{
    const struct {
        const char* spelled;
        int boxes;
        bool alpha;
    } scripts[] = {{"data/scripts/spriteraquette.txt", 14, false}, {"data/scripts/ballesetmissiles.txt", 7, true}};
    // These globals outlive a test, so they are set before the rectangles are read: scale 1 and no
    // end offset, for boxes that are compared with a sheet of 256 pixels.
    g_DefRectScale = 1.0f;
    g_DefRectEndOffsetX = 0;
    g_DefRectEndOffsetY = 0;
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.spelled);
        char* sheet = nullptr;
        // Zeroed, so a BOX that the script lacks has u0 and u1 both 0 and fails the strict
        // comparison below.
        SpriteFrame boxes[64] = {};
        int capacity = 64;
        const DefinitionKeyword table[] = {
            {DEFKEY_BLOCK, "DEFSPRITE", nullptr, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_STRING, "TEXTURE", &sheet, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_SUBBLOCK, "BOX", nullptr, &capacity, nullptr, nullptr, nullptr},
            {DEFKEY_RECT, "DEF", nullptr, nullptr, boxes, nullptr, nullptr},
            {DEFKEY_COLOR, "COLOR", nullptr, nullptr, boxes, nullptr, nullptr},
            {DEFKEY_SUBBLOCK_END, "BOX", nullptr, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_BLOCK_END, "DEFSPRITE", nullptr, nullptr, nullptr, nullptr, nullptr},
            {DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        ExpectQuiet([&] { ASSERT_TRUE(ReadDefinitionFile(table, Resolve(s.spelled).c_str())); });
        ASSERT_NE(sheet, nullptr);
        ExpectPicture(sheet, 256, s.alpha);
        free(sheet);
        for (int i = 0; i < s.boxes; i++) {
            SCOPED_TRACE(i);
            const SpriteFrame& b = boxes[i];
            EXPECT_LT(b.u0, b.u1);
            EXPECT_LT(b.v0, b.v1);
            EXPECT_GE(b.u0, 0);
            EXPECT_GE(b.v0, 0);
            EXPECT_LE(b.u1, 256);
            EXPECT_LE(b.v1, 256);
        }
    }
}

// Tokens of a composition: its UTF-16 text narrowed (every character of these files is Latin-1).
std::string Narrow(const std::vector<uint8_t>& utf16)
{
    std::string text;
    // Starts at 2 to pass the mark FF FE, then takes pairs, low byte first: 41 00 gives 'A', and
    // AC 20 gives '?' because its high byte is not zero. A lone last byte is dropped.
    for (size_t i = 2; i + 1 < utf16.size(); i += 2)
        text += utf16[i + 1] ? '?' : (char)utf16[i];
    return text;
}

TEST(DataPresentation, ListNamesOneFullSizeSlideAndThreePagesWithTheirFiles)
{
    const std::vector<uint8_t> bytes = ReadBytes(Resolve("data/scripts/presentation.txt"));
    std::istringstream list(std::string(bytes.begin(), bytes.end()));
    int slides = 0;
    std::string slide, folder;
    // The list is read as words split by white space: number of slides, slide name without its
    // extension, folder, and then the page names in the loop below. None of them can hold a space.
    list >> slides >> slide >> folder;
    ASSERT_EQ(slides, 1);
    ExpectQuiet([&] {
        Image image{};
        LoadPngFile(Resolve(slide + ".png").c_str(), &image, 0);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, 1280);
        EXPECT_EQ(image.height, 1024);
        free(image.pixels);
    });
    std::set<std::string> kinds;
    for (int page = 0; page < 3; page++) {
        std::string name;
        list >> name;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> utf16 = ReadBytes(Resolve(name));
        ASSERT_GE(utf16.size(), 2u);
        EXPECT_EQ(utf16[0], 0xFF);
        EXPECT_EQ(utf16[1], 0xFE);
        const std::string text = Narrow(utf16);
        for (size_t at = text.find("FICHIER=\""); at != std::string::npos; at = text.find("FICHIER=\"", at + 1)) {
            // 9 is the length of FICHIER=" with its quote. For FICHIER="a.png" found at 0, start
            // is 9, end is 14 and the name has 5 characters.
            const size_t start = at + 9, end = text.find('"', start);
            const std::string file = folder + "/" + text.substr(start, end - start);
            EXPECT_NE(Resolve(file), "") << file;
        }
        for (const char* kind : {"MOSAIC=", "ETIRER=", "CTEXTE=", "FBITMAP=", "ONDEOMBREE=", "EMBOSS=",
                                 "CARREDEGRADE=", "CLOUDS=", "$x$"})
            if (text.find(kind) != std::string::npos)
                kinds.insert(kind);
        // The leading tab keeps TEXTE= from being found inside CTEXTE=, and in the next search
        // BITMAP= from being found inside FBITMAP=.
        if (text.find("\tTEXTE=") != std::string::npos)
            kinds.insert("TEXTE=");
        if (text.find("\tBITMAP=") != std::string::npos)
            kinds.insert("BITMAP=");
        if (text.find("\tONDE=") != std::string::npos)
            kinds.insert("ONDE=");
    }
    // Nine kinds from the list and three searched with a tab make 12. They are gathered over all
    // the pages, so each needs to be on one page only.
    EXPECT_EQ(kinds.size(), 12u);
}

// The lead byte tells how many continuation bytes follow, and each of those must have the pattern
// 10xxxxxx. Latin-1 text such as E7 61 69 fails: E7 promises two continuation bytes and 61 is not
// one. An empty file passes.
bool ValidUtf8(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = bytes[i];
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // The sign is tested first, before extra is mixed with unsigned values. The rest refuses a
        // sequence cut off by the end: in 3 bytes, extra 2 fits at i = 0 (2 >= 3 is false) but not
        // at i = 1 (3 >= 3). For extra 0 the added 1 keeps the last byte valid.
        if (extra < 0 || i + extra >= bytes.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; k++)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += 1 + extra;
    }
    return true;
}

TEST(DataSet, NamesAreLowerCaseAndCommittedSourcesAreUtf8Text)
{
    const fs::path data = fs::path(RUVEX_BUILD_DIR) / "data";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        // The walk yields folders as well as files, so folder names must keep to the same
        // characters, though only files are counted.
        const std::string name = entry.path().filename().string();
        for (char c : name)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')
                << entry.path();
        files += entry.is_regular_file();
    }
    EXPECT_GT(files, 200);
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(RUVEX_SOURCE_DIR) / "data")) {
        if (entry.is_regular_file()) {
            EXPECT_TRUE(ValidUtf8(ReadBytes(entry.path().string()))) << entry.path();
        }
    }
}

TEST(DataSet, TwoRunsGiveIdenticalBytes)
{
    const fs::path copy = fs::absolute("again");
    // The generator takes the source folder and then the output folder, each in quotes so that a
    // space in a path does not split it.
    const std::string command = std::string("\"") + RUVEX_DATAGEN + "\" \"" + RUVEX_SOURCE_DIR + "/data\" \"" +
                                copy.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path data = fs::path(RUVEX_BUILD_DIR) / "data";
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), copy);
        // Compared inside EXPECT_TRUE, so a failure prints the path and not the bytes of two whole
        // files.
        EXPECT_TRUE(ReadBytes(entry.path().string()) == ReadBytes((data / relative).string())) << relative;
        compared++;
    }
    EXPECT_GT(compared, 200);
    fs::remove_all(copy);
}

// A fault in a source stops the run with one line naming file and line; earlier data stays.
TEST(DataSet, ASourceFaultNamesFileAndLineAndKeepsTheLastData)
{
    const fs::path sources = fs::absolute("sources");
    fs::copy(fs::path(RUVEX_SOURCE_DIR) / "data", sources, fs::copy_options::recursive);
    const fs::path output = fs::absolute("output");
    // Each run starts errors.txt afresh, so after the second run it holds only that run's
    // messages.
    const std::string run = std::string("\"") + RUVEX_DATAGEN + "\" \"" + sources.string() + "\" \"" +
                            output.string() + "\" > /dev/null 2> errors.txt";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::vector<uint8_t> before = ReadBytes((output / "textes1.txt").string());
    {
        // The block closes the stream, which writes the line to disk before the generator runs
        // again.
        std::ofstream table(sources / "textes1.txt", std::ios::app);
        table << "\"ends with a character the fonts lack: \xE2\x82\xAC\"\n";  // the euro sign
    }
    EXPECT_NE(std::system(run.c_str()), 0);
    const std::vector<uint8_t> errors = ReadBytes("errors.txt");
    const std::string message(errors.begin(), errors.end());
    EXPECT_NE(message.find("textes1.txt:108:"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_TRUE(ReadBytes((output / "textes1.txt").string()) == before);
    EXPECT_FALSE(fs::exists(output.string() + ".staging"));
    fs::remove_all(sources);
    fs::remove_all(output);
}

}  // namespace
