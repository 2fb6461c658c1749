/*
 * Decodes UTF-8 one code point at a time and hands each to an emit function that appends it as one
 * byte or as two. Decode counts line ends on the way, so a character it refuses is reported with
 * its file and line.
 */
#include "tools/datagen/latin1.h"

#include "tools/datagen/output.h"

namespace {

// Decodes one code point at text[i], advancing i; -1 for a broken sequence.
long NextCodePoint(const std::string& text, size_t& i)
{
    const unsigned char c = (unsigned char)text[i++];
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8)
        return -1;
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 following bytes. C3 A9 gives 3,
    // then 3 << 6 | 0x29 = 0xE9.
    long cp = c & (0x3F >> extra);
    while (extra-- > 0) {
        if (i >= text.size() || ((unsigned char)text[i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | ((unsigned char)text[i++] & 0x3F);
    }
    return cp;
}

template <typename Emit>
void Decode(const std::string& utf8, const std::string& file, long limit, Emit emit)
{
    int line = 1;
    for (size_t i = 0; i < utf8.size();) {
        const long cp = NextCodePoint(utf8, i);
        if (cp < 0)
            FailSource(file, line, "broken UTF-8");
        if (cp == '\r')
            FailSource(file, line, "carriage return (write plain line ends)");
        if ((cp < 0x20 && cp != '\n' && cp != '\t') || (cp >= 0x7F && cp < 0xA0))
            FailSource(file, line, "control character");
        if (cp > limit) {
            char hex[32];
            snprintf(hex, sizeof hex, "U+%04lX", cp);
            FailSource(file, line, std::string("character ") + hex + " has no single-byte code");
        }
        emit(cp);
        if (cp == '\n')
            line++;
    }
}

}  // namespace

std::string Utf8ToLatin1(const std::string& utf8, const std::string& file)
{
    std::string out;
    Decode(utf8, file, 0xFF, [&](long cp) { out += (char)cp; });
    return out;
}

std::string Utf8ToUtf16Le(const std::string& utf8, const std::string& file)
{
    std::string out = "\xFF\xFE";
    // The limit keeps each character within one 16-bit unit, so no surrogate pairs arise; U+20AC
    // becomes AC 20.
    Decode(utf8, file, 0xFFFF, [&](long cp) {
        out += (char)(cp & 0xFF);
        out += (char)(cp >> 8);
    });
    return out;
}
