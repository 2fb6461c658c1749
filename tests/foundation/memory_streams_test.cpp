/*
 * Values written to a CBlockStream are compressed, laid out by Blob as a size header plus data,
 * and loaded into a CMemoryReader that must give them back in the same order. The first tests look
 * at the block list directly, since the end of a block decides how a value is split and what
 * Flatten has to join. Other tests hand the reader short, altered or empty blobs, or read past the
 * end. Compress has to come before Blob.
 */
#include "foundation/memory_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The blob {packedSize, rawSize, data} of a compressed stream.
std::vector<unsigned char> Blob(const CBlockStream& s) {
    // Before Compress the packed size is -1 and the data pointer is null, so this needs a
    // compressed stream.
    const int packedSize = s.GetPackedSize();
    const int rawSize = s.packed->rawSize;
    std::vector<unsigned char> blob(8);
    for (int i = 0; i < 4; i++) {
        // Low byte first: a size of 300 (0x12C) is stored as 44, 1, 0, 0.
        blob[i] = static_cast<unsigned char>(packedSize >> (8 * i));
        blob[4 + i] = static_cast<unsigned char>(rawSize >> (8 * i));
    }
    blob.insert(blob.end(), s.GetPackedData(), s.GetPackedData() + packedSize);
    return blob;
}

}  // namespace

TEST(CBlockStream, BlocksFillExactlyBeforeANewOneOpens) {
    CBlockStream s;
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.blocks.count, 1);
    for (int i = 0; i < 4096; i++) s.WriteByte(static_cast<unsigned char>(i));
    EXPECT_EQ(s.blocks.count, 1);
    s.WriteByte(1);
    EXPECT_EQ(s.blocks.count, 2);
    EXPECT_EQ(s.GetSize(), 4097);
}

TEST(CBlockStream, ValuesSplitAcrossABlockEnd) {
    CBlockStream s;
    for (int i = 0; i < 4094; i++) s.WriteByte(0);
    s.WriteInt(-123456789);
    // 4094 + 4 passes the block end at 4096, so two bytes of the int go into each block.
    EXPECT_EQ(s.blocks.first->value.used, 4096);
    EXPECT_EQ(s.blocks.last->value.used, 2);
    const unsigned char* flat = s.Flatten();
    int v;
    memcpy(&v, flat + 4094, 4);
    EXPECT_EQ(v, -123456789);

    StreamBlock* fresh = s.Reset();
    EXPECT_EQ(fresh->used, 0);
    for (int i = 0; i < 4000; i++) s.WriteByte(0);
    char name[128];
    for (int i = 0; i < 128; i++) name[i] = static_cast<char>(i);
    // 4000 + 128 = 4096 + 32: 96 bytes finish the first block and 32 start the second. The bytes
    // of name all differ, so a piece joined at the wrong place shows in the comparison.
    s.WriteName(name);
    EXPECT_EQ(s.blocks.first->value.used, 4096);
    EXPECT_EQ(s.blocks.last->value.used, 32);
    EXPECT_EQ(memcmp(s.Flatten() + 4000, name, 128), 0);
}

TEST(CBlockStream, FlattenJoinsBlocksInWritingOrder) {
    CBlockStream s;
    for (int i = 0; i < 8202; i++) s.WriteByte(static_cast<unsigned char>(i * 7));
    // 8202 = 2 * 4096 + 10: two full blocks and ten bytes in a third.
    EXPECT_EQ(s.blocks.count, 3);
    const unsigned char* flat = s.Flatten();
    bool inOrder = true;
    for (int i = 0; i < 8202; i++) inOrder &= flat[i] == static_cast<unsigned char>(i * 7);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(s.blocks.cursor, nullptr);
}

TEST(CBlockStream, PackedBlobReadsBackEveryValue) {
    for (bool best : {false, true}) {
        CBlockStream s;
        EXPECT_EQ(s.GetPackedSize(), -1);
        EXPECT_EQ(s.GetPackedData(), nullptr);
        char name[128] = "mesh name";
        for (int i = 0; i < 500; i++) {
            s.WriteInt(i * 1000 - 7);
            s.WriteByte(static_cast<unsigned char>(i));
            // Above 32767, so a reader that extended the sign would give a negative number.
            s.WriteShort(static_cast<unsigned short>(60000 + i));
            s.WriteFloat(i * 0.25f);
            s.WriteVector3({1.0f * i, 2.0f, -3.5f});
            s.WriteVector2({0.5f, 1.0f * i});
            s.WriteName(name);
        }
        s.WriteString("end");
        best ? s.CompressBest() : s.Compress();
        EXPECT_EQ(s.packed->filterMode, 0);
        EXPECT_EQ(s.packed->rawSize, s.GetSize());
        const std::vector<unsigned char> blob = Blob(s);

        CMemoryReader r;
        // The return value is the number of bytes used, header included, so a caller can step to
        // whatever follows the blob.
        EXPECT_EQ(r.LoadPacked(blob.data(), static_cast<unsigned int>(blob.size())), s.GetPackedSize() + 8);
        bool same = true;
        for (int i = 0; i < 500; i++) {
            same &= r.ReadInt() == i * 1000 - 7;
            same &= r.ReadByte() == static_cast<unsigned char>(i);
            same &= r.ReadShort() == 60000 + i;
            same &= r.ReadFloat() == i * 0.25f;
            const Vector3 v3 = r.ReadVector3();
            same &= v3.x == 1.0f * i && v3.y == 2.0f && v3.z == -3.5f;
            const Vector2 v2 = r.ReadVector2();
            same &= v2.x == 0.5f && v2.y == 1.0f * i;
            r.pos += 128;
        }
        EXPECT_TRUE(same);
        EXPECT_EQ(r.ReadByte(), 'e');
        EXPECT_EQ(r.overrun, 0);
        r.Free();
    }
}

// Compressing a second filling replaces the first packed block (the leak check of the sanitized
// build holds that the first is released).
TEST(CBlockStream, CompressAgainReplacesThePackedBlock) {
    CBlockStream s;
    s.WriteInt(1);
    s.Compress();
    s.WriteInt(2);
    s.Compress();
    // The second Compress packs the whole stream again, not just the int added since: 2 * 4 = 8
    // bytes.
    EXPECT_EQ(s.packed->rawSize, 8);
    const std::vector<unsigned char> blob = Blob(s);
    CMemoryReader r;
    ASSERT_GT(r.LoadPacked(blob.data(), static_cast<unsigned int>(blob.size())), 0);
    EXPECT_EQ(r.ReadInt(), 1);
    EXPECT_EQ(r.ReadInt(), 2);
    r.Free();
}

TEST(CMemoryReader, ShortOrDamagedBlobsLeaveItEmpty) {
    CBlockStream s;
    for (int i = 0; i < 300; i++) s.WriteInt(i);
    s.Compress();
    const std::vector<unsigned char> blob = Blob(s);
    CMemoryReader r;
    EXPECT_EQ(r.LoadPacked(blob.data(), 7), -1);
    EXPECT_EQ(r.LoadPacked(blob.data(), static_cast<unsigned int>(blob.size()) - 1), -1);
    EXPECT_EQ(r.data, nullptr);
    std::vector<unsigned char> wrongSize = blob;
    // Flips the low bit of the raw size, 1200 to 1201, which the inflated data no longer matches.
    wrongSize[4] ^= 1;
    EXPECT_EQ(r.LoadPacked(wrongSize.data(), static_cast<unsigned int>(wrongSize.size())), -1);
    EXPECT_EQ(r.size, 0);

    const unsigned char empty[8] = {0, 0, 0, 0, 5, 0, 0, 0};
    // A packed size of 0 is not a failure: the 8 header bytes count as used and no buffer is made,
    // even though the raw size says 5.
    EXPECT_EQ(r.LoadPacked(empty, 8), 8);
    EXPECT_EQ(r.data, nullptr);
}

TEST(CMemoryReader, ReadsPastTheEndGiveZeros) {
    CBlockStream s;
    s.WriteShort(0xBEEF);
    s.Compress();
    const std::vector<unsigned char> blob = Blob(s);
    CMemoryReader r;
    ASSERT_GT(r.LoadPacked(blob.data(), static_cast<unsigned int>(blob.size())), 0);
    // Two bytes are left and four are wanted: the result is 0 rather than a part of 0xBEEF, and
    // pos goes to the end.
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(r.overrun, 1);
    EXPECT_EQ(r.pos, 2);
    r.Free();
}

TEST(MemorySetters, StoreTheirValues) {
    Vector4 v{};
    SetPointW(v, 1, 2, 3);
    EXPECT_EQ(v.w, 1.0f);
    SetFloat4(v, 4, 5, 6, 7);
    EXPECT_EQ(v.x + v.y + v.z + v.w, 22.0f);
    EXPECT_EQ(g_LightmapCellSize, 16);
    SetLightmapCellSize(8);
    EXPECT_EQ(g_LightmapCellSize, 8);
    SetLightmapCellSize(16);
}
