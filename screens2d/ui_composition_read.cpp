// Reading UI composition files: UTF-16 text (either byte order), whitespace-separated tokens at
// the top level and in the element list, line by line inside font and bitmap entries.

#include "screens2d/ui_composition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/jpeg2000.h"
#include "foundation/png_reader.h"
#include "platform/file_paths.h"
#include "screens2d/face_file.h"
#include "screens2d/input_state.h"
#include "screens2d/utf16_text.h"

// Turns a composition file into a CUiComposition record. Load decodes the whole file into a
// Utf16Stream, whose single cursor is shared by the section, entry and element readers, so each
// reader must leave it just behind what it consumed. Fonts and bitmaps are opened while they are
// read, through the base folder of the global canvas, which therefore has to be set before Load.
// Elements keep the names of their fonts and bitmaps, to be resolved with the two Find functions.
// The record owns its pixels, texts and faces until Free.
CompositionCanvas g_CompositionCanvas = {1280, 1024, "", 1280, 1.0f, 1.0f, 1.0f, 1024, 1.0f};
char g_CompositionFolder[512] = "";

// Derives the four scales from the new size and the reference size already in the canvas. For 1920
// x 768 on a 1280 x 1024 reference, scaleX is 1.5, scaleY 0.75, scaleX640 3.0 and scaleY480 1.6.
// The float casts keep the divisions from truncating.
void SetCompositionOutputSize(int width, int height)
{
    CompositionCanvas& c = g_CompositionCanvas;
    c.outputWidth = width;
    c.outputHeight = height;
    c.scaleX = (float)width / c.referenceWidth;
    c.scaleY = (float)height / c.referenceHeight;
    c.scaleX640 = width / 640.0f;
    c.scaleY480 = height / 480.0f;
}

void ResetCompositionCanvas()
{
    // The values follow the field order of CompositionCanvas, where output height is second and
    // output width fourth, so moving a field there means moving its value here. The base folder is
    // a pointer to g_CompositionFolder, not a copy: text put there later is seen without another
    // reset.
    g_CompositionCanvas = {1280, 1024, g_CompositionFolder, 1280, 1.0f, 1.0f, 1.0f, 1024, 1.0f};
}

FT_Library CompositionFreeTypeLibrary()
{
    static FT_Library library = nullptr;
    static bool tried = false;
    // Initialisation is tried once; after a failure every later call returns null without trying
    // again.
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    return library;
}

// A linear search in file order: if two fonts share a name, both are stored and the first is
// found. The result is -1 for an unknown name, so test it before using it as an index.
int FindCompositionFont(const CUiComposition* composition, const char16_t* name)
{
    for (int i = 0; i < composition->fontCount; i++)
        if (Utf16Compare(composition->fonts[i].name, name) == 0) return i;
    return -1;
}

int FindCompositionBitmap(const CUiComposition* composition, const char16_t* name)
{
    for (int i = 0; i < composition->bitmapCount; i++)
        if (Utf16Compare(composition->bitmaps[i].name, name) == 0) return i;
    return -1;
}

namespace {

constexpr size_t LINE_UNITS = 255;
constexpr size_t TOKEN_UNITS = 1023;
// 16 MiB; the text behind this limit is ignored.
constexpr long FILE_LIMIT = 16 << 20;

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The decoded text and a cursor over it.
struct Utf16Stream {
    std::vector<char16_t> text;
    size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    // The next whitespace-separated token (cut to TOKEN_UNITS); empty at the end.
    std::u16string Token()
    {
        while (!AtEnd() && IsSpace(text[at])) at++;
        std::u16string t;
        // A token over the limit is still consumed whole, so its tail does not turn up as the next
        // token. The cursor stops on the whitespace behind it, which lets a following Line()
        // return the rest of the same line.
        while (!AtEnd() && !IsSpace(text[at])) {
            if (t.size() < TOKEN_UNITS) t += text[at];
            at++;
        }
        return t;
    }
    // The rest of the current line without its line end (cut to LINE_UNITS).
    std::u16string Line()
    {
        std::u16string l;
        while (!AtEnd() && text[at] != '\n') {
            if (text[at] != '\r' && l.size() < LINE_UNITS) l += text[at];
            at++;
        }
        // Steps over the line feed; without this the next call would return an empty line at the
        // same place.
        if (!AtEnd()) at++;
        return l;
    }
};

// A substring test, not equality: "FONTES:" also counts as FONTES. Where one keyword holds
// another, the order of the tests decides.
bool Has(const std::u16string& s, const char* keyword) { return Utf16Contains(s.c_str(), keyword); }

// The integers of a text from the first position `from` on: runs of digits, with a sign just before.
int ParseInts(const std::u16string& s, size_t from, int* out, int count)
{
    int n = 0;
    size_t i = from;
    while (n < count && i < s.size()) {
        if (s[i] >= '0' && s[i] <= '9') {
            // A minus directly before a digit is taken as a sign even when it follows another
            // number: "10-5" gives 10 and -5.
            const bool negative = i > 0 && s[i - 1] == '-';
            long long v = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                // Further digits are skipped once the value has nine significant digits, so it
                // stays below 1000000000 and fits an int: 12345678901 reads as 123456789.
                if (v < 100000000) v = v * 10 + (s[i] - '0');
                i++;
            }
            out[n++] = (int)(negative ? -v : v);
        } else {
            i++;
        }
    }
    // Missing numbers become 0, so callers may use all the requested values without looking at the
    // count returned.
    for (int k = n; k < count; k++) out[k] = 0;
    return n;
}

// The numbers after a keyword and its "=".
int ParseAfter(const std::u16string& s, const char* keyword, int* out, int count)
{
    const long at = Utf16Find(s.c_str(), keyword);
    // Without the keyword the parse starts at the end of the text and gives only zeros.
    return ParseInts(s, at < 0 ? s.size() : (size_t)at + strlen(keyword), out, count);
}

// The text between the first two double quotes of a line, as 8-bit text.
void QuotedFileName(const std::u16string& line, char* out, size_t size)
{
    out[0] = 0;
    const size_t open = line.find(u'"');
    if (open == std::u16string::npos) return;
    size_t close = line.find(u'"', open + 1);
    // A name whose closing quote is missing runs to the end of the line.
    if (close == std::u16string::npos) close = line.size();
    Utf16ToLatin1(out, size, line.substr(open + 1, close - open - 1).c_str());
}

// Skips tokens up to one holding "{".
void SkipToOpenBrace(Utf16Stream& in)
{
    // The token holding the brace is consumed whole, along with whatever is attached to it. The
    // section's keyword was consumed before this call, so the brace has to stand in a later token.
    while (!in.AtEnd())
        if (Has(in.Token(), "{")) return;
}

// An entry's header: the rest of the name's line and further lines up to one holding "{".
void SkipEntryHeader(Utf16Stream& in)
{
    // Whatever follows the brace on its line is dropped, so an entry's attributes have to start on
    // the next line.
    while (!in.AtEnd())
        if (Has(in.Line(), "{")) return;
}

std::string FolderPath(const char* fileName)
{
    const char* folder = g_CompositionCanvas.baseFolder != nullptr ? g_CompositionCanvas.baseFolder : "";
    return std::string(folder) + "/" + fileName;
}

// Collects the attributes up to the closing brace, then opens and scales the face. The entry is
// read to its end before any check can drop it, so the cursor is right for the next one even when
// this font is refused.
void ReadFont(Utf16Stream& in, CUiComposition* c, const std::u16string& name)
{
    CompositionFont f = {};
    bool hasFile = false;
    for (;;) {
        if (in.AtEnd()) break;
        const std::u16string line = in.Line();
        int v[6];
        // One keyword counts per line, the first that matches in this order. FICHIER comes first,
        // so a file name containing a word such as SIZE is not taken for that attribute.
        if (Has(line, "FICHIER")) {
            QuotedFileName(line, f.fileName, sizeof f.fileName);
            hasFile = true;
        } else if (Has(line, "SIZE")) {
            ParseAfter(line, "SIZE", v, 1);
            f.size = v[0];
        } else if (Has(line, "OMBRAGE")) {
            ParseAfter(line, "OMBRAGE", v, 2);
            f.shadow = 1, f.shadowDx = v[0], f.shadowDy = v[1];
        } else if (Has(line, "OUTLINE")) {
            ParseAfter(line, "OUTLINE", v, 1);
            f.outline = v[0];
        } else if (Has(line, "DEGRADE")) {
            ParseAfter(line, "DEGRADE", v, 6);
            f.colourEffect = 1;
            for (int &k : v) k = k < 0 ? 0 : k > 255 ? 255 : k;
            f.r1 = v[0], f.g1 = v[1], f.b1 = v[2], f.r2 = v[3], f.g2 = v[4], f.b2 = v[5];
        } else if (Has(line, "SINUS")) {
            f.colourEffect = 2;
        } else if (Has(line, "GRAS")) {
            f.bold = 1;
        }
        // Tested after the attributes, so a brace at the end of an attribute line still lets that
        // attribute count. ReadBitmap tests it first and ignores the rest of such a line.
        if (Has(line, "}")) break;
    }
    // An entry without a file or with size 0 is dropped without a message; a negative size is
    // reported below.
    if (!hasFile || f.size == 0) return;
    if (c->fontCount >= COMPOSITION_TABLE_SIZE) {
        fprintf(stderr, "composition: more than %d fonts, the rest dropped\n", COMPOSITION_TABLE_SIZE);
        return;
    }
    Utf16CopyBounded(f.name, 256, name.c_str());
    const std::string path = FolderPath(f.fileName);
    FT_Library library = CompositionFreeTypeLibrary();
    // The size is tested before the face is opened, so a refused size leaves no open face behind.
    if (library == nullptr || f.size < 0 || OpenFaceFile(library, path.c_str(), &f.face) != 0) {
        fprintf(stderr, "composition: font %s cannot be opened, dropped\n", path.c_str());
        return;
    }
    // The height is in 1/64 units, taken at 99 percent of the size: size 40 gives 2534, about 39.6
    // pixels, because a resolution of 0 means 72 dpi.
    if (FT_Set_Char_Size(f.face, 0, (FT_F26Dot6)(f.size * 64 * 0.99), 0, 0) != 0) {
        fprintf(stderr, "composition: font %s cannot take size %d, dropped\n", path.c_str(), f.size);
        // The face is not in the table yet, so Free would not reach it; it has to be closed here.
        FT_Done_Face(f.face);
        return;
    }
    const FT_Size_Metrics& m = f.face->size->metrics;
    // Rounded down, also below the baseline where the descent is negative.
    auto pixelsDown = [](FT_Pos units) {
        // Adding 63 and then dividing downwards gives the next whole pixel up. 100 units become
        // 163 / 64 = 2; -100 become -37 and then -1. The second branch is needed because integer
        // division truncates towards zero.
        const FT_Pos v = units + 63;
        return (int)(v >= 0 ? v / 64 : -((-v + 63) / 64));
    };
    // The box is in font units and y_scale turns it into 1/64 pixels. The scale belongs to the
    // size set above, so these lines must stay behind FT_Set_Char_Size.
    f.ascent = pixelsDown(FT_MulFix(f.face->bbox.yMax, m.y_scale));
    f.descent = pixelsDown(FT_MulFix(f.face->bbox.yMin, m.y_scale));
    // A tenth of the pixel size in 1/64 units: 40 pixels per em give 256, which is 4 pixels.
    f.boldWidth = (int)(m.y_ppem * 6.4);
    // The record is copied with its face handle, and the table's copy is the one that Free closes.
    c->fonts[c->fontCount++] = f;
}

// The file with its extension replaced by jp2 when that is there, else by png (a name without
// an extension as it is), read from its one open; only regular files are read.
bool LoadBitmapFile(CompositionBitmap& b)
{
    std::string path = FolderPath(b.fileName);
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    struct Candidate {
        std::string path;
        bool jpeg2000;
    };
    std::vector<Candidate> candidates { { path, false } };
    // The dot must come after the last slash: in "skins.v2/logo" it belongs to the folder, so the
    // path is kept whole and read as PNG. "a/b.tga" instead tries "a/b.jp2" and then "a/b.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        path.resize(dot + 1);
        candidates = { { path + "jp2", true }, { path + "png", false } };
    }
    Image image = {};
    DataFileFound found;
    for (const Candidate& candidate : candidates) {
        FILE* file = OpenDataFileFound(candidate.path.c_str(), &found);
        if (found.outcome == RegularFileOpen::MISSING)
            continue;
        if (file != nullptr) {
            if (candidate.jpeg2000) LoadJpeg2000Stream(file, candidate.path.c_str(), &image, 0);
            else LoadPngStream(file, candidate.path.c_str(), &image, 0);
            fclose(file);
        }
        // Only a missing file leads on to the next candidate. A jp2 that is there but cannot be
        // opened or decoded ends the search, and the png is not tried.
        break;
    }
    if (image.pixels == nullptr || !ImageSizeAllowed(image.width, image.height)) {
        // A decoded picture of a refused size is released here, since no record owns it yet;
        // freeing null does nothing.
        free(image.pixels);
        if (found.outcome == RegularFileOpen::MISSING || found.outcome == RegularFileOpen::FAILED)
            fprintf(stderr, "composition: bitmap %s: %s, dropped\n", found.path, DataFileProblem(found).c_str());
        else
            fprintf(stderr, "composition: bitmap %s cannot be read, dropped\n", b.fileName);
        return false;
    }
    b.width = image.width;
    b.height = image.height;
    // Ownership of the pixels passes to the record.
    b.pixels = image.pixels;
    return true;
}

void ReadBitmap(Utf16Stream& in, CUiComposition* c, const std::u16string& name)
{
    CompositionBitmap b = {};
    int source = 0; // 1 file, 2 clouds: the later line decides
    int clouds[5] = {};
    while (!in.AtEnd()) {
        const std::u16string line = in.Line();
        if (Has(line, "}")) break;
        int v[2];
        if (Has(line, "FICHIER")) {
            QuotedFileName(line, b.fileName, sizeof b.fileName);
            source = 1;
        } else if (Has(line, "CLOUDS")) {
            // The five numbers are red, green, blue, width and height, in that order.
            ParseAfter(line, "CLOUDS", clouds, 5);
            source = 2;
        } else if (Has(line, "OMBRAGE")) {
            ParseAfter(line, "OMBRAGE", v, 2);
            b.shadow = 1, b.shadowDx = v[0], b.shadowDy = v[1];
        } else if (Has(line, "OUTLINE")) {
            ParseAfter(line, "OUTLINE", v, 1);
            b.outline = v[0];
        }
    }
    if (source == 0) return;
    // Checked before anything is loaded or generated, so a full table leaves no pixels to release.
    if (c->bitmapCount >= COMPOSITION_TABLE_SIZE) {
        fprintf(stderr, "composition: more than %d bitmaps, the rest dropped\n", COMPOSITION_TABLE_SIZE);
        return;
    }
    Utf16CopyBounded(b.name, 256, name.c_str());
    if (source == 1) {
        if (!LoadBitmapFile(b)) return;
    } else {
        // An earlier FICHIER line may have filled the name; cleared, the record names no file that
        // its pixels did not come from.
        b.fileName[0] = 0;
        b.pixels = MakeCloudsPicture(clouds[3], clouds[4], clouds[0], clouds[1], clouds[2]);
        if (b.pixels == nullptr) {
            fprintf(stderr, "composition: clouds of %d x %d refused, dropped\n", clouds[3], clouds[4]);
            return;
        }
        b.width = clouds[3];
        b.height = clouds[4];
    }
    c->bitmaps[c->bitmapCount++] = b;
}

// FONTES or BITMAPS: "{", entries, "}".
void ReadEntries(Utf16Stream& in, CUiComposition* c, bool fonts)
{
    SkipToOpenBrace(in);
    while (!in.AtEnd()) {
        const std::u16string name = in.Token();
        // An empty token means the end of the file, so a section that is never closed still ends.
        if (name.empty() || Has(name, "}")) return;
        SkipEntryHeader(in);
        // Both readers consume the entry up to its closing brace even when they drop it, so the
        // next token is the next entry's name.
        if (fonts) ReadFont(in, c, name);
        else ReadBitmap(in, c, name);
    }
}

// A quoted text of one or more tokens, its whitespace runs become single blanks, "$x$" becomes
// the window title; cut to COMPOSITION_TEXT_MAX characters.
char16_t* ReadText(Utf16Stream& in)
{
    std::u16string t = in.Token();
    auto quotes = [](const std::u16string& s) {
        int n = 0;
        for (const char16_t ch : s) n += ch == u'"';
        return n;
    };
    // Exactly one quote means the text goes on in later tokens: "Start game" arrives as two tokens
    // with one quote each, while a single quoted word holds both quotes and is complete.
    if (quotes(t) == 1) {
        while (!in.AtEnd()) {
            const std::u16string more = in.Token();
            if (more.empty()) break;
            t += u' ';
            t += more;
            // Bounded: a quote that is never closed would otherwise take in the rest of the file.
            if (quotes(more) == 1 || t.size() > 4 * TOKEN_UNITS) break;
        }
    }
    const size_t open = t.find(u'"');
    std::u16string body;
    // Without a quote the body stays empty, and the element gets an empty text.
    if (open != std::u16string::npos) {
        const size_t close = t.find(u'"', open + 1);
        body = t.substr(open + 1, close == std::u16string::npos ? std::u16string::npos : close - open - 1);
    }
    char16_t title[1024];
    Utf16FromLatin1(title, 1024, g_WindowTitle);
    std::u16string out;
    for (size_t i = 0; i < body.size(); i++) {
        // Near the end of the body compare() sees fewer than three units and simply does not
        // match. Adding 2 here and 1 in the loop steps over the whole mark, and the inserted title
        // is not searched again.
        if (body.compare(i, 3, u"$x$") == 0) {
            out += title;
            i += 2;
        } else {
            out += body[i];
        }
    }
    // The cut comes after the title is inserted, so the title's length counts towards the limit.
    if (out.size() > COMPOSITION_TEXT_MAX) {
        fprintf(stderr, "composition: a text longer than %d characters was cut\n", COMPOSITION_TEXT_MAX);
        out.resize(COMPOSITION_TEXT_MAX);
    }
    // The block has room for the terminator and belongs to the element; free() releases it, either
    // in Free or when the element is dropped.
    char16_t* text = (char16_t*)malloc((out.size() + 1) * sizeof(char16_t));
    Utf16CopyBounded(text, out.size() + 1, out.c_str());
    return text;
}

// The keywords of the element list, the longer first where one holds another.
struct ElementKeyword {
    const char* keyword;
    int kind;
};
constexpr ElementKeyword ELEMENT_KEYWORDS[] = {
    {"MOSAIC", COMPOSITION_MOSAIC},
    {"ETIRER", COMPOSITION_ETIRER},
    {"CTEXTE", COMPOSITION_CTEXTE},
    {"TEXTE", COMPOSITION_TEXTE},
    {"FBITMAP", COMPOSITION_FBITMAP},
    {"BITMAP", COMPOSITION_BITMAP},
    {"ONDEOMBREE", COMPOSITION_ONDEOMBREE},
    {"ONDE", COMPOSITION_ONDE},
    {"EMBOSS", COMPOSITION_EMBOSS},
    {"CARREDEGRADE", COMPOSITION_CARREDEGRADE},
};

void ReadElements(Utf16Stream& in, CUiComposition* c)
{
    SkipToOpenBrace(in);
    while (!in.AtEnd()) {
        const std::u16string token = in.Token();
        if (token.empty() || Has(token, "}")) return;
        int kind = 0;
        for (const ElementKeyword& k : ELEMENT_KEYWORDS)
            if (Has(token, k.keyword)) {
                kind = k.kind;
                break;
            }
        // Tokens without a keyword are passed over, so reading picks up again at the next element.
        if (kind == 0) continue;
        CompositionElement e = {};
        e.kind = kind;
        // The box starts as the whole reference canvas and holds that until Render writes output
        // pixels.
        e.right = g_CompositionCanvas.referenceWidth;
        e.bottom = g_CompositionCanvas.referenceHeight;
        const size_t equals = token.find(u'=');
        // The value must be joined to its keyword by "=" without blanks, because it is cut from
        // the same token. Without "=" it is empty, and its numbers read as 0.
        const std::u16string value = equals == std::u16string::npos ? u"" : token.substr(equals + 1);
        int v[3];
        switch (kind) {
        case COMPOSITION_ONDE:
            ParseInts(value, 0, v, 2);
            e.waveA = v[0], e.waveB = v[1];
            break;
        case COMPOSITION_ONDEOMBREE:
            ParseInts(value, 0, v, 2);
            e.waveA = v[0], e.waveB = v[1];
            // Each further group of numbers is one token, so its numbers need a separator other
            // than whitespace, as in "100,200".
            ParseInts(in.Token(), 0, v, 2);
            e.x = v[0], e.y = v[1];
            break;
        case COMPOSITION_EMBOSS:
            ParseInts(value, 0, v, 3);
            // The third number goes into waveB, which the ripple kinds use for their second value;
            // the colour follows in the next token.
            e.x = v[0], e.y = v[1], e.waveB = v[2];
            ParseInts(in.Token(), 0, v, 3);
            e.r = v[0], e.g = v[1], e.b = v[2];
            break;
        case COMPOSITION_CARREDEGRADE:
            // Three tokens in fixed order: colour, position, size.
            ParseInts(value, 0, v, 3);
            e.r = v[0], e.g = v[1], e.b = v[2];
            ParseInts(in.Token(), 0, v, 2);
            e.x = v[0], e.y = v[1];
            ParseInts(in.Token(), 0, v, 2);
            e.sizeW = v[0], e.sizeH = v[1];
            break;
        default:
            Utf16CopyBounded(e.name, 512, value.c_str());
            // For "BITMAP=logo 100,200" the name is "logo", x is 100 and y is 200. A text element
            // has its quoted text after the position, so ReadText must come after this token.
            ParseInts(in.Token(), 0, v, 2);
            e.x = v[0], e.y = v[1];
            if (kind == COMPOSITION_TEXTE || kind == COMPOSITION_CTEXTE) e.text = ReadText(in);
            break;
        }
        // Checked after parsing, so a dropped element's tokens are consumed too. Its text is in no
        // table and is freed here; for the other kinds the pointer is null.
        if (c->elementCount >= COMPOSITION_TABLE_SIZE) {
            fprintf(stderr, "composition: more than %d elements, the rest dropped\n", COMPOSITION_TABLE_SIZE);
            free(e.text);
            continue;
        }
        c->elements[c->elementCount++] = e;
    }
}

// The file's 16-bit units: FE FF reads big-endian, anything else little-endian (a big-endian
// file read the other way round would give nothing but unknown characters).
bool ReadUtf16File(const char* path, Utf16Stream& in)
{
    FILE* f = OpenDataFile(path, "rb");
    if (f == nullptr) return false;
    unsigned char bom[2] = {0, 0};
    const size_t got = fread(bom, 1, 2, f);
    // The two bytes of the mark are consumed here, so they never become part of the text; a file
    // shorter than that is refused.
    if (got < 2 || !(bom[0] == 0xFE || bom[0] == 0xFF || bom[1] == 0xFF || bom[1] == 0xFE)) {
        fclose(f);
        fprintf(stderr, "%s : Not a Unicode UTF16 File\n", path);
        return false;
    }
    // Only the exact pair FE FF selects big-endian, where the bytes 00 41 make the letter A;
    // otherwise 41 00 do.
    const bool bigEndian = bom[0] == 0xFE && bom[1] == 0xFF;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (size_t)FILE_LIMIT)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    // An odd last byte is dropped.
    in.text.resize(bytes.size() / 2);
    for (size_t i = 0; i < in.text.size(); i++)
        in.text[i] = bigEndian ? (char16_t)(bytes[2 * i] << 8 | bytes[2 * i + 1])
                               : (char16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // A NUL unit would end the strings early: it reads as a blank.
    for (char16_t& ch : in.text)
        if (ch == 0) ch = ' ';
    return true;
}

} // namespace

CUiComposition* CUiComposition::Load(const char* path)
{
    Utf16Stream in;
    if (path == nullptr || !ReadUtf16File(path, in)) return nullptr;
    // The zeroed block matters: the counts start at 0 and the pointers at null, which is what the
    // readers and Free rely on. It comes from calloc, so free() must release it.
    CUiComposition* c = (CUiComposition*)calloc(1, sizeof(CUiComposition));
    if (c == nullptr) return nullptr;
    CompositionFreeTypeLibrary();
    // FONTES and BITMAPS may come in either order, but must stand before COMPOSITION, whose end
    // also ends the reading.
    while (!in.AtEnd()) {
        const std::u16string token = in.Token();
        if (token.empty()) break;
        char printable[TOKEN_UNITS + 1];
        Utf16ToLatin1(printable, sizeof printable, token.c_str());
        printf("%s\n", printable);
        if (Has(token, "FONTES")) ReadEntries(in, c, true);
        else if (Has(token, "BITMAPS")) ReadEntries(in, c, false);
        else if (Has(token, "COMPOSITION")) {
            ReadElements(in, c);
            break;
        } else if (Has(token, "END")) break;
    }
    // Dropped fonts, bitmaps or elements do not make Load fail, so an element may name something
    // that is not in the tables.
    return c;
}

void CUiComposition::Free(CUiComposition* composition)
{
    if (composition == nullptr) return;
    for (int i = 0; i < composition->bitmapCount; i++) free(composition->bitmaps[i].pixels);
    for (int i = 0; i < composition->elementCount; i++) free(composition->elements[i].text);
    // The faces are closed too: every page shown would otherwise leave its faces open.
    for (int i = 0; i < composition->fontCount; i++)
        if (composition->fonts[i].face != nullptr) FT_Done_Face(composition->fonts[i].face);
    // The record goes last because the counts and pointers used above lie inside it.
    free(composition);
}
