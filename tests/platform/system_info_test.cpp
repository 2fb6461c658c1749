/*
 * Checks host name, volume and document-opening calls with Windows signatures on a POSIX system.
 * The tests replace the real host name, serial number and viewer program through override
 * functions. Those settings last beyond the call, so a test clears its override or switches
 * opening off before it ends. The last test also creates real files in the working directory and
 * looks for side effects.
 */
#include "platform/shell_open.h"
#include "platform/system_info.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(SystemInfo, ComputerNameIsTheShortHostNameInCapitals)
{
    SetComputerNameOverride("build-host.example.org");
    char name[1024];
    DWORD size = sizeof(name);
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "BUILD-HOST");
    EXPECT_EQ(size, 10u);

    SetComputerNameOverride("averyveryverylonghostname");
    size = sizeof(name);
    ASSERT_TRUE(GetComputerNameA(name, &size));
    // Names are cut to 15 characters.
    EXPECT_STREQ(name, "AVERYVERYVERYLO");

    char small[4];
    size = sizeof(small);
    EXPECT_FALSE(GetComputerNameA(small, &size));
    // A buffer that is too small gets the size needed: 15 characters and the terminating zero.
    EXPECT_EQ(size, 16u);

    SetComputerNameOverride(nullptr);
    size = sizeof(name);
    EXPECT_TRUE(GetComputerNameA(name, &size));
}

TEST(SystemInfo, VolumeSerialIsStableAndOverridable)
{
    DWORD first = 0;
    // Different start values make the comparison fail if neither call writes.
    DWORD second = 1;
    ASSERT_TRUE(GetVolumeInformationA(nullptr, nullptr, 0, &first, nullptr, nullptr, nullptr, 0));
    ASSERT_TRUE(GetVolumeInformationA(nullptr, nullptr, 0, &second, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(first, second);
    SetVolumeSerialOverride(1, 0x12345678);
    ASSERT_TRUE(GetVolumeInformationA(nullptr, nullptr, 0, &first, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(first, 0x12345678u);
    SetVolumeSerialOverride(0, 0);
    EXPECT_FALSE(GetVolumeInformationA("/no/such/root", nullptr, 0, &first, nullptr, nullptr, nullptr, 0));
    // Bit 2 stands for drive C, counting A as bit 0.
    EXPECT_EQ(GetLogicalDrives(), 0x4u);
}

TEST(ShellOpen, OffUnlessEnabledAndOnlyExistingHtmlDocuments)
{
    mkdir("shell", 0755);
    // A name full of shell syntax: with no shell involved it is just a file name.
    const char* const tricky = "shell/a;touch injected $(touch injected2).html";
    FILE* file = fopen(tricky, "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    file = fopen("shell/notes.txt", "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);

    // ShellExecuteA reports failure with values up to 32.
    EXPECT_LE((intptr_t)ShellExecuteA(nullptr, "open", tricky, nullptr, nullptr, SW_SHOWNORMAL), 32);

    SetShellOpenEnabled(1);
    // The true command exits at once with success, so no viewer appears.
    SetShellOpenProgram("true");
    EXPECT_GT((intptr_t)ShellExecuteA(nullptr, "open", tricky, nullptr, nullptr, SW_SHOWNORMAL), 32);
    // The upper-case name has to find the lower-case file inside the given directory.
    EXPECT_GT((intptr_t)ShellExecuteA(nullptr, nullptr, "A;TOUCH INJECTED $(TOUCH INJECTED2).HTML", nullptr, "SHELL",
                  SW_SHOWNORMAL), 32);
    EXPECT_EQ((intptr_t)ShellExecuteA(nullptr, "open", "shell/notes.txt", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
    EXPECT_EQ((intptr_t)ShellExecuteA(nullptr, "open", "shell/missing.html", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
    EXPECT_EQ((intptr_t)ShellExecuteA(nullptr, "edit", tricky, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
    SetShellOpenProgram("/no/such/viewer");
    EXPECT_LE((intptr_t)ShellExecuteA(nullptr, "open", tricky, nullptr, nullptr, SW_SHOWNORMAL), 32);
    SetShellOpenEnabled(0);
    // Gives started programs time to run, so a late side effect is not missed by the checks below.
    sleep(1);
    EXPECT_NE(access("injected", F_OK), 0);
    EXPECT_NE(access("injected2", F_OK), 0);
}
