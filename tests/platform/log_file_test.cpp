#include "platform/log_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"
#include "tests/common/special_files.h"

namespace {

std::string ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void AddLine(const char* path, bool fresh, const char* line)
{
    FILE* log = OpenLogFile(path, fresh);
    ASSERT_NE(log, nullptr) << path;
    fputs(line, log);
    fclose(log);
}

} // namespace

// A fresh log starts empty, later lines are added behind the earlier ones.
TEST(LogFile, FreshEmptiesThenLinesAreAdded)
{
    AddLine("run.log", true, "first\n");
    AddLine("run.log", false, "second\n");
    EXPECT_EQ(ReadAll("run.log"), "first\nsecond\n");
    AddLine("run.log", true, "again\n");
    EXPECT_EQ(ReadAll("run.log"), "again\n");
}

// A FIFO or a socket where the log goes is left alone, at once: an open for writing would wait
// for the FIFO's reader. Run in a child that an alarm ends.
TEST(LogFile, ANodeOfAnotherKindIsLeftAloneWithoutWaiting)
{
    ASSERT_TRUE(MakeFifo("fifo.log"));
    ASSERT_TRUE(MakeSocketFile("socket.log"));
    mkdir("folder.log", 0755);
    RunInChildWithAlarm("the opens of logs of other kinds", 10, [] {
        for (const char* path : { "fifo.log", "socket.log" }) {
            for (const bool fresh : { true, false }) {
                errno = 0;
                EXPECT_EQ(OpenLogFile(path, fresh), nullptr) << path;
                EXPECT_EQ(errno, EINVAL) << path;
            }
        }
        EXPECT_EQ(OpenLogFile("folder.log", false), nullptr);
        EXPECT_EQ(errno, EISDIR);
    });
    struct stat status;
    EXPECT_TRUE(stat("fifo.log", &status) == 0 && S_ISFIFO(status.st_mode));
}

namespace {

// Puts a FIFO where the log opener is about to open, after its look found a regular file.
void SwapLogForFifo(const char* path)
{
    unlink(path);
    MakeFifo(path);
}

} // namespace

// The look before the open sees a regular file; a FIFO without a reader put there in that moment
// is still never waited for: the open does not wait, and the opened node is looked at again.
TEST(LogFile, AFifoSwappedInBeforeTheOpenIsNotWaitedFor)
{
    AddLine("swapped.log", true, "first\n");
    RunInChildWithAlarm("the open of a log swapped for a FIFO", 10, [] {
        SetRegularFileOpenHook(SwapLogForFifo);
        FILE* log = OpenLogFile("swapped.log", false);
        SetRegularFileOpenHook(nullptr);
        EXPECT_EQ(log, nullptr);
        struct stat status;
        EXPECT_TRUE(stat("swapped.log", &status) == 0 && S_ISFIFO(status.st_mode)) << "the swap did not happen";
    });
}
