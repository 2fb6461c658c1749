#include "foundation/packed_block.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "codec_samples.h"

namespace {

// A block whose deflate data (made by zlib) inflates to the given filtered bytes.
struct TestBlock {
    Bytes stream;
    PackedBlock block;
    TestBlock(int mode, const Bytes& filtered, int rawSize = -1) {
        stream = ZlibCompress(filtered, 6, true);
        block = {mode, static_cast<int>(stream.size()), rawSize < 0 ? static_cast<int>(filtered.size()) : rawSize,
                 stream.data()};
    }
};

Bytes Unpack(const PackedBlock& block) {
    unsigned char* p = UnpackBlock(&block);
    if (!p) return Bytes{0xDE, 0xAD};
    Bytes b(p, p + block.rawSize);
    free(p);
    return b;
}

}  // namespace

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
