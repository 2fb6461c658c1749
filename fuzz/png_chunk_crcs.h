// A mutator for the PNG targets: after libFuzzer's own mutation, most inputs get their chunk
// CRCs recomputed, so that mutated chunk contents reach the decoder instead of stopping at the
// CRC check.
#pragma once
#include <cstddef>
#include <cstdint>
#include "foundation/crc32.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

inline void FixPngChunkCrcs(uint8_t* data, size_t size)
{
    for (size_t pos = 8; pos + 12 <= size;) {
        const uint32_t length = ReadBigEndian32(data + pos);
        if (length > size - pos - 12)
            break;
        WriteBigEndian32(data + pos + 8 + length, ChunkCrc(data + pos + 4, data + pos + 8, length));
        pos += size_t(length) + 12;
    }
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 != 0)
        FixPngChunkCrcs(data, size);
    return size;
}
