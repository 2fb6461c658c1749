/*
 * Writes small generated pictures with the PNG writers and checks them with libpng, zlib and byte
 * offsets fixed by the PNG format. The output goes through a file or a memory buffer; then
 * LibpngDecode compares whole pictures, or FilteredRows exposes each row's filter byte and stored
 * bytes. Two tests also load the output with the project's own reader and free the pixels it
 * allocated.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "foundation/crc32.h"
#include "foundation/png_reader.h"
#include "foundation/png_writer.h"
#include "png_test_support.h"

using namespace pngtest;

namespace {

std::string TestFile()
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
}

// Gives an empty vector when the file cannot be opened, which the grey-image test relies on as its
// sign that nothing was written.
Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}

// The filtered rows inside a PNG: the IDAT data inflated by zlib.
Bytes FilteredRows(const Bytes& file, size_t expectedSize)
{
    Bytes stream;
    // The walk starts after the 8-byte signature. Besides its data a chunk takes 12 bytes: length,
    // type and CRC, 4 each.
    for (size_t pos = 8; pos + 12 <= file.size();) {
        const uint32_t length = ReadBigEndian32(file.data() + pos);
        if (memcmp(file.data() + pos + 4, "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + pos + 8, file.begin() + pos + 8 + length);
        pos += 12 + length;
    }
    Bytes rows(expectedSize);
    uLongf size = uLongf(expectedSize);
    // uncompress also verifies the Adler-32 that ends the stream. Too much data makes it fail and
    // too little shows in size; either way the caller gets an empty vector.
    if (uncompress(rows.data(), &size, stream.data(), uLong(stream.size())) != Z_OK || size != expectedSize)
        return Bytes();
    return rows;
}

}  // namespace

TEST(PngWriter, Adler32)
{
    // The low half is 1 + 97 + 98 + 99 = 295 = 0x127; the high half adds the running sums, 98 +
    // 196 + 295 = 589 = 0x24D.
    EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>("abc"), 3), 0x024D0127u);
    const Bytes data = TestPixels(300, 100, 3, 4);
    EXPECT_EQ(Adler32(data.data(), data.size()), uint32_t(adler32(1, data.data(), uInt(data.size()))));
}

// Every writer's file opens in libpng and gives back the pixels that were written.
TEST(PngWriter, FilesOpenInLibpngWithTheWrittenPixels)
{
    const uint32_t w = 37, h = 23;
    Bytes rgba = TestPixels(w, h, 4, 8);
    Bytes opaque = rgba;
    // LibpngDecode fills in alpha 255 for a file without alpha, so this is what an RGB file must
    // decode to.
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    const Bytes grey = TestPixels(w, h, 1, 9);
    Bytes reduced = opaque;
    for (size_t i = 0; i < reduced.size(); i += 4) {
        // The top 5, 6 and 5 bits survive, and the low bits are expected as zeros: 255 becomes
        // 0xF8, 0xFC, 0xF8.
        reduced[i] &= 0xF8;
        reduced[i + 1] &= 0xFC;
        reduced[i + 2] &= 0xF8;
    }
    const Image colour = {rgba.data(), int(w), int(h), 0, 0};
    const Image withAlpha = {rgba.data(), int(w), int(h), 1, 0};
    const Image single = {const_cast<uint8_t*>(grey.data()), int(w), int(h), 0, 1};
    const std::string path = TestFile();
    auto check = [&](const Bytes& file, const Bytes& expected, int colourType, const std::string& what) {
        // Signature (8) and IHDR chunk (25) make 33 bytes. The colour type is byte 25: 8 of
        // signature, 8 of chunk length and type, 8 of width and height, 1 of depth come before it.
        ASSERT_GT(file.size(), 33u) << what;
        EXPECT_EQ(file[25], colourType) << what;
        Bytes decoded;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(LibpngDecode(file, &decoded, &width, &height)) << what;
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_TRUE(decoded == expected) << what;
    };
    // 7 and -1 lie outside PNG's filter types 0 to 4; the file must still decode to the same
    // pixels.
    for (int filter : {0, 1, 2, 3, 7, -1}) {
        SavePngFile(path.c_str(), &colour, filter);
        check(ReadBytes(path), opaque, 2, "SavePngFile RGB filter " + std::to_string(filter));
        Bytes out(200000);
        size_t length = 0;
        EncodePngRgb565(&colour, filter, out.data(), out.size(), &length);
        out.resize(length);
        check(out, reduced, 2, "EncodePngRgb565 filter " + std::to_string(filter));
    }
    SavePngFile(path.c_str(), &withAlpha, 2);
    check(ReadBytes(path), rgba, 6, "SavePngFile RGBA");
    SavePngFile(path.c_str(), &single, 3);
    check(ReadBytes(path), grey, 0, "SavePngFile grey");
    // hasAlpha is 1 here, yet this writer must drop the alpha and write RGB.
    SavePngRgb(path.c_str(), &withAlpha);
    check(ReadBytes(path), opaque, 2, "SavePngRgb");
    Bytes out(200000);
    size_t length = 0;
    EncodePngRgba(&withAlpha, out.data(), out.size(), &length);
    out.resize(length);
    check(out, rgba, 6, "EncodePngRgba");

    // Our own reader agrees too.
    Image back = {nullptr, 0, 0, 0, 0};
    LoadPngMemory(out.data(), out.size(), &back, 0);
    ASSERT_NE(back.pixels, nullptr);
    EXPECT_TRUE(Bytes(back.pixels, back.pixels + rgba.size()) == rgba);
    free(back.pixels);
}

// Whatever the length of the compressed rows, the checksum follows the stream directly: zlib
// accepts the picture data of every size, also when the stream's bits fill whole bytes.
TEST(PngWriter, ChecksumFollowsTheStreamAtEveryLength)
{
    for (uint32_t h = 1; h <= 3; h++)
        for (uint32_t w = 1; w <= 24; w++) {
            // The 72 sizes, each with its own seed, vary the stream's length. A stray or missing
            // byte before the Adler-32 would make zlib read the wrong four bytes, and FilteredRows
            // would return nothing.
            Bytes rgba = TestPixels(w, h, 4, w * 7 + h);
            const Image image = {rgba.data(), int(w), int(h), 1, 0};
            Bytes out(8192);
            size_t length = 0;
            EncodePngRgba(&image, out.data(), out.size(), &length);
            out.resize(length);
            EXPECT_FALSE(FilteredRows(out, size_t(h) * (1 + 4 * w)).empty()) << w << " x " << h;
        }
}

TEST(PngWriter, EachWriterFiltersRowsAndPicksItsColourType)
{
    const std::string path = TestFile();
    uint8_t one[4] = {11, 22, 33, 44};
    const Image single = {one, 1, 1, 0, 0};
    SavePngFile(path.c_str(), &single, 0);
    EXPECT_TRUE(FilteredRows(ReadBytes(path), 4) == Bytes({0, 11, 22, 33}));
    Image back = {nullptr, 0, 0, 0, 0};
    LoadPngFile(path.c_str(), &back, 0);
    ASSERT_NE(back.pixels, nullptr);
    EXPECT_TRUE(Bytes(back.pixels, back.pixels + 4) == Bytes({11, 22, 33, 255}));
    free(back.pixels);

    uint8_t row[8] = {10, 20, 30, 0, 15, 20, 25, 0};
    const Image two = {row, 2, 1, 0, 0};
    SavePngRgb(path.c_str(), &two);
    // Filter type 1 (Sub) stores each byte minus the one a pixel to the left, modulo 256. The
    // first pixel stays 10, 20, 30; the second gives 15 - 10 = 5, 20 - 20 = 0 and 25 - 30 = -5 =
    // 0xFB.
    EXPECT_TRUE(FilteredRows(ReadBytes(path), 7) == Bytes({0x01, 0x0A, 0x14, 0x1E, 0x05, 0x00, 0xFB}));

    uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const Image whiteImage = {white, 1, 1, 0, 0};
    Bytes out(1000);
    size_t length = 0;
    EncodePngRgb565(&whiteImage, 0, out.data(), out.size(), &length);
    out.resize(length);
    EXPECT_TRUE(FilteredRows(out, 4) == Bytes({0, 0xF8, 0xFC, 0xF8}));

    // Grey is written with colour type 0 and alpha images with type 6, each with filter None.
    uint8_t grey[4] = {1, 2, 3, 4};
    const Image greyImage = {grey, 2, 2, 0, 1};
    // The filter argument, 2 here and 3 for the alpha image, has no effect: the filter bytes stay
    // 0.
    SavePngFile(path.c_str(), &greyImage, 2);
    Bytes file = ReadBytes(path);
    EXPECT_EQ(file[25], 0);
    EXPECT_TRUE(FilteredRows(file, 6) == Bytes({0, 1, 2, 0, 3, 4}));
    const Image alphaImage = {white, 1, 1, 1, 0};
    SavePngFile(path.c_str(), &alphaImage, 3);
    file = ReadBytes(path);
    EXPECT_EQ(file[25], 6);
    EXPECT_TRUE(FilteredRows(file, 5) == Bytes({0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PngWriter, MemoryEncodersReportTheirLengthAndRespectCapacity)
{
    Bytes rgba = TestPixels(16, 16, 4, 1);
    const Image image = {rgba.data(), 16, 16, 1, 0};
    Bytes out(100000);
    size_t length = 0;
    EncodePngRgba(&image, out.data(), out.size(), &length);
    ASSERT_GT(length, 63u);
    const uint32_t idatLength = ReadBigEndian32(out.data() + 33);
    // The IDAT data is the deflate stream plus 6 bytes of zlib header and Adler-32. Signature,
    // IHDR, IDAT framing and IEND add 8 + 25 + 12 + 12 = 57.
    EXPECT_EQ(length, size_t(idatLength) - 6 + 63) << "deflate length + 63";
    EXPECT_EQ(out[length - 1], 0x82);
    // One byte too small; the 0xEE fill and the 99 make a partial write or an unset length
    // visible.
    Bytes small(length - 1, 0xEE);
    size_t smallLength = 99;
    EncodePngRgba(&image, small.data(), small.size(), &smallLength);
    EXPECT_EQ(smallLength, 0u);
    EXPECT_EQ(small[0], 0xEE) << "nothing written when it does not fit";
    SavePngFile("no/such/folder/x.png", &image, 0);  // cannot be created: nothing happens
}

// The RGB and RGBA writers read four bytes per pixel: a grey image (one byte per pixel) is
// refused with one line each, and nothing is written.
TEST(PngWriter, FourByteWritersRefuseGreyImages)
{
    Bytes grey(16 * 16, 7);
    const Image single = {grey.data(), 16, 16, 0, 1};
    const std::string path = TestFile();
    // A file left by an earlier run would make the emptiness check below fail.
    remove(path.c_str());
    Bytes out(100000);
    size_t rgbaLength = 99, rgb565Length = 99;
    testing::internal::CaptureStderr();
    SavePngRgb(path.c_str(), &single);
    EncodePngRgba(&single, out.data(), out.size(), &rgbaLength);
    EncodePngRgb565(&single, 0, out.data(), out.size(), &rgb565Length);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
    EXPECT_TRUE(ReadBytes(path).empty());
    EXPECT_EQ(rgbaLength, 0u);
    EXPECT_EQ(rgb565Length, 0u);
}
