// Menu texts, help texts and the small settings files: committed as UTF-8, written as Latin-1 after
// checking that every entry fits its buffer and that the font each line is drawn with holds its
// characters.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/font_sets.h"
#include "tools/datagen/generators.h"
#include "tools/datagen/latin1.h"

namespace {

// Counted in Latin-1 bytes, where an accented letter takes one; an entry of exactly 511 passes.
constexpr size_t kEntryLimit = 511;
// Counted from zero: entries 0 to 95 are menu texts, and the credits start here.
constexpr int kFirstCreditLine = 96;

// The text comes without its quotes; the source line, counted from 1, serves error reports.
struct Entry {
    std::string text;
    int line;
};

// The fonts a menu-text entry is drawn with. Lines the play screen, the end screens and the editor
// draw in a small font must keep to it; the rest appear as menu items, labels or main-font lines.
std::vector<int> FontsOfMenuLine(int index, const std::string& text)
{
    switch (index) {
    case 27: case 48:
        return {FONT_BIG};
    case 39: case 40: case 42: case 43: case 45:
        return {FONT_GAME};
    case 56: case 57: case 59:
        return {FONT_FILE};
    default:
        break;
    }
    // Needs the raw entry, since its leading '*' picks the heading font. An empty credit line
    // takes the plain one.
    if (index >= kFirstCreditLine)
        return {text.size() > 0 && text[0] == '*' ? FONT_MENU1 : FONT_MENU0};
    // The entry must be drawable in all three of these fonts.
    return {FONT_MAIN, FONT_MENU0, FONT_MENU1};
}

// FontDraws reports the offending character through missing, which the error message then names.
void CheckDrawable(const std::string& file, int line, int font, const std::string& text)
{
    char missing = 0;
    if (!FontDraws(font, text, &missing)) {
        char what[96];
        // Without the cast, a Latin-1 byte above 0x7F could be negative as a char and print as
        // eight hex digits.
        snprintf(what, sizeof what, "character 0x%02X is not in %s", (unsigned char)missing,
                 GetFontSet(font).file);
        FailSource(file, line, what);
    }
}

// Walks the bytes between entries, counting lines, and jumps over each quoted text in one step.
// There is no escape for a quote inside an entry.
std::vector<Entry> ParseQuotedEntries(const std::string& latin1, const std::string& file)
{
    std::vector<Entry> entries;
    int line = 1;
    for (size_t i = 0; i < latin1.size();) {
        const char c = latin1[i];
        if (c == '\n') {
            line++;
            i++;
        } else if (c == ' ' || c == '\t') {
            i++;
        } else if (c == '"') {
            const size_t end = latin1.find('"', i + 1);
            if (end == std::string::npos)
                FailSource(file, line, "entry without its closing quote");
            const std::string text = latin1.substr(i + 1, end - i - 1);
            // Refusing line breaks inside entries also keeps the line count right, as the jump
            // past the closing quote counts none.
            if (text.find('\n') != std::string::npos)
                FailSource(file, line, "entry spans lines");
            // Refuses double, leading and trailing blanks; an empty entry "" passes.
            if (text.find("  ") != std::string::npos || (!text.empty() && (text[0] == ' ' || text.back() == ' ')))
                FailSource(file, line, "the reader keeps single blanks between words only");
            entries.push_back({text, line});
            i = end + 1;
        } else {
            // This branch does not advance i, so the loop relies on FailSource not returning.
            FailSource(file, line, "text outside double quotes");
        }
    }
    return entries;
}

// Checks the whole table before writing anything, then writes the converted source text itself,
// not a rebuilt list.
void MakeMenuTexts(DataOutput& out, const std::string& name)
{
    const std::string file = out.SourceRoot() + "/" + name;
    const std::string latin1 = Utf8ToLatin1(out.ReadSource(name), file);
    const std::vector<Entry> entries = ParseQuotedEntries(latin1, file);
    if (entries.empty() || entries.back().text != "END")
        FailSource(file, entries.empty() ? 1 : entries.back().line, "the last entry must be \"END\"");
    // At least 98 entries: 96 menu texts, one credit line and the closing "END".
    if ((int)entries.size() < kFirstCreditLine + 2)
        FailSource(file, entries.back().line, "lines 0 to 95 and at least one credits line are needed");
    bool headed = false;
    // Stops short of the last entry, already known to be "END", so another one found here comes
    // too early.
    for (size_t i = 0; i + 1 < entries.size(); i++) {
        const Entry& e = entries[i];
        if (e.text == "END")
            FailSource(file, e.line, "\"END\" before the end closes the table early");
        if (e.text.size() > kEntryLimit)
            FailSource(file, e.line, "entry longer than 511 bytes");
        if (e.text.find('%') != std::string::npos)
            FailSource(file, e.line, "'%' is kept out of texts that may pass through a format");
        // The '*' marks a credits heading and is not drawn, so it is left out of the font check:
        // "*Music" is checked as "Music". Before the credits a '*' is ordinary text.
        const std::string shown = (int)i >= kFirstCreditLine && !e.text.empty() && e.text[0] == '*'
                                      ? e.text.substr(1) : e.text;
        // The lengths differ only where a '*' was removed, which is how a heading is recognised.
        headed |= (int)i >= kFirstCreditLine && shown.size() != e.text.size();
        for (int font : FontsOfMenuLine((int)i, e.text))
            CheckDrawable(file, e.line, font, shown);
    }
    if (!headed)
        FailSource(file, entries.back().line, "the credits need at least one '*' heading");
    out.WriteText(name, latin1);
}

// Goes line by line up to "END". The first character tells the kind of line: '&' bonus, '#' malus,
// '|' gem, and anything else is text checked against the main font.
void MakeHelpTexts(DataOutput& out, const std::string& name)
{
    const std::string file = out.SourceRoot() + "/" + name;
    const std::string latin1 = Utf8ToLatin1(out.ReadSource(name), file);
    size_t start = 0;
    int line = 1;
    bool ended = false;
    while (start < latin1.size() && !ended) {
        size_t end = latin1.find('\n', start);
        // The last line may lack its line break.
        if (end == std::string::npos)
            end = latin1.size();
        const std::string text = latin1.substr(start, end - start);
        if (text.size() > kEntryLimit)
            FailSource(file, line, "line longer than 511 bytes");
        if (text == "END") {
            ended = true;
        } else if (text.size() >= 1 && (text[0] == '&' || text[0] == '#')) {
            const int limit = text[0] == '&' ? 17 : 12;
            // The length test comes first, so the two digits are read only when they exist.
            const bool digits = text.size() == 3 && isdigit((unsigned char)text[1]) && isdigit((unsigned char)text[2]);
            // "&17" gives 1 * 10 + 7 = 17 and passes; "&18" and "#13" are refused.
            if (!digits || (text[1] - '0') * 10 + (text[2] - '0') > limit)
                FailSource(file, line, text[0] == '&' ? "a bonus line is \"&00\" to \"&17\"" : "a malus line is \"#00\" to \"#12\"");
        } else if (text.size() >= 1 && text[0] == '|') {
            if (text != "|")
                FailSource(file, line, "a gem line is \"|\" alone");
        } else {
            // Two stars are tested before one, because "**" also starts with "*". Up to two
            // leading stars are left out of the font check.
            const size_t skip = text.compare(0, 2, "**") == 0 ? 2 : text.compare(0, 1, "*") == 0 ? 1 : 0;
            CheckDrawable(file, line, FONT_MAIN, text.substr(skip));
        }
        start = end + 1;
        line++;
    }
    if (!ended)
        FailSource(file, line, "the help file must end with a line \"END\"");
    out.WriteText(name, latin1);
}

// For files that need the conversion alone, without checks on entries or fonts.
void CopyLatin1(DataOutput& out, const std::string& name)
{
    out.WriteText(name, Utf8ToLatin1(out.ReadSource(name), out.SourceRoot() + "/" + name));
}

}  // namespace

// The menu and help tables go through their checks; the settings files and scripts are only
// converted.
void MakeTextTables(DataOutput& out)
{
    MakeMenuTexts(out, "textes0.txt");
    MakeMenuTexts(out, "textes1.txt");
    MakeHelpTexts(out, "aide0.txt");
    MakeHelpTexts(out, "aide1.txt");
    CopyLatin1(out, "gamename.ini");
    CopyLatin1(out, "scoreserver.ini");
    CopyLatin1(out, "scripts/languages.txt");
    CopyLatin1(out, "scripts/editeur.txt");
}
