#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "foundation/image_by_name.h"
#include "foundation/jpeg2000.h"
#include "png_test_support.h"

namespace {

// Writes a 1 x 1 picture of the given red value: PNG through libpng, JPEG 2000 through our writer.
void WritePicture(const std::string& path, uint8_t red)
{
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
        const pngtest::Bytes file = pngtest::LibpngEncode(1, 1, PNG_COLOR_TYPE_RGB, {red, 0, 0});
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
        return;
    }
    uint8_t pixel[4] = {red, 0, 0, 255};
    const Image image = {pixel, 1, 1, 0, 0};
    ASSERT_EQ(SaveJ2kFile(&image, path.c_str(), 100), 0) << path;
}

int LoadedRed(const char* name)
{
    Image image = {nullptr, -1, -1, 0, 0};
    LoadImageByBaseName(name, &image, 0);
    const int red = image.pixels ? image.pixels[0] : -1;
    free(image.pixels);
    return red;
}

}  // namespace

TEST(ImageByBaseName, PrefersPngThenJp2ThenJ2k)
{
    std::remove("bn_pic.png");
    std::remove("bn_pic.jp2");
    WritePicture("bn_pic.j2k", 30);
    EXPECT_EQ(LoadedRed("bn_pic.jp2"), 30);
    WritePicture("bn_pic.jp2", 20);
    EXPECT_EQ(LoadedRed("bn_pic.jp2"), 20);
    EXPECT_EQ(LoadedRed("bn_pic"), 20) << "a name without extension";
    WritePicture("bn_pic.png", 10);
    EXPECT_EQ(LoadedRed("bn_pic.jp2"), 10);
    EXPECT_EQ(LoadedRed("bn_pic.whatever"), 10);
    EXPECT_EQ(LoadedRed("bn_none.png"), -1) << "nothing found: image untouched";
}

TEST(ImageByBaseName, CutsOnlyAtTheLastDotAfterTheFirstCharacter)
{
    WritePicture(".bn_hidden.png", 40);
    EXPECT_EQ(LoadedRed(".bn_hidden"), 40);
    // The last dot lies in the folder name: "bn_dir.v2/face" is tried as "bn_dir.png".
    WritePicture("bn_dir.png", 50);
    EXPECT_EQ(LoadedRed("bn_dir.v2/face"), 50);
}

TEST(ImageByBaseName, OverlongNameIsRefused)
{
    const std::string longName(600, 'a');
    EXPECT_EQ(LoadedRed(longName.c_str()), -1);
    const std::string almost = std::string(509, 'b') + ".x";  // 511 characters fit; base + ".png" does not
    EXPECT_EQ(LoadedRed(almost.c_str()), -1);
}
