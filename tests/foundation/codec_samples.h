#pragma once
// Sample data for the codec tests: text with repeated words, pixel rows with gradients and
// noise, and plain random bytes, all reproducible from a seed.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

inline Bytes RandomBytes(size_t n, uint32_t seed) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(NextRandom(seed));
    return b;
}

inline Bytes TextSample(size_t n, uint32_t seed) {
    static const char* const words[] = {"raquette", "briques", "niveau", "FICHIER", "NBRE", "TYPE_CONDITION",
                                        "{", "}", "float", "x", "=", "0.5;", "\r\n", "bonus", "malus", "\t"};
    Bytes b;
    while (b.size() < n) {
        const std::string w = words[NextRandom(seed) % 16];
        b.insert(b.end(), w.begin(), w.end());
        b.push_back(NextRandom(seed) % 5 ? ' ' : '\n');
        if (NextRandom(seed) % 7 == 0) {
            const std::string number = std::to_string(NextRandom(seed) % 1000);
            b.insert(b.end(), number.begin(), number.end());
        }
    }
    b.resize(n);
    return b;
}

inline Bytes ImageSample(int width, int height, int channels, uint32_t seed) {
    Bytes b;
    b.reserve(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++) {
                const int noise = static_cast<int>(NextRandom(seed) % 9) - 4;
                b.push_back(static_cast<uint8_t>((x * (c + 1) + y * 2 + noise + ((x / 16 + y / 16) % 2) * 60) & 0xFF));
            }
    return b;
}

// zlib's raw deflate (windowBits -15) or zlib stream of the data at a level. With flush
// Z_SYNC_FLUSH the stream stops after the data without its final block (an empty stored block
// ends it on a byte boundary), as a stream cut short would.
inline Bytes ZlibCompress(const Bytes& in, int level, bool raw, int strategy = Z_DEFAULT_STRATEGY,
                          int flush = Z_FINISH) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, raw ? -15 : 15, 8, strategy);
    Bytes out(deflateBound(&z, in.size()) + 16);
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// zlib's raw inflate of a stream; false when zlib refuses it or it does not end cleanly.
inline bool ZlibInflateRaw(const uint8_t* data, size_t size, size_t expected, Bytes* out) {
    z_stream z{};
    inflateInit2(&z, -15);
    out->assign(expected + 1, 0);
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    const int r = inflate(&z, Z_FINISH);
    out->resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}
