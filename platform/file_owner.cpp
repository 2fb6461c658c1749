#include "platform/file_owner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_owner_access.h"

namespace {

// Gives the entry open at descriptor its owner and group unless it has them already; a refusal
// (a file system without Unix owners) is said, and the entry stays as it was made.
void ChangeOwner(int descriptor, uid_t uid, gid_t gid, const std::string& name)
{
    struct stat status;
    if (fstat(descriptor, &status) == 0 && status.st_uid == uid && status.st_gid == gid)
        return;
    if (fchown(descriptor, uid, gid) != 0)
        fprintf(stderr, "%s: stays root's, not given to user %lu (group %lu): %s\n", name.c_str(), (unsigned long)uid,
            (unsigned long)gid, strerror(errno));
}

std::string FolderHolding(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
}

} // namespace

void KeepReplacedOwner(int descriptor, uid_t uid, gid_t gid, const std::string& name)
{
    if (geteuid() == 0 && !ActingAsFolderOwner())
        ChangeOwner(descriptor, uid, gid, name);
}

void GiveToFolderOwner(const std::string& path, int descriptor, const std::string& name)
{
    // A thread acting as the folder's owner made the entry as that user already.
    struct stat folder;
    if (geteuid() != 0 || ActingAsFolderOwner() || stat(FolderHolding(path).c_str(), &folder) != 0 ||
        folder.st_uid == geteuid())
        return;
    if (descriptor >= 0) {
        ChangeOwner(descriptor, folder.st_uid, folder.st_gid, name);
        return;
    }
    // A folder just made: the owner goes to what is open, never by path, so that a link or
    // another entry the folder's owner swaps in meanwhile is never given away or followed.
    const int made = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0) {
        fprintf(stderr, "%s: stays root's, not given to user %lu (group %lu): %s\n", name.c_str(),
            (unsigned long)folder.st_uid, (unsigned long)folder.st_gid,
            errno == ELOOP || errno == ENOTDIR ? "a link or a file is there now" : strerror(errno));
        return;
    }
    ChangeOwner(made, folder.st_uid, folder.st_gid, name);
    close(made);
}
