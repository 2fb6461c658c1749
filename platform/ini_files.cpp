// The ini reader.
#include "platform/ini_files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/file_paths.h"
#include "platform/utf8_bom.h"

// Settings files are small; anything larger is not a settings file.
static const long INI_FILE_LIMIT = 1 << 20;

// Line ends need no test here, because FindProfileValue cuts them off before it trims.
static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims blanks from both ends of [begin, end).
static void Trim(const char*& begin, const char*& end)
{
    while (begin < end && IsBlank(*begin)) {
        begin++;
    }
    while (end > begin && IsBlank(end[-1])) {
        end--;
    }
}

// The range has no terminating zero, so the lengths are compared first; otherwise "Width" would
// match the start of "Width2".
static bool EqualIgnoringCase(const char* begin, const char* end, const char* name)
{
    const size_t length = (size_t)(end - begin);
    return strlen(name) == length && strncasecmp(begin, name, length) == 0;
}

// Finds the value in one pass without copying: *value points into text, has no terminating zero
// and lasts only as long as text does. Both outputs are left alone when 0 is returned.
int FindProfileValue(const char* text, size_t length, const char* section, const char* key, const char** value,
    size_t* valueLength)
{
    if (text == nullptr || section == nullptr || key == nullptr) {
        return 0;
    }
    const char* const textEnd = text + length;
    // A byte order mark left in place would hide a '[' that opens the first line.
    const char* line = text + Utf8BomLength(text, length);
    bool inSection = false;
    bool sectionSeen = false;
    while (line < textEnd) {
        const char* lineEnd = line;
        while (lineEnd < textEnd && *lineEnd != '\r' && *lineEnd != '\n') {
            lineEnd++;
        }
        // CR, LF and CR LF each end one line. An empty line still moves next forward by at least
        // one byte, so the loop ends.
        const char* next = lineEnd;
        if (next < textEnd && *next == '\r') {
            next++;
        }
        if (next < textEnd && *next == '\n') {
            next++;
        }

        const char* begin = line;
        const char* end = lineEnd;
        Trim(begin, end);
        if (begin < end && *begin == '[') {
            if (sectionSeen) {
                // Only the first section of that name is searched.
                return 0;
            }
            // Text after the ']' is ignored, and without one the name runs to the end of the line:
            // "[ Video ] x" and "[Video" both name Video.
            const char* nameEnd = (const char*)memchr(begin, ']', (size_t)(end - begin));
            const char* nameBegin = begin + 1;
            if (nameEnd == nullptr) {
                nameEnd = end;
            }
            Trim(nameBegin, nameEnd);
            inSection = EqualIgnoringCase(nameBegin, nameEnd, section);
            // Cannot clear an earlier true, since any header after the matching one has already
            // returned.
            sectionSeen = inSection;
        } else if (inSection && begin < end && *begin != ';') {
            // The first '=' splits the line, so a value may hold more of them; a line without one
            // is skipped. A ';' starts a comment only at the front of a line and is otherwise kept
            // in the value.
            const char* equals = (const char*)memchr(begin, '=', (size_t)(end - begin));
            if (equals != nullptr) {
                const char* keyBegin = begin;
                const char* keyEnd = equals;
                Trim(keyBegin, keyEnd);
                if (EqualIgnoringCase(keyBegin, keyEnd, key)) {
                    const char* valueBegin = equals + 1;
                    const char* valueEnd = end;
                    Trim(valueBegin, valueEnd);
                    // Removes one matching pair of quotes after trimming, so blanks inside them
                    // survive. The length test keeps a lone quote from counting as both ends.
                    if (valueEnd - valueBegin >= 2 && (*valueBegin == '"' || *valueBegin == '\'')
                        && valueEnd[-1] == *valueBegin) {
                        valueBegin++;
                        valueEnd--;
                    }
                    *value = valueBegin;
                    *valueLength = (size_t)(valueEnd - valueBegin);
                    return 1;
                }
            }
        }
        line = next;
    }
    return 0;
}

// The size includes the terminating zero and the result does not: "windowed" into 5 bytes gives
// "wind" and returns 4.
static DWORD CopyCut(LPSTR out, DWORD size, const char* text, size_t length)
{
    if (out == nullptr || size == 0) {
        return 0;
    }
    const size_t copied = length < (size_t)size - 1 ? length : (size_t)size - 1;
    memcpy(out, text, copied);
    out[copied] = 0;
    return (DWORD)copied;
}

// A file that cannot be opened and one that is too large both give an empty text, so lookups in it
// end in the fallback.
std::string ReadProfileText(LPCSTR fileName)
{
    std::string contents;
    FILE* const file = fileName != nullptr ? OpenDataFile(fileName, "rb") : nullptr;
    if (file != nullptr) {
        char block[4096];
        size_t got;
        while ((got = fread(block, 1, sizeof(block), file)) > 0 && (long)contents.size() < INI_FILE_LIMIT) {
            contents.append(block, got);
        }
        fclose(file);
        // Reaching the limit is already too much: 1048575 bytes are accepted, 1048576 are not.
        if ((long)contents.size() >= INI_FILE_LIMIT) {
            fprintf(stderr, "GetPrivateProfileStringA: %s is too large to be a settings file\n", fileName);
            contents.clear();
        }
    }
    return contents;
}

// The fallback is copied as given, with no trimming or unquoting, and also serves when section or
// key is null.
DWORD GetProfileValueFrom(const std::string& text, LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size)
{
    if (fallback == nullptr) {
        fallback = "";
    }
    const char* value = nullptr;
    size_t valueLength = 0;
    if (FindProfileValue(text.data(), text.size(), section, key, &value, &valueLength)) {
        return CopyCut(out, size, value, valueLength);
    }
    return CopyCut(out, size, fallback, strlen(fallback));
}

// Reads the file anew at each call; for several keys, one ReadProfileText with GetProfileValueFrom
// for each key avoids that.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR fileName)
{
    return GetProfileValueFrom(ReadProfileText(fileName), section, key, fallback, out, size);
}
