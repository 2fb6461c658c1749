#include "foundation/deflate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/deflate_tables.h"

unsigned char g_DeflateFastMode = 0;
int g_DeflateOutputSize = 0;

namespace {

constexpr int BLOCK_SYMBOLS = 2048;  // symbols per block
constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 257;
constexpr unsigned int MAX_WINDOW = 32768;
constexpr int LITLEN_SYMBOLS = 286;
constexpr int DIST_SYMBOLS = 30;
constexpr int CODELEN_SYMBOLS = 19;
constexpr int END_OF_BLOCK = 256;
// Worst case of one block: a dynamic header and 2048 matches of 48 bits.
constexpr size_t BLOCK_BOUND = 320 + BLOCK_SYMBOLS * 6 + 16;

constexpr uint8_t CODE_LENGTH_ORDER[CODELEN_SYMBOLS] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length (3..258) to its code index, distance - 1 to its code index (small distances
// directly, larger ones by their value / 128).
uint8_t g_LengthIndex[259];
uint8_t g_DistIndex[512];
// The fixed literal/length and distance codes, already in stream order.
uint16_t g_FixedLitCode[288];
uint8_t g_FixedLitLength[288];
bool g_TablesReady = false;

uint32_t ReverseBits(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; i++) r |= ((code >> i) & 1u) << (length - 1 - i);
    return r;
}

// Canonical codes (RFC 1951, 3.2.2) from code lengths, bit-reversed into stream order.
void MakeCodes(const uint8_t* lengths, int count, uint16_t* codes) {
    int lengthCount[16] = {};
    for (int s = 0; s < count; s++) lengthCount[lengths[s]]++;
    lengthCount[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int len = 1; len < 16; len++) {
        code = (code + static_cast<uint32_t>(lengthCount[len - 1])) << 1;
        next[len] = code;
    }
    for (int s = 0; s < count; s++)
        if (lengths[s]) codes[s] = static_cast<uint16_t>(ReverseBits(next[lengths[s]]++, lengths[s]));
}

void BuildTables() {
    for (int i = 0; i < 29; i++) {
        const int end = i == 28 ? 259 : LENGTH_BASE[i] + (1 << LENGTH_EXTRA[i]);
        for (int len = LENGTH_BASE[i]; len < end && len < 259; len++) g_LengthIndex[len] = static_cast<uint8_t>(i);
    }
    g_LengthIndex[258] = 28;
    for (int i = 0; i < DIST_SYMBOLS; i++) {
        const int first = DIST_BASE[i] - 1, last = first + (1 << DIST_EXTRA[i]);
        for (int d = first; d < last; d++) {
            if (d < 256)
                g_DistIndex[d] = static_cast<uint8_t>(i);
            else
                g_DistIndex[256 + (d >> 7)] = static_cast<uint8_t>(i);
        }
    }
    for (int s = 0; s < 288; s++) g_FixedLitLength[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    MakeCodes(g_FixedLitLength, 288, g_FixedLitCode);
    g_TablesReady = true;
}

int DistIndex(int distance) {
    const int d = distance - 1;
    return d < 256 ? g_DistIndex[d] : g_DistIndex[256 + (d >> 7)];
}

// The cheapest prefix code with no code longer than maxLength for the given frequencies
// (package-merge), so that every code it makes is complete. A search that gives no symbol a
// 1-bit code and lets a level take all the symbols left leaves codes incomplete (three symbols
// get 2, 2 and 2 bits, five 2, 2, 3, 3 and 3): standard inflaters refuse such a block, so the
// packed blocks and model chunks would be readable by this program only. Symbols of frequency
// 0 get length 0; a lone used symbol gets length 1.
void SearchCodeLengths(const uint32_t* freq, int count, int maxLength, uint8_t* lengths) {
    memset(lengths, 0, static_cast<size_t>(count));
    int symbols[LITLEN_SYMBOLS];
    int used = 0;
    for (int s = 0; s < count; s++)
        if (freq[s]) symbols[used++] = s;
    if (used == 0) return;
    if (used <= 2) {
        for (int i = 0; i < used; i++) lengths[symbols[i]] = 1;
        return;
    }
    std::sort(symbols, symbols + used, [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });

    // Items of the coin collector's lists: leaves are 0..used-1, packages pair two items.
    struct Item {
        uint64_t weight;
        int first, second;  // the paired items, -1 for a leaf
    };
    static Item pool[LITLEN_SYMBOLS * 2 * 16];
    int poolCount = used;
    for (int i = 0; i < used; i++) pool[i] = {freq[symbols[i]], -1, -1};
    const int keep = 2 * used - 2;  // only the cheapest 2n - 2 items of any list can be chosen
    int list[LITLEN_SYMBOLS * 2], next[LITLEN_SYMBOLS * 2];
    int listCount = used;
    for (int i = 0; i < used; i++) list[i] = i;
    for (int level = 1; level < maxLength; level++) {
        int n = 0, leaf = 0, pair = 0;
        const int pairs = listCount / 2;
        while (n < keep && (leaf < used || pair < pairs)) {
            const uint64_t pairWeight =
                pair < pairs ? pool[list[2 * pair]].weight + pool[list[2 * pair + 1]].weight : UINT64_MAX;
            if (leaf < used && pool[leaf].weight <= pairWeight) {
                next[n++] = leaf++;
            } else {
                pool[poolCount] = {pairWeight, list[2 * pair], list[2 * pair + 1]};
                next[n++] = poolCount++;
                pair++;
            }
        }
        memcpy(list, next, sizeof(int) * static_cast<size_t>(n));
        listCount = n;
    }
    // Each appearance of a leaf among the chosen items lengthens its code by one.
    int stack[LITLEN_SYMBOLS * 2 * 16];
    int top = 0;
    for (int i = 0; i < keep && i < listCount; i++) stack[top++] = list[i];
    while (top > 0) {
        const Item& item = pool[stack[--top]];
        if (item.first < 0) {
            lengths[symbols[&item - pool]]++;
        } else {
            stack[top++] = item.first;
            stack[top++] = item.second;
        }
    }
}

// Output bits, least significant first, into a buffer that grows block by block.
struct BitOutput {
    uint8_t* data;
    size_t capacity;
    size_t length;
    uint64_t bits;
    unsigned int count;

    bool Reserve(size_t more) {
        if (length + more + 8 <= capacity) return true;
        const size_t grown = std::max(capacity * 2, length + more + 8);
        uint8_t* p = static_cast<uint8_t*>(realloc(data, grown));
        if (!p) return false;
        data = p;
        capacity = grown;
        return true;
    }
    void Put(uint32_t value, unsigned int n) {
        bits |= static_cast<uint64_t>(value) << count;
        count += n;
        if (count >= 32) {
            const uint32_t word = static_cast<uint32_t>(bits);
            memcpy(data + length, &word, 4);  // little-endian host
            length += 4;
            bits >>= 32;
            count -= 32;
        }
    }
    void Finish() {
        while (count > 0) {
            data[length++] = static_cast<uint8_t>(bits);
            bits >>= 8;
            count = count > 8 ? count - 8 : 0;
        }
    }
};

// The symbols of one block as the match search left them, with their frequencies.
struct BlockSymbols {
    uint16_t litLen[BLOCK_SYMBOLS];    // literal byte, or 257 + length index
    uint8_t distIndex[BLOCK_SYMBOLS];  // distance code of a match
    uint16_t lengthExtra[BLOCK_SYMBOLS];
    uint16_t distExtra[BLOCK_SYMBOLS];
    uint32_t litFreq[LITLEN_SYMBOLS];
    uint32_t distFreq[DIST_SYMBOLS];
    int count;
    bool hasMatch;

    void Clear() {
        count = 0;
        hasMatch = false;
        memset(litFreq, 0, sizeof litFreq);
        memset(distFreq, 0, sizeof distFreq);
    }
    void AddLiteral(uint8_t byte) {
        litLen[count++] = byte;
        litFreq[byte]++;
    }
    void AddMatch(int length, int distance) {
        const int li = g_LengthIndex[length];
        const int di = DistIndex(distance);
        litLen[count] = static_cast<uint16_t>(257 + li);
        lengthExtra[count] = static_cast<uint16_t>(length - LENGTH_BASE[li]);
        distIndex[count] = static_cast<uint8_t>(di);
        distExtra[count] = static_cast<uint16_t>(distance - DIST_BASE[di]);
        litFreq[257 + li]++;
        distFreq[di]++;
        count++;
        hasMatch = true;
    }
};

// One item of the run-length coded code lengths: a length 0..15 or a repeat code 16..18.
struct CodeLengthItem {
    uint8_t symbol;
    uint8_t extra;
};

// Run-length codes the code lengths: zero runs of 3 to 10 as 17 and of 11 to 138 as 18, runs
// of 3 to 6 copies of the previous non-zero length as 16, anything shorter value by value.
int RunLengthCode(const uint8_t* lengths, int count, CodeLengthItem* items) {
    int n = 0;
    int previous = -1;
    for (int i = 0; i < count;) {
        const int value = lengths[i];
        int run = 1;
        if (value == 0) {
            while (i + run < count && run < 138 && lengths[i + run] == 0) run++;
            if (run >= 11) {
                items[n++] = {18, static_cast<uint8_t>(run - 11)};
            } else if (run >= 3) {
                items[n++] = {17, static_cast<uint8_t>(run - 3)};
            } else {
                for (int k = 0; k < run; k++) items[n++] = {0, 0};
            }
        } else if (value == previous) {
            while (i + run < count && run < 6 && lengths[i + run] == value) run++;
            if (run >= 3) {
                items[n++] = {16, static_cast<uint8_t>(run - 3)};
            } else {
                for (int k = 0; k < run; k++) items[n++] = {static_cast<uint8_t>(value), 0};
            }
        } else {
            items[n++] = {static_cast<uint8_t>(value), 0};
        }
        previous = value;
        i += run;
    }
    return n;
}

// Writes one block of buffered symbols: fixed codes in the fast setting or when the block holds
// no match, dynamic codes otherwise.
void WriteDeflateBlock(const BlockSymbols& block, bool final, BitOutput& out) {
    uint16_t litCode[LITLEN_SYMBOLS + 2];
    uint8_t litLength[LITLEN_SYMBOLS + 2];
    uint16_t distCode[DIST_SYMBOLS];
    uint8_t distLength[DIST_SYMBOLS];
    out.Put(final ? 1 : 0, 1);
    if (g_DeflateFastMode == 1 || !block.hasMatch) {
        out.Put(1, 2);
        memcpy(litCode, g_FixedLitCode, sizeof(uint16_t) * LITLEN_SYMBOLS);
        memcpy(litLength, g_FixedLitLength, LITLEN_SYMBOLS);
        for (int i = 0; i < DIST_SYMBOLS; i++) {
            distCode[i] = static_cast<uint16_t>(ReverseBits(static_cast<uint32_t>(i), 5));
            distLength[i] = 5;
        }
    } else {
        uint32_t litFreq[LITLEN_SYMBOLS];
        memcpy(litFreq, block.litFreq, sizeof litFreq);
        litFreq[END_OF_BLOCK] = 1;
        uint8_t lengths[LITLEN_SYMBOLS + DIST_SYMBOLS];
        SearchCodeLengths(litFreq, LITLEN_SYMBOLS, 15, lengths);
        SearchCodeLengths(block.distFreq, DIST_SYMBOLS, 15, lengths + LITLEN_SYMBOLS);
        memcpy(litLength, lengths, LITLEN_SYMBOLS);
        memcpy(distLength, lengths + LITLEN_SYMBOLS, DIST_SYMBOLS);
        MakeCodes(litLength, LITLEN_SYMBOLS, litCode);
        MakeCodes(distLength, DIST_SYMBOLS, distCode);

        // All 286 literal/length lengths are sent; a final run of zeros among the distance
        // lengths is left out by sending fewer of them.
        CodeLengthItem items[LITLEN_SYMBOLS + DIST_SYMBOLS];
        int itemCount = RunLengthCode(lengths, LITLEN_SYMBOLS + DIST_SYMBOLS, items);
        int distCount = DIST_SYMBOLS;
        const CodeLengthItem last = items[itemCount - 1];
        if (last.symbol == 17 || last.symbol == 18) {
            distCount -= last.extra + (last.symbol == 17 ? 3 : 11);
            itemCount--;
        }

        uint32_t clFreq[CODELEN_SYMBOLS] = {};
        for (int i = 0; i < itemCount; i++) clFreq[items[i].symbol]++;
        uint8_t clLength[CODELEN_SYMBOLS];
        uint16_t clCode[CODELEN_SYMBOLS];
        SearchCodeLengths(clFreq, CODELEN_SYMBOLS, 7, clLength);
        // A code of one symbol is completed with a second, unused one.
        int clUsed = 0;
        for (int s = 0; s < CODELEN_SYMBOLS; s++) clUsed += clLength[s] != 0;
        if (clUsed == 1) clLength[clLength[0] ? 1 : 0] = 1;
        MakeCodes(clLength, CODELEN_SYMBOLS, clCode);
        int clCount = CODELEN_SYMBOLS;
        while (clCount > 4 && clLength[CODE_LENGTH_ORDER[clCount - 1]] == 0) clCount--;

        out.Put(2, 2);
        out.Put(LITLEN_SYMBOLS - 257, 5);
        out.Put(static_cast<uint32_t>(distCount - 1), 5);
        out.Put(static_cast<uint32_t>(clCount - 4), 4);
        for (int i = 0; i < clCount; i++) out.Put(clLength[CODE_LENGTH_ORDER[i]], 3);
        static constexpr uint8_t REPEAT_BITS[3] = {2, 3, 7};
        for (int i = 0; i < itemCount; i++) {
            const int s = items[i].symbol;
            out.Put(clCode[s], clLength[s]);
            if (s >= 16) out.Put(items[i].extra, REPEAT_BITS[s - 16]);
        }
    }

    for (int i = 0; i < block.count; i++) {
        const int s = block.litLen[i];
        if (s < END_OF_BLOCK) {
            out.Put(litCode[s], litLength[s]);
            continue;
        }
        const int li = s - 257;
        out.Put(litCode[s] | static_cast<uint32_t>(block.lengthExtra[i]) << litLength[s],
                litLength[s] + LENGTH_EXTRA[li]);
        const int di = block.distIndex[i];
        out.Put(distCode[di] | static_cast<uint32_t>(block.distExtra[i]) << distLength[di],
                distLength[di] + DIST_EXTRA[di]);
    }
    out.Put(litCode[END_OF_BLOCK], litLength[END_OF_BLOCK]);
}

// Every 3-byte sequence recorded so far, one bit each, keyed b0 x 65536 + b2 x 256 + b1: a
// position whose sequence is not in the set is not searched.
struct SequenceSet {
    uint64_t* bits;

    static uint32_t Key(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[1];
    }
    void Record(const uint8_t* p) {
        const uint32_t k = Key(p);
        bits[k >> 6] |= uint64_t{1} << (k & 63);
    }
    bool Holds(const uint8_t* p) const {
        const uint32_t k = Key(p);
        return (bits[k >> 6] >> (k & 63)) & 1;
    }
};
constexpr size_t SEQUENCE_SET_WORDS = (size_t{1} << 24) / 64;

uint32_t Hash3(const uint8_t* p, int shift) {
    const uint32_t key = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    return (key * 2654435761u) >> shift;
}

// Counts the bytes that agree at a and b, up to limit.
int MatchLength(const uint8_t* a, const uint8_t* b, int limit) {
    int n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

}  // namespace

unsigned char* DeflateCompress(const unsigned char* source, unsigned int size, int maxTries, unsigned int window) {
    if (!g_TablesReady) BuildTables();
    g_DeflateOutputSize = 0;
    // Positions are ints: a larger input would count as negative and come out as an empty
    // stream, handed back as if it held the data.
    if (size > 0x7FFFFFF0u) return nullptr;
    // Deflate codes distances up to 32,768: a match found further back has no code, and would
    // be written with the code of some other distance, a stream that decodes to other bytes.
    window = std::min(std::max(window, 1u), MAX_WINDOW);
    const int n = static_cast<int>(size);

    BitOutput out{nullptr, 0, 0, 0, 0};
    if (!out.Reserve(size + size / 8 + BLOCK_BOUND)) return nullptr;

    SequenceSet seen{static_cast<uint64_t*>(calloc(SEQUENCE_SET_WORDS, sizeof(uint64_t)))};
    // The search visits the earlier positions whose first three bytes equal those at pos, nearest
    // first: the others would be passed over by the byte test anyway. Every position is chained
    // by a hash of its three bytes (head: the latest of each hash; previous: the one before each
    // position, -1 for none), so the search is that of a scan of the whole window without
    // touching the positions that cannot match.
    int hashBits = 8;
    while (hashBits < 16 && (1 << hashBits) < n) hashBits++;
    unsigned int ring = 256;
    while (ring < window) ring <<= 1;
    const unsigned int ringMask = ring - 1;
    int32_t* head = static_cast<int32_t*>(malloc(sizeof(int32_t) << hashBits));
    int32_t* previous = static_cast<int32_t*>(malloc(sizeof(int32_t) * ring));
    BlockSymbols* block = static_cast<BlockSymbols*>(malloc(sizeof(BlockSymbols)));
    if (!seen.bits || !head || !previous || !block) {
        free(seen.bits);
        free(head);
        free(previous);
        free(block);
        free(out.data);
        return nullptr;
    }
    memset(head, 0xFF, sizeof(int32_t) << hashBits);
    const int shift = 32 - hashBits;
    int chained = 0;  // positions below this are in the chains
    auto chainUpTo = [&](int end) {
        for (; chained < end && chained + 2 < n; chained++) {
            const uint32_t h = Hash3(source + chained, shift);
            previous[static_cast<unsigned int>(chained) & ringMask] = head[h];
            head[h] = chained;
        }
    };

    block->Clear();
    int pos = 0;
    bool ok = true;
    while (pos < n && ok) {
        int bestLength = 0, bestDistance = 0;
        const uint8_t* here = source + pos;
        if (pos > 4 && pos + 3 < n && seen.Holds(here)) {
            // A match never covers the last byte. With only four bytes left that allows two,
            // a length deflate has no code for: such a match would corrupt the stream, so it is
            // neither sought nor taken (matches are taken from three bytes on).
            const int limit = std::min(MAX_MATCH, n - pos - 2);
            const int oldest = std::max(pos - static_cast<int>(window), 0);
            int tries = 0;
            chainUpTo(pos);
            // Backwards through the window; a longer match replaces the best, an equal one
            // leaves the nearer. Once a match reaches the limit nothing can replace it.
            for (int candidate = head[Hash3(here, shift)]; limit >= MIN_MATCH && candidate > oldest && tries < maxTries;
                 candidate = previous[static_cast<unsigned int>(candidate) & ringMask]) {
                const uint8_t* there = source + candidate;
                if (there[0] != here[0] || there[1] != here[1] || there[2] != here[2]) continue;
                const int length = MatchLength(there, here, limit);
                if (length <= bestLength) continue;
                bestLength = length;
                bestDistance = pos - candidate;
                tries++;
                if (length == limit) break;
            }
        }
        if (bestLength >= MIN_MATCH) {
            block->AddMatch(bestLength, bestDistance);
            // Only the two sequences at the match's end are recorded, not those inside it.
            seen.Record(source + pos + bestLength - 3);
            seen.Record(source + pos + bestLength - 2);
            pos += bestLength;
        } else {
            block->AddLiteral(source[pos]);
            if (pos + 3 < n) seen.Record(here);
            pos++;
        }
        if (block->count == BLOCK_SYMBOLS) {
            ok = out.Reserve(BLOCK_BOUND);
            if (ok) WriteDeflateBlock(*block, pos >= n, out);
            block->Clear();
        }
    }
    // The remaining symbols form the final block; an empty input gets one empty final block so
    // that the stream is complete. Writing no block at all would leave a zero byte, which every
    // inflater reads as the start of a stored block that is cut off: a damaged stream.
    if (ok && (block->count > 0 || n == 0)) {
        ok = out.Reserve(BLOCK_BOUND);
        if (ok) WriteDeflateBlock(*block, true, out);
    }
    free(seen.bits);
    free(head);
    free(previous);
    free(block);
    if (!ok) {
        free(out.data);
        return nullptr;
    }
    out.Finish();
    // The bytes that hold the stream's bits. A count of bits / 8 + 1 would add a byte holding
    // none whenever the bits fill whole bytes: the PNG writer would put it between the stream
    // and its checksum, which readers then refuse, and packed blobs would give a wrong size.
    g_DeflateOutputSize = static_cast<int>(out.length);
    return out.data;
}

unsigned char* DeflateFast(const unsigned char* source, unsigned int size) {
    g_DeflateFastMode = 1;
    return DeflateCompress(source, size, 2, 256);
}

unsigned char* DeflateNormal(const unsigned char* source, unsigned int size) {
    g_DeflateFastMode = 0;
    return DeflateCompress(source, size, 12, 16384);
}
