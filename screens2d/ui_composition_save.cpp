// Writing UI composition files: UTF-16 little endian with its byte-order mark, in the layout the
// reader takes back.

#include "screens2d/ui_composition.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/image_save.h"
#include "screens2d/utf16_text.h"

namespace {

// Text gathered as 16-bit units: 8-bit pieces widen byte by byte, names and texts go in as they are.
struct Utf16Writer {
    // Collects the whole file in memory; Save turns it into bytes only once everything has been
    // written here.
    std::u16string out;

    void Printf(const char* format, ...)
    {
        // One call adds at most 511 characters; vsnprintf cuts the rest.
        char buffer[512];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        for (const char* c = buffer; *c; c++) out += (char16_t)(unsigned char)*c;
    }
    void Put(const char16_t* s) { out += s; }
    // Passed as an argument rather than as the format, so a percent sign in s is written
    // literally.
    void Put(const char* s) { Printf("%s", s); }
};

void WriteFont(Utf16Writer& w, const CompositionFont& f)
{
    w.Put("\t\t"), w.Put(f.name), w.Put("\n\t\t{\n");
    w.Printf("\t\t\tFICHIER=%c%s%c\n", '"', f.fileName, '"');
    w.Printf("\t\t\tSIZE=%d\n", f.size);
    if (f.shadow == 1) w.Printf("\t\t\tOMBRAGE=(%d,%d)\n", f.shadowDx, f.shadowDy);
    // Any nonzero effect writes the two colours; effect 2 additionally gets SINUS below, so it
    // produces both lines.
    if (f.colourEffect != 0) w.Printf("\t\t\tDEGRADE=(%d,%d,%d)/(%d,%d,%d)\n", f.r1, f.g1, f.b1, f.r2, f.g2, f.b2);
    if (f.outline > 0) w.Printf("\t\t\tOUTLINE=%d\n", f.outline);
    if (f.colourEffect == 2) w.Put("\t\t\tSINUS\n");
    if (f.bold) w.Put("\t\t\tGRAS\n");
    w.Put("\t\t}\n\n");
}

void WriteBitmap(Utf16Writer& w, const CompositionBitmap& b)
{
    w.Put("\t\t"), w.Put(b.name), w.Put("\n\t\t{\n");
    w.Printf("\t\t\tFICHIER=%c%s%c\n", '"', b.fileName, '"');
    if (b.shadow == 1) w.Printf("\t\t\tOMBRAGE=(%d,%d)\n", b.shadowDx, b.shadowDy);
    // Only presence is kept, unlike the width written for fonts; PlaceBitmap draws the same ring
    // for every positive value.
    if (b.outline > 0) w.Put("\t\t\tOUTLINE=1\n");
    w.Put("\t\t}\n\n");
}

void WriteNamed(Utf16Writer& w, const char* keyword, const CompositionElement& e)
{
    w.Printf("\t\t%s=", keyword), w.Put(e.name), w.Printf(" (%d,%d)", e.x, e.y);
    // Only the two text kinds carry a quoted string; a null text is written as an empty pair of
    // quotes.
    if (e.kind == COMPOSITION_TEXTE || e.kind == COMPOSITION_CTEXTE)
        w.Put(" \""), w.Put(e.text != nullptr ? e.text : u""), w.Put("\"");
    w.Put("\n");
}

void WriteElement(Utf16Writer& w, const CompositionElement& e)
{
    switch (e.kind) {
    case COMPOSITION_MOSAIC: WriteNamed(w, "MOSAIC", e); break;
    case COMPOSITION_TEXTE: WriteNamed(w, "TEXTE", e); break;
    case COMPOSITION_BITMAP: WriteNamed(w, "BITMAP", e); break;
    case COMPOSITION_ETIRER: WriteNamed(w, "ETIRER", e); break;
    case COMPOSITION_CTEXTE: WriteNamed(w, "CTEXTE", e); break;
    case COMPOSITION_FBITMAP: WriteNamed(w, "FBITMAP", e); break;
    case COMPOSITION_CARREDEGRADE:
        w.Printf("\t\tCARREDEGRADE=COULEUR(%d,%d,%d) (%d,%d) (%d,%d)\n", e.r, e.g, e.b, e.x, e.y, e.sizeW, e.sizeH);
        break;
    case COMPOSITION_ONDE: w.Printf("\t\tONDE=(%d,%d)\n", e.waveA, e.waveB); break;
    // The wave pair comes first, then x and y, which for this kind hold the light direction rather
    // than a position.
    case COMPOSITION_ONDEOMBREE: w.Printf("\t\tONDEOMBREE=(%d,%d) (%d,%d)\n", e.waveA, e.waveB, e.x, e.y); break;
    default: break; // EMBOSS elements are not written
    }
}

} // namespace

// Returns 0 for null arguments, a failed open or a short write, and otherwise the result of the
// commit.
int CUiComposition::Save(const char* path, const CUiComposition* c)
{
    if (path == nullptr || c == nullptr) return 0;
    Utf16Writer w;
    w.Put("FONTES\n{\n");
    for (int i = 0; i < c->fontCount; i++) WriteFont(w, c->fonts[i]);
    w.Put("}\n\nBITMAPS\n{\n");
    for (int i = 0; i < c->bitmapCount; i++) WriteBitmap(w, c->bitmaps[i]);
    w.Put("}\n\nCOMPOSITION\n{\n");
    for (int i = 0; i < c->elementCount; i++) WriteElement(w, c->elements[i]);
    w.Put("}\n");

    // The byte-order mark U+FEFF with its low byte first, matching the order used for the units
    // below.
    std::string bytes = "\xFF\xFE";
    // Splitting by value makes the output independent of the machine's byte order: the letter A,
    // 0x0041, becomes 41 00.
    for (const char16_t unit : w.out) bytes += (char)(unit & 255), bytes += (char)(unit >> 8);
    ImageSave save;
    FILE* f = ImageSaveBegin(&save, path);
    if (f == nullptr) return 0;
    // A short write abandons the save before reporting it, so incomplete output is never
    // committed.
    if (fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        ImageSaveAbort(&save);
        ReportFailedSave(save.save);
        return 0;
    }
    return ImageSaveCommit(&save);
}
