// Screenshots that cannot be taken as asked: a folder path longer than a cut name would keep, a
// captures folder that may not be searched, a write that fails. Each is said in one line, the
// capture returns, and nothing lands outside the folder it was asked for.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/d3d9.h"
#include "render_test_context.h"

// While set, every fwrite of the program fails as the system's does on a full disk: nothing
// written, errno ENOSPC and the stream's error flag set. Otherwise the C library's.
static std::atomic<bool> g_CaptureDiskFull { false };

extern "C" size_t fwrite(const void* __restrict data, size_t size, size_t count, FILE* __restrict stream)
{
    if (g_CaptureDiskFull) {
        stream->_flags |= _IO_ERR_SEEN;
        errno = ENOSPC;
        return 0;
    }
    using Fwrite = size_t (*)(const void*, size_t, size_t, FILE*);
    static const Fwrite real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    return real(data, size, count, stream);
}

namespace {

class CaptureFaultTest : public RenderTest {};

constexpr size_t SMALL_TGA_BYTES = 18 + 16 * 8 * 3;

// A folder of `length` bytes or a little more, made of names of 200 'c's under the current folder.
std::string MakeLongFolder(size_t length)
{
    std::string folder;
    while (folder.size() < length) {
        folder += (folder.empty() ? "" : "/") + std::string(200, 'c');
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return std::string();
    }
    return folder;
}

// Every regular file under folder, as paths below it.
void ListFiles(const std::string& folder, const std::string& below, std::vector<std::string>* files)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (lstat((folder + "/" + name).c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            ListFiles(folder + "/" + name, below + name + "/", files);
        else
            files->push_back(below + name);
    }
    closedir(dir);
}

std::vector<std::string> FilesHere()
{
    std::vector<std::string> files;
    ListFiles(".", "", &files);
    return files;
}

// Ends the test program when the work of a scope does not end in time: a search for a free name
// that never ends would otherwise hold the run until its time limit.
class EndsWithin {
public:
    EndsWithin(int seconds, const char* what)
        : m_Watch([this, seconds, what] {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (!m_Ended.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Done; })) {
                // On stdout: stderr may be going to a test's capture.
                printf("FAILED: %s did not end within %d s\n", what, seconds);
                fflush(stdout);
                _exit(1);
            }
        })
    {
    }
    ~EndsWithin()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Ended.notify_one();
        m_Watch.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_Done = false;
    std::thread m_Watch;
};

// A name is built whole, however long its folder: cut to 511 bytes it named a file in a folder
// above the one asked for, the same at every number, and the second capture searched for ever.
// One longer than a path may be is refused in one line, and nothing is written.
TEST_F(CaptureFaultTest, ALongFolderGetsWholeNamesOrOneRefusal)
{
    struct Case {
        size_t folderBytes; // the captures folder's path, made on the disk
        size_t missingTail; // bytes of folders past it that are not there (0: none)
        int captures;
    };
    const Case cases[] = { { 1001, 0, 2 }, { 600, 3600, 1 } };
    Open(16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderBytes + c.missingTail);
        const std::string made = MakeLongFolder(c.folderBytes);
        ASSERT_FALSE(made.empty()) << strerror(errno);
        std::string folder = made;
        while (folder.size() < made.size() + c.missingTail)
            folder += "/" + std::string(200, 'x');
        const std::string prefix = folder + "/screenshot";
        ASSERT_TRUE(context->BeginFrame());
        testing::internal::CaptureStderr();
        const EndsWithin watch(60, "the search for a free capture name");
        for (int i = 0; i < c.captures; ++i) {
            context->SaveScreenshotTGA(prefix.c_str());
            if (c.missingTail == 0) {
                // Checked before the next capture, which would never end after a cut name.
                struct stat written;
                ASSERT_EQ(stat((prefix + "000" + std::to_string(i) + ".tga").c_str(), &written), 0)
                    << "capture " << i << " not in its folder";
                EXPECT_EQ((size_t)written.st_size, SMALL_TGA_BYTES);
            }
        }
        const std::string said = testing::internal::GetCapturedStderr();
        context->EndFrame();
        std::vector<std::string> expected;
        if (c.missingTail == 0) {
            EXPECT_EQ(said, "");
            expected = { made + "/screenshot0000.tga", made + "/screenshot0001.tga" };
        } else {
            EXPECT_EQ(said, prefix + "0000.tga: not saved: " + strerror(ENAMETOOLONG) + "\n");
        }
        std::vector<std::string> files = FilesHere();
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, expected);
        for (const std::string& file : files)
            remove(file.c_str());
    }
}

// A captures folder that may not be searched cannot tell whether a name is taken: the search
// ends there and says so once. Taken as "there", every number was, and the game stopped
// answering. As root the folder is a player's, which root's saves there look at as the player.
TEST_F(CaptureFaultTest, ACapturesFolderThatCannotBeSearchedIsSaidOnce)
{
    ASSERT_EQ(mkdir("player", 0755), 0);
    ASSERT_EQ(mkdir("player/captures", 0755), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("player", 65534, 65534), 0);
        ASSERT_EQ(chown("player/captures", 65534, 65534), 0);
    }
    ASSERT_EQ(chmod("player/captures", 0), 0);
    Open(16, 8);
    ASSERT_TRUE(context->BeginFrame());
    testing::internal::CaptureStderr();
    {
        const EndsWithin watch(60, "the search for a free capture name");
        context->SaveScreenshotTGA("player/captures/screenshot");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        std::string("player/captures/screenshot0000.tga: not saved: ") + strerror(EACCES) + "\n");
    context->EndFrame();
    ASSERT_EQ(chmod("player/captures", 0755), 0);
    EXPECT_EQ(FilesHere(), std::vector<std::string>());
}

// A write that fails says its own reason and the capture is not kept. The writes of a full disk
// fail without a word the stream keeps, only its error flag: the commit's flush, with nothing
// left to write, then passed, and the save said "Input/output error".
TEST_F(CaptureFaultTest, AFailedWriteSaysItsOwnReason)
{
    Open(1024, 768);
    ASSERT_TRUE(context->BeginFrame());
    testing::internal::CaptureStderr();
    g_CaptureDiskFull = true;
    context->SaveScreenshotTGA("shot");
    g_CaptureDiskFull = false;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("shot0000.tga: not saved: ") + strerror(ENOSPC) + "\n");
    context->EndFrame();
    EXPECT_EQ(FilesHere(), std::vector<std::string>()) << "neither the capture nor its temporary file";
}

// After a reset that could not run, the size asked for is larger than the back buffer: a capture
// reads only a back buffer of the size it records, so nothing is read past it and nothing saved.
TEST_F(CaptureFaultTest, ABackBufferSmallerThanTheRecordedSizeIsNotCaptured)
{
    Open(16, 8);
    SimulateDeviceLost(context->device, 5);
    ASSERT_EQ(context->InitDevice(64, 48, 0), 0);
    ASSERT_EQ(context->width, 64);
    context->SaveScreenshotTGA("small");
    Image image = {};
    context->CaptureToImage(&image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(FilesHere(), std::vector<std::string>());
}

// A name with something at it counts as taken however it reads: a FIFO there is looked at, not
// opened, which would wait for a writer that never comes.
TEST(CaptureNames, AFifoAtANameIsThereWithoutWaiting)
{
    ASSERT_EQ(mkfifo("pipe0000.tga", 0644), 0);
    {
        const EndsWithin watch(60, "the look at a FIFO");
        EXPECT_EQ(TestFileExists("pipe0000.tga"), 1);
    }
    EXPECT_EQ(TestFileExists("pipe0001.tga"), 0);
    remove("pipe0000.tga");
}

} // namespace
