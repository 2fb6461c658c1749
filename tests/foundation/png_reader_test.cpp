/*
 * PNG files built in memory go through LoadPngMemory and, by way of a file written to the working
 * folder, through LoadPngFile, and the resulting image is compared with libpng's decoding, with
 * fixed pixels or with an empty image. Many files are made by cutting a good one at known offsets
 * (8 bytes of signature and 25 of IHDR, so the next chunk starts at 33) and putting in another
 * chunk. Loaded starts with impossible values, so an untouched image can be told from an emptied
 * one. The alpha and fill settings are globals, set before a load and put back after it.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "foundation/crc32.h"
#include "foundation/png_reader.h"
#include "png_test_support.h"

using namespace pngtest;

namespace {

// Holds an image and frees its pixels. The starting pointer is address 1, which was never
// allocated, so the destructor leaves it alone; a null pointer from a refused file goes to free,
// which ignores it. Copying would free the same pixels twice, so helpers take a pointer.
struct Loaded {
    Image image;
    Loaded() { image = Image{reinterpret_cast<uint8_t*>(1), -7, -7, -7, -7}; }
    ~Loaded()
    {
        if (image.pixels != reinterpret_cast<uint8_t*>(1))
            free(image.pixels);
    }
    Bytes Pixels() const
    {
        // Widening width first keeps the product out of int. Single-channel images hold one byte
        // per pixel and others are read as four, so a palette index image, which has one byte but
        // not the flag, must not be read through here.
        const size_t n = size_t(image.width) * image.height * (image.singleChannel ? 1 : 4);
        return Bytes(image.pixels, image.pixels + n);
    }
};

// An ASSERT that fails here ends only this helper; the caller goes on with the starting values.
// Calls within one test write over the same file.
void LoadFromFile(const Bytes& file, Loaded* out, char mode = 0)
{
    // ctest runs test cases in parallel in one folder: one file name per test case.
    const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
    const char* path = name.c_str();
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    if (!file.empty())
        fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    LoadPngFile(path, &out->image, mode);
}

// Both loaders refuse the file: an empty image, and one stderr line (from the file loader) that
// names the file and holds `words`.
void ExpectRefusedWithOneLine(const Bytes& file, const char* what, const char* words)
{
    Loaded fromMemory, fromFile;
    ::testing::internal::CaptureStderr();
    // Only the file loader runs while stderr is captured, so a message from the memory loader
    // can't disturb the count of lines.
    LoadFromFile(file, &fromFile);
    const std::string said = ::testing::internal::GetCapturedStderr();
    LoadPngMemory(file.data(), file.size(), &fromMemory.image, 0);
    for (Loaded* loaded : {&fromMemory, &fromFile}) {
        EXPECT_EQ(loaded->image.pixels, nullptr) << what;
        EXPECT_EQ(loaded->image.width, 0) << what;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
    const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
    EXPECT_NE(said.find(name), std::string::npos) << what << ": " << said;
    EXPECT_NE(said.find(words), std::string::npos) << what << ": " << said;
}

// Both loaders against libpng on the same file.
void ExpectMatchesLibpng(const Bytes& file, const char* what)
{
    Bytes expected;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(LibpngDecode(file, &expected, &width, &height)) << what;
    Loaded fromMemory, fromFile;
    LoadPngMemory(file.data(), file.size(), &fromMemory.image, 0);
    LoadFromFile(file, &fromFile);
    for (Loaded* loaded : {&fromMemory, &fromFile}) {
        // Pixels() reads through the pointer, so a null one has to end the check here.
        ASSERT_NE(loaded->image.pixels, nullptr) << what;
        EXPECT_EQ(loaded->image.width, int(width)) << what;
        EXPECT_EQ(loaded->image.height, int(height)) << what;
        EXPECT_TRUE(loaded->Pixels() == expected) << what;
    }
}

Bytes GreyPalette()
{
    Bytes palette(768);
    for (int i = 0; i < 256; i++) {
        // Each channel follows its own rule, so swapped channels show. Entry 200 is 200, 55 and
        // 1400 mod 256 = 120.
        palette[i * 3] = uint8_t(i);
        palette[i * 3 + 1] = uint8_t(255 - i);
        palette[i * 3 + 2] = uint8_t(i * 7);
    }
    return palette;
}

Bytes RgbPng(const Bytes& rgb, uint32_t width = 1, uint32_t height = 1)
{
    return LibpngEncode(width, height, PNG_COLOR_TYPE_RGB, rgb);
}

}  // namespace

TEST(Crc32, MatchesPngChunkCrcAndZlib)
{
    // The CRC covers the type and the data but not the length, so an empty IEND has this one
    // well-known value.
    EXPECT_EQ(ChunkCrc(reinterpret_cast<const uint8_t*>("IEND"), nullptr, 0), 0xAE426082u);
    const Bytes data = TestPixels(1000, 1, 1, 3);
    // Crc32Register returns the register before the final inversion, so it is inverted here to
    // match zlib.
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 1000u})
        EXPECT_EQ(~Crc32Register(data.data(), length), uint32_t(crc32(0, data.data(), uInt(length))));
    EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
    const uint8_t be[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(ReadBigEndian32(be), 0x12345678u);
}

TEST(PngReader, PaethPredictorPicksNearestNeighbour)
{
    // With a to the left, b above and c above left, p = a + b - c, and the neighbour closest to p
    // is taken. For (0, 100, 90) p is 10, at distances 10, 90 and 80.
    EXPECT_EQ(PaethPredictor(10, 20, 10), 20);  // p = 20: b exactly
    EXPECT_EQ(PaethPredictor(20, 10, 10), 20);  // p = 20: a exactly
    EXPECT_EQ(PaethPredictor(10, 10, 20), 10);  // ties go to a
    EXPECT_EQ(PaethPredictor(0, 100, 90), 0);   // p = 10: a nearest
    EXPECT_EQ(PaethPredictor(50, 60, 55), 55);  // p = 55: c exactly
}

// Random filtered rows with a random filter type per row, for every colour type the reader
// supports, decoded by libpng and by both of our loaders.
TEST(PngReader, RandomFilteredRowsMatchLibpng)
{
    const Bytes palette = GreyPalette();
    const struct {
        int colourType;
        int bytesPerPixel;
    } types[] = {{0, 1}, {2, 3}, {3, 1}, {6, 4}};
    const uint32_t sizes[][2] = {{1, 1}, {1, 9}, {7, 5}, {33, 17}, {2, 6000}};  // 6000 rows: no row limit
    for (const auto& type : types) {
        for (const auto& size : sizes) {
            const uint32_t width = size[0], height = size[1];
            const size_t rowBytes = size_t(width) * type.bytesPerPixel;
            // Test bytes are laid out as filtered rows, one filter byte and then rowBytes of data,
            // and the first byte of each row is then set to a valid filter. Whatever follows a
            // valid filter decodes to some picture, so no encoder is needed. The filter goes round
            // 0 to 4 starting from width % 5: width 7 starts with Up and width 33 with Average, so
            // these filters also meet a first row, where the row above counts as zeros.
            Bytes filtered = TestPixels(uint32_t(rowBytes + 1), height, 1, width * 31 + height);
            for (uint32_t y = 0; y < height; y++)
                filtered[y * (rowBytes + 1)] = uint8_t((y + width) % 5);
            const Bytes file = PngFromFiltered(width, height, type.colourType, filtered, 1 << 20,
                                               type.colourType == 3 ? &palette : nullptr);
            ExpectMatchesLibpng(file, ("colour type " + std::to_string(type.colourType) + ", " +
                                       std::to_string(width) + "x" + std::to_string(height))
                                          .c_str());
        }
    }
}

// Pictures as an encoder writes them: each filter forced in turn, and many small IDAT chunks.
TEST(PngReader, LibpngEncodedImagesMatchLibpng)
{
    const Bytes palette = GreyPalette();
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                           PNG_ALL_FILTERS};
    const struct {
        int colourType;
        int channels;
    } types[] = {{PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_RGB, 3}, {PNG_COLOR_TYPE_PALETTE, 1},
                 {PNG_COLOR_TYPE_RGBA, 4}};
    for (const auto& type : types) {
        const Bytes pixels = TestPixels(61, 47, type.channels, uint32_t(type.colourType));
        for (int filter : filters) {
            const Bytes file = LibpngEncode(61, 47, type.colourType, pixels, filter, PNG_INTERLACE_NONE, 8192, 8,
                                            type.colourType == PNG_COLOR_TYPE_PALETTE ? &palette : nullptr);
            ExpectMatchesLibpng(file, ("type " + std::to_string(type.colourType) + " filter " +
                                       std::to_string(filter)).c_str());
        }
        // 64-byte compression buffer: dozens of IDAT chunks.
        const Bytes many = LibpngEncode(61, 47, type.colourType, pixels, PNG_ALL_FILTERS, PNG_INTERLACE_NONE, 64,
                                        8, type.colourType == PNG_COLOR_TYPE_PALETTE ? &palette : nullptr);
        ExpectMatchesLibpng(many, "many IDAT chunks");
    }
}

// A row filter byte above 4 or an IHDR compression or filter method other than 0 marks a
// damaged file: it is refused with one line that names the file, never decoded as something else.
TEST(PngReader, UnknownFilterOrMethodIsRefusedWithOneLine)
{
    const uint32_t width = 4, height = 3;
    Bytes filtered = TestPixels(width * 3 + 1, height, 1, 9);
    // Each row is 1 + 4 * 3 = 13 bytes, so the last filter byte is at 2 * 13 = 26. Filter 4 is the
    // highest valid one, which makes 5 the nearest wrong value.
    for (uint32_t y = 0; y < height; y++)
        filtered[y * (width * 3 + 1)] = 4;
    Bytes fiveInLastRow = filtered;
    fiveInLastRow[2 * (width * 3 + 1)] = 5;
    Bytes highFilter = filtered;
    highFilter[0] = 255;
    const Bytes good = PngFromFiltered(width, height, 2, filtered);
    // PutChunk works out a new CRC for the changed header, so the file is refused for the method
    // and not for a bad checksum. Bytes 10 and 11 of the IHDR data are the compression and filter
    // method.
    auto withIhdrByte = [&](size_t index, uint8_t value) {
        Bytes ihdr = Ihdr(width, height, 8, 2);
        ihdr[index] = value;
        Bytes file(good.begin(), good.begin() + 8);
        PutChunk(file, "IHDR", ihdr.data(), ihdr.size());
        file.insert(file.end(), good.begin() + 33, good.end());
        return file;
    };
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"filter byte 5 in the last row", PngFromFiltered(width, height, 2, fiveInLastRow)},
        {"filter byte 255 in the first row", PngFromFiltered(width, height, 2, highFilter)},
        {"IHDR compression method 1", withIhdrByte(10, 1)},
        {"IHDR filter method 1", withIhdrByte(11, 1)},
    };
    // The unchanged file has to load, or the refusals below would prove nothing about the changed
    // bytes.
    Loaded reference;
    LoadPngMemory(good.data(), good.size(), &reference.image, 0);
    ASSERT_NE(reference.image.pixels, nullptr);
    for (const auto& c : cases)
        ExpectRefusedWithOneLine(c.file, c.what, "");
}

// The header is the 13 bytes after the signature and the first chunk's length and type: the
// length field is not read, and the type counts only through the CRC, which covers it as read.
TEST(PngReader, HeaderIsReadWhereItStands)
{
    const Bytes good = RgbPng(TestPixels(5, 4, 3, 8), 5, 4);
    Bytes lengthZero = good;
    // Bytes 8 to 11 are the length, which the CRC leaves out, so the old CRC still fits.
    lengthZero[8] = lengthZero[9] = lengthZero[10] = lengthZero[11] = 0;
    Bytes otherType(good.begin(), good.begin() + 8);
    PutChunk(otherType, "hdrX", good.data() + 16, 13);
    otherType.insert(otherType.end(), good.begin() + 33, good.end());
    Loaded reference;
    LoadPngMemory(good.data(), good.size(), &reference.image, 0);
    ASSERT_NE(reference.image.pixels, nullptr);
    for (const Bytes* file : {&lengthZero, &otherType}) {
        Loaded fromMemory, fromFile;
        LoadPngMemory(file->data(), file->size(), &fromMemory.image, 0);
        LoadFromFile(*file, &fromFile);
        for (Loaded* loaded : {&fromMemory, &fromFile}) {
            ASSERT_NE(loaded->image.pixels, nullptr);
            EXPECT_EQ(loaded->image.width, 5);
            EXPECT_TRUE(loaded->Pixels() == reference.Pixels());
        }
    }
}

// The size bound counts pixels: a strip wider than any texture still loads, a 16384 x 16384
// picture is allowed, and one row more is not.
TEST(PngReader, SizesAreBoundedByThePixelCount)
{
    const Bytes strip = LibpngEncode(40000, 2, PNG_COLOR_TYPE_GRAY, TestPixels(40000, 2, 1, 4));
    ExpectMatchesLibpng(strip, "40000 x 2");
    EXPECT_TRUE(ImageSizeAllowed(16384, 16384));
    EXPECT_FALSE(ImageSizeAllowed(16384, 16385));
    // 2^30 * 2^30 = 2^60, whose low 32 bits are all zero; a product cut to 32 bits would be 0 and
    // lie within the bound.
    EXPECT_FALSE(ImageSizeAllowed(int64_t(1) << 30, int64_t(1) << 30));
}

// A compressed stream must end within the image data. The fixture is a picture of the data set
// damaged by 16 flipped bytes (fixtures/README.md): its stream fills every row, then runs out
// before its final block. The made files show the same with the rows exactly full and with more
// data after them; a stream that does end after more data than the rows still loads.
TEST(PngReader, StreamCutAfterTheLastRowIsRefusedWithOneLine)
{
    const uint32_t width = 16, height = 8;
    // Rows are 49 bytes, so 8 of them make 392; longer adds 300 more.
    Bytes filtered = TestPixels(width * 3 + 1, height, 1, 4);
    for (uint32_t y = 0; y < height; y++)
        filtered[y * (width * 3 + 1)] = uint8_t(y % 5);
    Bytes longer = filtered;
    longer.insert(longer.end(), filtered.begin(), filtered.begin() + 300);
    // Z_SYNC_FLUSH writes out all the input but no final block and no checksum, which is what a
    // cut stream looks like; Z_FINISH ends the stream properly.
    auto withStream = [&](const Bytes& data, int flush) {
        z_stream z{};
        deflateInit(&z, 6);
        // The buffer must take everything in one deflate call; the 16 spare bytes leave room for
        // the marker a sync flush adds.
        Bytes packed(deflateBound(&z, uLong(data.size())) + 16);
        z.next_in = const_cast<uint8_t*>(data.data());
        z.avail_in = uInt(data.size());
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, flush);
        packed.resize(z.total_out);
        deflateEnd(&z);
        Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        const Bytes ihdr = Ihdr(width, height, 8, 2);
        PutChunk(file, "IHDR", ihdr.data(), ihdr.size());
        PutChunk(file, "IDAT", packed.data(), packed.size());
        PutChunk(file, "IEND", nullptr, 0);
        return file;
    };
    Bytes fixture;
    if (FILE* f = fopen(RUVEX_TEST_DIR "/fixtures/cut_stream.png", "rb")) {
        for (int c; (c = fgetc(f)) != EOF;)
            fixture.push_back(uint8_t(c));
        fclose(f);
    }
    // A missing or replaced fixture stops the test here rather than being refused for some other
    // reason.
    ASSERT_EQ(fixture.size(), 1862u);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"the damaged picture", fixture},
        {"rows full, no final block", withStream(filtered, Z_SYNC_FLUSH)},
        {"more than the rows, no final block", withStream(longer, Z_SYNC_FLUSH)},
    };
    for (const auto& c : cases)
        ExpectRefusedWithOneLine(c.file, c.what, "cut off before the end of its stream");

    Loaded exact, extra;
    const Bytes exactFile = withStream(filtered, Z_FINISH);
    const Bytes extraFile = withStream(longer, Z_FINISH);
    LoadPngMemory(exactFile.data(), exactFile.size(), &exact.image, 0);
    LoadPngMemory(extraFile.data(), extraFile.size(), &extra.image, 0);
    ASSERT_NE(exact.image.pixels, nullptr);
    ASSERT_NE(extra.image.pixels, nullptr);
    EXPECT_TRUE(extra.Pixels() == exact.Pixels());
}

TEST(PngReader, ImageFlagsFollowColourType)
{
    const Bytes palette = GreyPalette();
    const struct {
        int colourType;
        int channels;
        int hasAlpha;
        int singleChannel;
    } cases[] = {{0, 1, 0, 1}, {2, 3, 0, 0}, {3, 1, 0, 0}, {6, 4, 1, 0}};
    for (const auto& c : cases) {
        const Bytes file = LibpngEncode(3, 2, c.colourType, TestPixels(3, 2, c.channels, 1), PNG_ALL_FILTERS,
                                        PNG_INTERLACE_NONE, 8192, 8, c.colourType == 3 ? &palette : nullptr);
        Loaded loaded;
        LoadPngMemory(file.data(), file.size(), &loaded.image, 7);  // mode ignored by grey and RGBA
        // RGB still has hasAlpha 0 under mode 7, and a palette image counts as neither alpha nor
        // single-channel: the flags follow the colour type in the file, not the alpha bytes the
        // loader fills in.
        EXPECT_EQ(loaded.image.hasAlpha, c.hasAlpha) << c.colourType;
        EXPECT_EQ(loaded.image.singleChannel, c.singleChannel) << c.colourType;
    }
}

// The alpha modes of RGB images, file loader and memory loader side by side.
TEST(PngReader, RgbAlphaModes)
{
    const struct {
        uint8_t r, g, b;
        char mode;
        uint8_t file[4];
        uint8_t memory[4];
    } cases[] = {
        {10, 20, 30, 0, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {0, 0, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {3, 3, 3, 1, {3, 3, 3, 0}, {3, 3, 3, 0}},
        {4, 3, 3, 1, {4, 3, 3, 200}, {4, 3, 3, 200}},
        {255, 255, 255, 2, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {0, 0, 0, 2, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {128, 128, 128, 2, {128, 128, 128, 154}, {128, 128, 128, 182}},
        {255, 0, 0, 2, {255, 0, 0, 0}, {255, 0, 0, 72}},
        {1, 2, 3, 3, {1, 2, 3, 128}, {1, 2, 3, 128}},
        {1, 2, 3, 4, {1, 2, 3, 70}, {1, 2, 3, 70}},
        {1, 2, 3, 5, {1, 2, 3, 150}, {1, 2, 3, 150}},
        {1, 2, 3, 6, {1, 2, 3, 200}, {1, 2, 3, 200}},
        {253, 2, 255, 7, {0, 0, 0, 0}, {253, 2, 255, 255}},
        {252, 0, 255, 7, {252, 0, 255, 200}, {252, 0, 255, 255}},
        {1, 2, 3, 9, {1, 2, 3, 255}, {1, 2, 3, 255}},
    };
    // With 200 instead of 255, alpha taken from this setting can be told from the 255 of modes 0
    // and 9. The two loaders differ in modes 2 and 7 only. Mode 2 gives mid grey an alpha of 154
    // from a file and 182 from memory. Under mode 7 the file loader clears 253, 2, 255 to zeros
    // but keeps the colour 252, 0, 255, while the memory loader changes neither colour.
    g_ImageOpaqueAlpha = 200;
    for (const auto& c : cases) {
        const Bytes file = RgbPng({c.r, c.g, c.b});
        Loaded fromFile, fromMemory;
        LoadFromFile(file, &fromFile, c.mode);
        LoadPngMemory(file.data(), file.size(), &fromMemory.image, c.mode);
        ASSERT_NE(fromFile.image.pixels, nullptr);
        ASSERT_NE(fromMemory.image.pixels, nullptr);
        EXPECT_TRUE(fromFile.Pixels() == Bytes(c.file, c.file + 4)) << int(c.mode) << " " << int(c.r);
        EXPECT_TRUE(fromMemory.Pixels() == Bytes(c.memory, c.memory + 4)) << int(c.mode) << " " << int(c.r);
    }
    g_ImageOpaqueAlpha = 255;
}

TEST(PngReader, FillColourReplacesColourUnderModeTwo)
{
    g_ImageFillColorOn = 1;
    g_ImageFillRed = 0x1FF;  // low byte counts
    g_ImageFillGreen = 255;
    g_ImageFillBlue = 255;
    Loaded fromFile, fromMemory;
    const Bytes file = RgbPng({128, 128, 128});
    LoadFromFile(file, &fromFile, 2);
    LoadPngMemory(file.data(), file.size(), &fromMemory.image, 2);
    g_ImageFillColorOn = 0;
    g_ImageFillRed = g_ImageFillGreen = g_ImageFillBlue = 0;
    // The alpha is still the 154 of mid grey, so it comes from the colour in the file and not from
    // the white fill, which would give 255. The memory loader takes no notice of the fill.
    EXPECT_TRUE(fromFile.Pixels() == Bytes({255, 255, 255, 154}));
    EXPECT_TRUE(fromMemory.Pixels() == Bytes({128, 128, 128, 182}));
}

TEST(PngReader, PaletteIndexModeGivesIndicesInFileLoaderOnly)
{
    const Bytes palette = GreyPalette();
    const Bytes indices = {5, 200, 0, 255, 17, 9};
    const Bytes file = LibpngEncode(3, 2, PNG_COLOR_TYPE_PALETTE, indices, PNG_ALL_FILTERS, PNG_INTERLACE_NONE,
                                    8192, 8, &palette);
    Loaded fromFile, fromMemory;
    LoadFromFile(file, &fromFile, IMAGE_MODE_PALETTE_INDEX);
    LoadPngMemory(file.data(), file.size(), &fromMemory.image, IMAGE_MODE_PALETTE_INDEX);
    ASSERT_NE(fromFile.image.pixels, nullptr);
    EXPECT_EQ(fromFile.image.singleChannel, 0);
    // One byte per pixel: 6 bytes are read directly, as Pixels() would take 4 * 6 = 24.
    EXPECT_TRUE(Bytes(fromFile.image.pixels, fromFile.image.pixels + 6) == indices);
    ASSERT_NE(fromMemory.image.pixels, nullptr);
    // The second pixel has index 200, which the memory loader looks up in the palette: 200, 255 -
    // 200 = 55, 1400 mod 256 = 0x78.
    EXPECT_TRUE(Bytes(fromMemory.image.pixels + 4, fromMemory.image.pixels + 8) == Bytes({200, 55, 0x78, 255}));
}

// A damaged IDAT chunk is left out; the chunks around it still make the image.
TEST(PngReader, ChunkWithBadCrcIsLeftOut)
{
    const Bytes pixels = TestPixels(20, 20, 3, 5);
    Bytes filtered;
    for (int y = 0; y < 20; y++) {
        filtered.push_back(1);
        filtered.insert(filtered.end(), pixels.begin() + y * 60, pixels.begin() + y * 60 + 60);
    }
    const Bytes good = PngFromFiltered(20, 20, 2, filtered, 100);
    // Insert a chunk of garbage with a wrong CRC after the first IDAT chunk (33 + 12 + 100).
    Bytes damaged(good.begin(), good.begin() + 33 + 112);
    const Bytes garbage(50, 0xAB);
    // The last argument spoils the CRC. Taken in, the garbage would land in the middle of the
    // deflate stream and ruin what follows. The cut at 112 is a whole chunk: 4 bytes of length, 4
    // of type, 100 of data and 4 of CRC.
    PutChunk(damaged, "IDAT", garbage.data(), garbage.size(), 1);
    damaged.insert(damaged.end(), good.begin() + 33 + 112, good.end());
    Loaded a, b;
    LoadPngMemory(good.data(), good.size(), &a.image, 0);
    LoadPngMemory(damaged.data(), damaged.size(), &b.image, 0);
    ASSERT_NE(b.image.pixels, nullptr);
    EXPECT_TRUE(a.Pixels() == b.Pixels());
    // Without IEND the gathered data is still used.
    const Bytes noEnd(good.begin(), good.end() - 12);
    // An IEND chunk is 12 bytes: length, type and CRC with no data.
    Loaded c;
    LoadPngMemory(noEnd.data(), noEnd.size(), &c.image, 0);
    ASSERT_NE(c.image.pixels, nullptr);
    EXPECT_TRUE(a.Pixels() == c.Pixels());
}

TEST(PngReader, MissingFileLeavesImageUntouched)
{
    Loaded loaded;
    LoadPngFile("no/such/file.png", &loaded.image, 0);
    // A file that can't be opened leaves the image as it was, whereas one that opens but can't be
    // decoded empties it, so a caller can't count on null pixels after a missing file.
    EXPECT_EQ(loaded.image.pixels, reinterpret_cast<uint8_t*>(1));
    EXPECT_EQ(loaded.image.width, -7);
}

// Every damaged or unsupported file leaves an empty image: null pixels, size 0.
TEST(PngReader, BadFilesGiveEmptyImage)
{
    const Bytes rgb = TestPixels(8, 8, 3, 2);
    const Bytes good = LibpngEncode(8, 8, PNG_COLOR_TYPE_RGB, rgb);
    // The new header gets a correct CRC, so what it says is the only thing wrong.
    auto withIhdr = [&](const Bytes& ihdr) {
        Bytes file(good.begin(), good.begin() + 8);
        PutChunk(file, "IHDR", ihdr.data(), ihdr.size());
        file.insert(file.end(), good.begin() + 33, good.end());
        return file;
    };
    Bytes badSignature = good;
    badSignature[1] = 'X';
    Bytes badIhdrCrc = good;
    badIhdrCrc[30] ^= 1;
    Bytes badData = good;
    // The IDAT data starts at 33 + 8 = 41; the two zlib header bytes are kept, so the damage lies
    // in the deflate data itself.
    for (size_t i = 33 + 8 + 2; i < 33 + 8 + 20; i++)
        badData[i] ^= 0x5A;
    // fix the CRC of the damaged IDAT so that the inflater sees the damage
    {
        const uint32_t length = ReadBigEndian32(badData.data() + 33);
        // The CRC runs over the 4 type bytes at 37 and the data, and is stored high byte first
        // right after the data, at 41 + length.
        const uint32_t crc = uint32_t(crc32(0, badData.data() + 37, length + 4));
        badData[41 + length] = uint8_t(crc >> 24);
        badData[42 + length] = uint8_t(crc >> 16);
        badData[43 + length] = uint8_t(crc >> 8);
        badData[44 + length] = uint8_t(crc);
    }
    Bytes hugeChunk(good.begin(), good.begin() + 33);
    // As a signed 32-bit number this is -16, so a length check done in int could let it pass,
    // though only 4 bytes of data follow.
    PutBigEndian32(hugeChunk, 0xFFFFFFF0u);
    hugeChunk.insert(hugeChunk.end(), {'I', 'D', 'A', 'T', 1, 2, 3, 4});
    Bytes idatBadCrc(good.begin(), good.begin() + 33);
    // The data is copied unchanged from the good file, so only the CRC can be the cause.
    PutChunk(idatBadCrc, "IDAT", good.data() + 41, ReadBigEndian32(good.data() + 33), 1);
    const Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes noIdat(good.begin(), good.begin() + 33);
    PutChunk(noIdat, "IEND", nullptr, 0);
    const Bytes interlaced = LibpngEncode(8, 8, PNG_COLOR_TYPE_RGB, rgb, PNG_ALL_FILTERS, PNG_INTERLACE_ADAM7);
    // A 16-bit sample takes two bytes, so 4 pixels need rows as long as 8 pixels of 8 bits.
    const Bytes deep = LibpngEncode(4, 4, PNG_COLOR_TYPE_RGB, TestPixels(8, 4, 3, 1), PNG_ALL_FILTERS,
                                    PNG_INTERLACE_NONE, 8192, 16);
    // Two 4-bit pixels share a byte, so 8 pixels make a 4-byte row.
    const Bytes shallow = LibpngEncode(8, 8, PNG_COLOR_TYPE_GRAY, TestPixels(4, 8, 1, 1), PNG_ALL_FILTERS,
                                       PNG_INTERLACE_NONE, 8192, 4);
    const Bytes greyAlpha = LibpngEncode(8, 8, PNG_COLOR_TYPE_GRAY_ALPHA, TestPixels(8, 8, 2, 1));
    // In the overflow case 2^30 * 2^30 pixels of 4 bytes come to 2^62, which is 0 in 32 bits. With
    // 9 rows stated, 9 * 25 = 225 filtered bytes are needed and the stream holds 200.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", Bytes()},
        {"bad signature", badSignature},
        {"IHDR CRC mismatch", badIhdrCrc},
        {"width x height overflows", withIhdr(Ihdr(0x40000000u, 0x40000000u, 8, 6))},
        {"zero height", withIhdr(Ihdr(8, 0, 8, 2))},
        {"data for 8 rows, header says 9", withIhdr(Ihdr(8, 9, 8, 2))},
        {"corrupt deflate data", badData},
        {"chunk length past 2^31", hugeChunk},
        {"only IDAT has a bad CRC", idatBadCrc},
        {"file cut in half", truncated},
        {"no IDAT", noIdat},
        {"interlaced", interlaced},
        {"16-bit", deep},
        {"4-bit", shallow},
        {"grey + alpha", greyAlpha},
        {"colour type 5", withIhdr(Ihdr(8, 8, 8, 5))},
    };
    for (const auto& c : cases) {
        Loaded fromMemory, fromFile;
        LoadPngMemory(c.file.data(), c.file.size(), &fromMemory.image, 0);
        LoadFromFile(c.file, &fromFile);
        for (Loaded* loaded : {&fromMemory, &fromFile}) {
            EXPECT_EQ(loaded->image.pixels, nullptr) << c.what;
            EXPECT_EQ(loaded->image.width, 0) << c.what;
            EXPECT_EQ(loaded->image.height, 0) << c.what;
        }
    }
}
