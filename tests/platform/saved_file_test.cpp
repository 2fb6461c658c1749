#include "platform/saved_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/directories.h"
#include "platform/file_owner.h"
#include "tests/common/special_files.h"

namespace {

void WriteTextTo(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text.c_str(), file);
    fclose(file);
}

std::string TextOf(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return "<missing>";
    for (int c; (c = fgetc(file)) != EOF;)
        text += (char)c;
    fclose(file);
    return text;
}

bool Save(const std::string& path, const std::string& text)
{
    SavedFile save;
    FILE* file = SavedFileBegin(&save, path.c_str());
    if (!file)
        return false;
    fputs(text.c_str(), file);
    return SavedFileCommit(&save) == 1;
}

// A folder in /tmp that every user may pass through, as the folders above a player's home are
// (the test's own folder is root's alone); removed with what it holds.
struct PassableFolder {
    std::string path;
    PassableFolder()
    {
        char name[] = "/tmp/ruvex-owners-XXXXXX";
        if (mkdtemp(name) != nullptr && chmod(name, 0755) == 0)
            path = name;
    }
    ~PassableFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A child process that waits until the end of the test.
struct LiveChild {
    pid_t pid = fork();
    LiveChild()
    {
        if (pid == 0) {
            pause();
            _exit(0);
        }
    }
    ~LiveChild()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// The id of a process that has ended and been reaped.
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::string Temporary(const std::string& target, long pid, const std::string& count = "1")
{
    return target + ".ruvex-" + std::to_string(pid) + "-" + count + ".tmp";
}

// The unmarked name of earlier versions' temporaries, which a player's own file may bear too.
std::string UnmarkedTemporary(const std::string& target, long pid, const std::string& count = "1")
{
    return target + "." + std::to_string(pid) + "-" + count + ".tmp";
}

// Sets the file's times (a link's own) to `age` seconds ago.
void DateBack(const std::string& path, long age)
{
    const timespec then = { time(nullptr) - age, 0 };
    const timespec times[2] = { then, then };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// How many names in the folder end in ".tmp".
int TemporariesIn(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    for (const dirent* entry; dir && (entry = readdir(dir));) {
        const std::string name = entry->d_name;
        count += name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 ? 1 : 0;
    }
    if (dir)
        closedir(dir);
    return count;
}

bool s_FailFchmod = false;

} // namespace

// fchmod as the system has it, or failing with EPERM while s_FailFchmod is set: the saves
// linked into this program call this one.
extern "C" int fchmod(int descriptor, mode_t mode) noexcept
{
    if (s_FailFchmod) {
        errno = EPERM;
        return -1;
    }
    return (int)syscall(SYS_fchmod, descriptor, mode);
}

TEST(SavedFile, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheUmasks)
{
    mkdir("modes", 0755);
    const mode_t oldMask = umask(022);
    for (const mode_t mode : { 0600, 0640, 0666, 0604 }) {
        const std::string path = "modes/kept" + std::to_string(mode);
        WriteTextTo(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(Save(path, "new")) << std::oct << mode;
        EXPECT_EQ(TextOf(path), "new");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
    for (const mode_t mask : { 022, 077 }) {
        umask(mask);
        const std::string path = "modes/new" + std::to_string(mask);
        ASSERT_TRUE(Save(path, "new"));
        EXPECT_EQ(ModeOf(path), 0666 & ~mask) << std::oct << mask;
    }
    umask(oldMask);
}

// A file or a link already at the temporary's name is never opened: the save takes the next
// name and leaves it, and what a link points at, as they were.
TEST(SavedFile, TheTemporaryIsAlwaysANewFile)
{
    mkdir("exclusive", 0755);
    const std::string target = "exclusive/config.txt", victim = "exclusive/victim.txt";
    WriteTextTo(target, "old");
    WriteTextTo(victim, "victim");
    SavedFile probe;
    ASSERT_NE(SavedFileBegin(&probe, target.c_str()), nullptr);
    const std::string probeName = probe.tempPath;
    SavedFileAbort(&probe);
    const size_t dash = probeName.rfind('-');
    const int next = std::stoi(probeName.substr(dash + 1));
    const std::string link = Temporary(target, getpid(), std::to_string(next + 1));
    const std::string planted = Temporary(target, getpid(), std::to_string(next + 2));
    ASSERT_EQ(symlink("victim.txt", link.c_str()), 0);
    WriteTextTo(planted, "planted");

    ASSERT_TRUE(Save(target, "new"));
    EXPECT_EQ(TextOf(target), "new");
    struct stat status;
    ASSERT_EQ(lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << "the target became a link";
    EXPECT_EQ(TextOf(victim), "victim") << "the save wrote through the planted link";
    EXPECT_EQ(TextOf(planted), "planted");
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// Only "<name>.ruvex-<pid>-<count>.tmp" of a listed name whose process is gone and that is an
// hour old is removed: a save in another PID namespace, or on another machine sharing the
// folder, looks gone too, and its young temporary must stay for its rename. The unmarked
// "<name>.<pid>-<count>.tmp" of earlier versions stays: a player's dated copy reads the same.
TEST(SavedFile, StaleTemporariesOfEndedProcessesAreRemoved)
{
    mkdir("stale", 0755);
    const pid_t ended = EndedProcess();
    const LiveChild child;
    const pid_t alive = child.pid;
    ASSERT_GT(alive, 0);
    const long old = SAVE_TEMPORARY_STALE_SECONDS + 60;
    const struct {
        std::string name;
        long age;
        bool removed;
    } files[] = {
        { Temporary("config.txt", ended), old, true },
        { Temporary("config.txt", ended, "12"), old, true },
        { Temporary("HighScores.DAT", ended), old, true },
        { Temporary("level one.niv", ended), old, true },
        { UnmarkedTemporary("config.txt", ended), old, false },
        { UnmarkedTemporary("highscores.dat", ended, "7"), old, false },
        { "highscores.dat.2023-12.tmp", old, false },
        { UnmarkedTemporary("config.txt", alive), old, false },
        { "config.txt.ruvex" + std::to_string(ended) + "-1.tmp", old, false },
        { "config.txt.ruvex-" + std::to_string(ended) + ".tmp", old, false },
        { "config.txt.other-" + std::to_string(ended) + "-1.tmp", old, false },
        { ".ruvex-" + std::to_string(ended) + "-1.tmp", old, false },
        { Temporary("config.txt", ended, "20"), 0, false },
        { Temporary("config.txt", ended, "21"), SAVE_TEMPORARY_STALE_SECONDS - 60, false },
        { Temporary("config.txt", ended, "22"), -3600, false },
        { Temporary("config.txt", getpid()), old, false },
        { Temporary("config.txt", alive), old, false },
        { Temporary("notes.txt", ended), old, false },
        { Temporary("config.txt.bak", ended), old, false },
        { "config.txt." + std::to_string(ended) + ".tmp", old, false },
        { "config.txt." + std::to_string(ended) + "-x.tmp", old, false },
        { "config.txt." + std::to_string(ended) + "-1.tmp.old", old, false },
        { "config.txt.0-1.tmp", old, false },
        { "config.txt.-1.tmp", old, false },
        { "." + std::to_string(ended) + "-1.tmp", old, false },
        { "config.txt", old, false },
    };
    for (const auto& file : files) {
        WriteTextTo("stale/" + file.name, "x");
        DateBack("stale/" + file.name, file.age);
    }
    const std::string folderName = Temporary("config.txt", ended, "2");
    const std::string linkName = Temporary("config.txt", ended, "3");
    ASSERT_EQ(mkdir(("stale/" + folderName).c_str(), 0755), 0);
    ASSERT_EQ(symlink("config.txt", ("stale/" + linkName).c_str()), 0);
    DateBack("stale/" + folderName, old);
    DateBack("stale/" + linkName, old);

    EXPECT_EQ(RemoveStaleSaveTemporaries("stale", { "config.txt", "highscores.dat", "*.niv" }), 4);
    for (const auto& file : files)
        EXPECT_EQ(access(("stale/" + file.name).c_str(), F_OK) != 0, file.removed)
            << file.name << ", " << file.age << " s old";
    EXPECT_EQ(access(("stale/" + folderName).c_str(), F_OK), 0) << "a folder is left";
    struct stat status;
    EXPECT_EQ(lstat(("stale/" + linkName).c_str(), &status), 0) << "a link is left";
    EXPECT_EQ(RemoveStaleSaveTemporaries("no_such_folder", { "*" }), 0);
}

// Beside the end of a player file's link the start removes the game's own stale temporaries of
// that file; a link that ends at a FIFO (or a device) is never saved over, so its folder is not
// looked through at all, however its names read.
TEST(SavedFile, StaleTemporariesBesideALinksEndAreRemovedOnlyBesideARegularFile)
{
    mkdir("ends", 0755);
    const pid_t ended = EndedProcess();
    const long old = SAVE_TEMPORARY_STALE_SECONDS + 60;
    WriteTextTo("ends/scores", "x");
    ASSERT_TRUE(MakeFifo("ends/pipe"));
    ASSERT_EQ(symlink("ends/scores", "scores-link"), 0);
    ASSERT_EQ(symlink("ends/pipe", "pipe-link"), 0);
    for (const std::string& name : { Temporary("ends/scores", ended), Temporary("ends/pipe", ended) }) {
        WriteTextTo(name, "x");
        DateBack(name, old);
    }
    EXPECT_EQ(RemoveStaleSaveTemporariesOf("scores-link"), 1);
    EXPECT_EQ(access(Temporary("ends/scores", ended).c_str(), F_OK), -1) << "beside a regular file";
    EXPECT_EQ(RemoveStaleSaveTemporariesOf("pipe-link"), 0);
    EXPECT_EQ(access(Temporary("ends/pipe", ended).c_str(), F_OK), 0) << "beside a FIFO";
}

// A saved file that is a symbolic link (settings kept in a dotfiles folder) stays a link: the
// file at the end of its chain takes the save, with the temporary beside it. A link whose end
// is missing creates that end when its folder exists; a chain without an end or a missing folder
// fails, and every link stays as it was.
TEST(SavedFile, ALinkIsKeptAndTheFileItEndsAtIsSaved)
{
    const struct {
        const char* what;
        // Name in saves/ and what the link holds, a leading @ standing for the case's folder.
        std::vector<std::pair<std::string, std::string>> links;
        const char* end; // the file that takes the save, in the case's folder; null: the save fails
        int error;
    } cases[] = {
        { "a relative link", { { "config.txt", "../dotfiles/config.txt" } }, "dotfiles/config.txt", 0 },
        { "a chain of an absolute and a relative link",
            { { "config.txt", "@/saves/middle" }, { "middle", "../dotfiles/config.txt" } }, "dotfiles/config.txt", 0 },
        { "a link beside its file", { { "config.txt", "real.txt" } }, "saves/real.txt", 0 },
        { "a link to a missing file", { { "config.txt", "../dotfiles/new.txt" } }, "dotfiles/new.txt", 0 },
        { "a link into a missing folder", { { "config.txt", "../nowhere/config.txt" } }, nullptr, ENOENT },
        { "a loop", { { "config.txt", "other" }, { "other", "config.txt" } }, nullptr, ELOOP },
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const auto& c : cases) {
        const std::string root = std::string(cwd) + "/links" + std::to_string(&c - cases);
        for (const std::string& folder : { root, root + "/saves", root + "/dotfiles" })
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
        WriteTextTo(root + "/dotfiles/config.txt", "old");
        WriteTextTo(root + "/saves/real.txt", "old");
        ASSERT_EQ(chmod((root + "/dotfiles/config.txt").c_str(), 0600), 0);
        for (const auto& link : c.links) {
            const std::string held = link.second[0] == '@' ? root + link.second.substr(1) : link.second;
            ASSERT_EQ(symlink(held.c_str(), (root + "/saves/" + link.first).c_str()), 0) << c.what;
        }
        const std::string path = root + "/saves/config.txt";

        errno = 0;
        const bool saved = Save(path, "new");
        const int error = errno;
        EXPECT_EQ(saved, c.end != nullptr) << c.what;
        if (c.end) {
            EXPECT_EQ(TextOf(root + "/" + c.end), "new") << c.what;
            if (std::string(c.end) == "dotfiles/config.txt") {
                EXPECT_EQ(ModeOf(root + "/" + c.end), 0600u) << c.what;
            }
        } else {
            EXPECT_EQ(error, c.error) << c.what;
        }
        for (const auto& link : c.links) {
            char held[4096];
            const ssize_t length = readlink((root + "/saves/" + link.first).c_str(), held, sizeof held);
            const std::string expected = link.second[0] == '@' ? root + link.second.substr(1) : link.second;
            EXPECT_EQ(std::string(held, length > 0 ? (size_t)length : 0), expected) << c.what << ": " << link.first;
        }
        EXPECT_EQ(TemporariesIn(root + "/saves") + TemporariesIn(root + "/dotfiles"), 0) << c.what;
    }
}

// A replaced file whose permissions cannot be set on the temporary (a folder without Unix modes
// refuses fchmod) is still saved, never more open than it was: with its mode past the umask. That
// is said only when the mode differs, with both modes, once a folder.
TEST(SavedFile, PermissionsThatCannotBeSetStillSave)
{
    const struct {
        const char* folder;
        mode_t mask, mode;
        const char* said; // after "<file>: ", or empty for nothing
    } cases[] = {
        { "fchmod_same", 022, 0640, "" },
        { "fchmod_same", 022, 0600, "" },
        { "fchmod_same", 027, 0640, "" },
        { "fchmod_narrowed", 022, 0666, "saved with permissions 644, not 666" },
        { "fchmod_narrowed", 077, 0640, "" }, // said for this folder already
        { "fchmod_other", 027, 0664, "saved with permissions 640, not 664" },
    };
    for (const auto& c : cases) {
        mkdir(c.folder, 0755);
        const std::string path = std::string(c.folder) + "/config" + std::to_string(&c - cases) + ".txt";
        WriteTextTo(path, "old");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const mode_t oldMask = umask(c.mask);
        testing::internal::CaptureStderr();
        s_FailFchmod = true;
        const int saved = SaveWholeFile(path.c_str(), "new", 3);
        s_FailFchmod = false;
        umask(oldMask);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, 1) << path;
        EXPECT_EQ(TextOf(path), "new") << path;
        EXPECT_EQ(ModeOf(path), c.mode & ~c.mask) << path;
        EXPECT_EQ(said, c.said[0] ? path + ": " + c.said + ": " + strerror(EPERM) + "\n" : "") << path;
        EXPECT_EQ(TemporariesIn(c.folder), 0) << path;
    }
}

// A file its owner may not write (made read-only on purpose) is never replaced, even by root,
// whether named or reached through a link: one line says so, and the file, its mode and the link
// stay as they were.
TEST(SavedFile, AFileItsOwnerMayNotWriteIsKept)
{
    mkdir("readonly", 0755);
    for (const mode_t mode : { 0444, 0400, 0466, 0000 }) {
        const std::string path = "readonly/file" + std::to_string(mode);
        WriteTextTo(path, "RUNNER  \n0\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveWholeFile(path.c_str(), "new", 3), 0) << std::oct << mode;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": not saved: it is read-only\n");
        EXPECT_EQ(TextOf(path), "RUNNER  \n0\n") << std::oct << mode;
        EXPECT_EQ(ModeOf(path), mode);
    }
    ASSERT_EQ(symlink("file292", "readonly/link"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveWholeFile("readonly/link", "new", 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "readonly/link: not saved (it links to readonly/file292): it is read-only\n");
    struct stat status;
    ASSERT_EQ(lstat("readonly/link", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(TemporariesIn("readonly"), 0);
}

// Every failed save gives one line naming the file and why; the file stays as it was.
TEST(SavedFile, SaveWholeFileReportsAFailureInOneLine)
{
    mkdir("whole", 0755);
    WriteTextTo("whole/file", "not a folder");
    mkdir("whole/folder.txt", 0755);
    ASSERT_EQ(symlink("../nowhere/x.txt", "whole/dangling.txt"), 0);
    const struct {
        const char* path;
        const char* line;
    } cases[] = {
        { "whole/file/config.txt", "whole/file/config.txt: not saved: Not a directory\n" },
        { "whole/folder.txt", "whole/folder.txt: not saved: Is a directory\n" },
        { "whole/dangling.txt", "whole/dangling.txt: not saved (it links to whole/../nowhere/x.txt): No such file or "
                                "directory\n" },
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveWholeFile(c.path, "new", 3), 0) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    EXPECT_EQ(TemporariesIn("whole"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveWholeFile("whole/saved.txt", "new", 3), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TextOf("whole/saved.txt"), "new");
}

// A device, FIFO or socket where a save's path ends is never replaced, by root neither: one line
// says so and the node stays the node it was, named or reached through a link. The devices are
// the test's own (where it may make them), in a child's private mount namespace.
TEST(SavedFile, ANodeThatIsNotARegularFileIsNeverReplaced)
{
    mkdir("special", 0755);
    ASSERT_TRUE(MakeFifo("special/fifo"));
    ASSERT_TRUE(MakeSocketFile("special/socket"));
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        std::vector<std::pair<std::string, std::string>> nodes = { { "special/fifo", "fifo" },
            { "special/socket", "socket" } };
        if (MakeDevicesInPrivateFolder("special/devices")) {
            nodes.push_back({ "special/devices/zero", "devices/zero" });
            nodes.push_back({ "special/devices/null", "devices/null" });
        } else {
            printf("no devices of the test's own here: the device rows are left out\n");
        }
        for (const auto& node : nodes) {
            const std::string linkPath = "special/" + node.second.substr(node.second.rfind('/') + 1) + "-link";
            ASSERT_EQ(symlink(node.second.c_str(), linkPath.c_str()), 0) << linkPath;
            for (const std::string& path : { node.first, linkPath }) {
                struct stat before, after;
                ASSERT_EQ(stat(path.c_str(), &before), 0) << path;
                testing::internal::CaptureStderr();
                EXPECT_EQ(SaveWholeFile(path.c_str(), "new", 3), 0) << path;
                const std::string line = path == node.first
                    ? path + ": not saved: it is not a regular file\n"
                    : path + ": not saved (it links to " + node.first + "): it is not a regular file\n";
                EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
                ASSERT_EQ(stat(path.c_str(), &after), 0) << path;
                EXPECT_EQ(after.st_ino, before.st_ino) << path;
                EXPECT_EQ(after.st_mode, before.st_mode) << path;
                EXPECT_EQ(after.st_rdev, before.st_rdev) << path;
                ASSERT_EQ(lstat(linkPath.c_str(), &after), 0);
                EXPECT_TRUE(S_ISLNK(after.st_mode)) << linkPath;
            }
        }
        EXPECT_EQ(TemporariesIn("special"), 0);
        EXPECT_EQ(TemporariesIn("special/devices"), 0);
        fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    ExpectChildPassed(child, "the checks in the child");
}

// A file this process may not write itself is not replaced, though the folder would let a rename
// put a new file in its place: another user's file in the player's folder keeps its owner and its
// bytes, and one line says why. Making another user's file needs root.
TEST(SavedFile, AFileThisProcessMayNotWriteIsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's file needs root";
    const uid_t nobody = 65534;
    ASSERT_EQ(mkdir("others", 0755), 0);
    ASSERT_EQ(chown("others", nobody, nobody), 0);
    WriteTextTo("others/config2.txt", "OWNER  \n1\n");
    ASSERT_EQ(chmod("others/config2.txt", 0644), 0);
    struct stat before;
    ASSERT_EQ(stat("others/config2.txt", &before), 0);
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(2);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveWholeFile("others/config2.txt", "PLAYER\n0\n", 9), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "others/config2.txt: not saved: permission denied\n");
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    ExpectChildPassed(child, "the checks in the child");
    struct stat after;
    ASSERT_EQ(stat("others/config2.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(TextOf("others/config2.txt"), "OWNER  \n1\n");
    EXPECT_EQ(TemporariesIn("others"), 0);
}

// Run as root in another user's folder (sudo keeping the player's home), what a save leaves is
// owned as the user's own run would have left it: a replaced file keeps its owner and group, a new
// file or folder gets those of the folder it is made in; a file there the user may not write is
// not replaced, root's own included. In root's own folder nothing changes.
TEST(SavedFile, ARunAsRootLeavesTheFilesOfTheirOwners)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's files needs root";
    const uid_t nobody = 65534;
    const gid_t games = 60;
    struct Owner {
        uid_t uid;
        gid_t gid;
    };
    const struct {
        const char* what;
        Owner folder;
        bool replaces;
        Owner file; // of the replaced file
        Owner expected;
        bool saved;
    } cases[] = {
        { "a new file in the player's folder", { nobody, nobody }, false, {}, { nobody, nobody }, true },
        { "a replaced file of the player's", { nobody, nobody }, true, { nobody, games }, { nobody, games }, true },
        { "a replaced file of root's in the player's folder", { nobody, nobody }, true, { 0, 0 }, { 0, 0 }, false },
        { "a new file in root's folder", { 0, games }, false, {}, { 0, 0 }, true },
        { "a replaced file in root's folder", { 0, 0 }, true, { nobody, games }, { nobody, games }, true },
    };
    const PassableFolder base;
    ASSERT_FALSE(base.path.empty());
    for (const auto& c : cases) {
        const std::string folder = base.path + "/owners" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folder.uid, c.folder.gid), 0);
        const std::string file = folder + "/highscores.dat";
        if (c.replaces) {
            WriteTextTo(file, "old");
            ASSERT_EQ(chown(file.c_str(), c.file.uid, c.file.gid), 0);
            ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(Save(file, "new"), c.saved) << c.what;
        EXPECT_EQ(_mkdir((folder + "/captures").c_str()), 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        struct stat saved, made;
        ASSERT_EQ(stat(file.c_str(), &saved), 0);
        EXPECT_EQ(saved.st_uid, c.expected.uid) << c.what;
        EXPECT_EQ(saved.st_gid, c.expected.gid) << c.what;
        if (c.replaces) {
            EXPECT_EQ(saved.st_mode & 07777, 0644u) << c.what;
        }
        ASSERT_EQ(stat((folder + "/captures").c_str(), &made), 0);
        EXPECT_EQ(made.st_uid, c.folder.uid == 0 ? 0u : c.folder.uid) << c.what << ": the new folder";
        EXPECT_EQ(made.st_gid, c.folder.uid == 0 ? 0u : c.folder.gid) << c.what << ": the new folder";
        EXPECT_EQ(TextOf(file), c.saved ? "new" : "old") << c.what;
    }
}

// Run as root in a player's folder, a save goes only where the player's own save could: a link
// the player planted to a file or folder of root's is refused in one line and leaves it as it
// was, with no temporary beside it; the player's own links still lead to the player's files.
TEST(SavedFile, ARunAsRootFollowsNoLinkOfThePlayersIntoRootsFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's files needs root";
    const uid_t nobody = 65534;
    const PassableFolder base;
    ASSERT_FALSE(base.path.empty());
    const std::string player = base.path + "/player", elsewhere = base.path + "/elsewhere",
                      roots = base.path + "/roots";
    for (const std::string& folder : { player, elsewhere, roots })
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(player.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(elsewhere.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(roots.c_str(), 0700), 0);
    WriteTextTo(roots + "/secret", "root's own\n");
    ASSERT_EQ(chmod((roots + "/secret").c_str(), 0640), 0);
    WriteTextTo(elsewhere + "/own.txt", "old");
    ASSERT_EQ(chown((elsewhere + "/own.txt").c_str(), nobody, nobody), 0);
    ASSERT_EQ(symlink((roots + "/secret").c_str(), (player + "/config.txt").c_str()), 0);
    ASSERT_EQ(symlink((roots + "/planted").c_str(), (player + "/scores.damaged").c_str()), 0);
    ASSERT_EQ(symlink(roots.c_str(), (player + "/saves").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere + "/own.txt").c_str(), (player + "/config2.txt").c_str()), 0);
    const struct {
        const char* name;
        bool saved;
        const char* said; // after "<path>: not saved", or "" when saved
    } cases[] = {
        { "config.txt", false, " (it links to ROOTS/secret): Permission denied" },
        { "scores.damaged", false, " (it links to ROOTS/planted): Permission denied" },
        { "saves/config.txt", false, ": Permission denied" },
        { "config2.txt", true, "" },
    };
    for (const auto& c : cases) {
        const std::string path = player + "/" + c.name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveWholeFile(path.c_str(), "new", 3), c.saved ? 1 : 0) << c.name;
        std::string expected = c.saved ? "" : path + ": not saved" + c.said + "\n";
        const size_t mark = expected.find("ROOTS");
        if (mark != std::string::npos)
            expected.replace(mark, 5, roots);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << c.name;
    }
    EXPECT_EQ(TextOf(roots + "/secret"), "root's own\n");
    EXPECT_EQ(TextOf(roots + "/planted"), "<missing>");
    EXPECT_EQ(TemporariesIn(roots), 0);
    EXPECT_EQ(TextOf(elsewhere + "/own.txt"), "new");
    struct stat own;
    ASSERT_EQ(lstat((player + "/config2.txt").c_str(), &own), 0);
    EXPECT_TRUE(S_ISLNK(own.st_mode)) << "the player's link was replaced";
    ASSERT_EQ(stat((elsewhere + "/own.txt").c_str(), &own), 0);
    EXPECT_EQ(own.st_uid, nobody);
}

// A folder made by root in another user's folder is given to that user through a descriptor
// opened without following a link: what stands at its name by then, if it is a link, is neither
// followed (root's folder at its end stays root's) nor changed itself, and is said in one line.
TEST(FileOwner, AFolderMadeInAnotherUsersFolderIsGivenThroughItsDescriptor)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's files needs root";
    const uid_t nobody = 65534;
    const PassableFolder base;
    ASSERT_FALSE(base.path.empty());
    const std::string player = base.path + "/player", roots = base.path + "/roots";
    ASSERT_EQ(mkdir(player.c_str(), 0755), 0);
    ASSERT_EQ(chown(player.c_str(), nobody, nobody), 0);
    ASSERT_EQ(mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((player + "/made").c_str(), 0755), 0);
    ASSERT_EQ(symlink(roots.c_str(), (player + "/swapped").c_str()), 0);
    const struct {
        const char* name;
        uid_t entry; // the owner of what is at the name (lstat)
        const char* said;
    } cases[] = {
        { "made", nobody, "" },
        { "swapped", 0, ": stays root's, not given to user 65534 (group 65534): a link or a file is there now\n" },
    };
    for (const auto& c : cases) {
        const std::string path = player + "/" + c.name;
        testing::internal::CaptureStderr();
        GiveToFolderOwner(path, -1, path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said[0] ? path + c.said : "") << c.name;
        struct stat status;
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.entry) << c.name;
    }
    struct stat target;
    ASSERT_EQ(stat(roots.c_str(), &target), 0);
    EXPECT_EQ(target.st_uid, 0u) << "the link was followed";
}
