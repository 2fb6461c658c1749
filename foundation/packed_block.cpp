#include "foundation/packed_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/deflate.h"
#include "foundation/inflate.h"

namespace {

// Distance of each filter mode's delta; mode 0 has none.
constexpr int FILTER_DISTANCE[5] = {0, 2, 1, 4, 3};

}  // namespace

unsigned char* UnpackBlock(const PackedBlock* block) {
    const int mode = block->filterMode;
    // A mode outside 0 to 4 has no filter to undo: its bytes would come back still filtered.
    if (mode < 0 || mode > 4 || block->rawSize < 0 || block->packedSize < 0) return nullptr;
    // A deflate stream expands at most about 1032 to 1 (a 258-byte match in two bits): a larger
    // rawSize cannot be right and is refused before anything is allocated.
    if (static_cast<uint64_t>(block->rawSize) > static_cast<uint64_t>(block->packedSize) * 1032 + 8) return nullptr;
    const unsigned int n = static_cast<unsigned int>(block->rawSize);
    unsigned char* filtered = static_cast<unsigned char*>(malloc(n + 1));
    if (!filtered) return nullptr;
    // One byte of room beyond rawSize shows a stream that decodes to more than announced. A
    // stream that gives fewer bytes would leave the rest of the buffer as it came from malloc,
    // and one that gives more is another block's data: either way the model and mesh readers
    // would take damaged bytes as the block's content. An empty block is not decoded at all: its
    // stream may be a lone zero byte.
    g_InflateOutputLimit = n == 0 ? 0 : n + 1;
    g_InflateNodeCount = 0;
    const int produced = InflateRaw(block->data, static_cast<unsigned int>(block->packedSize), filtered);
    g_InflateNodeCount = 0;
    if (produced != static_cast<int>(n)) {
        free(filtered);
        return nullptr;
    }
    if (mode == 0) return filtered;

    unsigned char* result = static_cast<unsigned char*>(malloc(n + 1));
    if (!result) {
        free(filtered);
        return nullptr;
    }
    if (mode == 1) {
        // Interleave the two planes of n / 2 bytes again; the last byte of odd-sized data
        // follows them at its own offset.
        const unsigned int half = n / 2;
        for (unsigned int i = 0; i < half; i++) {
            result[2 * i] = filtered[i];
            result[2 * i + 1] = filtered[half + i];
        }
        if (n & 1) result[n - 1] = filtered[n - 1];
    } else {
        memcpy(result, filtered, n);
    }
    free(filtered);
    // Each later byte adds the result byte one distance before it, from the front.
    const unsigned int distance = static_cast<unsigned int>(FILTER_DISTANCE[mode]);
    for (unsigned int i = distance; i < n; i++) result[i] = static_cast<unsigned char>(result[i] + result[i - distance]);
    return result;
}

namespace {

// Filters data by mode into a new buffer, deflates it with the given settings and wraps the
// stream in a new block.
PackedBlock* Pack(const unsigned char* data, int size, int mode, bool fast) {
    if (mode < 0 || mode > 4 || size < 0) return nullptr;
    const unsigned int n = static_cast<unsigned int>(size);
    unsigned char* filtered = static_cast<unsigned char*>(malloc(n + 1));
    if (!filtered) return nullptr;
    const unsigned int distance = static_cast<unsigned int>(FILTER_DISTANCE[mode]);
    for (unsigned int i = 0; i < n; i++)
        filtered[i] = i < distance || distance == 0 ? data[i] : static_cast<unsigned char>(data[i] - data[i - distance]);
    if (mode == 1) {
        // Even positions form the first plane, odd ones the second; the last byte of
        // odd-sized data follows them at its own offset.
        unsigned char* planes = static_cast<unsigned char*>(malloc(n + 1));
        if (!planes) {
            free(filtered);
            return nullptr;
        }
        const unsigned int half = n / 2;
        for (unsigned int i = 0; i < half; i++) {
            planes[i] = filtered[2 * i];
            planes[half + i] = filtered[2 * i + 1];
        }
        if (n & 1) planes[n - 1] = filtered[n - 1];
        free(filtered);
        filtered = planes;
    }
    unsigned char* stream = fast ? DeflateFast(filtered, n) : DeflateNormal(filtered, n);
    free(filtered);
    if (!stream) return nullptr;
    PackedBlock* block = static_cast<PackedBlock*>(malloc(sizeof(PackedBlock)));
    if (!block) {
        free(stream);
        return nullptr;
    }
    *block = {mode, g_DeflateOutputSize, size, stream};
    return block;
}

}  // namespace

PackedBlock* PackBlock(const unsigned char* data, int size, int mode) { return Pack(data, size, mode, false); }
PackedBlock* PackBlockMode1(const unsigned char* data, int size) { return Pack(data, size, 1, false); }
PackedBlock* PackBlockMode2(const unsigned char* data, int size) { return Pack(data, size, 2, false); }
PackedBlock* PackBlockMode3(const unsigned char* data, int size) { return Pack(data, size, 3, false); }
PackedBlock* PackBlockMode4(const unsigned char* data, int size) { return Pack(data, size, 4, false); }
PackedBlock* PackBlockNormal(const unsigned char* data, int size) { return Pack(data, size, 0, false); }
PackedBlock* PackBlockFast(const unsigned char* data, int size) { return Pack(data, size, 0, true); }
