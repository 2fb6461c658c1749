/*
 * Checks the INI reader behind GetPrivateProfileStringA against small files that each test writes
 * first. One test covers how sections, keys and values are matched and trimmed, the other the
 * default value and the cutting of long values to the caller's buffer.
 */
#include "platform/ini_files.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Written in binary mode, so the mixed line ends in the test text reach the file unchanged.
static void WriteFile(const char* path, const char* text)
{
    FILE* file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text, 1, strlen(text), file);
    fclose(file);
}

TEST(IniFiles, LookupsBySectionAndKey)
{
    mkdir("ini", 0755);
    // Lines end in CR LF, LF or a lone CR, and all three must be understood. Only the first
    // section of a name counts, whatever its case, so Extra in the later [name] is not found; of
    // two GamePath keys the first wins. Quotes are removed but protect the spaces inside them.
    WriteFile("ini/settings.ini",
        "; comment line\r\n"
        "Top=outside any section\r\n"
        "[Name]\r\n"
        "  WindowName =  3D Test Game  \r\n"
        "Empty=\r\n"
        "Quoted=\"  padded  \"\r\n"
        "[ Path ]\n"
        "GamePath=c:\\Games\\Test\\\n"
        "GamePath=second\n"
        "[name]\r"
        "WindowName=second section ignored\r"
        "Extra=only in the second section\r");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        { "Name", "WindowName", "3D Test Game" },
        { "NAME", "windowname", "3D Test Game" },
        { "Name", "Empty", "" },
        { "Name", "Quoted", "  padded  " },
        { "Path", "GamePath", "c:\\Games\\Test\\" },
        { "Name", "Extra", "default" },
        { "Name", "Missing", "default" },
        { "Nowhere", "WindowName", "default" },
        { "Name", "Top", "default" },
    };
    for (const Case& c : cases) {
        // Filled beforehand, so a call that leaves the buffer untouched fails the comparison.
        char out[64] = "junk";
        const DWORD copied = GetPrivateProfileStringA(c.section, c.key, "default", out, sizeof(out), "ini\\SETTINGS.INI");
        EXPECT_STREQ(out, c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(copied, strlen(c.expected));
    }
}

TEST(IniFiles, MissingFileGivesTheDefaultAndValuesAreCutToTheBuffer)
{
    char out[8];
    // "3D Ruvex" has eight characters; a buffer of eight keeps seven and the terminator, and the
    // returned count leaves the terminator out.
    EXPECT_EQ(GetPrivateProfileStringA("Name", "WindowName", "3D Ruvex", out, sizeof(out), "no/such.ini"), 7u);
    EXPECT_STREQ(out, "3D Ruve");
    EXPECT_EQ(GetPrivateProfileStringA("Name", "WindowName", nullptr, out, sizeof(out), "no/such.ini"), 0u);
    EXPECT_STREQ(out, "");

    mkdir("ini_cut", 0755);
    WriteFile("ini_cut/long.ini", "[S]\nK=0123456789");
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", out, sizeof(out), "ini_cut/long.ini"), 7u);
    EXPECT_STREQ(out, "0123456");
    char one[1];
    // One byte has room for the terminator alone, so nothing is copied.
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", one, sizeof(one), "ini_cut/long.ini"), 0u);
    EXPECT_EQ(one[0], 0);
}
