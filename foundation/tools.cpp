#include "foundation/tools.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/inflate.h"
#include "foundation/packed_block.h"
#include "platform/file_paths.h"
#include "platform/utf8_bom.h"

namespace {

constexpr char CR = 13;
constexpr char LF = 10;

// Largest file the stream reads into memory. No text of this program comes near it; without a
// bound a file of several GiB would be read whole, and its length, kept in the stream's 32-bit
// size, would wrap and silently cut the text.
constexpr long MAX_TEXT_FILE = 1L << 30;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == CR || c == LF; }

// Reads a whole file into a malloc buffer with two spare bytes ('\n' and a zero) behind the
// data, so scanners that stop at a line end or a terminator stay inside it.
char* ReadWholeFile(FILE* f, unsigned int* length) {
    if (fseek(f, 0, SEEK_END) != 0) return nullptr;
    const long end = ftell(f);
    if (end < 0 || end > MAX_TEXT_FILE || fseek(f, 0, SEEK_SET) != 0) return nullptr;
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(end) + 2));
    if (!buffer) return nullptr;
    if (fread(buffer, 1, static_cast<size_t>(end), f) != static_cast<size_t>(end)) {
        free(buffer);
        return nullptr;
    }
    buffer[end] = '\n';
    buffer[end + 1] = 0;
    *length = static_cast<unsigned int>(end);
    return buffer;
}

uint32_t ReadLE32(const char* p) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// A deflate stream expands at most about 1032 to 1 (a 258-byte match in two bits).
constexpr uint64_t MAX_EXPANSION = 1032;

// Unpacks a "zzz" (raw deflate) or "zzw" (filter mode 1 packed block) container read whole
// into file; returns the text in a new buffer with the same two spare bytes, or null when the
// header does not fit the file or the data does not decode to exactly rawSize bytes.
char* UnpackContainer(const char* file, unsigned int length, bool filtered, unsigned int* textLength) {
    if (length < 12) return nullptr;
    const uint32_t rawSize = ReadLE32(file + 4);
    const uint32_t packedSize = ReadLE32(file + 8);
    // The sizes come from the file: a packed size beyond it would inflate bytes that are not
    // there, and a raw size near 2^32 would wrap the text buffer's size (rawSize + 2) to a few
    // bytes that the inflater then overruns.
    if (packedSize > length - 12 || rawSize > MAX_TEXT_FILE ||
        rawSize > static_cast<uint64_t>(packedSize) * MAX_EXPANSION)
        return nullptr;
    const unsigned char* packed = reinterpret_cast<const unsigned char*>(file + 12);
    char* text = nullptr;
    if (filtered) {
        const PackedBlock block = {1, static_cast<int>(packedSize), static_cast<int>(rawSize),
                                   const_cast<unsigned char*>(packed)};
        unsigned char* unpacked = UnpackBlock(&block);
        if (!unpacked) return nullptr;
        text = static_cast<char*>(realloc(unpacked, rawSize + 2));
        if (!text) {
            free(unpacked);
            return nullptr;
        }
    } else {
        text = static_cast<char*>(malloc(rawSize + 2));
        if (!text) return nullptr;
        // Room to notice a stream that decodes to more; an empty text is not decoded at all.
        g_InflateOutputLimit = rawSize == 0 ? 0 : rawSize + 1;
        g_InflateNodeCount = 0;
        const int produced = InflateRaw(packed, packedSize, reinterpret_cast<unsigned char*>(text));
        g_InflateNodeCount = 0;
        if (produced != static_cast<int>(rawSize)) {
            free(text);
            return nullptr;
        }
    }
    text[rawSize] = '\n';
    text[rawSize + 1] = 0;
    *textLength = rawSize;
    return text;
}

}  // namespace

Tools::Tools()
    : kind(0), file(nullptr), data(nullptr), pos(0), size(0), sourceLength(0), lineCount(0),
      savedPos(0), savedLineCount(0) {}

void Tools::TakeBuffer(char* buffer, unsigned int length) {
    Close();
    kind = 2;
    data = buffer;
    pos = 0;
    size = length;
}

int Tools::FileOpen(const char* path) {
    DataFileFound found;
    FILE* f = OpenDataFileFound(path, &found);
    if (!f) {
        // A device, FIFO or socket was said by the opener.
        if (found.outcome != RegularFileOpen::NOT_REGULAR)
            fprintf(stderr, "%s: %s; not read\n", found.path, DataFileProblem(found).c_str());
        return 0;
    }
    unsigned int length = 0;
    char* buffer = ReadWholeFile(f, &length);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (!buffer) {
        fprintf(stderr, "%s: %s; not read\n", found.path,
            failed ? "it cannot be read" : "larger than a text file may be (1 GiB)");
        return 0;
    }
    // Files that begin with "zzz" or "zzw" and a zero byte are packed containers.
    if (length >= 4 && buffer[0] == 'z' && buffer[1] == 'z' && (buffer[2] == 'z' || buffer[2] == 'w') &&
        buffer[3] == 0) {
        unsigned int textLength = 0;
        char* text = UnpackContainer(buffer, length, buffer[2] == 'w', &textLength);
        free(buffer);
        if (!text) {
            fprintf(stderr, "Tools::FileOpen(%s): damaged packed file\n", found.path);
            return 0;
        }
        buffer = text;
        length = textLength;
    }
    // The text's byte-order mark is left out; the two spare bytes behind the data move with it.
    // A text saved by an editor that writes the mark would otherwise begin with three stray
    // bytes: its first line or keyword would not be recognised and its setting would be lost.
    const size_t mark = Utf8BomLength(buffer, length);
    memmove(buffer, buffer + mark, length - mark + 2);
    length -= static_cast<unsigned int>(mark);
    TakeBuffer(buffer, length);
    lineCount = 0;
    return 1;
}

void Tools::OpenString(const char* text) {
    const size_t length = strlen(text);
    size_t lineFeeds = 0;
    for (size_t i = 0; i < length; i++) lineFeeds += text[i] == LF;
    // Text, one CR per LF, the counted zero byte, then '\n' and a zero as spare terminators.
    const size_t total = length + lineFeeds + 1;
    char* buffer = static_cast<char*>(malloc(total + 2));
    if (!buffer) return;
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == LF) buffer[out++] = CR;
        buffer[out++] = text[i];
    }
    buffer[out++] = 0;
    buffer[out] = '\n';
    buffer[out + 1] = 0;
    TakeBuffer(buffer, static_cast<unsigned int>(total));
    sourceLength = static_cast<int>(length);
}

bool Tools::IsAtEnd() const {
    if (kind == 1) return file == nullptr || feof(file) != 0;
    return pos >= size;
}

bool Tools::IsLineEndAt(unsigned int p) const {
    if (kind != 2 || p >= size) return false;
    if (data[p] == CR) return true;
    return data[p] == LF && (p == 0 || data[p - 1] != CR);
}

void Tools::ReadLine(char* destination, int maxLength) {
    lineCount++;
    if (kind == 1) {
        if (maxLength <= 1 || !file || !fgets(destination, maxLength, file)) return;
        size_t n = strlen(destination);
        while (n > 0 && (destination[n - 1] == CR || destination[n - 1] == LF)) destination[--n] = 0;
        return;
    }
    if (kind != 2 || pos >= size) return;
    unsigned int end = pos;
    while (end < size && data[end] != CR && data[end] != LF) end++;
    if (maxLength > 0) {
        unsigned int n = end - pos;
        if (n > static_cast<unsigned int>(maxLength - 1)) n = static_cast<unsigned int>(maxLength - 1);
        memcpy(destination, data + pos, n);
        destination[n] = 0;
    }
    pos = end;
    if (pos < size && data[pos] == CR) {
        pos++;
        if (pos < size && data[pos] == LF) pos++;
    } else if (pos < size) {
        pos++;
    }
}

int Tools::ReadWord(char* destination, int capacity) {
    if (kind == 1) {
        if (!file) return 0;
        int c = getc(file);
        while (c != EOF && IsBlank(static_cast<char>(c))) c = getc(file);
        if (c == EOF) return EOF;
        int n = 0;
        while (c != EOF && !IsBlank(static_cast<char>(c))) {
            if (n < capacity - 1) destination[n++] = static_cast<char>(c);
            c = getc(file);
        }
        if (capacity > 0) destination[n] = 0;
        return 1;
    }
    if (kind != 2 || pos >= size) return 0;
    while (pos < size && IsBlank(data[pos])) {
        if (IsLineEndAt(pos)) lineCount++;
        pos++;
    }
    unsigned int end = pos;
    while (end < size && !IsBlank(data[end])) end++;
    if (capacity > 0) {
        unsigned int n = end - pos;
        if (n > static_cast<unsigned int>(capacity - 1)) n = static_cast<unsigned int>(capacity - 1);
        memcpy(destination, data + pos, n);
        destination[n] = 0;
    }
    // Step past the one delimiter; a CR ending the word is not counted as a line.
    pos = end < size ? end + 1 : size;
    return static_cast<int>(pos);
}

void Tools::FinishWordLine() {
    if (kind != 2 || pos < 1) return;
    if (IsLineEndAt(pos - 1)) lineCount++;
    if (data[pos - 1] == CR && pos < size && data[pos] == LF) pos++;
}

bool Tools::HasSingleQuote(const char* text) {
    int quotes = 0;
    for (const char* c = text; *c; c++) quotes += *c == '"';
    return quotes == 1;
}

char* Tools::ReadQuotedString() {
    constexpr size_t RESULT_SIZE = 512;
    char* result = static_cast<char*>(calloc(RESULT_SIZE, 1));
    if (!result) return nullptr;
    char word[512] = {};
    if (ReadWord(word) == 0 || word[0] == 0) return result;

    // Appends text and one space when both fit in the result.
    size_t used = 0;
    auto append = [&](const char* text) {
        const size_t n = strlen(text);
        if (used + n + 1 > RESULT_SIZE - 1) return;
        memcpy(result + used, text, n);
        result[used + n] = ' ';
        used += n + 1;
        result[used] = 0;
    };
    append(word + 1);
    if (HasSingleQuote(word)) {
        while (!IsAtEnd()) {
            word[0] = 0;
            if (ReadWord(word) == 0) break;
            append(word);
            if (HasSingleQuote(word)) break;
        }
    }
    if (result[0] == '"') {
        result[0] = 0;
    } else if (char* quote = strchr(result + 1, '"')) {
        *quote = 0;
    }
    return result;
}

void Tools::Close() {
    if (kind == 1 && file) fclose(file);
    if (kind == 2) free(data);
    kind = 0;
    file = nullptr;
    data = nullptr;
    pos = 0;
    size = 0;
}

char* NormalizePath(const char* path) {
    static char buffer[1024];
    size_t i = 0;
    for (; path[i] && i < sizeof buffer - 1; i++) {
        const char c = path[i];
        buffer[i] = c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    buffer[i] = 0;
    return buffer;
}
