/*
 * Checks Windows-style folder calls and the display adapter lookup against a real file system and
 * library table. The folder tests build their own entries with POSIX calls, then reach them
 * through backslashes and other letter case. They work relative to the current folder, which the
 * whole process shares, so a test that changes it must change it back.
 */
#include "platform/directories.h"
#include "platform/display_devices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static void Touch(const char* path)
{
    FILE* file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fputs("x", file);
    fclose(file);
}

// Collects the names in the order the search returns them, so callers can check the order as well.
// The first call already yields an entry, hence the do loop; a failed search returns an empty list
// and has no handle to close.
static std::vector<std::string> List(const char* pattern, std::vector<unsigned>* attributes = nullptr)
{
    std::vector<std::string> names;
    _finddata64i32_t found;
    const intptr_t handle = _findfirst64i32(pattern, &found);
    if (handle == -1) {
        return names;
    }
    do {
        names.push_back(found.name);
        if (attributes != nullptr) {
            attributes->push_back(found.attrib);
        }
    } while (_findnext64i32(handle, &found) == 0);
    EXPECT_EQ(_findclose(handle), 0);
    return names;
}

TEST(Directories, PatternsMatchWithoutRegardToCaseInNameOrder)
{
    // The result is ignored, since the folder may be left from an earlier run; Touch likewise
    // overwrites its files.
    mkdir("listing", 0755);
    Touch("listing/b.niv");
    Touch("listing/A.NIV");
    Touch("listing/c.txt");
    mkdir("listing/sub.niv", 0755);

    std::vector<unsigned> attributes;
    const std::vector<std::string> levels = List("LISTING\\*.niv", &attributes);
    ASSERT_EQ(levels, (std::vector<std::string>{ "A.NIV", "b.niv", "sub.niv" }));
    EXPECT_EQ(attributes[0] & _A_ARCH, (unsigned)_A_ARCH);
    EXPECT_EQ(attributes[2] & (_A_SUBDIR | _A_ARCH), (unsigned)_A_SUBDIR) << "folders have no archive bit";
    // Three files and one folder, plus the two dot entries, make six.
    EXPECT_EQ(List("listing/*.*").size(), 6u) << "every entry, with . and ..";
    EXPECT_TRUE(List("listing/*.zik").empty());
    _finddata64i32_t found;
    EXPECT_EQ(_findfirst64i32("no_such_folder/*.niv", &found), -1);
    EXPECT_EQ(_findnext64i32(-1, &found), -1);
}

TEST(Directories, MakeChangeAndReadTheCurrentFolder)
{
    mkdir("folders", 0755);
    // Removes what an earlier run left, or the first _mkdir below would fail.
    rmdir("folders/Saves");
    ASSERT_EQ(_chdir("folders"), 0);
    EXPECT_EQ(_mkdir("Saves"), 0);
    EXPECT_EQ(_mkdir("saves"), -1) << "the folder exists under another case";
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_mkdir("missing\\deeper"), -1);
    ASSERT_EQ(_chdir("SAVES"), 0);
    char current[1024];
    ASSERT_NE(_getcwd(current, sizeof(current)), nullptr);
    EXPECT_NE(strstr(current, "/folders/Saves"), nullptr) << current;
    // Two bytes can't hold this path, so the call must return null instead of a shortened path.
    char tiny[2];
    EXPECT_EQ(_getcwd(tiny, sizeof(tiny)), nullptr);
    // Climbs out of Saves and folders, back to where the test began; otherwise later tests would
    // create their files in the wrong place.
    EXPECT_EQ(_chdir("..\\.."), 0);
}

TEST(DisplayDevices, AdapterDescriptionThroughTheLibraryLookup)
{
    HMODULE user32 = LoadLibraryA("User32.DLL");
    ASSERT_NE(user32, nullptr);
    typedef BOOL (*EnumFunction)(LPCSTR, DWORD, DISPLAY_DEVICEA*, DWORD);
    const EnumFunction enumerate = (EnumFunction)(void*)GetProcAddress(user32, "EnumDisplayDevicesA");
    ASSERT_NE(enumerate, nullptr);
    DISPLAY_DEVICEA device;
    // Filling the struct with nonzero bytes makes the length check below meaningful: the
    // description has to be ended by the call itself.
    memset(&device, 0x55, sizeof(device));
    device.cb = sizeof(device);
    EXPECT_TRUE(enumerate(nullptr, 0, &device, 0));
    EXPECT_LT(strlen(device.DeviceString), sizeof(device.DeviceString));
    // Only index 0 yields an adapter, so a caller that counts upward stops here.
    EXPECT_FALSE(enumerate(nullptr, 1, &device, 0));
    EXPECT_EQ(GetProcAddress(user32, "MessageBoxA"), nullptr);
    EXPECT_EQ(LoadLibraryA("kernel32.dll"), nullptr);
    EXPECT_TRUE(FreeLibrary(user32));
}
