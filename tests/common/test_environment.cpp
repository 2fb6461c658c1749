// Linked into every test program: the settings a test run needs, built in so that they hold
// however the program is started (ctest, by hand, under a debugger).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

void RemoveTree(const std::string& folder) { nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Headless by default: SDL's offscreen video driver and its dummy audio device, and the software
// renderer rasterising on the drawing thread. Its rasteriser threads hand each frame's fence back
// unsafely: the drawing thread may take the fence for signalled and free it while the last
// rasteriser is still unlocking the fence's mutex, a write into freed heap that only a preempted
// rasteriser on a busy machine lets happen. A variable already set by the caller wins.
struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LP_NUM_THREADS", "0", 0);
        EnterOwnFolder();
    }

    ~TestEnvironment()
    {
        if (ownFolder.empty() || chdir(parentFolder.c_str()) != 0) return;
        RemoveTree(ownFolder);
    }

    // Tests of one program run side by side, each in its own process; files a test writes by a
    // relative name would collide. Each process works in a fresh folder of its own, removed at exit.
    void EnterOwnFolder()
    {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return;
        char name[] = "run-XXXXXX";
        if (!mkdtemp(name)) return;
        if (chdir(name) != 0) return;
        parentFolder = cwd;
        ownFolder = parentFolder + "/" + name;
    }

    std::string parentFolder;
    std::string ownFolder;
};
const TestEnvironment g_TestEnvironment;

// When one process runs many tests (the whole program, a filter, shuffled), each test still
// starts in an empty folder of its own, as it does alone in a process: the files one test
// writes are never what another finds, and a test that changes or removes its working folder
// leaves the next one a sound one.
struct FolderPerTest : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override
    {
        if (g_TestEnvironment.ownFolder.empty()) return;
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        testFolder = g_TestEnvironment.ownFolder + "/" + name;
        RemoveTree(testFolder);
        if (mkdir(testFolder.c_str(), 0755) != 0 || chdir(testFolder.c_str()) != 0) {
            fprintf(stderr, "test environment: cannot enter %s\n", testFolder.c_str());
            testFolder.clear();
        }
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        if (testFolder.empty()) return;
        if (chdir(g_TestEnvironment.ownFolder.c_str()) == 0) RemoveTree(testFolder);
        testFolder.clear();
    }

    std::string testFolder;
};
const bool g_FolderPerTestListed =
    (testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest), true);

} // namespace

// Leaks inside the system's graphics, windowing and font libraries are not ours to fix.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX\n"
           "leak:libEGL\n"
           "leak:libGL.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libfontconfig\n";
}

// The leak checker keeps the dynamic TLS blocks of the graphics libraries in its roots by
// guessing, at each __tls_get_addr, where the C library's header of the block lies; with this C
// library it may read that header from the heap bytes before the block and take them for a range
// (then it crashes scanning it at exit, depending on how the heap happens to be laid out). Those
// blocks belong to libraries whose leaks are suppressed above, so the leak checker leaves
// __tls_get_addr alone.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
