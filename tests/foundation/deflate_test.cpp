#include "foundation/deflate.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "codec_samples.h"
#include "foundation/inflate.h"

namespace {

Bytes Compress(const Bytes& data, bool fast) {
    unsigned char* p = fast ? DeflateFast(data.data(), static_cast<unsigned int>(data.size()))
                            : DeflateNormal(data.data(), static_cast<unsigned int>(data.size()));
    EXPECT_NE(p, nullptr);
    Bytes b(p, p + g_DeflateOutputSize);
    free(p);
    return b;
}

Bytes OurInflate(const Bytes& stream, size_t size) {
    Bytes out(size + 1);
    g_InflateOutputLimit = static_cast<unsigned int>(size + 1);
    const int n = InflateRaw(stream.data(), static_cast<unsigned int>(stream.size()), out.data());
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return n < 0 ? Bytes{0xBA, 0xD0} : out;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes c = a;
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

// Bytes whose 3-byte sequences do not repeat within 256 bytes: no match in the fast window.
Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i);
    return b;
}

}  // namespace

// Every setting on every kind of data gives a stream that both inflaters turn back into it.
TEST(Deflate, RoundTripsThroughOursAndZlib) {
    const Bytes samples[] = {
        {},
        {7},
        {1, 2, 3, 4},
        Bytes(8, 'a'),
        Bytes(9, 'a'),
        Bytes(300, 'a'),
        {'x', 'a', 'b', 'c', 'd', 'e', 'a', 'b', 'c', 'y'},  // a repeat four bytes before the end
        Bytes(100000, 0),
        TextSample(1000, 1),
        TextSample(200000, 2),
        ImageSample(256, 256, 4, 3),
        ImageSample(301, 97, 3, 4),
        RandomBytes(50000, 5),
        Concat(RandomBytes(20000, 6), RandomBytes(20000, 6)),
        Counting(2048),
        Counting(2049),
        Concat(TextSample(30000, 7), ImageSample(64, 64, 1, 8)),
    };
    for (const Bytes& data : samples) {
        for (bool fast : {true, false}) {
            const Bytes stream = Compress(data, fast);
            EXPECT_EQ(OurInflate(stream, data.size()), data) << "size " << data.size() << " fast " << fast;
            Bytes zlibOut;
            EXPECT_TRUE(ZlibInflateRaw(stream.data(), stream.size(), data.size(), &zlibOut))
                << "size " << data.size() << " fast " << fast;
            EXPECT_EQ(zlibOut, data);
        }
    }
}

TEST(Deflate, ShortInputsHoldOnlyLiterals) {
    // One fixed block: 3 header bits, 8 bits per literal 'a', 7 bits of end code.
    for (size_t n : {size_t{1}, size_t{5}, size_t{8}}) {
        Compress(Bytes(n, 'a'), false);
        EXPECT_EQ(g_DeflateOutputSize, static_cast<int>((3 + 8 * n + 7 + 7) / 8)) << n;
    }
    // Six literals of 9 bits fill whole bytes (3 + 54 + 7 = 64 bits): eight bytes, none after.
    EXPECT_EQ(Compress(Bytes(6, 0xFF), true).size(), 8u);
    // The empty input is one empty final block.
    EXPECT_EQ(Compress({}, true), (Bytes{0x03, 0x00}));
}

TEST(Deflate, BlockTypesFollowTheSetting) {
    const Bytes text = TextSample(5000, 3);
    const Bytes fast = Compress(text, true);
    EXPECT_EQ((fast[0] >> 1) & 3, 1);
    const Bytes normal = Compress(text, false);
    EXPECT_EQ((normal[0] >> 1) & 3, 2);
    EXPECT_EQ(normal[0] >> 3, 29);  // all 286 literal/length lengths are sent
    const Bytes noMatch = Compress(Counting(200), false);
    EXPECT_EQ((noMatch[0] >> 1) & 3, 1);
}

TEST(Deflate, BlocksEndAfter2048Symbols) {
    EXPECT_EQ(Compress(Counting(2048), true)[0] & 1, 1);  // one final block
    EXPECT_EQ(Compress(Counting(2049), true)[0] & 1, 0);  // a second block follows
}

TEST(Deflate, NormalIsSmallerThanFastOnRepetitiveData) {
    const Bytes text = TextSample(100000, 4);
    const size_t fast = Compress(text, true).size();
    const size_t normal = Compress(text, false).size();
    EXPECT_LT(normal, fast);
    EXPECT_LT(normal, text.size() / 2);
}

// A position is searched only when its 3-byte sequence was recorded: literals record their own,
// a match only the two sequences starting 3 and 2 bytes before its end. In "01234ABCDABCD!?xyz
// D!?xyzq" the match "ABCD" ends at the D of "D!?", which is thus never recorded: the second
// "D!?xy" is the literal 'D' and a match of "!?xy", not one match of five bytes.
TEST(Deflate, OnlyRecordedSequencesAreSearched) {
    const char* text = "01234ABCDABCD!?xyzD!?xyzq";
    const Bytes data(text, text + 25);
    const Bytes expected = {0x33, 0x30, 0x34, 0x32, 0x36, 0x71, 0x74, 0x72, 0x76, 0x01, 0x61,
                            0x45, 0xfb, 0x8a, 0xca, 0x2a, 0x17, 0x10, 0x59, 0x55, 0x08, 0x00};
    EXPECT_EQ(Compress(data, true), expected);
    EXPECT_EQ(OurInflate(expected, data.size()), data);
}

// A window wider than deflate's 32,768-byte reach finds no match beyond it, and an input too large
// to count is refused rather than packed as an empty stream.
TEST(Deflate, WindowIsBoundedByTheLongestDistance) {
    const Bytes noise = RandomBytes(40000, 11);  // no long repeat within it
    const Bytes data = Concat(noise, Bytes(noise.begin(), noise.begin() + 1000));  // one 40,000 back
    g_DeflateFastMode = 1;
    unsigned char* out = DeflateCompress(data.data(), static_cast<unsigned int>(data.size()), 2, 100000);
    ASSERT_NE(out, nullptr);
    const Bytes stream(out, out + g_DeflateOutputSize);
    free(out);
    Bytes zlibOut;
    EXPECT_TRUE(ZlibInflateRaw(stream.data(), stream.size(), data.size(), &zlibOut));
    EXPECT_EQ(zlibOut, data);

    EXPECT_EQ(DeflateCompress(data.data(), 0x80000000u, 2, 256), nullptr);
    EXPECT_EQ(g_DeflateOutputSize, 0);
}
