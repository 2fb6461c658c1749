// Our inflater and encoder against zlib, and the inflater against libdeflate, on a corpus of
// mixed text and pixel data built here.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/deflate.h"
#include "foundation/inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A linear congruential step that wraps modulo 2^32 and leaves the new state in the caller's
// variable. The low bits of such a generator repeat after short cycles, so the result drops the
// lowest eight; callers take small remainders such as % 4, which would show those cycles.
uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Definition-file text: keywords, numbers, file names and French words in varied lines.
void AppendText(Bytes& out, size_t n, uint32_t seed) {
    static const char* const words[] = {
        "FICHIER", "NBRE", "TYPE_CONDITION", "raquette", "briques", "niveau", "bonus", "malus", "vitesse",
        "couleur", "texture", "data/images/", ".png", "{", "}", "float", "int", "vector", "matrix", "if", "else",
        "while", "return", "THIS.x", "THIS.y", "=", "+", "*", ";", "(", ")", "le", "la", "des", "un", "une",
        "ennemi", "tir", "explosion", "score", "vies", "balle", "mur", "fond", "musique", "son", "OPEN", "LOOP"};
    // The target is relative to what the buffer already holds, so several pieces can be appended
    // to one corpus.
    const size_t end = out.size() + n;
    while (out.size() < end) {
        // Between 2 and 10 words on a line.
        const int wordsOnLine = 2 + static_cast<int>(NextRandom(seed) % 9);
        for (int w = 0; w < wordsOnLine; w++) {
            const std::string word = words[NextRandom(seed) % (sizeof words / sizeof *words)];
            out.insert(out.end(), word.begin(), word.end());
            // About one word in four gets a number from 0 to 1999 joined to it without a space, so
            // repeated words often continue differently and matches vary in length.
            if (NextRandom(seed) % 4 == 0) {
                const std::string number = std::to_string(NextRandom(seed) % 2000);
                out.insert(out.end(), number.begin(), number.end());
            }
            out.push_back(' ');
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    // Whole lines are appended until the target is reached, so the last one can run past it; the
    // cut makes the piece exactly n bytes long, perhaps ending inside a word.
    out.resize(end);
}

// Procedural pictures: shaded discs and bands over gradients with a little noise.
void AppendImage(Bytes& out, int width, int height, int channels, uint32_t seed) {
    const float cx = static_cast<float>(NextRandom(seed) % static_cast<uint32_t>(width));
    const float cy = static_cast<float>(NextRandom(seed) % static_cast<uint32_t>(height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            // Blocks of 32 by 24 pixels form diagonal bands that add 0, 20 or 40 to the shade. At
            // x = 40, y = 50 the sum is 1 + 2 = 3, so the band is 0.
            const int band = (x / 32 + y / 24) % 3;
            for (int c = 0; c < channels; c++) {
                // The fourth channel is a hard-edged disc, 255 within a third of the width from
                // the centre and 0 outside. The other channels are rings around the same centre,
                // each shifted in phase by its channel number.
                int v = c == 3 ? (d < width / 3 ? 255 : 0)
                               : static_cast<int>(128 + 100 * std::cos(d * 0.05f + c) + band * 20 + y / 8);
                // Noise of -2 to 2 goes on every channel, the disc included. The clamp is needed
                // because the sum can leave a byte's range: 255 + 2 in the disc, or 128 + 100 + 40
                // and more at a bright ring.
                v += static_cast<int>(NextRandom(seed) % 5) - 2;
                out.push_back(static_cast<uint8_t>(std::clamp(v, 0, 255)));
            }
        }
}

const Bytes& Corpus() {
    // Built on the first call and then shared, so all the benchmarks work on the same bytes. Fixed
    // seeds repeat it on each run: 4,194,304 bytes of text and 4,132,864 of pixels, interleaved,
    // 8,327,168 in total.
    static Bytes corpus = [] {
        Bytes b;
        AppendText(b, 1u << 20, 1);
        AppendImage(b, 512, 512, 4, 2);
        AppendText(b, 1u << 20, 3);
        AppendImage(b, 640, 480, 3, 4);
        AppendImage(b, 1024, 512, 4, 5);
        AppendText(b, 2u << 20, 6);
        AppendImage(b, 256, 256, 1, 7);
        return b;
    }();
    return corpus;
}

// Compresses in one call to a raw deflate stream: the negative window size, -15, means a 32 KiB
// window with no zlib header or checksum. The three inflate benchmarks all read its level 6
// output, so they decode identical input.
Bytes ZlibRaw(const Bytes& in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for these settings, which lets a single deflate call
    // with Z_FINISH complete; total_out then trims the buffer to the bytes written.
    Bytes out(deflateBound(&z, in.size()));
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void BM_Inflate_Ours(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    const Bytes stream = ZlibRaw(corpus, 6);
    Bytes out(corpus.size());
    // The bytes must be the corpus itself, as zlib and libdeflate give them.
    g_InflateOutputLimit = static_cast<unsigned int>(out.size());
    // An untimed first run compares the content in full. The timed loop checks only the returned
    // length, so that the comparison does not count towards the result.
    if (InflateRaw(stream.data(), static_cast<unsigned int>(stream.size()), out.data()) !=
            static_cast<int>(corpus.size()) ||
        out != corpus)
        return state.SkipWithError("inflate gives other bytes than the corpus");
    for (auto _ : state) {
        // InflateRaw has no parameter for the output size; the room in the buffer is given through
        // this global before the call.
        g_InflateOutputLimit = static_cast<unsigned int>(out.size());
        const int n = InflateRaw(stream.data(), static_cast<unsigned int>(stream.size()), out.data());
        if (n != static_cast<int>(corpus.size())) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is counted in uncompressed bytes, here and in the other benchmarks, so inflating
    // and deflating rates share one unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_Inflate_Ours)->Unit(benchmark::kMillisecond);

void BM_Inflate_Zlib(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    const Bytes stream = ZlibRaw(corpus, 6);
    Bytes out(corpus.size());
    for (auto _ : state) {
        z_stream z{};
        // The window size must be -15 again to match the headerless stream. Setting up and ending
        // the zlib state is part of the timed work.
        inflateInit2(&z, -15);
        z.next_in = const_cast<uint8_t*>(stream.data());
        z.avail_in = static_cast<uInt>(stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // Z_STREAM_END means the final block was decoded and its output fitted the buffer, which
        // is exactly the size of the corpus.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);

void BM_Inflate_Libdeflate(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    const Bytes stream = ZlibRaw(corpus, 6);
    Bytes out(corpus.size());
    // One decompressor serves all iterations, so its allocation is not timed, unlike zlib's state
    // above.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        size_t n = 0;
        // With a pointer for the actual size, libdeflate also reports success when the output is
        // shorter than the buffer, hence the separate check of n.
        if (libdeflate_deflate_decompress(d, stream.data(), stream.size(), out.data(), out.size(), &n) !=
                LIBDEFLATE_SUCCESS ||
            n != corpus.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_Inflate_Libdeflate)->Unit(benchmark::kMillisecond);

void BM_Deflate_Ours(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    int size = 0;
    for (auto _ : state) {
        unsigned char* p = DeflateNormal(corpus.data(), static_cast<unsigned int>(corpus.size()));
        // The encoder returns a buffer that the caller releases with free, and its length comes
        // through a global, read here before the next call.
        size = g_DeflateOutputSize;
        free(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
    state.counters["compressed"] = size;
    // Compressed size over original size, so smaller is better: 0.25 would mean a quarter of the
    // corpus.
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(corpus.size());
}
BENCHMARK(BM_Deflate_Ours)->Unit(benchmark::kMillisecond);

void BM_Deflate_Zlib(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    size_t size = 0;
    // The time includes allocating the output vector and setting up the zlib state, as ZlibRaw
    // does both on each call.
    for (auto _ : state) size = ZlibRaw(corpus, 6).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
    state.counters["compressed"] = static_cast<double>(size);
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(corpus.size());
}
BENCHMARK(BM_Deflate_Zlib)->Unit(benchmark::kMillisecond);

// The fast setting, as the PNG writers and mesh blobs use it, against zlib's fastest level.
void BM_DeflateFast_Ours(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    int size = 0;
    for (auto _ : state) {
        unsigned char* p = DeflateFast(corpus.data(), static_cast<unsigned int>(corpus.size()));
        size = g_DeflateOutputSize;
        free(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
    state.counters["compressed"] = size;
}
BENCHMARK(BM_DeflateFast_Ours)->Unit(benchmark::kMillisecond);

void BM_DeflateFast_Zlib(benchmark::State& state) {
    const Bytes& corpus = Corpus();
    size_t size = 0;
    // Level 1 is zlib's Z_BEST_SPEED.
    for (auto _ : state) size = ZlibRaw(corpus, 1).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
    state.counters["compressed"] = static_cast<double>(size);
}
BENCHMARK(BM_DeflateFast_Zlib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
