// Listing a folder's files into g_FileList: order, filter, bounds, unsafe names and paging.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "game/level/game_resources.h"
#include "game/shell/editor/file_list.h"
#include "game/shell/files/user_folders.h"
#include "shell_fixtures.h"

namespace {

// Copies the names out of the global list, so they can be compared after another listing
// overwrites it.
std::vector<std::string> Listed()
{
    std::vector<std::string> names;
    for (int i = 0; i < g_FileCount; i++)
        names.push_back(g_FileList[i]);
    return names;
}

// Of the eight entries four remain: "x.txt" fails the filter, "a..niv" and the name with a
// backslash are unsafe, and "folder.niv" is a directory. The filter ignores case, as "c.NIV"
// passes, but the sort does not: capital L comes before small b. The 204-character name is cut to
// 127.
TEST(FileList, MatchingRegularFilesSortedByName)
{
    EnterNewFolder("list_sorted");
    const std::string longName = std::string(200, 'L') + ".niv";
    for (const char* name : { "b.niv", "A.niv", "c.NIV", "x.txt", "a..niv", "back\\slash.niv" })
        WriteTextFile(std::string("levels/") + name, "x");
    WriteTextFile("levels/" + longName, "x");
    mkdir("levels/folder.niv", 0755);
    ASSERT_EQ(ListFiles("levels/", "*.niv"), 4);
    const std::vector<std::string> names = Listed();
    EXPECT_EQ(names[0], "A.niv");
    EXPECT_EQ(names[1], longName.substr(0, 127));
    EXPECT_EQ(names[2], "b.niv");
    EXPECT_EQ(names[3], "c.NIV");
}

TEST(FileList, EmptyOrMissingFolderGivesNone)
{
    EnterNewFolder("list_empty");
    // A stale count shows that a missing folder resets the list instead of leaving the old entries
    // visible.
    g_FileCount = 5;
    EXPECT_EQ(ListFiles("nowhere/", "*.niv"), 0);
    EXPECT_EQ(g_FileCount, 0);
    mkdir("empty", 0755);
    EXPECT_EQ(ListFiles("empty/", "*.niv"), 0);
}

TEST(FileList, ListStopsAtItsCapacityWithOneLine)
{
    EnterNewFolder("list_full");
    mkdir("many", 0755);
    // Zero-padded numbers make name order equal to creation order. The last slot must then hold
    // number 1023, so the three files left out are the last by name, whatever order the folder
    // yields them in.
    for (int i = 0; i < FILE_LIST_CAPACITY + 3; i++) {
        char name[64];
        snprintf(name, sizeof name, "many/%05d.niv", i);
        FILE* file = fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ListFiles("many/", "*.niv"), FILE_LIST_CAPACITY);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_STREQ(g_FileList[FILE_LIST_CAPACITY - 1], "01023.niv");
}

// The index counts from 0 while the folder names count from 1: index 1 reads "personal 2/". Index
// 0 names a folder that was not created here and lists nothing.
TEST(FileList, LevelFilesComeFromTheChosenPersonalFolder)
{
    EnterNewFolder("list_personal");
    for (int i = 0; i < 3; i++)
        snprintf(g_PersonalFolders[i], sizeof g_PersonalFolders[i], "personal %d/", i + 1);
    WriteTextFile("personal 2/ONE.niv", "x");
    WriteTextFile("personal 3/TWO.niv", "x");
    EXPECT_EQ(ListLevelFiles(1), 1);
    EXPECT_STREQ(g_FileList[0], "ONE.niv");
    EXPECT_EQ(ListLevelFiles(0), 0);
}

// Single dots inside a name are fine, but two in a row, a slash, a backslash, a colon or a line
// break refuse it, as do an empty name and a null pointer.
TEST(FileList, SafeNames)
{
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        { "LEVEL 1.niv", true }, { "a.b.niv", true }, { "", false }, { "..", false }, { "../up.niv", false },
        { "a..niv", false }, { "/abs.niv", false }, { "sub/x.niv", false }, { "c:x.niv", false },
        { "back\\x.niv", false }, { "line\nbreak", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    EXPECT_FALSE(IsSafeFileName(nullptr));
}

// The first row stays within 0 and count - shown. With 25 files and 10 shown the limit is 15, so
// 14 steps to 15 and 15 stays. With 4 files the list does not move.
TEST(FileList, PagingKeepsAFullPage)
{
    const struct {
        int first, step, shown, count, expected;
    } cases[] = {
        { 0, 1, 10, 25, 1 }, { 15, 1, 10, 25, 15 }, { 14, 1, 10, 25, 15 }, { 0, -1, 10, 25, 0 },
        { 5, -1, 10, 25, 4 }, { 0, 1, 10, 4, 0 }, { 0, 1, 9, 10, 1 }, { 1, 1, 9, 10, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollFileList(c.first, c.step, c.shown, c.count), c.expected)
            << c.first << " " << c.step << " " << c.shown << " " << c.count;
}

// Only the part from the last dot goes, so "a.b.niv" keeps its inner dot, and a name without a dot
// is unchanged.
TEST(FileList, ShownNamesDropTheLastExtension)
{
    char out[16];
    ShownFileName("TEST1.niv", out, sizeof out);
    EXPECT_STREQ(out, "TEST1");
    ShownFileName("a.b.niv", out, sizeof out);
    EXPECT_STREQ(out, "a.b");
    ShownFileName("plain", out, sizeof out);
    EXPECT_STREQ(out, "plain");
}

} // namespace
