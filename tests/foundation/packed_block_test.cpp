/*
 * Each direction is first checked against zlib alone: UnpackBlock on streams that zlib deflated,
 * PackBlock by letting zlib inflate its output. The round trips then join the two, where a mistake
 * shared by both could cancel out. Results are heap buffers that the tests free, and a null result
 * means refusal, so even an empty block must give a pointer.
 */
#include "foundation/packed_block.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "codec_samples.h"

namespace {

// A block whose deflate data (made by zlib) inflates to the given filtered bytes.
struct TestBlock {
    // block.data points into stream, so the bytes live as long as this object, and the block of a
    // copy would still point at the first object's bytes.
    Bytes stream;
    PackedBlock block;
    // A negative rawSize stands for the true filtered size; a given one lets a test state a wrong
    // size.
    TestBlock(int mode, const Bytes& filtered, int rawSize = -1) {
        stream = ZlibCompress(filtered, 6, true);
        block = {mode, static_cast<int>(stream.size()), rawSize < 0 ? static_cast<int>(filtered.size()) : rawSize,
                 stream.data()};
    }
};

Bytes Unpack(const PackedBlock& block) {
    unsigned char* p = UnpackBlock(&block);
    // Null becomes two bytes that no expected result here equals, so a refusal shows as a plain
    // mismatch.
    if (!p) return Bytes{0xDE, 0xAD};
    Bytes b(p, p + block.rawSize);
    free(p);
    return b;
}

}  // namespace

// Modes 2, 1, 4 and 3 add the raw byte 1, 2, 3 and 4 places back, and bytes with none that far
// back are stored as they are. In the odd mode 1 case 12 = 3 + 9; in the long mode 3 case the last
// byte is 2 + 0xFF = 257, kept as 1.
TEST(UnpackBlock, UndoesEachFilter) {
    struct Case {
        int mode;
        Bytes filtered;
        Bytes raw;
    } const cases[] = {
        {0, {5, 6, 7}, {5, 6, 7}},
        {2, {10, 2, 3}, {10, 12, 15}},
        {1, {1, 2, 2, 2, 2, 2}, {1, 2, 3, 4, 5, 6}},
        {1, {1, 2, 2, 2, 9}, {1, 2, 3, 4, 12}},  // odd size: the last byte follows the planes
        {3, {1, 2, 3}, {1, 2, 3}},
        {3, {1, 2, 3, 4, 1, 1, 1, 1, 0xFF}, {1, 2, 3, 4, 2, 3, 4, 5, 1}},
        {4, {7, 8, 9, 1, 1, 1, 1}, {7, 8, 9, 8, 9, 10, 9}},
    };
    for (const Case& c : cases) {
        TestBlock t(c.mode, c.filtered);
        EXPECT_EQ(Unpack(t.block), c.raw) << "mode " << c.mode;
    }
}

TEST(UnpackBlock, EmptyBlockGivesAnEmptyBuffer) {
    TestBlock t(2, {});
    unsigned char* p = UnpackBlock(&t.block);
    EXPECT_NE(p, nullptr);
    free(p);
    // The older encoder wrote an empty input as a single zero byte.
    unsigned char zero = 0;
    // A lone zero byte starts a stored deflate block that is not the last and lacks its length, so
    // no inflater can finish it; the raw size of 0 has to be enough.
    const PackedBlock old = {0, 1, 0, &zero};
    p = UnpackBlock(&old);
    EXPECT_NE(p, nullptr);
    free(p);
}

TEST(UnpackBlock, RefusesUnknownModesAndSizeMismatches) {
    const Bytes data = TextSample(100, 3);
    for (int mode : {-1, 5, 99}) {
        TestBlock t(mode, data);
        EXPECT_EQ(UnpackBlock(&t.block), nullptr);
    }
    TestBlock longer(0, data, 101), shorter(0, data, 99);
    EXPECT_EQ(UnpackBlock(&longer.block), nullptr);
    EXPECT_EQ(UnpackBlock(&shorter.block), nullptr);
    TestBlock truncated(0, data);
    truncated.block.packedSize -= 5;
    EXPECT_EQ(UnpackBlock(&truncated.block), nullptr);
}

namespace {

// The deflate data of a block, inflated by zlib: the filtered bytes.
Bytes FilteredBytes(const PackedBlock* block) {
    Bytes out;
    EXPECT_TRUE(ZlibInflateRaw(block->data, static_cast<size_t>(block->packedSize),
                               static_cast<size_t>(block->rawSize), &out));
    return out;
}

void FreeBlock(PackedBlock* block) {
    free(block->data);
    free(block);
}

}  // namespace

TEST(PackBlock, FiltersAsUnpackBlockExpects) {
    struct Case {
        int mode;
        Bytes raw;
        Bytes filtered;
    } const cases[] = {
        {2, {10, 12, 15}, {10, 2, 3}},
        {1, {1, 2, 3, 4, 5, 6}, {1, 2, 2, 2, 2, 2}},
        {1, {1, 2, 3, 4, 12}, {1, 2, 2, 2, 9}},
        {3, {1, 2, 3}, {1, 2, 3}},
        {4, {7, 8, 9, 8, 9, 10, 9}, {7, 8, 9, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        PackedBlock* block = PackBlock(c.raw.data(), static_cast<int>(c.raw.size()), c.mode);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->filterMode, c.mode);
        EXPECT_EQ(block->rawSize, static_cast<int>(c.raw.size()));
        // The filtered bytes are compared, since the same data can be deflated into different
        // streams.
        EXPECT_EQ(FilteredBytes(block), c.filtered) << "mode " << c.mode;
        FreeBlock(block);
    }
    EXPECT_EQ(PackBlock(cases[0].raw.data(), 3, 5), nullptr);
}

// Every packer, on even and odd sizes of real and random data, gives back the data.
TEST(PackBlock, EveryPackerRoundTrips) {
    using Packer = PackedBlock* (*)(const unsigned char*, int);
    const Packer packers[] = {PackBlockNormal, PackBlockFast, PackBlockMode1, PackBlockMode2, PackBlockMode3,
                              PackBlockMode4};
    // Sizes below a filter's distance leave it nothing to subtract, and odd sizes try the single
    // byte that mode 1 has left over.
    const Bytes samples[] = {{},
                             {9},
                             {1, 2},
                             {1, 2, 3, 4, 5},
                             ImageSample(100, 50, 4, 1),
                             ImageSample(99, 33, 3, 2),
                             TextSample(12345, 3),
                             RandomBytes(5001, 4),
                             ImageSample(64, 64, 2, 5)};
    for (Packer pack : packers) {
        for (const Bytes& data : samples) {
            PackedBlock* block = pack(data.data(), static_cast<int>(data.size()));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(Unpack(*block), data) << "mode " << block->filterMode << " size " << data.size();
            FilteredBytes(block);  // zlib accepts the stream
            FreeBlock(block);
        }
    }
}

TEST(PackBlock, DeltaFiltersShrinkSmoothPixels) {
    const Bytes pixels = ImageSample(256, 128, 4, 6);
    PackedBlock* plain = PackBlockNormal(pixels.data(), static_cast<int>(pixels.size()));
    PackedBlock* delta = PackBlockMode3(pixels.data(), static_cast<int>(pixels.size()));
    // Four places back is the same channel of the pixel before, so smooth pixels leave small
    // differences that repeat and deflate better.
    EXPECT_LT(delta->packedSize, plain->packedSize);
    FreeBlock(plain);
    FreeBlock(delta);
}
