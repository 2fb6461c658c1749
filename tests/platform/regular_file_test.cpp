#include "platform/regular_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_paths.h"
#include "tests/common/special_files.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes, const char* mode = "wb")
{
    FILE* file = fopen(path.c_str(), mode);
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

} // namespace

// What is at the path decides: a file opens, nothing there is missing, a folder fails as a read
// of one would, and a FIFO, a socket or a device is left unopened. Run in a child that an alarm
// ends: an open that waited for a FIFO's writer, or a read of the zero device, never would.
TEST(RegularFile, OnlyARegularFileOpensAndNothingWaits)
{
    mkdir("nodes", 0755);
    WriteBytes("nodes/file", "bytes");
    mkdir("nodes/folder", 0755);
    ASSERT_EQ(symlink("nowhere", "nodes/dangling"), 0);
    ASSERT_TRUE(MakeFifo("nodes/fifo"));
    ASSERT_TRUE(MakeSocketFile("nodes/socket"));
    ASSERT_EQ(symlink("fifo", "nodes/fifo-link"), 0);
    ASSERT_EQ(symlink("loop", "nodes/loop"), 0);
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        const bool devices = MakeDevicesInPrivateFolder("nodes/devices");
        if (!devices)
            printf("no devices of the test's own here: the device rows are left out\n");
        // problem: what DataFileProblem gives for the data opener's finding there.
        const struct {
            const char* path;
            RegularFileOpen outcome;
            int error;
            const char* special;
            const char* problem;
        } rows[] = {
            { "nodes/file", RegularFileOpen::OPENED, 0, nullptr, "opened" },
            { "nodes/missing", RegularFileOpen::MISSING, 0, nullptr, "missing" },
            { "nodes/dangling", RegularFileOpen::MISSING, 0, nullptr, "missing" },
            { "nodes/file/under", RegularFileOpen::MISSING, 0, nullptr, "missing" },
            { "nodes/folder", RegularFileOpen::FAILED, EISDIR, nullptr, "a folder, not a file" },
            { "nodes/loop", RegularFileOpen::FAILED, ELOOP, nullptr, strerror(ELOOP) },
            { "nodes/fifo", RegularFileOpen::NOT_REGULAR, 0, "a FIFO", "a FIFO, not a regular file" },
            { "nodes/fifo-link", RegularFileOpen::NOT_REGULAR, 0, "a FIFO", "a FIFO, not a regular file" },
            { "nodes/socket", RegularFileOpen::NOT_REGULAR, 0, "a socket", "a socket, not a regular file" },
            { "nodes/devices/zero", RegularFileOpen::NOT_REGULAR, 0, "a device", "a device, not a regular file" },
            { "nodes/devices/null", RegularFileOpen::NOT_REGULAR, 0, "a device", "a device, not a regular file" },
        };
        for (const auto& row : rows) {
            if (!devices && std::string(row.path).find("devices") != std::string::npos)
                continue;
            RegularFileOpen outcome = RegularFileOpen::OPENED;
            const char* special = nullptr;
            errno = 0;
            FILE* file = OpenRegularFile(row.path, &outcome, &special);
            EXPECT_EQ((int)outcome, (int)row.outcome) << row.path;
            EXPECT_STREQ(special, row.special) << row.path;
            EXPECT_EQ(file != nullptr, row.outcome == RegularFileOpen::OPENED) << row.path;
            if (row.error != 0) {
                EXPECT_EQ(errno, row.error) << row.path;
            }
            if (file != nullptr)
                fclose(file);
            // Game data opened to read goes the same way, and says what it found.
            DataFileFound found;
            FILE* data = OpenDataFileFound(row.path, &found);
            EXPECT_EQ(data != nullptr, row.outcome == RegularFileOpen::OPENED) << row.path;
            EXPECT_EQ((int)found.outcome, (int)row.outcome) << row.path;
            EXPECT_EQ(DataFileProblem(found), row.problem) << row.path;
            EXPECT_STREQ(found.path, row.path);
            if (data != nullptr)
                fclose(data);
        }
        fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    ExpectChildPassed(child, "the checks in the child");
}

// The stream ends where the file ended at the open, whatever is written to it later; it can be
// sought within that.
TEST(RegularFile, TheStreamEndsAtTheSizeTheFileHadWhenOpened)
{
    WriteBytes("growing", "0123456789");
    RegularFileOpen outcome;
    FILE* file = OpenRegularFile("growing", &outcome);
    ASSERT_NE(file, nullptr);
    WriteBytes("growing", "abcdef", "ab");
    char buffer[64];
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, file), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_TRUE(feof(file));
    EXPECT_EQ(fseek(file, -4, SEEK_END), 0);
    EXPECT_EQ(ftell(file), 6);
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, file), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(fseek(file, 2, SEEK_SET), 0);
    EXPECT_EQ(fgetc(file), '2');
    EXPECT_NE(fseek(file, -1, SEEK_SET), 0);
    EXPECT_FALSE(ferror(file));
    fclose(file);
}

namespace {

// Puts a FIFO where the opener is about to open a regular file, after its look found one.
void SwapInFifo(const char* path)
{
    unlink(path);
    MakeFifo(path);
}

} // namespace

// The look before the open sees a regular file; a FIFO put there in that moment is still never
// waited for: the open does not wait for a writer, and the opened node is looked at again.
TEST(RegularFile, AFifoSwappedInBeforeTheOpenIsNotWaitedFor)
{
    WriteBytes("swapped", "bytes");
    RunInChildWithAlarm("the open of a file swapped for a FIFO", 10, [] {
        SetRegularFileOpenHook(SwapInFifo);
        RegularFileOpen outcome = RegularFileOpen::OPENED;
        const char* special = nullptr;
        FILE* file = OpenRegularFile("swapped", &outcome, &special);
        SetRegularFileOpenHook(nullptr);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ((int)outcome, (int)RegularFileOpen::NOT_REGULAR);
        // What is said is what the open found, not what the look before it saw.
        EXPECT_STREQ(special, "a FIFO");
        struct stat status;
        EXPECT_TRUE(stat("swapped", &status) == 0 && S_ISFIFO(status.st_mode)) << "the swap did not happen";
    });
}

// Game data that is a device, a FIFO or a socket is said in one line naming it, once a run; a
// missing file or a folder is left to its caller to say. Run in a child that an alarm ends.
TEST(RegularFile, DataOfAnotherKindIsSaidOnceNamingIt)
{
    mkdir("said", 0755);
    mkdir("said/folder", 0755);
    ASSERT_TRUE(MakeFifo("said/fifo"));
    ASSERT_TRUE(MakeFifo("said/quiet"));
    ASSERT_TRUE(MakeSocketFile("said/socket"));
    RunInChildWithAlarm("the opens of game data of other kinds", 20, [] {
        // The quiet look says nothing; the file is still said at its first open after it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(DataFileExistsQuietly("said/Quiet"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::CaptureStderr();
        EXPECT_EQ(OpenDataFile("said/quiet", "rb"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "said/quiet: a FIFO, not a regular file; not read\n");

        const bool devices = MakeDevicesInPrivateFolder("said/devices");
        const struct {
            const char* spelled;
            const char* line;
        } rows[] = {
            { "SAID/Fifo", "said/fifo: a FIFO, not a regular file; not read\n" },
            { "said/socket", "said/socket: a socket, not a regular file; not read\n" },
            { "said/devices/zero", "said/devices/zero: a device, not a regular file; not read\n" },
            { "said/missing", "" },
            { "said/folder", "" },
        };
        for (const auto& row : rows) {
            if (!devices && std::string(row.spelled).find("devices") != std::string::npos)
                continue;
            testing::internal::CaptureStderr();
            EXPECT_EQ(OpenDataFile(row.spelled, "rb"), nullptr) << row.spelled;
            EXPECT_EQ(DataFileExists(row.spelled), 0) << row.spelled;
            size_t size = 0;
            EXPECT_EQ(ReadWholeDataFile(row.spelled, 100, &size), nullptr) << row.spelled;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line) << row.spelled;
        }
    });
}

// A whole file comes with a zero byte after it; one larger than the limit is not read.
TEST(RegularFile, WholeDataFileIsReadUpToItsLimit)
{
    WriteBytes("whole", "0123456789");
    size_t size = 0;
    unsigned char* bytes = ReadWholeDataFile("WHOLE", 10, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::string((const char*)bytes), "0123456789");
    free(bytes);
    EXPECT_EQ(ReadWholeDataFile("whole", 9, &size), nullptr);
    WriteBytes("empty", "");
    bytes = ReadWholeDataFile("empty", 9, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bytes[0], 0);
    free(bytes);
}
