#include <gtest/gtest.h>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "foundation/image_by_name.h"
#include "foundation/jpeg2000.h"
#include "foundation/png_reader.h"
#include "platform/regular_file.h"
#include "png_test_support.h"
#include "tests/common/as_a_player.h"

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

void WriteText(const std::string& path, const char* text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs(text, f);
    fclose(f);
}

int g_Opens = 0;
void CountOpen(const char*) { ++g_Opens; }

// What loading the picture said on stderr, loaded in a child with an ordinary user's rights
// (nobody, when the tests run as root, whom a file of mode 000 refuses).
std::string SaidByChild(bool (*load)(const char*, Image*, char), const char* name)
{
    return StderrOfWorkAsAPlayer([&] {
        Image image = {nullptr, -1, -1, 0, 0};
        load(name, &image, 0);
        return image.pixels == nullptr ? 0 : 1;
    });
}

}  // namespace

// The picture read is the file the one open found: each load opens it once.
TEST(ImageByBaseName, EachPictureIsOpenedOnce)
{
    WritePicture("once.png", 10);
    WritePicture("once_j.jp2", 20);
    WritePicture("once_k.j2k", 30);
    const struct {
        bool (*load)(const char*, Image*, char);
        const char* name;
    } rows[] = {
        {LoadImageByBaseName, "once"}, {LoadImageByBaseName, "once_j"}, {LoadImageByBaseName, "once_k.png"},
        {LoadPngFile, "once.png"}, {LoadJpeg2000Image, "once_j.jp2"},
    };
    for (const auto& row : rows) {
        g_Opens = 0;
        SetRegularFileOpenHook(CountOpen);
        Image image = {nullptr, -1, -1, 0, 0};
        row.load(row.name, &image, 0);
        SetRegularFileOpenHook(nullptr);
        EXPECT_NE(image.pixels, nullptr) << row.name;
        free(image.pixels);
        EXPECT_EQ(g_Opens, 1) << row.name;
    }
}

// A picture that is there but cannot be read leaves the image empty and says one line naming the
// file as it is on the disk and why; the first of the names that is there is the picture. One that
// is not there is left to its caller to say.
TEST(ImageByBaseName, APictureThatCannotBeReadIsSaidInOneLine)
{
    mkdir("unread", 0755);
    chmod("unread", 0755);
    mkdir("unread/Folder.png", 0755);
    WritePicture("unread/folder.jp2", 20);
    ASSERT_EQ(symlink("loop.png", "unread/loop.png"), 0);
    WritePicture("unread/locked.png", 10);
    ASSERT_EQ(chmod("unread/locked.png", 0), 0);
    WritePicture("unread/locked.j2k", 30);
    WriteText("unread/Bad.png", "not a picture at all");
    WriteText("unread/Bad2.jp2", "not a picture at all");
    ASSERT_EQ(mkfifo("unread/pipe.png", 0644), 0);
    const std::string loop = std::string("image: unread/loop.png: ") + strerror(ELOOP) + "\n";
    const std::string denied = std::string("image: unread/locked.png: ") + strerror(EACCES) + "\n";
    const struct {
        bool (*load)(const char*, Image*, char);
        const char* name;
        std::string line;
    } rows[] = {
        {LoadImageByBaseName, "UNREAD/folder", "image: unread/Folder.png: a folder, not a file\n"},
        {LoadPngFile, "unread/folder.png", "image: unread/Folder.png: a folder, not a file\n"},
        {LoadJpeg2000Image, "unread/Folder.png", "image: unread/Folder.png: a folder, not a file\n"},
        {LoadImageByBaseName, "unread/loop", loop},
        {LoadPngFile, "unread/loop.png", loop},
        {LoadImageByBaseName, "unread/locked.jp2", denied},
        {LoadPngFile, "unread/locked.png", denied},
        {LoadImageByBaseName, "UNREAD/BAD", "image: unread/Bad.png: not a PNG file\n"},
        {LoadPngFile, "Unread/BAD.PNG", "image: unread/Bad.png: not a PNG file\n"},
        {LoadImageByBaseName, "unread/bad2", "image: unread/Bad2.jp2: no JPEG 2000 codestream\n"},
        {LoadJpeg2000Image, "UNREAD/BAD2.JP2", "image: unread/Bad2.jp2: no JPEG 2000 codestream\n"},
        {LoadImageByBaseName, "unread/PIPE", "unread/pipe.png: a FIFO, not a regular file; not read\n"},
        {LoadPngFile, "unread/pipe.png", "unread/pipe.png: a FIFO, not a regular file; not read\n"},
        {LoadImageByBaseName, "Unread/Gone", ""},
        {LoadPngFile, "unread/gone.png", ""},
        {LoadJpeg2000Image, "unread/gone.jp2", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SaidByChild(row.load, row.name), row.line) << row.name;
}

// Only a picture that is not there is reported so, for its caller to say; one that is there but
// cannot be read was said by the loader.
TEST(ImageByBaseName, OnlyAMissingPictureIsReportedNotThere)
{
    mkdir("there", 0755);
    mkdir("there/folder.png", 0755);
    WriteText("there/bad.png", "not a picture at all");
    ASSERT_EQ(mkfifo("there/pipe.jp2", 0644), 0);
    WritePicture("there/good.png", 10);
    const struct {
        bool (*load)(const char*, Image*, char);
        const char* name;
        bool there;
    } rows[] = {
        {LoadPngFile, "there/gone.png", false},     {LoadJpeg2000Image, "there/gone.jp2", false},
        {LoadImageByBaseName, "there/gone", false}, {LoadPngFile, "there/good.png", true},
        {LoadPngFile, "there/folder.png", true},    {LoadPngFile, "there/bad.png", true},
        {LoadJpeg2000Image, "there/pipe.jp2", true}, {LoadImageByBaseName, "there/pipe", true},
    };
    for (const auto& row : rows) {
        Image image = {nullptr, -1, -1, 0, 0};
        testing::internal::CaptureStderr();
        EXPECT_EQ(row.load(row.name, &image, 0), row.there) << row.name;
        testing::internal::GetCapturedStderr();
        free(image.pixels);
    }
}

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
