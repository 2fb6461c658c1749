// A cursor over a module file held in memory: every read is checked against the bytes there;
// a read past the end gives 0 and clears `ok`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ModuleBytes {
    const uint8_t* data;
    size_t size;
    size_t at;
    int ok;

    bool Has(size_t count) const { return at <= size && count <= size - at; }
    uint32_t U8()
    {
        if (!Has(1)) {
            ok = 0;
            return 0;
        }
        return data[at++];
    }
    uint32_t U16LE()
    {
        const uint32_t lo = U8();
        return lo | U8() << 8;
    }
    uint32_t U16BE()
    {
        const uint32_t hi = U8();
        return hi << 8 | U8();
    }
    uint32_t U32LE()
    {
        const uint32_t lo = U16LE();
        return lo | U16LE() << 16;
    }
    void Bytes(void* out, size_t count)
    {
        if (!Has(count)) {
            memset(out, 0, count);
            ok = 0;
            at = size;
            return;
        }
        memcpy(out, data + at, count);
        at += count;
    }
    void Skip(size_t count)
    {
        if (!Has(count)) {
            ok = 0;
            at = size;
            return;
        }
        at += count;
    }
};

