#include "platform/file_owner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the entry its owner and group unless it has them already; a refusal (a file system
// without Unix owners) is said, and the entry stays as it was made.
void ChangeOwner(const std::string& path, int descriptor, uid_t uid, gid_t gid, const std::string& name)
{
    struct stat status;
    const int looked = descriptor >= 0 ? fstat(descriptor, &status) : lstat(path.c_str(), &status);
    if (looked == 0 && status.st_uid == uid && status.st_gid == gid)
        return;
    const int changed = descriptor >= 0 ? fchown(descriptor, uid, gid) : lchown(path.c_str(), uid, gid);
    if (changed != 0)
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
    if (geteuid() == 0)
        ChangeOwner(name, descriptor, uid, gid, name);
}

void GiveToFolderOwner(const std::string& path, int descriptor, const std::string& name)
{
    struct stat folder;
    if (geteuid() != 0 || stat(FolderHolding(path).c_str(), &folder) != 0 || folder.st_uid == geteuid())
        return;
    ChangeOwner(path, descriptor, folder.st_uid, folder.st_gid, name);
}
