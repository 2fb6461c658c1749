/*
 * Builds TGA files byte by byte and checks what the reader and LoadTgaImage make of them, then
 * checks the TGA writer, the byte-order I/O under it and the image conversions. Most reader tests
 * run a table of cases: Concat joins header, palette and pixel data, WriteBytes stores them, and
 * Loaded holds the result and frees it. The byte order is a global switch, so a test that sets
 * big-endian must set little-endian again before other code reads or writes files.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "foundation/byte_order_io.h"
#include "foundation/image_convert.h"
#include "foundation/tga.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The running test's name keeps the files of differently named tests apart; the cases of one test
// overwrite the same file in turn.
std::string TestFile(const char* suffix)
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // without a fresh file.
    ASSERT_NE(f, nullptr);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}

// An 18-byte TGA header; the colour map fields describe 256 entries of 24 bits when mapType is 1.
Bytes TgaHeader(int type, int width, int height, int depth, int descriptor = 0, int mapType = -1, int mapBits = 24,
                int xOrigin = 0)
{
    // By default the map type follows the image type: 1 and 9 are the colour-mapped ones. An
    // explicit value lets a case contradict the image type on purpose.
    if (mapType < 0)
        mapType = (type == 1 || type == 9) ? 1 : 0;
    // 256 is 0x0100, so its two header bytes, low one first, are 0 and 1.
    const int mapLength = mapType ? 256 : 0;
    return Bytes{0,
                 uint8_t(mapType),
                 uint8_t(type),
                 0,
                 0,
                 uint8_t(mapLength),
                 uint8_t(mapLength >> 8),
                 uint8_t(mapType ? mapBits : 0),
                 uint8_t(xOrigin),
                 uint8_t(xOrigin >> 8),
                 0,
                 0,
                 uint8_t(width),
                 uint8_t(width >> 8),
                 uint8_t(height),
                 uint8_t(height >> 8),
                 uint8_t(depth),
                 uint8_t(descriptor)};
}

// A palette whose entry i is stored B, G, R = (i, i + 1, i + 2).
Bytes TgaPalette()
{
    Bytes palette;
    for (int i = 0; i < 256; i++)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)});
    return palette;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Owns the pixels, which the loader allocates with malloc. After a failed load the pointer is
// null, which free accepts. Do not copy a Loaded: both copies would free the same block.
struct Loaded {
    Image image = {nullptr, 0, 0, 0, 0};
    ~Loaded() { free(image.pixels); }
    Bytes Pixels() const
    {
        return Bytes(image.pixels, image.pixels + size_t(image.width) * image.height * (image.singleChannel ? 1 : 4));
    }
};

}  // namespace

TEST(Tga, SavedImagesReadBackWithTheirRows)
{
    for (int alpha = 0; alpha <= 1; alpha++) {
        uint8_t pixels[16] = {1, 2, 3, 40, 5, 6, 7, 80, 9, 10, 11, 120, 13, 14, 15, 160};
        const Image image = {pixels, 2, 2, alpha, 0};
        const std::string path = TestFile(".tga");
        SaveTgaFile(path.c_str(), &image);
        const Bytes file = ReadBytes(path);
        // The 18-byte header and four pixels of 3 or 4 bytes: 30 bytes without alpha, 34 with it.
        ASSERT_EQ(file.size(), 18u + 4 * (3u + alpha)) << alpha;
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(file[16], alpha ? 32 : 24);
        EXPECT_EQ(file[17], 0x10);
        // The third pixel, 9, 10, 11, starts the bottom row and is stored as 11, 10, 9. Descriptor
        // 0x10 makes the reader flip the rows, so the picture comes back in its own order.
        EXPECT_EQ(file[18], 11) << "bottom row first, stored B, G, R";
        EXPECT_EQ(file[20], 9);
        Loaded loaded;
        LoadTgaImage(path.c_str(), &loaded.image);
        ASSERT_NE(loaded.image.pixels, nullptr);
        EXPECT_EQ(loaded.image.hasAlpha, alpha);
        // Without alpha the file has no fourth byte, and the loader must supply 255.
        for (int i = 0; i < 4; i++)
            pixels[i * 4 + 3] = alpha ? pixels[i * 4 + 3] : 255;
        EXPECT_TRUE(loaded.Pixels() == Bytes(pixels, pixels + 16)) << alpha;
    }
}

TEST(Tga, ReadsEveryImageType)
{
    const Bytes palette = TgaPalette();
    // Each case holds a file and the image expected from it. In RLE data the low seven bits plus
    // one give the pixel count: 0x83 repeats one pixel 4 times, and 0x02 is followed by 3 separate
    // pixels, together the width of 7. Palette entry 10 is stored 10, 11, 12 as B, G, R and so
    // loads as 12, 11, 10. With x origin 10, a width field of 12 leaves 2 pixels.
    const struct {
        const char* what;
        Bytes file;
        int width, height, hasAlpha, singleChannel;
        Bytes pixels;
    } cases[] = {
        {"true colour, descriptor 0 keeps file order",
         Concat({TgaHeader(2, 1, 2, 24), {3, 2, 1, 6, 5, 4}}), 1, 2, 0, 0, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"true colour 32-bit flipped",
         Concat({TgaHeader(2, 1, 2, 32, 0x10), {3, 2, 1, 9, 6, 5, 4, 8}}), 1, 2, 1, 0, {4, 5, 6, 8, 1, 2, 3, 9}},
        {"run 0x83 then literal 0x02",
         Concat({TgaHeader(10, 7, 1, 24), {0x83, 3, 2, 1, 0x02, 10, 20, 30, 11, 21, 31, 12, 22, 32}}), 7, 1, 0, 0,
         {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 30, 20, 10, 255, 31, 21, 11, 255, 32, 22, 12, 255}},
        {"grey", Concat({TgaHeader(3, 3, 1, 8), {7, 8, 9}}), 3, 1, 0, 1, {7, 8, 9}},
        {"colour-mapped", Concat({TgaHeader(1, 2, 1, 8), palette, {0, 10}}), 2, 1, 0, 0, {2, 1, 0, 255, 12, 11, 10, 255}},
        {"colour-mapped RLE", Concat({TgaHeader(9, 3, 1, 8), palette, {0x82, 5}}), 3, 1, 0, 0,
         {7, 6, 5, 255, 7, 6, 5, 255, 7, 6, 5, 255}},
        {"grey of 24 bits is copied as it is stored", Concat({TgaHeader(3, 1, 1, 24), {3, 2, 1}}), 1, 1, 0, 0,
         {3, 2, 1, 255}},
        {"grey of 32 bits", Concat({TgaHeader(3, 1, 1, 32), {3, 2, 1, 4}}), 1, 1, 1, 0, {3, 2, 1, 4}},
        {"colour-mapped of 24 bits maps by depth", Concat({TgaHeader(1, 1, 1, 24), palette, {3, 2, 1}}), 1, 1, 0, 0,
         {3, 2, 1, 255}},
        {"colour-mapped RLE of 32 bits", Concat({TgaHeader(9, 2, 1, 32), palette, {0x81, 3, 2, 1, 4}}), 2, 1, 1, 0,
         {3, 2, 1, 4, 3, 2, 1, 4}},
        {"x origin subtracted", Concat({TgaHeader(3, 12, 1, 8, 0, -1, 24, 10), {1, 2}}), 2, 1, 0, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        const std::string path = TestFile(".tga");
        WriteBytes(path, c.file);
        Loaded loaded;
        LoadTgaImage(path.c_str(), &loaded.image);
        ASSERT_NE(loaded.image.pixels, nullptr) << c.what;
        EXPECT_EQ(loaded.image.width, c.width) << c.what;
        EXPECT_EQ(loaded.image.height, c.height) << c.what;
        EXPECT_EQ(loaded.image.hasAlpha, c.hasAlpha) << c.what;
        EXPECT_EQ(loaded.image.singleChannel, c.singleChannel) << c.what;
        EXPECT_TRUE(loaded.Pixels() == c.pixels) << c.what;
    }
}

TEST(Tga, BadFilesGiveTheirResultAndAnEmptyImage)
{
    const Bytes palette = TgaPalette();
    // Cut-short cases announce more than they hold: 0x81 gives 2 of 4 pixels, and literal 0x03
    // needs 12 bytes but has 4. A palette of 256 entries takes 768 bytes, which the two RLE
    // palette cases lack. Origin 6 with width 5 would leave -1 pixels. One RLE packet yields at
    // most 128 pixels, so a single packet cannot fill 4000 x 1000. An empty file gives the same
    // result as one that cannot be opened.
    const struct {
        const char* what;
        Bytes file;
        int result;
    } cases[] = {
        {"empty file", {}, TGA_ERR_OPEN},
        {"short header", {0, 0, 2, 0}, TGA_ERR_DATA},
        {"descriptor 0x28", Concat({TgaHeader(2, 1, 1, 24, 0x28), {1, 2, 3}}), TGA_ERR_UNSUPPORTED},
        {"16-bit colour map", Concat({TgaHeader(1, 1, 1, 8, 0, 1, 16), palette, {0}}), TGA_ERR_UNSUPPORTED},
        {"colour-map type 2", Concat({TgaHeader(2, 1, 1, 24, 0, 2), {1, 2, 3}}), TGA_ERR_UNSUPPORTED},
        {"image type 11", Concat({TgaHeader(11, 1, 1, 8), {1}}), TGA_ERR_UNSUPPORTED},
        {"image type 12", Concat({TgaHeader(12, 1, 1, 8), {1}}), TGA_ERR_UNSUPPORTED},
        {"colour map on a true-colour type", Concat({TgaHeader(2, 1, 1, 24, 0, 1), palette, {1, 2, 3}}), TGA_ERR_DATA},
        {"no colour map on a mapped type", Concat({TgaHeader(1, 1, 1, 8, 0, 0), {1}}), TGA_ERR_DATA},
        {"zero width", TgaHeader(2, 0, 1, 24), TGA_ERR_DATA},
        {"origin beyond width", TgaHeader(2, 5, 1, 24, 0, -1, 24, 6), TGA_ERR_DATA},
        {"raw pixels cut short", Concat({TgaHeader(2, 2, 2, 24), {1, 2, 3, 4, 5, 6}}), TGA_ERR_DATA},
        {"RLE pixels cut short", Concat({TgaHeader(10, 4, 1, 24), {0x81, 1, 2, 3}}), TGA_ERR_DATA},
        {"RLE literal cut short", Concat({TgaHeader(10, 4, 1, 24), {0x03, 1, 2, 3, 4}}), TGA_ERR_DATA},
        {"palette past the end of an RLE file", Concat({TgaHeader(9, 1, 1, 8), {0x80, 0}}), TGA_ERR_DATA},
        {"palette past the end, pixels of no bytes", Concat({TgaHeader(9, 1, 1, 4), {0x80, 0}}), TGA_ERR_DATA},
        {"16-bit true colour", Concat({TgaHeader(2, 2, 1, 16), {1, 2, 3, 4}}), TGA_ERR_UNSUPPORTED},
        {"8-bit true colour", Concat({TgaHeader(2, 2, 1, 8), {1, 2}}), TGA_ERR_UNSUPPORTED},
        {"huge RLE image from a tiny file", Concat({TgaHeader(10, 32767, 32767, 32), {0xFF, 1, 2, 3, 4}}),
         TGA_ERR_UNSUPPORTED},
        {"RLE size beyond what the file can expand to", Concat({TgaHeader(10, 4000, 1000, 32), {0xFF, 1, 2, 3, 4}}),
         TGA_ERR_DATA},
    };
    for (const auto& c : cases) {
        const std::string path = TestFile(".tga");
        WriteBytes(path, c.file);
        CTgaReader reader;
        // The reader reports the reason for the failure; LoadTgaImage below shows it only through
        // an empty image.
        EXPECT_EQ(reader.Load(path.c_str()), c.result) << c.what;
        Loaded loaded;
        // A stale width, to show that a failed load resets the image and does not just leave it
        // alone.
        loaded.image.width = 5;
        LoadTgaImage(path.c_str(), &loaded.image);
        EXPECT_EQ(loaded.image.pixels, nullptr) << c.what;
        EXPECT_EQ(loaded.image.width, 0) << c.what;
    }
    CTgaReader reader;
    EXPECT_EQ(reader.Load("no/such/file.tga"), TGA_ERR_OPEN);
}

// Depths without a conversion load in the reader (under 8 bits there are no pixel bytes) and
// leave the image empty.
TEST(Tga, PixelDepthsWithoutAConversionLeaveTheImageEmpty)
{
    for (int type : {1, 3, 9}) {
        for (int depth : {16, 4}) {
            const std::string path = TestFile(".tga");
            Bytes file = TgaHeader(type, 2, 1, depth);
            // Types 1 and 9 announce a colour map in the header, so its bytes must come before the
            // pixels.
            if (type != 3)
                file = Concat({file, TgaPalette()});
            // At 16 bits this is two pixels: for type 9, 0x81 repeats the pixel 2, 3 twice and the
            // 4 is left over; the other types read 1, 2 and 3, 4.
            file = Concat({file, {type == 9 ? uint8_t(0x81) : uint8_t(1), 2, 3, 4}});
            WriteBytes(path, file);
            CTgaReader reader;
            // Load succeeds here. The failure comes later, when LoadTgaImage finds no conversion
            // for the depth.
            EXPECT_EQ(reader.Load(path.c_str()), TGA_OK) << type << " " << depth;
            EXPECT_EQ(reader.GetBitsPerPixel(), depth);
            Loaded loaded;
            LoadTgaImage(path.c_str(), &loaded.image);
            EXPECT_EQ(loaded.image.pixels, nullptr) << type << " " << depth;
            EXPECT_EQ(loaded.image.width, 0) << type << " " << depth;
        }
    }
}

TEST(Tga, WidthAndHeightFollowTheByteOrderSwitch)
{
    uint8_t pixels[4] = {1, 2, 3, 4};
    const Image image = {pixels, 1, 1, 0, 0};
    const std::string path = TestFile(".tga");
    SetBigEndianIo();
    SaveTgaFile(path.c_str(), &image);
    // Restored before anything else runs, as the switch would otherwise stay big-endian for later
    // tests.
    SetLittleEndianIo();
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 21u);
    // Width 1 with its high byte first is 0, 1; in the usual little-endian order it would be 1, 0.
    EXPECT_EQ(file[12], 0);
    EXPECT_EQ(file[13], 1);
}

TEST(ByteOrderIo, WritesAndReadsInTheChosenOrder)
{
    const std::string path = TestFile(".bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    SetBigEndianIo();
    WriteInt16(0x1234, f);
    WriteInt32(0x01020304, f);
    // The order may change in the middle of an open file; it applies to the calls that follow.
    SetLittleEndianIo();
    WriteInt16(0x1234, f);
    WriteInt16(-2, f);
    fclose(f);
    // -2 is 0xFFFE in 16 bits, so it is stored as FE FF. Reading it back must extend the sign, or
    // it would come out as 65534.
    EXPECT_TRUE(ReadBytes(path) == Bytes({0x12, 0x34, 1, 2, 3, 4, 0x34, 0x12, 0xFE, 0xFF}));
    f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    SetBigEndianIo();
    EXPECT_EQ(ReadInt16(f), 0x1234);
    EXPECT_EQ(ReadInt32(f), 0x01020304);
    SetLittleEndianIo();
    EXPECT_EQ(ReadInt16(f), 0x1234);
    EXPECT_EQ(ReadInt16(f), -2);
    EXPECT_EQ(ReadInt16(f), 0) << "past the end";
    fclose(f);
}

TEST(ImageConvert, MakeImageSquareSamplesNearest)
{
    // 4 x 2: pixel (x, y) has R = 10 y + x.
    auto make = [] {
        // MakeImageSquare frees the pixels it replaces, so they must come from malloc. 4 x 2
        // pixels of 4 bytes make 32.
        uint8_t* p = static_cast<uint8_t*>(malloc(32));
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++)
                for (int c = 0; c < 4; c++)
                    p[(y * 4 + x) * 4 + c] = uint8_t(10 * y + x);
        return Image{p, 4, 2, 0, 0};
    };
    Image small = make();
    // With 0 the side becomes the shorter one, 2, and with 1 the longer one, 4. Shrinking takes
    // columns 0 and 2 of both rows, hence 0, 2, 10, 12.
    MakeImageSquare(&small, 0);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 2);
    EXPECT_EQ(small.pixels[0], 0);
    EXPECT_EQ(small.pixels[4], 2);
    EXPECT_EQ(small.pixels[8], 10);
    EXPECT_EQ(small.pixels[12], 12);
    free(small.pixels);
    Image large = make();
    MakeImageSquare(&large, 1);
    ASSERT_EQ(large.width, 4);
    ASSERT_EQ(large.height, 4);
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(large.pixels[x * 4], x);
        // Two rows stretched to four: rows 0 and 1 both repeat source row 0, and row 2 comes from
        // source row 1.
        EXPECT_EQ(large.pixels[(4 + x) * 4], x);
        EXPECT_EQ(large.pixels[(8 + x) * 4], 10 + x);
    }
    free(large.pixels);
}

TEST(ImageConvert, ExtractImageChannelKeepsOneByte)
{
    const uint8_t source[8] = {255, 255, 255, 7, 100, 0, 0, 9};
    for (int channel : {4, 0, 3}) {
        // The conversion replaces this block, so the test frees image.pixels at the end and not p.
        uint8_t* p = static_cast<uint8_t*>(malloc(8));
        memcpy(p, source, 8);
        Image image = {p, 2, 1, 1, 0};
        ExtractImageChannel(&image, channel);
        EXPECT_EQ(image.singleChannel, 1);
        EXPECT_EQ(image.hasAlpha, 0);
        // One row for each request. Channel 4 mixes the colours into a brightness: white stays
        // 255, and red 100 alone gives 30, a weight of about 0.3. Channel 0 picks red and channel
        // 3 alpha.
        const uint8_t expected[3][2] = {{255, 30}, {255, 100}, {7, 9}};
        const int row = channel == 4 ? 0 : channel == 0 ? 1 : 2;
        EXPECT_EQ(image.pixels[0], expected[row][0]) << channel;
        EXPECT_EQ(image.pixels[1], expected[row][1]) << channel;
        free(image.pixels);
    }
}

// What the TGA writer and the conversions cannot read or store is refused with one line and
// changes nothing: a grey image has one byte per pixel where they read four, a channel beyond 4
// lies outside the pixel, and a side beyond 32767 does not fit the header's signed 16 bits.
TEST(ImageConvert, ImagesTheyCannotReadAreLeftAlone)
{
    Bytes grey(8, 50);
    // The buffer really holds 40000 pixels of 4 bytes, so only the width can be the reason for
    // refusing it.
    Bytes wide(size_t(40000) * 4, 60);
    Bytes colour = {1, 2, 3, 4, 5, 6, 7, 8};
    const Image greyImage = {grey.data(), 4, 2, 0, 1};
    const Image wideImage = {wide.data(), 40000, 1, 0, 0};
    const std::string path = TestFile(".tga");
    for (const Image* image : {&greyImage, &wideImage}) {
        // Without this, a file from the previous image or run would look like one written now.
        remove(path.c_str());
        testing::internal::CaptureStderr();
        SaveTgaFile(path.c_str(), image);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << image->width << ": " << said;
        EXPECT_TRUE(ReadBytes(path).empty()) << image->width;
    }
    // The conversions free the pixels they replace: each case works on a malloc'ed copy.
    struct Change {
        const char* what;
        const Bytes* pixels;
        int width, height, singleChannel;
        // The lambdas capture nothing, so they convert to plain function pointers; each fixes the
        // extra argument of its conversion.
        void (*apply)(Image*);
    } const changes[] = {
        {"square of a grey image", &grey, 4, 2, 1, [](Image* i) { MakeImageSquare(i, 1); }},
        {"channel of a grey image", &grey, 4, 2, 1, [](Image* i) { ExtractImageChannel(i, 0); }},
        {"channel 5", &colour, 2, 1, 0, [](Image* i) { ExtractImageChannel(i, 5); }},
        {"channel -1", &colour, 2, 1, 0, [](Image* i) { ExtractImageChannel(i, -1); }},
    };
    for (const Change& c : changes) {
        uint8_t* pixels = static_cast<uint8_t*>(malloc(c.pixels->size()));
        memcpy(pixels, c.pixels->data(), c.pixels->size());
        Image image = {pixels, c.width, c.height, 0, c.singleChannel};
        testing::internal::CaptureStderr();
        c.apply(&image);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        // The same pointer means that the block was neither replaced nor freed, so the free below
        // releases it exactly once.
        EXPECT_EQ(image.pixels, pixels) << c.what;
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.singleChannel, c.singleChannel) << c.what;
        free(image.pixels);
    }
}
