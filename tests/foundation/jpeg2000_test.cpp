/*
 * Checks the JPEG 2000 reader and writers by comparing decoded pixels with pictures computed here,
 * never with stored reference output. The writer tests push one Image through a file, a memory
 * buffer or a length-prefixed block and read it back. Loaded owns each decoded picture and starts
 * with marker values, which lets a test tell an image that was emptied from one that was left
 * untouched. Scratch files take their name from the running test, so each must be written before
 * it is read in the same test. The last tests check the codec's allocation table and its integer
 * helpers directly.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "foundation/jpeg2000.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Fixture(const char* name)
{
    return std::string(RUVEX_TEST_DIR) + "/fixtures/" + name;
}

// Gives a path relative to the working directory. Calls with the same suffix inside one test
// return the same path, so a loop overwrites its earlier file, and a test needing two files at
// once must use two suffixes. It needs a running test, as current_test_info() is null outside one.
std::string TestFile(const char* suffix)
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    // Kept as an int so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}

// Owns the pixels that a decoder stores in image. Address 1 and the -7 fields are values no
// decoder would produce, so "not touched" (-7) differs from "refused" (null pixels, width 0). The
// destructor must skip address 1, which never came from malloc, while free accepts null. Do not
// copy a filled one: both copies would free the same pixels.
struct Loaded {
    Image image = {reinterpret_cast<uint8_t*>(1), -7, -7, -7, -7};
    ~Loaded()
    {
        if (image.pixels != reinterpret_cast<uint8_t*>(1))
            free(image.pixels);
    }
    // Call it only after asserting that pixels is not null. A single-channel picture has one byte
    // per pixel, any other four, even without alpha.
    Bytes Pixels() const
    {
        return Bytes(image.pixels, image.pixels + size_t(image.width) * image.height * (image.singleChannel ? 1 : 4));
    }
};

// The pictures the fixtures were made from (see fixtures/README.md), as our loader gives them.
Bytes FixturePixels(const char* kind)
{
    Bytes out;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            if (strcmp(kind, "grey") == 0) {
                // The sum passes 255 near the far corner and wraps: at (15, 15) it is 195 + 75 =
                // 270, stored as 14.
                out.push_back(uint8_t((x * 13 + y * 5) & 255));
                continue;
            }
            out.insert(out.end(), {uint8_t(x * 16), uint8_t(y * 16), uint8_t(((x + y) * 8) & 255)});
            // Without alpha the loader is expected to fill in 255. For "rgba" the product wraps
            // too: at (15, 15) it is 675, stored as 163.
            out.push_back(strcmp(kind, "rgba") == 0 ? uint8_t((x * y * 3) & 255) : 255);
        }
    }
    return out;
}

// A noisy RGBA picture (alpha noisy too) that does not compress well.
Bytes NoisyPixels(int width, int height)
{
    Bytes p(size_t(width) * height * 4);
    // The fixed seed gives the same picture on every run. The top byte is taken because the low
    // bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (auto& b : p) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return p;
}

}  // namespace

TEST(Jpeg2000, FilesFromTheReferenceEncoderDecode)
{
    const struct {
        const char* file;
        const char* kind;
        int hasAlpha, singleChannel;
    } cases[] = {
        {"rgb.j2k", "rgb", 0, 0},
        {"rgb.jp2", "rgb", 0, 0},  // boxes before the codestream are skipped
        {"grey.j2k", "grey", 0, 1},
        {"rgba.j2k", "rgba", 1, 0},
    };
    for (const auto& c : cases) {
        Loaded loaded;
        LoadJpeg2000Image(Fixture(c.file).c_str(), &loaded.image, 7);  // mode only for 3 components
        ASSERT_NE(loaded.image.pixels, nullptr) << c.file;
        EXPECT_EQ(loaded.image.width, 16);
        EXPECT_EQ(loaded.image.height, 16);
        EXPECT_EQ(loaded.image.hasAlpha, c.hasAlpha) << c.file;
        EXPECT_EQ(loaded.image.singleChannel, c.singleChannel) << c.file;
        // Only pixel (0, 0) of the "rgb" picture is black, since red is zero only at x = 0 and
        // green only at y = 0. Mode 7 therefore changes a single alpha byte, the one at index 3.
        Bytes expected = FixturePixels(c.kind);
        if (strcmp(c.kind, "rgb") == 0)
            expected[3] = 0;  // mode 7: pixel (0, 0) is black
        EXPECT_TRUE(loaded.Pixels() == expected) << c.file;
    }
}

TEST(Jpeg2000, RoundTripsThroughEveryWriter)
{
    Bytes rgba = NoisyPixels(40, 33);
    // Kind 0 is colour without alpha, 1 is RGBA, and 2 is one channel, which takes the first 40 *
    // 33 = 1320 bytes of the same noise as its pixels.
    for (int kind = 0; kind < 3; kind++) {
        const int hasAlpha = kind == 1;
        const int single = kind == 2;
        Bytes expected = rgba;
        if (single)
            expected.resize(40 * 33);
        // The noisy alpha is not stored when hasAlpha is 0, so it must come back as 255.
        if (kind == 0)
            for (size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        const Image image = {rgba.data(), 40, 33, hasAlpha, single};

        const std::string path = TestFile(".j2k");
        ASSERT_EQ(SaveJ2kFile(&image, path.c_str(), 100), 0) << kind;
        Loaded fromFile;
        LoadJpeg2000Image(path.c_str(), &fromFile.image, 0);
        ASSERT_NE(fromFile.image.pixels, nullptr) << kind;
        EXPECT_EQ(fromFile.image.hasAlpha, hasAlpha);
        EXPECT_EQ(fromFile.image.singleChannel, single);
        EXPECT_TRUE(fromFile.Pixels() == expected) << kind;

        uint8_t* buffer = nullptr;
        const int length = EncodeJ2kMemory(100, &image, &buffer);
        ASSERT_GT(length, 0);
        Loaded fromMemory;
        DecodeJ2kMemory(size_t(length), buffer, &fromMemory.image);
        // The encoder's buffer belongs to the caller. It is freed before the pixels are compared,
        // so the decoded image must not point into it.
        free(buffer);
        ASSERT_NE(fromMemory.image.pixels, nullptr);
        EXPECT_TRUE(fromMemory.Pixels() == expected) << kind;

        const std::string blockPath = TestFile(".blk");
        FILE* f = fopen(blockPath.c_str(), "wb");
        // Two blocks are written back to back: the second one reads correctly only if reading the
        // first leaves the file position exactly at its end.
        ASSERT_EQ(WriteJ2kBlock(&image, f, 100), 0);
        ASSERT_EQ(WriteJ2kBlock(&image, f, 100), 0);
        fclose(f);
        f = fopen(blockPath.c_str(), "rb");
        Loaded first, second;
        ReadJ2kBlock(f, &first.image);
        ReadJ2kBlock(f, &second.image);
        fclose(f);
        ASSERT_NE(second.image.pixels, nullptr);
        EXPECT_TRUE(second.Pixels() == expected) << kind;
        const Bytes blocks = ReadBytes(blockPath);
        Loaded third;
        // The return value is the number of bytes the block takes up, length prefix included. Both
        // blocks hold the same picture, so twice that is the whole file.
        const int size = DecodeJ2kBlock(blocks.data(), blocks.size(), &third.image);
        EXPECT_EQ(size_t(size) * 2, blocks.size());
        EXPECT_TRUE(third.Pixels() == expected) << kind;
    }
}

// Pictures smaller than the usual five decomposition levels need are still written and read back.
TEST(Jpeg2000, SmallPicturesRoundTrip)
{
    // Five levels halve a side five times, which takes 2^5 = 32 pixels. 31 falls just short, and 1
    // cannot be halved at all.
    for (const int side : {1, 3, 8, 31}) {
        Bytes rgba = NoisyPixels(side, side);
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        const Image image = {rgba.data(), side, side, 0, 0};
        const std::string path = TestFile(".j2k");
        ASSERT_EQ(SaveJ2kFile(&image, path.c_str(), 100), 0) << side;
        Loaded loaded;
        LoadJpeg2000Image(path.c_str(), &loaded.image, 0);
        ASSERT_NE(loaded.image.pixels, nullptr) << side;
        EXPECT_TRUE(loaded.Pixels() == rgba) << side;
    }
}

TEST(Jpeg2000, RateGivesTheByteBudget)
{
    Bytes rgba = NoisyPixels(100, 100);
    for (int hasAlpha = 0; hasAlpha <= 1; hasAlpha++) {
        const Image image = {rgba.data(), 100, 100, hasAlpha, 0};
        uint8_t* buffer = nullptr;
        const int length = EncodeJ2kMemory(10, &image, &buffer);
        free(buffer);
        // The rate is a percentage of the raw size: 100 * 100 * 3 = 30000 bytes at 10 gives 3000,
        // and a fourth component raises that to 4000. The lower bound catches an encoder that
        // leaves most of the budget unused on noise.
        EXPECT_GT(length, 1000);
        EXPECT_LE(length, hasAlpha ? 4000 : 3000);
    }
    const Image image = {rgba.data(), 100, 100, 0, 0};
    uint8_t* buffer = nullptr;
    // The two writers report failure differently: -1 from the memory encoder, where success is a
    // length, and 1 from the file writer, where success is 0.
    EXPECT_EQ(EncodeJ2kMemory(0, &image, &buffer), -1);
    free(buffer);
    EXPECT_EQ(SaveJ2kFile(&image, "no/such/folder/x.j2k", 50), 1);
}

TEST(Jpeg2000, ThreeComponentAlphaFollowsTheModeInTheFileLoaderOnly)
{
    // Pixels: black, (1, 0, 0), (3, 3, 3), (200, 200, 200).
    uint8_t pixels[16] = {0, 0, 0, 9, 1, 0, 0, 9, 3, 3, 3, 9, 200, 200, 200, 9};
    // With hasAlpha 0 the 9s are not stored, so any alpha read back was made by the loader.
    const Image image = {pixels, 4, 1, 0, 0};
    const std::string path = TestFile(".j2k");
    ASSERT_EQ(SaveJ2kFile(&image, path.c_str(), 100), 0);
    // Modes 1 and 7 look at the colour: 1 also clears the nearly black (1, 0, 0) and (3, 3, 3),
    // while 7 clears exact black only. The others give one alpha to the whole picture.
    const struct {
        char mode;
        uint8_t alpha[4];
    } cases[] = {
        {0, {255, 255, 255, 255}}, {1, {0, 0, 0, 255}},     {3, {128, 128, 128, 128}}, {4, {70, 70, 70, 70}},
        {5, {150, 150, 150, 150}}, {6, {255, 255, 255, 255}}, {7, {0, 255, 255, 255}},   {2, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        Loaded loaded;
        LoadJpeg2000Image(path.c_str(), &loaded.image, c.mode);
        ASSERT_NE(loaded.image.pixels, nullptr);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(loaded.image.pixels[i * 4 + 3], c.alpha[i]) << int(c.mode) << " pixel " << i;
            EXPECT_EQ(loaded.image.pixels[i * 4], pixels[i * 4]) << "colour kept";
        }
    }
    const Bytes file = ReadBytes(path);
    // The memory decoder takes no mode, so even the black first pixel stays opaque.
    Loaded block;
    DecodeJ2kMemory(file.size(), file.data(), &block.image);
    ASSERT_NE(block.image.pixels, nullptr);
    EXPECT_EQ(block.image.pixels[3], 255);
}

TEST(Jpeg2000, BadDataGivesEmptyImage)
{
    const Bytes good = ReadBytes(Fixture("rgb.j2k"));
    ASSERT_FALSE(good.empty());
    Bytes noMarker = good;
    // Breaks the FF 4F pair that opens a codestream.
    noMarker[1] = 0x00;
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes garbage = good;
    for (size_t i = 60; i < garbage.size(); i++)
        garbage[i] = uint8_t(i * 37);
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"no codestream marker", noMarker},
        {"codestream cut in half", truncated},
        {"garbage after the header", garbage},
        {"two components", ReadBytes(Fixture("two.j2k"))},
        {"subsampled planes", ReadBytes(Fixture("sub.j2k"))},
        {"marker in the last bytes only", Bytes{0, 0, 0xFF, 0x4F, 0xFF, 0x51}},
    };
    for (const auto& c : cases) {
        const std::string path = TestFile(".j2k");
        FILE* f = fopen(path.c_str(), "wb");
        if (!c.data.empty())
            fwrite(c.data.data(), 1, c.data.size(), f);
        fclose(f);
        Loaded loaded;
        LoadJpeg2000Image(path.c_str(), &loaded.image, 0);
        // Once a file has been opened, a failed decode must overwrite the -7 markers with an empty
        // image, unlike the missing file below.
        EXPECT_EQ(loaded.image.pixels, nullptr) << c.what;
        EXPECT_EQ(loaded.image.width, 0) << c.what;
    }
    Loaded missing;
    LoadJpeg2000Image("no/such/file.jp2", &missing.image, 0);
    EXPECT_EQ(missing.image.width, -7) << "a missing file leaves the image untouched";

    // A block whose length runs past the data is refused without reading it.
    Bytes block = {0xFF, 0xFF, 0, 0};
    block.insert(block.end(), good.begin(), good.end());
    // One Loaded serves both refused reads: neither may touch it, so the second check still finds
    // the -7 it started with.
    Loaded fromBlock;
    EXPECT_EQ(DecodeJ2kBlock(block.data(), block.size(), &fromBlock.image), -1);
    EXPECT_EQ(fromBlock.image.width, -7);
    const std::string path = TestFile(".blk");
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(block.data(), 1, block.size(), f);
    fclose(f);
    f = fopen(path.c_str(), "rb");
    ReadJ2kBlock(f, &fromBlock.image);
    fclose(f);
    EXPECT_EQ(fromBlock.image.width, -7);
}

// The picture data of a JPEG 2000 stream has no check of its own: changed bytes there decode to
// another picture. Our writers end each code block so that the decoder can check it, and a
// picture whose data fails that check is refused with one line naming the file; a sound one
// loads without a word.
TEST(Jpeg2000, DamagedPictureDataOfOurWritersIsRefused)
{
    Bytes rgba = NoisyPixels(64, 64);
    const Image image = {rgba.data(), 64, 64, 0, 0};
    const std::string sound = TestFile(".j2k");
    ASSERT_EQ(SaveJ2kFile(&image, sound.c_str(), 30), 0);
    const Bytes good = ReadBytes(sound);
    // Keeps the three damaged ranges below inside the file and apart from each other.
    ASSERT_GT(good.size(), 2000u);
    testing::internal::CaptureStderr();
    Loaded loaded;
    LoadJpeg2000Image(sound.c_str(), &loaded.image, 0);
    EXPECT_NE(loaded.image.pixels, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const struct {
        const char* what;
        size_t from, count;
        int value; // -1: a counting pattern
    } damages[] = {
        {"zeros in the middle", good.size() / 2, 200, 0x00},
        {"a pattern near the start of the data", 600, 40, -1},
        {"ones near the end", good.size() - 300, 100, 0xFF},
    };
    for (const auto& d : damages) {
        Bytes damaged = good;
        for (size_t i = d.from; i < d.from + d.count; i++)
            damaged[i] = uint8_t(d.value >= 0 ? d.value : int(i * 29 + 7));
        const std::string path = TestFile(".damaged.j2k");
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(damaged.data(), 1, damaged.size(), f);
        fclose(f);
        testing::internal::CaptureStderr();
        Loaded refused;
        LoadJpeg2000Image(path.c_str(), &refused.image, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused.image.pixels, nullptr) << d.what;
        // rfind with position 0 can match only at the start, which makes this a "starts with"
        // test.
        EXPECT_EQ(said.rfind("image: " + path + ": ", 0), 0u) << d.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << d.what << ": " << said;
    }
}

TEST(Jpeg2000, CodecAllocationsAreTrackedAndReleasedTogether)
{
    CodecAllocInit();
    uint8_t* blocks[2];
    for (uint8_t*& block : blocks) {
        block = static_cast<uint8_t*>(CodecMalloc(100));
        for (int i = 0; i < 100; i++)
            block[i] = uint8_t(i);
    }
    // Resizing keeps the contents up to the smaller size and replaces the table entry instead of
    // adding one, so the count stays at 2.
    const uint8_t* smaller = static_cast<uint8_t*>(CodecRealloc(blocks[0], 40));
    EXPECT_EQ(smaller[39], 39);
    const uint8_t* larger = static_cast<uint8_t*>(CodecRealloc(blocks[1], 400));
    EXPECT_EQ(larger[99], 99);
    EXPECT_EQ(g_CodecAllocations.count, 2);
    uint8_t unknown[4];
    // A pointer the table does not know gets a new tracked block, which raises the count to 3.
    EXPECT_NE(CodecRealloc(unknown, 8), nullptr);
    EXPECT_EQ(g_CodecAllocations.count, 3);
    const uint8_t* zeros = static_cast<uint8_t*>(CodecCalloc(10, 3));
    EXPECT_EQ(zeros[29], 0);
    // More than the first table's 16,384 entries.
    for (int i = 0; i < 20000; i++)
        ASSERT_NE(CodecMalloc(1), nullptr);
    // Two resized blocks, one for the unknown pointer, one zeroed and 20000 small ones.
    EXPECT_EQ(g_CodecAllocations.count, 20004);
    CodecFreeAll();
    EXPECT_EQ(g_CodecAllocations.count, 0);
}

TEST(Jpeg2000, StepSizesAndIntegerHelpers)
{
    EXPECT_EQ(FloorLog2(8192), 13);
    EXPECT_EQ(FloorLog2(1), 0);
    EXPECT_EQ(FloorLog2(0), 0);
    // A zero divisor gives the dividend back, just as FloorLog2 above answers 0 for 0 instead of
    // failing.
    EXPECT_EQ(CeilDiv(7, 2), 4);
    EXPECT_EQ(CeilDiv(7, 0), 7);
    J2kComponentParams params = {};
    params.resolutions = 6;
    params.reversible = 1;
    ComputeStepSizes(&params, 8);
    EXPECT_EQ(params.stepSizes[0].exponent, 8);
    // Six resolutions have 3 * 6 - 2 = 16 bands: the lowest at index 0, then three per level. The
    // exponent is the 8-bit precision plus the band's gain: 0 for the lowest, 1 for orientations 1
    // and 2, and 2 for the diagonal orientation 3.
    for (int b = 1; b < 3 * 6 - 2; b++) {
        const int orientation = (b - 1) % 3 + 1;
        EXPECT_EQ(params.stepSizes[b].exponent, orientation == 3 ? 10 : 9) << b;
        EXPECT_EQ(params.stepSizes[b].mantissa, 0) << b;
    }
    J2kStepSize step;
    // 3 << 12 is 12288, whose highest bit is 13. Shifting by 2 brings that bit down to 11, and the
    // mask then drops it: 3072 & 0x7FF = 1024.
    EncodeStepSize(3 << 12, 8, &step);  // p = 13: shifted right by 2
    EXPECT_EQ(step.exponent, 8);
    EXPECT_EQ(step.mantissa, (3 << 10) & 0x7FF);
}
