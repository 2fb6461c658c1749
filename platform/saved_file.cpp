// Atomic file saves over POSIX: a temporary file of this process, fsync, rename, fsync of the
// folder.
#include "platform/saved_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_owner.h"
#include "platform/folder_owner_access.h"

namespace {

bool s_Sync = true;

// A name taken at the temporary's place (a leftover of a process that had the same id, or a
// planted link) is passed over for the next count, a few times at most.
constexpr int TEMPORARY_NAME_TRIES = 8;

// The links followed from a saved file to the file it stands for, as many as the system follows
// in one path.
constexpr int LINK_HOPS = 40;

// Two saves of one file, by two running copies of the program or two threads of one, never
// share a temporary file: its name holds the process id and a count of this process's saves.
// The game's mark in the name tells the start's cleanup that the file is the game's own.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> s_Saves { 0 };
    return path + "." + SAVE_TEMPORARY_MARK + "-" + std::to_string((long)getpid()) + "-" +
        std::to_string(++s_Saves) + ".tmp";
}

// Reads the decimal digits of text[begin, end) into *value; false when there are none, another
// character or more than nine of them.
bool ReadDigits(const std::string& text, size_t begin, size_t end, long* value)
{
    if (begin >= end || end - begin > 9)
        return false;
    *value = 0;
    for (size_t i = begin; i < end; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// Splits "<target>.ruvex-<pid>-<n>.tmp" into the target's name and the process id.
bool ParseTemporaryName(const std::string& name, std::string* target, long* pid)
{
    static const std::string suffix = ".tmp", mark = std::string(".") + SAVE_TEMPORARY_MARK + "-";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const size_t countEnd = name.size() - suffix.size();
    const size_t dash = name.rfind('-', countEnd);
    long count = 0;
    if (dash == std::string::npos || !ReadDigits(name, dash + 1, countEnd, &count))
        return false;
    size_t pidBegin = dash;
    while (pidBegin > 0 && name[pidBegin - 1] >= '0' && name[pidBegin - 1] <= '9')
        pidBegin--;
    if (!ReadDigits(name, pidBegin, dash, pid) || *pid <= 0)
        return false;
    if (pidBegin <= mark.size() || name.compare(pidBegin - mark.size(), mark.size(), mark) != 0)
        return false;
    *target = name.substr(0, pidBegin - mark.size());
    return true;
}

// The file a save of path replaces: path itself or, when that is a symbolic link, the end of its
// chain, each relative link read from the folder that holds it. An end that does not exist is
// given as it is. False (errno ELOOP) for a chain longer than the system follows in a path.
bool FinalTarget(const std::string& path, std::string* target)
{
    *target = path;
    for (int hop = 0; hop < LINK_HOPS; hop++) {
        struct stat status;
        if (lstat(target->c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        char link[4096];
        const ssize_t length = readlink(target->c_str(), link, sizeof link);
        if (length < 0)
            return false;
        if (length == 0 || (size_t)length == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const size_t slash = target->find_last_of('/');
        const std::string next(link, (size_t)length);
        *target = next[0] == '/' || slash == std::string::npos ? next : target->substr(0, slash + 1) + next;
    }
    errno = ELOOP;
    return false;
}

// A process that exists, ours or another user's (which refuses the signal).
bool ProcessRuns(long pid) { return kill((pid_t)pid, 0) == 0 || errno == EPERM; }

// The folder that holds path ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is an entry of the folder: syncing the folder puts it on the disk. A failure leaves
// the save in place (the file itself is synced) and is reported.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 || fsync(descriptor) != 0)
        fprintf(stderr, "saved file: %s is saved, but its folder could not be synced: %s\n", path.c_str(),
            strerror(errno));
    if (descriptor >= 0)
        close(descriptor);
}

// fchmod failed on the temporary: said when the mode it was created with (narrowed by the umask)
// is not the one wanted, with both, once a folder: on a folder without Unix modes every save
// would say it again.
void ReportModeNotKept(const std::string& target, int descriptor, mode_t mode)
{
    static std::mutex s_Lock;
    static std::set<std::string> s_Folders;
    const int error = errno;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || (status.st_mode & 0777) == mode)
        return;
    const std::lock_guard<std::mutex> hold(s_Lock);
    if (s_Folders.insert(FolderOf(target)).second)
        fprintf(stderr, "%s: saved with permissions %03o, not %03o: %s\n", target.c_str(),
            (unsigned)(status.st_mode & 0777), (unsigned)mode, strerror(error));
}

} // namespace

namespace {

// The checks of a save's target and the creation of its temporary, made as the owner of the
// folder would make them (folder_owner_access.h): a link planted there leads a run as root
// nowhere that user could not go. Returns the temporary's descriptor, or -1 with errno (and
// refusal) set; *target is the replaced file's status when *replaces.
int OpenSaveTemporary(SavedFile* save, struct stat* target, bool* replaces, mode_t* mode)
{
    const ActAsFolderOwner acting(save->path);
    if (!FinalTarget(save->path, &save->target))
        return -1;
    // The replaced file keeps its permissions: the temporary is created with them (never more
    // open than the file it replaces) and set to them exactly past the umask. A new file gets
    // what fopen gives.
    const bool there = stat(save->target.c_str(), target) == 0;
    *replaces = there && S_ISREG(target->st_mode);
    *mode = *replaces ? (target->st_mode & 0777) : 0666;
    // A device, FIFO or socket is not a file a save could stand in for: a rename would put a
    // plain file in its place (/dev/null included, when root saves through a link to it).
    if (there && !*replaces && !S_ISDIR(target->st_mode)) {
        save->refusal = "it is not a regular file";
        errno = EINVAL;
        return -1;
    }
    // A file its owner may not write was made read-only on purpose: it stays as it is, whoever
    // runs the program (root could replace it).
    if (*replaces && (target->st_mode & S_IWUSR) == 0) {
        save->refusal = "it is read-only";
        errno = EACCES;
        return -1;
    }
    // Nor is a file replaced that this process may not write itself (another user's file in
    // the player's folder): the rename needs only the folder's permission.
    if (*replaces && faccessat(AT_FDCWD, save->target.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM) {
            save->refusal = "permission denied";
            errno = EACCES;
        }
        return -1;
    }
    // O_EXCL: whatever is already at the temporary's name, a link included, is never opened.
    int descriptor = -1;
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES && descriptor < 0; attempt++) {
        save->tempPath = TemporaryName(save->target);
        descriptor = open(save->tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, *mode);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    return descriptor;
}

} // namespace

FILE* SavedFileBegin(SavedFile* save, const char* path)
{
    save->path = path;
    save->file = nullptr;
    save->tempPath.clear();
    save->refusal = nullptr;
    struct stat target;
    bool replaces = false;
    mode_t mode = 0666;
    const int descriptor = OpenSaveTemporary(save, &target, &replaces, &mode);
    if (descriptor < 0)
        return nullptr;
    // Run as root in a player's folder, the file stays the player's. Given through the open
    // temporary, never by a path.
    if (replaces)
        KeepReplacedOwner(descriptor, target.st_uid, target.st_gid, save->target);
    else
        GiveToFolderOwner(save->tempPath, descriptor, save->target);
    // A folder without Unix modes (a FAT or network mount) refuses fchmod: the temporary keeps
    // the mode it was created with, which the umask can only have narrowed, and the save goes on.
    if (replaces && fchmod(descriptor, mode) != 0)
        ReportModeNotKept(save->target, descriptor, mode);
    if (!(save->file = fdopen(descriptor, "wb"))) {
        const int error = errno;
        close(descriptor);
        const ActAsFolderOwner acting(save->path);
        unlink(save->tempPath.c_str());
        errno = error;
    }
    return save->file;
}

int SavedFileCommit(SavedFile* save)
{
    if (!save->file) {
        errno = EBADF;
        return 0;
    }
    // The first step that fails gives the reason; a write error the stream kept without errno
    // is an I/O error.
    int error = 0;
    if (fflush(save->file) != 0)
        error = errno;
    else if (ferror(save->file))
        error = EIO;
    else if (s_Sync && fsync(fileno(save->file)) != 0)
        error = errno;
    if (fclose(save->file) != 0 && error == 0)
        error = errno;
    save->file = nullptr;
    const ActAsFolderOwner acting(save->path);
    if (error == 0 && rename(save->tempPath.c_str(), save->target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(save->tempPath.c_str());
        errno = error;
        return 0;
    }
    if (s_Sync)
        SyncFolderOf(save->target);
    return 1;
}

void SavedFileAbort(SavedFile* save)
{
    if (!save->file)
        return;
    // errno still tells why the write failed when the caller reports it after the abort.
    const int error = errno;
    fclose(save->file);
    save->file = nullptr;
    const ActAsFolderOwner acting(save->path);
    remove(save->tempPath.c_str());
    errno = error;
}

void ReportFailedSave(const SavedFile& save)
{
    // A failed write may leave errno unset: an I/O error, as the commit takes it.
    const char* reason = save.refusal != nullptr ? save.refusal : strerror(errno != 0 ? errno : EIO);
    if (!save.target.empty() && save.target != save.path)
        fprintf(stderr, "%s: not saved (it links to %s): %s\n", save.path.c_str(), save.target.c_str(), reason);
    else
        fprintf(stderr, "%s: not saved: %s\n", save.path.c_str(), reason);
}

int SaveWholeFile(const char* path, const void* bytes, size_t size)
{
    SavedFile save;
    FILE* file = SavedFileBegin(&save, path);
    if (file && fwrite(bytes, 1, size, file) != size) {
        SavedFileAbort(&save);
    } else if (file && SavedFileCommit(&save) == 1) {
        return 1;
    }
    ReportFailedSave(save);
    return 0;
}

int SavedFileLook(const char* path)
{
    const ActAsFolderOwner acting(path);
    struct stat status;
    if (stat(path, &status) == 0)
        return 0;
    // A file in place of a folder on the way: nothing is there, and a save says why it fails.
    return errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
}

bool SavedFileMissing(const char* path) { return SavedFileLook(path) == ENOENT; }

void SetSavedFileSync(int on) { s_Sync = on != 0; }

namespace {

// Removes from folder the stale temporaries whose target's name the test accepts; with oursOnly
// (a folder of the player's, beside the end of a link), only files of the user running the
// program. Only the game's marked names are taken: an unmarked name that reads as a temporary of
// an earlier version may as well be a file of the player's own ("scores.2023-12.tmp"), and those
// leftovers are harmless.
template <typename TargetTest>
int RemoveStaleTemporariesIn(const std::string& folder, bool oursOnly, TargetTest accepts)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const time_t now = time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        std::string target;
        long pid = 0;
        if (!ParseTemporaryName(entry->d_name, &target, &pid) || !accepts(target))
            continue;
        const std::string path = prefix + entry->d_name;
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (oursOnly && status.st_uid != FileAccessUser()) ||
            now - status.st_mtime < SAVE_TEMPORARY_STALE_SECONDS || ProcessRuns(pid))
            continue;
        if (unlink(path.c_str()) == 0)
            removed++;
    }
    closedir(dir);
    return removed;
}

} // namespace

int RemoveStaleSaveTemporaries(const std::string& folder, std::initializer_list<const char*> targetPatterns)
{
    const ActAsFolderOwner acting(folder);
    return RemoveStaleTemporariesIn(folder, false, [&](const std::string& target) {
        for (const char* pattern : targetPatterns) {
            if (fnmatch(pattern, target.c_str(), FNM_CASEFOLD) == 0)
                return true;
        }
        return false;
    });
}

int RemoveStaleSaveTemporariesOf(const std::string& path)
{
    const ActAsFolderOwner acting(path);
    std::string target;
    if (!FinalTarget(path, &target))
        return 0;
    // A device, FIFO or socket is never saved over, so none of our temporaries lies beside it
    // (and a link to /dev/zero should not send the start looking through /dev).
    struct stat status;
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return 0;
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return RemoveStaleTemporariesIn(folder, true, [&](const std::string& candidate) { return candidate == name; });
}

std::string SavedFileFolder(const char* path)
{
    const ActAsFolderOwner acting(path);
    std::string target;
    if (!FinalTarget(path, &target))
        target = path;
    return FolderOf(target);
}

namespace {

std::string UserName(uid_t uid)
{
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_name[0] != 0)
        return found->pw_name;
    return "user " + std::to_string((unsigned long)uid);
}

} // namespace

bool SavedFileOfAnotherUser(const char* path, std::string* owner, std::string* runner)
{
    const ActAsFolderOwner acting(path);
    std::string target;
    struct stat status;
    if (!FinalTarget(path, &target) || stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid == FileAccessUser() || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ||
        (errno != EACCES && errno != EPERM))
        return false;
    *owner = UserName(status.st_uid);
    *runner = UserName(FileAccessUser());
    return true;
}

int FolderWriteError(const std::string& folder)
{
    const ActAsFolderOwner acting(folder);
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    // As the process's own user and groups, as the creation of a temporary there would be.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}
