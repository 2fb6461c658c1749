// Nodes that are not regular files, for the tests of what reads and saves do with them: a FIFO,
// a socket and, where the test may make devices, character devices of its own. Devices are only
// made on a tmpfs mounted in a private mount namespace of a child process, so nothing done to
// them (a save that replaced one) can reach the machine's /dev.
#pragma once

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <sched.h>
#include <linux/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A FIFO at path (no writer ever opens it: an open for reading that waits would wait forever).
inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }

// A socket node at path, bound to nothing (made by mknod: the socket headers would clash with the
// programs' own Windows socket layer in a batched compile).
inline bool MakeSocketFile(const std::string& path) { return mknod(path.c_str(), S_IFSOCK | 0666, 0) == 0; }

// In a child process that ends with the test: enters a mount namespace of its own, mounts a
// tmpfs at folder (created when missing, open to every user) and makes in it "zero" and "null",
// devices that read as zeros without end and as empty. False, with nothing mounted, where the
// process may not (not root, or no namespaces): the caller's device cases are then left out.
inline bool MakeDevicesInPrivateFolder(const std::string& folder)
{
    // mount(2) by its system call: <sys/mount.h> brings ioctl names that clash with the programs'
    // own Windows socket layer in a batched compile.
    if (unshare(CLONE_NEWNS) != 0 ||
        syscall(SYS_mount, nullptr, "/", nullptr, (unsigned long)(MS_REC | MS_PRIVATE), nullptr) != 0)
        return false;
    mkdir(folder.c_str(), 0755);
    if (syscall(SYS_mount, "tmpfs", folder.c_str(), "tmpfs", (unsigned long)MS_NOSUID, "mode=0755") != 0)
        return false;
    return mknod((folder + "/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 &&
        mknod((folder + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Waits for a child that ran checks and ended with _exit(HasFailure() ? 1 : 0): the test fails
// when it ended otherwise, saying how (a signal: a read that hung past its alarm, or a crash).
inline void ExpectChildPassed(pid_t child, const std::string& what)
{
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? what + " were ended by signal " + std::to_string(WTERMSIG(status))
                                : what + " failed (above)");
}

// Runs checks in a child process that an alarm ends after `seconds`, so that a check that waits
// for good fails the test instead of holding it; the test fails when the checks failed or the
// child ended otherwise.
template <typename Checks>
void RunInChildWithAlarm(const std::string& what, unsigned seconds, Checks checks)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(seconds);
        checks();
        fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    ExpectChildPassed(child, what);
}
