#include "foundation/inflate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/deflate_tables.h"

unsigned int g_InflateOutputLimit = 0;
int g_InflateNodeCount = 0;

namespace {

// A table entry packs what one lookup tells: flags, a value from bit 16 up (the literal byte,
// the length or distance base, or the start of a second-level table) and two bit counts. For a
// length or distance, the low byte is the bits the code and its extra bits take together and bits
// 8 to 11 the code's own bits, so that one mask and one shift give the extra value; for a
// second-level link, the low byte is the first-level bits and bits 8 to 11 the second level's;
// for anything else the low byte is the code's bits.
//
// The decoding loop's tests read whole registers: a literal has the top bit; an end, an invalid
// code and a second-level link are "exceptional", marked by bit 30 in the literal/length and
// code-length tables and by the top bit in the distance table (whose bases reach bit 30), and
// told apart by bits 12 to 14, which no other entry has.
constexpr uint32_t ENTRY_LITERAL = 0x80000000;
constexpr uint32_t ENTRY_SUBTABLE = 0x4000;
constexpr uint32_t ENTRY_END = 0x2000;
constexpr uint32_t ENTRY_INVALID = 0x1000;
constexpr uint32_t LITLEN_EXCEPTIONAL = 0x40000000;
constexpr uint32_t DIST_EXCEPTIONAL = 0x80000000;

// Codes up to this many bits resolve in one lookup; longer ones go through a second table.
constexpr int LITLEN_BITS = 11;
constexpr int DIST_BITS = 8;
constexpr int MAX_CODE_BITS = 15;
// First-level table plus the largest possible second-level tables: one per code longer than
// the first level, each at most 2^(15 - first-level bits) entries.
constexpr int LITLEN_TABLE_SIZE = (1 << LITLEN_BITS) + 288 * (1 << (MAX_CODE_BITS - LITLEN_BITS));
constexpr int DIST_TABLE_SIZE = (1 << DIST_BITS) + 32 * (1 << (MAX_CODE_BITS - DIST_BITS));

uint32_t g_LitLenTable[LITLEN_TABLE_SIZE];
uint32_t g_DistTable[DIST_TABLE_SIZE];
uint32_t g_FixedLitLenTable[LITLEN_TABLE_SIZE];
uint32_t g_FixedDistTable[DIST_TABLE_SIZE];
bool g_FixedTablesReady = false;

// Order in which the code lengths of the code-length alphabet are stored.
constexpr uint8_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr uint32_t Entry(uint32_t value, uint32_t flags, uint32_t extraBits, uint32_t codeBits) {
    return value << 16 | flags | extraBits << 8 | codeBits;
}

// What a lookup yields for each symbol of an alphabet: literal/length, distance, code length.
enum class Alphabet { LITLEN, DIST, CODELEN };

// The start of the second-level table a link entry names, without the flags above it.
static_assert(LITLEN_TABLE_SIZE <= 0x4000 && DIST_TABLE_SIZE <= 0x4000);
inline uint32_t SubtableStart(uint32_t entry) { return (entry >> 16) & 0x3FFF; }

uint32_t ExceptionalFlag(Alphabet alphabet) {
    return alphabet == Alphabet::DIST ? DIST_EXCEPTIONAL : LITLEN_EXCEPTIONAL;
}

// What a lookup yields for each symbol, without its code's bits: adding the code's bits times
// 0x101 puts them into bits 8 to 11 and into the low byte (for a literal, an end or an invalid
// symbol, bits 8 to 11 then give an extra value of 0, which nothing uses).
struct SymbolTemplates {
    uint32_t litLen[288];
    uint32_t dist[32];
    uint32_t codeLen[19];
};
constexpr SymbolTemplates SYMBOL_TEMPLATES = [] {
    SymbolTemplates t{};
    for (uint32_t s = 0; s < 288; s++) {
        if (s < 256)
            t.litLen[s] = Entry(s, ENTRY_LITERAL, 0, 0);
        else if (s == 256)
            t.litLen[s] = Entry(0, ENTRY_END | LITLEN_EXCEPTIONAL, 0, 0);
        else if (s < 286)
            t.litLen[s] = Entry(LENGTH_BASE[s - 257], 0, 0, LENGTH_EXTRA[s - 257]);
        else
            t.litLen[s] = Entry(0, ENTRY_INVALID | LITLEN_EXCEPTIONAL, 0, 0);
    }
    for (uint32_t s = 0; s < 32; s++)
        t.dist[s] = s < 30 ? Entry(DIST_BASE[s], 0, 0, DIST_EXTRA[s]) : Entry(0, ENTRY_INVALID | DIST_EXCEPTIONAL, 0, 0);
    for (uint32_t s = 0; s < 19; s++) t.codeLen[s] = Entry(s, 0, 0, 0);
    return t;
}();

const uint32_t* Templates(Alphabet alphabet) {
    return alphabet == Alphabet::LITLEN ? SYMBOL_TEMPLATES.litLen
           : alphabet == Alphabet::DIST ? SYMBOL_TEMPLATES.dist
                                        : SYMBOL_TEMPLATES.codeLen;
}

// The low len bits of code in reverse order (len at most 15), through a table of reversed bytes.
constexpr auto REVERSED_BYTES = [] {
    struct Table {
        uint8_t v[256];
    } t{};
    for (int i = 0; i < 256; i++) {
        int r = 0;
        for (int b = 0; b < 8; b++) r |= ((i >> b) & 1) << (7 - b);
        t.v[i] = static_cast<uint8_t>(r);
    }
    return t;
}();
inline uint32_t ReverseBits(uint32_t code, int len) {
    const uint32_t r16 = uint32_t{REVERSED_BYTES.v[code & 0xFF]} << 8 | REVERSED_BYTES.v[(code >> 8) & 0xFF];
    return r16 >> (16 - len);
}

// Builds the lookup table of a canonical code (RFC 1951, 3.2.2) from its code lengths.
// Incomplete codes are accepted (their unused bit patterns decode as invalid); a code that
// claims more patterns than exist is refused. Returns false when refused.
bool BuildTable(const uint8_t* lengths, int count, Alphabet alphabet, int firstBits, uint32_t* table,
                int tableSize) {
    int lengthCount[MAX_CODE_BITS + 1] = {};
    for (int s = 0; s < count; s++) lengthCount[lengths[s]]++;
    int left = 1;
    for (int len = 1; len <= MAX_CODE_BITS; len++) {
        left = (left << 1) - lengthCount[len];
        if (left < 0) return false;
    }
    // Symbols in canonical order: by length, then by symbol.
    int offset[MAX_CODE_BITS + 2] = {};
    for (int len = 1; len <= MAX_CODE_BITS; len++) offset[len + 1] = offset[len] + lengthCount[len];
    uint16_t sorted[288];
    for (int s = 0; s < count; s++)
        if (lengths[s]) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    const int used = offset[MAX_CODE_BITS + 1];
    int maxLength = 0;
    for (int len = 1; len <= MAX_CODE_BITS; len++)
        if (lengthCount[len]) maxLength = len;

    const int firstSize = 1 << firstBits;
    const uint32_t* const templates = Templates(alphabet);
    const uint32_t invalid = Entry(0, ENTRY_INVALID | ExceptionalFlag(alphabet), 0, 1);
    // A complete code fills every first-level entry: the table is built at the width of the codes
    // placed so far and doubled by copying as longer codes come, so each entry is written once.
    // An incomplete one starts from invalid entries and repeats each short code over its slots.
    const bool complete = left == 0;
    int built = 1;
    auto widen = [&](int size) {
        for (; built < size; built <<= 1) memcpy(table + built, table, static_cast<size_t>(built) * sizeof *table);
    };
    if (!complete)
        for (int i = 0; i < firstSize; i++) table[i] = invalid;

    int remaining[MAX_CODE_BITS + 1];
    memcpy(remaining, lengthCount, sizeof remaining);
    uint32_t code = 0;  // canonical code, most significant bit first
    int codeLength = 0;
    int next = firstSize;
    int prefix = -1, subStart = 0, subBits = 0;
    for (int i = 0; i < used; i++) {
        const int symbol = sorted[i];
        const int len = lengths[symbol];
        code <<= len - codeLength;
        codeLength = len;
        // The code as it appears in the stream: first bit lowest.
        const uint32_t reversed = ReverseBits(code, len);
        if (len <= firstBits) {
            const uint32_t entry = templates[symbol] + static_cast<uint32_t>(len) * 0x101;
            if (complete) {
                widen(1 << len);
                table[reversed] = entry;
            } else {
                for (int k = static_cast<int>(reversed); k < firstSize; k += 1 << len) table[k] = entry;
            }
        } else {
            if (complete) widen(firstSize);
            const int low = static_cast<int>(reversed & static_cast<uint32_t>(firstSize - 1));
            if (low != prefix) {
                // A new second-level table, as wide as the longest code sharing this prefix.
                prefix = low;
                subBits = len - firstBits;
                int room = 1 << subBits;
                while (subBits + firstBits < maxLength) {
                    room -= remaining[subBits + firstBits];
                    if (room <= 0) break;
                    subBits++;
                    room <<= 1;
                }
                subStart = next;
                next += 1 << subBits;
                if (next > tableSize) return false;
                for (int k = subStart; k < next; k++) table[k] = invalid;
                table[low] = Entry(static_cast<uint32_t>(subStart), ENTRY_SUBTABLE | ExceptionalFlag(alphabet),
                                   static_cast<uint32_t>(subBits), static_cast<uint32_t>(firstBits));
            }
            const uint32_t entry = templates[symbol] + static_cast<uint32_t>(len - firstBits) * 0x101;
            for (int k = static_cast<int>(reversed >> firstBits); k < 1 << subBits; k += 1 << (len - firstBits))
                table[subStart + k] = entry;
        }
        remaining[len]--;
        code++;
    }
    if (complete) widen(firstSize);
    return true;
}

void BuildFixedTables() {
    uint8_t lengths[288];
    for (int s = 0; s < 288; s++) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    BuildTable(lengths, 288, Alphabet::LITLEN, LITLEN_BITS, g_FixedLitLenTable, LITLEN_TABLE_SIZE);
    for (int s = 0; s < 32; s++) lengths[s] = 5;
    BuildTable(lengths, 32, Alphabet::DIST, DIST_BITS, g_FixedDistTable, DIST_TABLE_SIZE);
    g_FixedTablesReady = true;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;  // little-endian host
}

// Bit reader over a source of known length, least significant bit of each byte first. Past the
// end it supplies zero bytes and counts them; any of those bits being used means the stream
// was truncated.
struct BitReader {
    const uint8_t* in;
    const uint8_t* end;
    uint64_t bits;
    unsigned int count;    // valid bits in `bits` (56 to 63 after a refill)
    unsigned int overrun;  // zero bytes supplied past the end

    // Ensures at least 56 bits; false once more than the buffer's worth lies past the end.
    bool Refill() {
        if (end - in >= 8) {
            bits |= Load64(in) << count;
            in += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        while (count < 56) {
            uint64_t byte = 0;
            if (in < end)
                byte = *in++;
            else
                overrun++;
            bits |= byte << count;
            count += 8;
        }
        return overrun <= 8;
    }
    uint32_t Peek(unsigned int n) const { return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1)); }
    void Drop(unsigned int n) {
        bits >>= n;
        count -= n;
    }
    uint32_t Take(unsigned int n) {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // True while no supplied zero byte has been consumed.
    bool Intact() const { return count >= overrun * 8; }
};

// Reads the code lengths of a dynamic block and builds its two tables.
bool ReadDynamicTables(BitReader& br) {
    if (!br.Refill()) return false;
    const int litCount = static_cast<int>(br.Take(5)) + 257;
    const int distCount = static_cast<int>(br.Take(5)) + 1;
    const int codeLengthCount = static_cast<int>(br.Take(4)) + 4;
    uint8_t codeLengthLengths[19] = {};
    for (int i = 0; i < codeLengthCount; i++) {
        if (!br.Refill()) return false;
        codeLengthLengths[CODE_LENGTH_ORDER[i]] = static_cast<uint8_t>(br.Take(3));
    }
    uint32_t codeLengthTable[128] = {};
    if (!BuildTable(codeLengthLengths, 19, Alphabet::CODELEN, 7, codeLengthTable, 128)) return false;

    // Repeats may run past the last length; what they produce beyond it is ignored.
    uint8_t lengths[288 + 32 + 138] = {};
    const int total = litCount + distCount;
    int n = 0;
    while (n < total) {
        if (!br.Refill()) return false;
        const uint32_t e = codeLengthTable[br.Peek(7)];
        if (e & ENTRY_INVALID) return false;
        br.Drop(e & 0xFF);
        const int symbol = static_cast<int>(e >> 16);
        if (symbol < 16) {
            lengths[n++] = static_cast<uint8_t>(symbol);
            continue;
        }
        int repeat;
        uint8_t value = 0;
        if (symbol == 16) {
            if (n == 0) return false;
            value = lengths[n - 1];
            repeat = 3 + static_cast<int>(br.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(br.Take(3));
        } else {
            repeat = 11 + static_cast<int>(br.Take(7));
        }
        for (int k = 0; k < repeat; k++) lengths[n++] = value;
    }
    return BuildTable(lengths, litCount, Alphabet::LITLEN, LITLEN_BITS, g_LitLenTable, LITLEN_TABLE_SIZE) &&
           BuildTable(lengths + litCount, distCount, Alphabet::DIST, DIST_BITS, g_DistTable, DIST_TABLE_SIZE);
}

// Takes the next literal/length code from the stream and returns its table entry; for a length,
// lengthExtra gets the value of its extra bits, taken too.
inline uint32_t TakeLitLen(BitReader& br, const uint32_t* litLen, uint32_t& lengthExtra) {
    uint32_t e = litLen[br.Peek(LITLEN_BITS)];
    if (e & ENTRY_SUBTABLE) {
        br.Drop(LITLEN_BITS);
        e = litLen[SubtableStart(e) + br.Peek((e >> 8) & 0xF)];
    }
    lengthExtra = br.Peek(e & 0xFF) >> ((e >> 8) & 0xF);
    br.Drop(e & 0xFF);
    return e;
}

// Takes a match's distance code and extra bits; 0 for a code the table does not hold.
inline uint32_t TakeDistance(BitReader& br, const uint32_t* dist) {
    uint32_t e = dist[br.Peek(DIST_BITS)];
    if (e & ENTRY_SUBTABLE) {
        br.Drop(DIST_BITS);
        e = dist[SubtableStart(e) + br.Peek((e >> 8) & 0xF)];
    }
    if (e & ENTRY_INVALID) return 0;
    const uint32_t distance = (e >> 16) + (br.Peek(e & 0xFF) >> ((e >> 8) & 0xF));
    br.Drop(e & 0xFF);
    return distance;
}

enum class BlockEnd { END_OF_BLOCK, LIMIT, FAILED };

// Decodes the symbols of one compressed block until its end-of-block code or the output limit.
// The symbol that meets the limit is taken whole; beyond gets the bytes of it that did not fit.
BlockEnd DecodeSymbols(BitReader& br, const uint32_t* litLen, const uint32_t* dist, uint8_t* start, uint8_t*& out,
                       uint8_t* outEnd, uint32_t& beyond) {
    for (;;) {
        if (!br.Refill()) return BlockEnd::FAILED;
        uint32_t lengthExtra;
        uint32_t e = TakeLitLen(br, litLen, lengthExtra);
        if (e & ENTRY_LITERAL) {
            if (out == outEnd) {
                beyond = 1;
                return BlockEnd::LIMIT;
            }
            *out++ = static_cast<uint8_t>(e >> 16);
            // A second literal often follows within the bits already loaded.
            if (br.count >= MAX_CODE_BITS) {
                e = litLen[br.Peek(LITLEN_BITS)];
                if ((e & ENTRY_LITERAL) && out < outEnd) {
                    br.Drop(e & 0xFF);
                    *out++ = static_cast<uint8_t>(e >> 16);
                }
            }
            continue;
        }
        if (e & ENTRY_END) return BlockEnd::END_OF_BLOCK;
        if (e & ENTRY_INVALID) return BlockEnd::FAILED;

        // A match: its length, then its distance code and extra bits (at most 48 bits in all,
        // covered by one refill).
        const uint32_t length = (e >> 16) + lengthExtra;
        const uint32_t distance = TakeDistance(br, dist);
        // A match reaching before the output's start has nothing to copy: the stream is damaged,
        // and ending here with the count so far would report the damaged decode as a success.
        if (distance == 0 || distance > static_cast<size_t>(out - start)) return BlockEnd::FAILED;

        const size_t room = static_cast<size_t>(outEnd - out);
        const uint8_t* from = out - distance;
        if (length > room) {
            for (size_t i = 0; i < room; i++) out[i] = from[i];
            out = outEnd;
            beyond = length - static_cast<uint32_t>(room);
            return BlockEnd::LIMIT;
        }
        uint8_t* const stop = out + length;
        if (distance >= 8 && room >= length + 8) {
            // Whole 8-byte words: each reads only bytes already written.
            do {
                memcpy(out, from, 8);
                out += 8;
                from += 8;
            } while (out < stop);
        } else if (distance == 1) {
            memset(out, *from, length);
        } else {
            for (uint32_t i = 0; i < length; i++) out[i] = from[i];
        }
        out = stop;
    }
}

inline void Store64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }

// The fast loop's margins: it runs while two 8-byte loads stay inside the input and while
// the output has room for the longest match plus the 8-byte words a copy may run over by
// (those bytes are rewritten by what follows, or lie after the end of the data).
constexpr ptrdiff_t FAST_INPUT_MARGIN = 16;
constexpr ptrdiff_t FAST_OUTPUT_MARGIN = 258 + 2 * 8;

// Copies a match of length bytes from distance bytes back, in 8-byte words: it may write up to
// 7 bytes past the match, which the caller's margin allows.
inline void CopyMatchFast(uint8_t* out, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const stop = out + length;
    if (distance >= 8) {
        // Each word reads only bytes already written; two go before the loop's first test,
        // since most matches are short.
        Store64(out + 0, Load64(from + 0));
        Store64(out + 8, Load64(from + 8));
        Store64(out + 16, Load64(from + 16));
        Store64(out + 24, Load64(from + 24));
        Store64(out + 32, Load64(from + 32));
        out += 40;
        from += 40;
        while (out < stop) {
            Store64(out, Load64(from));
            out += 8;
            from += 8;
        }
    } else if (distance == 1) {
        const uint64_t word = uint64_t{*from} * 0x0101010101010101ull;
        do {
            Store64(out, word);
            out += 8;
        } while (out < stop);
    } else {
        // A period shorter than a word: one word of the repeating bytes, stored at steps of the
        // largest whole number of periods in a word, so each store starts in phase.
        // The distance's bytes, repeated by shifts (a word read from `from` may run into bytes
        // not written yet; only the first `distance` of them are kept).
        uint64_t word = Load64(from) & ((uint64_t{1} << (8 * distance)) - 1);
        word |= word << (8 * distance);
        if (distance < 4) word |= word << (16 * distance);
        static constexpr uint8_t STEPS[8] = {8, 8, 8, 6, 8, 5, 6, 7};
        const uint32_t step = STEPS[distance];
        do {
            Store64(out, word);
            out += step;
        } while (out < stop);
    }
}

// Decodes symbols while the margins above hold, without the per-symbol end checks of the
// careful loop; returns CONTINUE when it leaves that region, for the careful loop to finish.
//
// Each table entry is consumed as soon as it is looked up: the bit buffer drops the entry's whole
// bit count (code and extra bits) and a copy of the buffer from before keeps the extra bits, so
// the next lookup never waits for them. The count of loaded bits is only ever read through its
// low byte, so whole entries are subtracted from it without masking out their other fields. A
// refill leaves at least 56 bits: enough for three fast literals (first-level codes, at most
// LITLEN_BITS each) with the next entry looked up, or for a length (at most 20 bits) with the
// distance entry looked up; a distance (at most 28 bits) with the next entry looked up after it
// gets a refill first when fewer than that are left. The next symbol's entry is looked up
// before a match is copied, so that the lookup and the copy overlap.
enum class FastEnd { CONTINUE, END_OF_BLOCK, FAILED };
// The low (n mod 256) bits of v, for n up to 63. With Bmi2 it is one BZHI instruction, written
// out because the compiler turns the mask into a shift, a complement and an AND where it meets
// the loop below, and the extra bits of every length and distance pass through here.
template <bool Bmi2>
__attribute__((always_inline)) inline uint64_t LowBits(uint64_t v, uint32_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (Bmi2) {
        uint64_t low;
        asm("bzhi %q2, %1, %0" : "=r"(low) : "r"(v), "r"(uint64_t{n}));
        return low;
    }
#endif
    return v & ((uint64_t{1} << (n & 0xFF)) - 1);
}

template <bool Bmi2>
__attribute__((always_inline)) inline FastEnd DecodeSymbolsFastBody(BitReader& br, const uint32_t* litLen,
                                                                    const uint32_t* dist, uint8_t* start,
                                                                    uint8_t*& outRef, uint8_t* outEnd) {
    const uint8_t* in = br.in;
    const uint8_t* const inEnd = br.end;
    uint64_t bits = br.bits;
    uint32_t count = br.count;  // only the low byte counts
    uint8_t* out = outRef;
    FastEnd result = FastEnd::CONTINUE;
    constexpr uint64_t FIRST_MASK = (1u << LITLEN_BITS) - 1;
    auto refill = [&] {
        bits |= Load64(in) << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    // Drops the bits of entry e, keeping the buffer before in `saved`.
    uint64_t saved = 0;
    auto consume = [&](uint32_t e) {
        saved = bits;
        bits >>= e & 63;
        count -= e;
    };
    // The extra bits of the length or distance entry e just consumed.
    auto extra = [&](uint32_t e) { return static_cast<uint32_t>(LowBits<Bmi2>(saved, e) >> ((e >> 8) & 63)); };
    if (inEnd - in < FAST_INPUT_MARGIN || outEnd - out < FAST_OUTPUT_MARGIN) return result;
    const uint8_t* const inLast = inEnd - FAST_INPUT_MARGIN;
    const uint8_t* const outLast = outEnd - FAST_OUTPUT_MARGIN;
    // The passes that cannot leave the margins, counted ahead so that a pass need not test them:
    // a pass refills at most twice (reading at most 14 bytes) and writes at most one literal and
    // the longest match.
    auto safePasses = [&]() -> size_t {
        if (in > inLast || out > outLast) return 0;
        const size_t byInput = static_cast<size_t>(inLast - in) / 14;
        const size_t byOutput = static_cast<size_t>(outLast - out) / (1 + 258);
        return 1 + (byInput < byOutput ? byInput : byOutput);
    };
    refill();
    uint32_t e = litLen[bits & FIRST_MASK];
    for (size_t passes = safePasses(); passes != 0; passes = safePasses()) {
        do {
            // Here at least 56 bits are loaded and e is the first-level entry of the next symbol,
            // looked up but not yet taken.
            if (e & ENTRY_LITERAL) {
                consume(e);
                uint32_t literal = e >> 16;
                e = litLen[bits & FIRST_MASK];
                *out++ = static_cast<uint8_t>(literal);
                if (e & ENTRY_LITERAL) {
                    consume(e);
                    literal = e >> 16;
                    e = litLen[bits & FIRST_MASK];
                    refill();
                    *out++ = static_cast<uint8_t>(literal);
                    continue;
                }
            }
            consume(e);
            if (e & LITLEN_EXCEPTIONAL) {
                if (!(e & ENTRY_SUBTABLE)) {
                    result = (e & ENTRY_END) ? FastEnd::END_OF_BLOCK : FastEnd::FAILED;
                    goto done;
                }
                // The entry took the first-level bits; the second level is as wide as it says.
                e = litLen[SubtableStart(e) + LowBits<Bmi2>(bits, (e >> 8) & 0xF)];
                consume(e);
                if (e & ENTRY_LITERAL) {
                    const uint32_t literal = e >> 16;
                    e = litLen[bits & FIRST_MASK];
                    refill();
                    *out++ = static_cast<uint8_t>(literal);
                    continue;
                }
                if (e & (ENTRY_END | ENTRY_INVALID)) {
                    result = (e & ENTRY_END) ? FastEnd::END_OF_BLOCK : FastEnd::FAILED;
                    goto done;
                }
            }
            const uint32_t length = (e >> 16) + extra(e);
            e = dist[bits & ((1u << DIST_BITS) - 1)];
            if (static_cast<uint8_t>(count) < 28 + LITLEN_BITS) refill();
            if (e & DIST_EXCEPTIONAL) {
                if (!(e & ENTRY_SUBTABLE)) {
                    result = FastEnd::FAILED;
                    goto done;
                }
                bits >>= DIST_BITS;
                count -= DIST_BITS;
                e = dist[SubtableStart(e) + LowBits<Bmi2>(bits, (e >> 8) & 0xF)];
                if (e & ENTRY_INVALID) {
                    result = FastEnd::FAILED;
                    goto done;
                }
            }
            consume(e);
            const uint32_t distance = (e >> 16) + extra(e);
            // A match reaching before the output's start is damage, as in DecodeSymbols.
            if (distance > static_cast<size_t>(out - start)) {
                result = FastEnd::FAILED;
                goto done;
            }
            e = litLen[bits & FIRST_MASK];
            refill();
            CopyMatchFast(out, distance, length);
            out += length;
        } while (--passes != 0);
    }
done:
    br.in = in;
    br.bits = bits;
    br.count = count & 0xFF;
    outRef = out;
    return result;
}

// The fast loop is almost all variable shifts and masks: on processors with BMI2 those are
// single instructions, so a copy built for them is chosen at run time. It starts on a cache line
// of its own, so its branches keep their places within the lines wherever the linker puts it.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("bmi2"), aligned(64))) FastEnd DecodeSymbolsFastBmi2(BitReader& br, const uint32_t* litLen,
                                                             const uint32_t* dist, uint8_t* start, uint8_t*& out,
                                                             uint8_t* outEnd) {
    return DecodeSymbolsFastBody<true>(br, litLen, dist, start, out, outEnd);
}
#endif

FastEnd DecodeSymbolsFast(BitReader& br, const uint32_t* litLen, const uint32_t* dist, uint8_t* start,
                          uint8_t*& out, uint8_t* outEnd) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool hasBmi2 = __builtin_cpu_supports("bmi2");
    if (hasBmi2) return DecodeSymbolsFastBmi2(br, litLen, dist, start, out, outEnd);
#endif
    return DecodeSymbolsFastBody<false>(br, litLen, dist, start, out, outEnd);
}

// Walks the symbols of a compressed block to its end-of-block code without writing them, for a
// stream whose output already filled the limit; produced counts every byte the stream has
// given so far, and is the reach of a match. Fails on what DecodeSymbols refuses.
bool SkipSymbols(BitReader& br, const uint32_t* litLen, const uint32_t* dist, uint64_t& produced) {
    for (;;) {
        if (!br.Refill()) return false;
        uint32_t lengthExtra;
        const uint32_t e = TakeLitLen(br, litLen, lengthExtra);
        if (e & ENTRY_LITERAL) {
            produced++;
            continue;
        }
        if (e & ENTRY_END) return br.Intact();
        if (e & ENTRY_INVALID) return false;
        const uint32_t distance = TakeDistance(br, dist);
        if (distance == 0 || distance > produced) return false;
        produced += (e >> 16) + lengthExtra;
    }
}

// Where the block loop of one stream stands.
struct StreamPosition {
    bool final = false;        // the current (or last) block is the final one
    bool insideBlock = false;  // the limit was reached inside a compressed block
    const uint32_t* litLen = nullptr;
    const uint32_t* dist = nullptr;
};

// What a failure at the reader's position means: the stream was cut when bits past the end of
// the source were needed, else it is malformed.
int Failure(const BitReader& br) { return br.Intact() ? -1 : INFLATE_STREAM_CUT; }

// Reads a stored block's header at the next byte boundary and moves the reader past its data.
// Returns 0, INFLATE_STREAM_CUT when the block runs past the source, or -1 when NLEN is not the
// complement of LEN: the header is damaged, and copying LEN bytes on as data would pass off
// whatever follows as the stream's content.
int TakeStoredBlock(BitReader& br, const uint8_t** data, unsigned int* length) {
    br.Drop(br.count & 7);
    if (!br.Intact()) return INFLATE_STREAM_CUT;
    const uint8_t* p = br.in - (br.count / 8 - br.overrun);
    const size_t available = static_cast<size_t>(br.end - p);
    if (available < 4) return INFLATE_STREAM_CUT;
    const unsigned int len = p[0] | p[1] << 8;
    const unsigned int nlen = p[2] | p[3] << 8;
    if ((len ^ 0xFFFFu) != nlen) return -1;
    if (available - 4 < len) return INFLATE_STREAM_CUT;
    *data = p + 4;
    *length = len;
    br = BitReader{p + 4 + len, br.end, 0, 0, 0};
    return 0;
}

// Reads the rest of a stream whose output filled the limit, to the end of its final block,
// writing nothing; produced is what the stream has given so far. Returns 0 when the stream
// ends there, else what Failure says.
int ReadToStreamEnd(BitReader& br, StreamPosition at, uint64_t produced) {
    for (;;) {
        if (at.insideBlock) {
            if (!SkipSymbols(br, at.litLen, at.dist, produced)) return Failure(br);
            at.insideBlock = false;
        }
        if (at.final) return 0;
        if (!br.Refill() || !br.Intact()) return INFLATE_STREAM_CUT;
        at.final = br.Take(1) != 0;
        const uint32_t type = br.Take(2);
        if (type == 0) {
            const uint8_t* data;
            unsigned int length;
            const int stored = TakeStoredBlock(br, &data, &length);
            if (stored != 0) return stored;
            produced += length;
            continue;
        }
        at.litLen = g_FixedLitLenTable;
        at.dist = g_FixedDistTable;
        if (type == 2) {
            if (!ReadDynamicTables(br)) return Failure(br);
            at.litLen = g_LitLenTable;
            at.dist = g_DistTable;
        } else if (type != 1) {
            return -1;
        }
        at.insideBlock = true;
    }
}

// The block loop of both entry points. With toEnd, a stream that fills the limit is read on to
// its end, and a cut stream gives INFLATE_STREAM_CUT; without it every failure gives -1.
int Inflate(const unsigned char* source, unsigned int sourceLength, unsigned char* destination, bool toEnd) {
    const unsigned int limit = g_InflateOutputLimit;
    if (limit == 0) return 0;
    if (!g_FixedTablesReady) BuildFixedTables();

    BitReader br{source, source + sourceLength, 0, 0, 0};
    uint8_t* out = destination;
    uint8_t* const outEnd = destination + limit;
    StreamPosition at;
    uint32_t beyond = 0;  // bytes of the last block or symbol that did not fit
    int failure = 0;
    while (!at.final && out < outEnd) {
        if (!br.Refill() || !br.Intact()) {
            failure = INFLATE_STREAM_CUT;
            break;
        }
        at.final = br.Take(1) != 0;
        const uint32_t type = br.Take(2);
        if (type == 0) {
            // Stored: skip to the byte boundary, read LEN and its complement, copy LEN bytes.
            const uint8_t* data;
            unsigned int len;
            failure = TakeStoredBlock(br, &data, &len);
            if (failure != 0) break;
            const size_t room = static_cast<size_t>(outEnd - out);
            const size_t n = len < room ? len : room;
            memcpy(out, data, n);
            out += n;
            beyond = len - static_cast<unsigned int>(n);
            continue;
        }
        at.litLen = g_FixedLitLenTable;
        at.dist = g_FixedDistTable;
        if (type == 2) {
            if (!ReadDynamicTables(br)) {
                failure = Failure(br);
                break;
            }
            at.litLen = g_LitLenTable;
            at.dist = g_DistTable;
        } else if (type != 1) {
            failure = -1;
            break;
        }
        const FastEnd fastEnd = DecodeSymbolsFast(br, at.litLen, at.dist, destination, out, outEnd);
        if (fastEnd == FastEnd::FAILED) {
            failure = -1;
            break;
        }
        if (fastEnd == FastEnd::END_OF_BLOCK) continue;
        const BlockEnd end = DecodeSymbols(br, at.litLen, at.dist, destination, out, outEnd, beyond);
        if (end == BlockEnd::FAILED || !br.Intact()) {
            failure = Failure(br);
            break;
        }
        if (end == BlockEnd::LIMIT) {
            at.insideBlock = true;
            break;
        }
    }
    if (failure == 0 && toEnd && out == outEnd && (!at.final || at.insideBlock))
        failure = ReadToStreamEnd(br, at, uint64_t{limit} + beyond);
    if (failure != 0) return toEnd ? failure : -1;
    return static_cast<int>(out - destination);
}

}  // namespace

int InflateRaw(const unsigned char* source, unsigned int sourceLength, unsigned char* destination) {
    return Inflate(source, sourceLength, destination, false);
}

int InflateRawWhole(const unsigned char* source, unsigned int sourceLength, unsigned char* destination) {
    return Inflate(source, sourceLength, destination, true);
}

int InflateZlib(const unsigned char* source, unsigned int sourceLength, unsigned char* destination) {
    if (sourceLength < 2) return g_InflateOutputLimit == 0 ? 0 : -1;
    g_InflateNodeCount = 0;
    const int n = InflateRaw(source + 2, sourceLength - 2, destination);
    g_InflateNodeCount = 0;
    return n;
}
