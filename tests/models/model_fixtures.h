// Small model files made by the tests: a little-endian byte builder, the chunked file around a
// chunk stream, and file helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/deflate.h"

struct Bytes {
    std::vector<uint8_t> b;

    Bytes& U8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& U16(uint32_t v) { return U8((uint8_t)v).U8((uint8_t)(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& F(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Bytes& Tag(const char* t)
    {
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    Bytes& Str(const char* s)
    {
        b.insert(b.end(), s, s + strlen(s) + 1);
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // Object header: name, parent id, two transforms at rest with the first rotation given.
    Bytes& Header(const char* name, int32_t id, float qx = 0, float qy = 0, float qz = 0, float qw = 1)
    {
        Str(name).U32((uint32_t)id);
        F(0).F(0).F(0).F(qx).F(qy).F(qz).F(qw).F(1).F(1).F(1);
        return F(0).F(0).F(0).F(0).F(0).F(0).F(1).F(1).F(1).F(1);
    }
};

// The chunked file: magic, header tag and 24 bytes, the stream deflated into block A, block B empty.
inline std::vector<uint8_t> ChunkFile(const std::vector<uint8_t>& stream)
{
    unsigned char* packed = DeflateNormal(stream.data(), (unsigned)stream.size());
    Bytes f;
    f.b.insert(f.b.end(), {'Z', 'O', 'V', '3', 'D', 'v', '1', '.', '1'});
    f.Tag("HDR_");
    for (int i = 0; i < 6; ++i) f.U32(0);
    f.U32((uint32_t)g_DeflateOutputSize).U32((uint32_t)stream.size());
    f.b.insert(f.b.end(), packed, packed + g_DeflateOutputSize);
    free(packed);
    f.U32(0).U32(0);
    return f.b;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

inline std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

inline int CountLines(const std::string& text)
{
    int n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}
