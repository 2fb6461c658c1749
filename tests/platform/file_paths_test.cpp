/*
 * Checks that paths written with backslashes and mixed case find the lower-case files on disk, and
 * that failures are reported with the right reason. Tests that need files first call MakeTree,
 * which makes a folder named after the test and moves the process into it. The relative paths used
 * afterwards depend on that working folder. The expected results rest on a file system that tells
 * upper from lower case.
 */
#include "platform/file_paths.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Builds a small tree with lower-case names, as the data set is authored, under a folder of
// the test's own (tests run in parallel in one working folder).
static void MakeTree(const char* root)
{
    // The results of mkdir are ignored, so a folder left by an earlier run will do. The working
    // folder is not changed back: tests run one after another in one process nest their trees.
    mkdir(root, 0755);
    ASSERT_EQ(chdir(root), 0);
    mkdir("paths", 0755);
    mkdir("paths/data", 0755);
    mkdir("paths/data/scripts", 0755);
    FILE* file = fopen("paths/data/scripts/briques.txt", "wb");
    ASSERT_NE(file, nullptr);
    // Exactly seven bytes without a line end; the read count, the file size and the size limit
    // tested below depend on it.
    fputs("BRIQUES", file);
    fclose(file);
}

TEST(FilePaths, MixedCaseBackslashPathOpensLowerCaseFile)
{
    MakeTree("MixedCaseBackslashPathOpensLowerCaseFile");
    FILE* file = OpenDataFile("PATHS\\DATA\\Scripts\\BRIQUES.TXT", "rb");
    ASSERT_NE(file, nullptr);
    char text[16] = {};
    EXPECT_EQ(fread(text, 1, sizeof(text) - 1, file), 7u);
    EXPECT_STREQ(text, "BRIQUES");
    fclose(file);
    EXPECT_EQ(DataFileExists(".\\paths\\data\\scripts\\Briques.Txt"), 1);
    // A folder exists but is not a file, so the answer is 0.
    EXPECT_EQ(DataFileExists("paths/data/scripts"), 0);
}

TEST(FilePaths, ResolutionResults)
{
    MakeTree("ResolutionResults");
    struct Case {
        const char* path;
        int result;
        const char* resolved;
    };
    // The result is 1 when the whole path exists and 0 when some part does not. Parts are matched
    // from the left, and from the first missing one on the given spelling is kept:
    // "Paths\\Missing\\Deeper\\File.TXT" becomes "paths/Missing/Deeper/File.TXT". Doubled slashes
    // shrink to one, while a leading "./" and a trailing slash stay.
    const Case cases[] = {
        { "Paths/Data/SCRIPTS/briques.TXT", 1, "paths/data/scripts/briques.txt" },
        { "paths\\data\\scripts\\", 1, "paths/data/scripts/" },
        { "Paths\\Data\\new.txt", 0, "paths/data/new.txt" },
        { "Paths\\Missing\\Deeper\\File.TXT", 0, "paths/Missing/Deeper/File.TXT" },
        { "./PATHS//data/scripts/BRIQUES.txt", 1, "./paths/data/scripts/briques.txt" },
    };
    for (const Case& c : cases) {
        char out[256];
        EXPECT_EQ(ResolveDataPath(c.path, out, sizeof(out)), c.result) << c.path;
        EXPECT_STREQ(out, c.resolved) << c.path;
    }
}

TEST(FilePaths, OnlyReadModesOpenAndTheFileStaysAsItWas)
{
    MakeTree("OnlyReadModesOpenAndTheFileStaysAsItWas");
    for (const char* mode : { "wb", "w", "ab", "r+", "rb+", "" }) {
        // Cleared each time, so that an EINVAL left by the previous mode cannot pass for this
        // one's.
        errno = 0;
        EXPECT_EQ(OpenDataFile("PATHS/DATA/SCRIPTS/BRIQUES.TXT", mode), nullptr) << mode;
        EXPECT_EQ(errno, EINVAL) << mode;
    }
    EXPECT_EQ(OpenDataFile("PATHS/DATA/SCRIPTS/BRIQUES.TXT", nullptr), nullptr);
    struct stat info;
    ASSERT_EQ(stat("paths/data/scripts/briques.txt", &info), 0);
    // Still seven bytes, so no refused mode emptied or extended the file; the next check shows
    // that none created an upper-case twin.
    EXPECT_EQ(info.st_size, 7);
    EXPECT_NE(stat("paths/data/scripts/BRIQUES.TXT", &info), 0);
}

TEST(FilePaths, TooSmallBufferAndNullArguments)
{
    char out[4];
    // "paths/data" needs eleven bytes with its terminator. Instead of a cut path, which might name
    // something else, the caller gets -1 and an empty string.
    EXPECT_EQ(ResolveDataPath("paths/data", out, sizeof(out)), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ResolveDataPath(nullptr, out, sizeof(out)), -1);
    EXPECT_EQ(OpenDataFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(OpenDataFile("no/such/file", "rb"), nullptr);
}

// Why a file was not had is said as it is: a name too long for any file is not "missing", a file
// that ends before its size is not "too large".
TEST(FilePaths, WhyAFileWasNotHadIsSaidRight)
{
    MakeTree("WhyAFileWasNotHadIsSaidRight");
    // 5000 characters exceed both the 255 bytes Linux file systems commonly allow for a name and
    // the 4096 for a path.
    const std::string tooLong = "paths/" + std::string(5000, 'n') + ".txt";
    DataFileFound found;
    EXPECT_EQ(OpenDataFileFound(tooLong.c_str(), &found), nullptr);
    EXPECT_EQ(DataFileProblem(found), strerror(ENAMETOOLONG));
    EXPECT_EQ(DataFileExists(tooLong.c_str(), &found), 0);
    EXPECT_EQ(DataFileProblem(found), strerror(ENAMETOOLONG));

    // A system file that says a size it does not hold (4096, for a few bytes).
    const char* const shortFile = "/sys/devices/system/cpu/online";
    struct stat status;
    // The row for a short read is used only where this system file is present and claims 4096
    // bytes; elsewhere its path is left empty and the loop skips it.
    const bool saysMore = stat(shortFile, &status) == 0 && status.st_size == 4096;
    // The limit of 6 is one byte less than the file holds, hence EFBIG. The system file gets a
    // limit far above 4096, so that its early end is what fails and not its size.
    const struct {
        std::string path;
        size_t limit;
        const char* problem;
    } rows[] = {
        { tooLong, 100, strerror(ENAMETOOLONG) },
        { "paths/data/scripts/BRIQUES.TXT", 6, strerror(EFBIG) },
        { "paths/data/scripts/gone.txt", 100, "missing" },
        { saysMore ? shortFile : "", 1 << 20, strerror(EIO) },
    };
    for (const auto& row : rows) {
        if (row.path.empty())
            continue;
        size_t size = 0;
        EXPECT_EQ(ReadWholeDataFileFound(row.path.c_str(), row.limit, &size, &found), nullptr) << row.path;
        EXPECT_EQ(DataFileProblem(found), row.problem) << row.path;
    }
}
