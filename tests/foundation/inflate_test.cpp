#include "foundation/inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "codec_samples.h"

namespace {

// Writes deflate bit fields: values least significant bit first, Huffman codes most
// significant bit first.
struct BitWriter {
    Bytes bytes;
    int bit = 0;
    void Put(uint32_t value, int n) {
        for (int i = 0; i < n; i++, bit++) {
            if (bit % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << (bit % 8));
        }
    }
    void Code(uint32_t code, int n) {
        for (int i = n - 1; i >= 0; i--) Put((code >> i) & 1, 1);
    }
};

int Inflate(const Bytes& stream, unsigned int limit, Bytes* out, bool whole = false) {
    out->assign(limit, 0xEE);
    g_InflateOutputLimit = limit;
    g_InflateNodeCount = 0;
    const int n = (whole ? InflateRawWhole : InflateRaw)(stream.data(), static_cast<unsigned int>(stream.size()),
                                                          out->data());
    g_InflateNodeCount = 0;
    return n;
}

Bytes Stored(const Bytes& payload, bool final) {
    Bytes s = {static_cast<uint8_t>(final ? 1 : 0), static_cast<uint8_t>(payload.size()),
               static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(~payload.size()),
               static_cast<uint8_t>(~payload.size() >> 8)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

}  // namespace

TEST(Inflate, LimitZeroReadsNothing) {
    g_InflateOutputLimit = 0;
    EXPECT_EQ(InflateRaw(nullptr, 0, nullptr), 0);
}

TEST(Inflate, StoredBlocksCopyTheirBytes) {
    Bytes out;
    EXPECT_EQ(Inflate(Stored({1, 2, 3, 4, 5}, true), 5, &out), 5);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5}));

    Bytes twoBlocks = Stored({}, false);
    const Bytes second = Stored({7, 8}, true);
    twoBlocks.insert(twoBlocks.end(), second.begin(), second.end());
    EXPECT_EQ(Inflate(twoBlocks, 2, &out), 2);
    EXPECT_EQ(out, (Bytes{7, 8}));
}

TEST(Inflate, FixedBlockWithOnlyTheEndCodeGivesNothing) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    w.Code(0, 7);
    Bytes out;
    EXPECT_EQ(Inflate(w.bytes, 10, &out), 0);
}

TEST(Inflate, TheLimitCutsInsideAMatchAndStopsThere) {
    // 'a' then a match of 258 at distance 1, in a non-final block followed by garbage.
    const Bytes run(259, 'a');
    Bytes stream = ZlibCompress(run, 9, true, Z_RLE);
    Bytes out;
    ASSERT_EQ(Inflate(stream, 259, &out), 259);
    EXPECT_EQ(out, run);
    EXPECT_EQ(Inflate(stream, 100, &out), 100);
    EXPECT_EQ(out, Bytes(100, 'a'));

    Bytes notFinal = Stored({1, 2, 3}, false);
    notFinal.push_back(0xFF);  // a reserved block type that must never be read
    EXPECT_EQ(Inflate(notFinal, 3, &out), 3);
}

// Streams of a standard encoder decode byte for byte, raw and in the zlib wrapper.
TEST(Inflate, DecodesZlibOutputAtEveryLevel) {
    const Bytes samples[] = {TextSample(100000, 1), ImageSample(200, 150, 4, 2), ImageSample(333, 77, 3, 3),
                             RandomBytes(70000, 4), Bytes(1, 42), TextSample(40, 5)};
    for (const Bytes& data : samples) {
        for (int level : {1, 6, 9}) {
            const Bytes raw = ZlibCompress(data, level, true);
            Bytes out;
            ASSERT_EQ(Inflate(raw, static_cast<unsigned int>(data.size()), &out), static_cast<int>(data.size()))
                << "level " << level << " size " << data.size();
            EXPECT_EQ(out, data);

            const Bytes wrapped = ZlibCompress(data, level, false);
            Bytes out2(data.size());
            g_InflateOutputLimit = static_cast<unsigned int>(data.size());
            ASSERT_EQ(InflateZlib(wrapped.data(), static_cast<unsigned int>(wrapped.size()), out2.data()),
                      static_cast<int>(data.size()));
            EXPECT_EQ(out2, data);
        }
    }
}

TEST(Inflate, AShortStreamEndsEarlyWithItsOwnCount) {
    const Bytes data = TextSample(500, 9);
    Bytes out;
    EXPECT_EQ(Inflate(ZlibCompress(data, 6, true), 2000, &out), 500);
}

TEST(Inflate, EveryTruncationIsAnError) {
    const Bytes data = TextSample(3000, 11);
    for (int level : {0, 1, 9}) {
        const Bytes stream = ZlibCompress(data, level, true);
        for (size_t cut = 0; cut < stream.size(); cut++) {
            const Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
            Bytes out;
            EXPECT_EQ(Inflate(part, 3000, &out), -1) << "level " << level << " cut " << cut;
        }
    }
}

// The whole-stream reading: past the limit the stream is read on to the end of its final block,
// writing nothing; a source that ends first is a cut stream, even when the limit was filled.
TEST(Inflate, WholeStreamMustEndWithinItsSource) {
    const Bytes data = TextSample(3000, 21);
    Bytes withMore = data;
    const Bytes more = TextSample(2000, 22);
    withMore.insert(withMore.end(), more.begin(), more.end());
    // The text repeats itself, so matches after the limit reach back over it.
    Bytes storedThenBroken = Stored(data, false);
    storedThenBroken.insert(storedThenBroken.end(), {0x00, 0x05, 0x00, 0x05, 0x00});  // NLEN is no complement
    const Bytes run(5000, 'a');
    const struct {
        const char* what;
        Bytes stream;
        unsigned int limit;
        int plain;  // what InflateRaw gives
        int whole;  // what InflateRawWhole gives
        const Bytes* start; // what the output starts with
    } cases[] = {
        {"ends at the limit", ZlibCompress(data, 6, true), 3000, 3000, 3000, &data},
        {"rows full, no final block", ZlibCompress(data, 6, true, Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH), 3000, 3000,
         INFLATE_STREAM_CUT, &data},
        {"more after the limit, then its end", ZlibCompress(withMore, 6, true), 3000, 3000, 3000, &data},
        {"more after the limit, no final block", ZlibCompress(withMore, 6, true, Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH),
         3000, 3000, INFLATE_STREAM_CUT, &data},
        {"a long run cut inside a match", ZlibCompress(Bytes(5000, 'a'), 9, true, Z_RLE), 100, 100, 100, &run},
        {"a damaged stored block after the limit", storedThenBroken, 3000, 3000, -1, &data},
        {"ends before the limit", ZlibCompress(data, 6, true), 4000, 3000, 3000, &data},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(Inflate(c.stream, c.limit, &out), c.plain) << c.what;
        EXPECT_EQ(Inflate(c.stream, c.limit, &out, true), c.whole) << c.what;
        if (c.whole > 0) {
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.whole, c.start->begin())) << c.what;
        }
    }
    // Every cut of a stream, before or after the limit, is a cut stream.
    const Bytes stream = ZlibCompress(withMore, 9, true);
    for (size_t cut = 0; cut < stream.size(); cut += 7) {
        Bytes out;
        EXPECT_EQ(Inflate(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)), 3000, &out, true),
                  INFLATE_STREAM_CUT)
            << "cut " << cut;
    }
}

TEST(Inflate, MalformedStreamsAreErrors) {
    Bytes out;
    // Reserved block type 3.
    EXPECT_EQ(Inflate(Bytes{0x07, 0, 0, 0}, 10, &out), -1);
    // Stored block whose complement does not match, and one longer than its data.
    EXPECT_EQ(Inflate(Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 9, 9}, 10, &out), -1);
    EXPECT_EQ(Inflate(Bytes{0x01, 0x05, 0x00, 0xFA, 0xFF, 9, 9}, 10, &out), -1);

    // A fixed-code match reaching before the first byte: 'a', then length 3 at distance 2.
    BitWriter far;
    far.Put(1, 1);
    far.Put(1, 2);
    far.Code(0x30 + 'a', 8);
    far.Code(1, 7);  // length symbol 257
    far.Code(1, 5);  // distance symbol 1 = distance 2
    far.Code(0, 7);
    EXPECT_EQ(Inflate(far.bytes, 10, &out), -1);

    // A dynamic header that repeats a previous length before there is one.
    BitWriter repeat;
    repeat.Put(1, 1);
    repeat.Put(2, 2);
    repeat.Put(0, 5);
    repeat.Put(0, 5);
    repeat.Put(0, 4);
    repeat.Put(1, 3);  // 16 gets length 1
    repeat.Put(0, 3);
    repeat.Put(0, 3);
    repeat.Put(1, 3);  // 0 gets length 1
    repeat.Code(1, 1);  // canonical: 0 -> code 0, 16 -> code 1
    repeat.Put(0, 2);
    repeat.Put(0, 32);
    EXPECT_EQ(Inflate(repeat.bytes, 10, &out), -1);

    // An over-subscribed literal code: three symbols of length 1.
    BitWriter over;
    over.Put(1, 1);
    over.Put(2, 2);
    over.Put(0, 5);
    over.Put(0, 5);
    over.Put(14, 4);  // all 18 code-length lengths up to symbol 1
    const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (int s : order) over.Put(s == 1 ? 1 : s == 0 ? 1 : 0, 3);
    for (int i = 0; i < 258; i++) over.Code(i < 3 ? 1 : 0, 1);
    over.Put(0, 32);
    EXPECT_EQ(Inflate(over.bytes, 10, &out), -1);
}

// Incomplete codes, and repeats that run past the last length, decode as they always have:
// the engine's older packed data holds such streams.
TEST(Inflate, AcceptsIncompleteCodesAndRepeatsPastTheEnd) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    w.Put(0, 5);   // 257 literal/length lengths
    w.Put(0, 5);   // 1 distance length
    w.Put(12, 4);  // 16 code-length lengths, up to symbol 2
    // The code-length code is incomplete too: three codes of length 2.
    const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2};
    for (int s : order) w.Put(s == 18 || s == 0 || s == 2 ? 2 : 0, 3);
    // Canonical code-length codes: 0 -> 00, 2 -> 01, 18 -> 10.
    auto zeros = [&](int n) {
        w.Code(2, 2);
        w.Put(static_cast<uint32_t>(n - 11), 7);
    };
    zeros(86);
    zeros(11);  // 97 zeros
    w.Code(1, 2);
    w.Code(1, 2);  // 'a' and 'b' length 2
    zeros(138);
    zeros(19);     // up to 255
    w.Code(1, 2);  // 256 length 2
    zeros(11);     // the one distance length and ten more, ignored
    // Literal codes: 'a' -> 00, 'b' -> 01, end -> 10.
    w.Code(0, 2);
    w.Code(1, 2);
    w.Code(0, 2);
    w.Code(2, 2);
    Bytes out;
    ASSERT_EQ(Inflate(w.bytes, 10, &out), 3);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{'a', 'b', 'a'}));
}

namespace {

// zlib's verdict on a raw stream with an output limit, for comparison with ours: the bytes and
// count it gives, or -1 when it refuses the stream or the stream ends early; *lenient is set
// when zlib refuses a code table that ours accepts by design (incomplete codes, repeats past
// the last length, more than 286 length codes), so only a success of ours is compared there.
int ZlibVerdict(const Bytes& stream, unsigned int limit, Bytes* out, bool* lenient) {
    z_stream z{};
    inflateInit2(&z, -15);
    out->assign(limit, 0);
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out->data();
    z.avail_out = limit;
    const int r = inflate(&z, Z_FINISH);
    const std::string message = z.msg ? z.msg : "";
    const bool full = z.avail_out == 0;
    const int produced = static_cast<int>(z.total_out);
    inflateEnd(&z);
    *lenient = message == "invalid literal/lengths set" || message == "invalid distances set" ||
               message == "invalid code lengths set" || message == "invalid bit length repeat" ||
               message == "too many length or distance symbols";
    if (r == Z_STREAM_END || (full && r != Z_DATA_ERROR)) {
        out->resize(static_cast<size_t>(produced));
        return produced;
    }
    return -1;
}

void ExpectSameAsZlib(const Bytes& stream, unsigned int limit, const std::string& what) {
    Bytes expected, ours;
    bool lenient = false;
    const int zlibCount = ZlibVerdict(stream, limit, &expected, &lenient);
    const int n = Inflate(stream, limit, &ours);
    if (lenient && zlibCount < 0) return;
    ASSERT_EQ(n, zlibCount) << what;
    if (n > 0) {
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ours.begin())) << what;
    }
}

}  // namespace

// Same bytes as zlib or both refuse: on the fuzz seeds (their first two bytes are the output
// limit), and on large streams, whole and with damaged bytes, so that the bulk decoding loop
// meets bad codes, distances before the start and cut input as well as the careful loop.
TEST(Inflate, AgreesWithZlibOnFuzzSeedsAndDamagedStreams) {
    const std::string folder = std::string(RUVEX_SOURCE_DIR) + "/fuzz/corpus/inflate/";
    for (const char* name : {"dynamic", "fixed", "rle", "stored", "zlib"}) {
        FILE* f = fopen((folder + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        Bytes seed(4096);
        seed.resize(fread(seed.data(), 1, seed.size(), f));
        fclose(f);
        ASSERT_GE(seed.size(), 2u);
        const Bytes stream(seed.begin() + 2, seed.end());
        for (unsigned int limit : {static_cast<unsigned int>(seed[0] | seed[1] << 8), 100000u})
            ExpectSameAsZlib(stream, limit, std::string(name) + " limit " + std::to_string(limit));
    }
    const Bytes samples[] = {TextSample(60000, 21), ImageSample(160, 120, 3, 22), ImageSample(97, 64, 4, 23)};
    uint32_t random = 77;
    for (const Bytes& data : samples) {
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_RLE}) {
            const Bytes stream = ZlibCompress(data, 6, true, strategy);
            const unsigned int limit = static_cast<unsigned int>(data.size());
            ExpectSameAsZlib(stream, limit, "whole");
            ExpectSameAsZlib(stream, limit / 2 + 3, "half the limit");
            for (int trial = 0; trial < 150; trial++) {
                Bytes damaged = stream;
                const size_t at = NextRandom(random) % damaged.size();
                damaged[at] ^= static_cast<uint8_t>(1 + NextRandom(random) % 255);
                if (trial % 3 == 0) damaged.resize(at + 1);
                ExpectSameAsZlib(damaged, limit, "damaged at " + std::to_string(at) + " strategy " +
                                                     std::to_string(strategy));
            }
        }
    }
}
