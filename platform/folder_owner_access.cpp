// Acting as a folder's owner: the thread's fsuid, fsgid and supplementary groups, each set by
// the system call itself (the C library's setgroups would change every thread of the process).
#include "platform/folder_owner_access.h"

#include <cerrno>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The identity this thread acts as, while an outermost ActAsFolderOwner holds it.
thread_local bool t_Acting = false;
thread_local uid_t t_ActingUser = 0;
thread_local gid_t t_SavedFsgid = 0;
thread_local std::vector<gid_t> t_SavedGroups;

bool SetThreadGroups(const std::vector<gid_t>& groups)
{
    return syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) == 0;
}

std::vector<gid_t> ThreadGroups()
{
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? (size_t)count : 0);
    if (count > 0 && getgroups(count, groups.data()) != count)
        groups.clear();
    return groups;
}

// setfsuid and setfsgid return the previous value whether or not they succeed: asked again,
// they tell the value now in force.
bool FsuidIs(uid_t uid) { return (uid_t)setfsuid(uid) == uid; }
bool FsgidIs(gid_t gid) { return (gid_t)setfsgid(gid) == gid; }

} // namespace

uid_t FolderOwnerToActAs(const std::string& path, gid_t* gid)
{
    if (gid != nullptr)
        *gid = getegid();
    if (geteuid() != 0)
        return geteuid();
    std::string walked;
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return geteuid();
        walked = cwd;
    }
    // Each entry as it is, a link included: the first folder or link of another user decides,
    // whatever lies past it (that user could have put anything there). A file of another user at
    // the path's end, in root's folder, is no folder of theirs: it is replaced as root would.
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (end > begin) {
            walked += '/';
            walked.append(path, begin, end - begin);
            struct stat status;
            if (lstat(walked.c_str(), &status) != 0)
                break;
            const bool last = path.find_first_not_of('/', end) == std::string::npos;
            if (status.st_uid != 0 && !(last && S_ISREG(status.st_mode))) {
                if (gid != nullptr)
                    *gid = status.st_gid;
                return status.st_uid;
            }
        }
        begin = end + 1;
    }
    return geteuid();
}

ActAsFolderOwner::ActAsFolderOwner(const std::string& path)
{
    if (t_Acting || geteuid() != 0)
        return;
    gid_t gid = 0;
    const uid_t uid = FolderOwnerToActAs(path, &gid);
    if (uid == 0)
        return;
    t_SavedGroups = ThreadGroups();
    t_SavedFsgid = (gid_t)setfsgid(gid);
    bool switched = FsgidIs(gid) && SetThreadGroups({ gid });
    if (switched) {
        setfsuid(uid);
        switched = FsuidIs(uid);
    }
    // A root without the capabilities to switch (a confined container) keeps root's rights.
    if (!switched) {
        setfsuid(0);
        setfsgid(t_SavedFsgid);
        SetThreadGroups(t_SavedGroups);
        return;
    }
    m_Switched = true;
    t_Acting = true;
    t_ActingUser = uid;
}

ActAsFolderOwner::~ActAsFolderOwner()
{
    if (!m_Switched)
        return;
    // errno still tells the caller why the last operation in the scope failed.
    const int error = errno;
    setfsuid(0);
    setfsgid(t_SavedFsgid);
    SetThreadGroups(t_SavedGroups);
    t_Acting = false;
    errno = error;
}

bool ActingAsFolderOwner() { return t_Acting; }

uid_t FileAccessUser() { return t_Acting ? t_ActingUser : geteuid(); }
