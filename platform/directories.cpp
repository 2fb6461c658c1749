// Directory calls over POSIX.
#include "platform/directories.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_owner.h"
#include "platform/file_paths.h"

// Carries out the C runtime's directory calls with POSIX ones and sets errno on failure. A path to
// enter, create or list goes through ResolveDataPath first, and the resolved form is what the
// system call gets. A search reads, filters and sorts the whole folder in _findfirst64i32, keeps
// the result in a heap-allocated Search and hands out its pointer as the handle. _findnext64i32
// then only walks that stored list and _findclose frees it, so each successful first call needs
// exactly one close.
static std::string WithSlashes(const char* path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

char* _getcwd(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    return getcwd(buffer, (size_t)size);
}

int _chdir(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    char resolved[4096];
    if (ResolveDataPath(path, resolved, sizeof(resolved)) < 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return chdir(resolved) == 0 ? 0 : -1;
}

int _mkdir(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    char resolved[4096];
    if (ResolveDataPath(path, resolved, sizeof(resolved)) < 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // A folder that exists under another letter case counts as existing.
    struct stat info;
    // Anything already at the resolved path ends the call here, a plain file as much as a folder.
    if (stat(resolved, &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (mkdir(resolved, 0755) != 0)
        return -1;
    GiveToFolderOwner(resolved, -1, resolved);
    return 0;
}

namespace {

// One listing in progress: entries is complete and sorted before a caller sees the handle, and
// next is the index that the following _findnext64i32 call hands out.
struct Search {
    std::vector<_finddata64i32_t> entries;
    size_t next = 0;
};

} // namespace

intptr_t _findfirst64i32(const char* pattern, _finddata64i32_t* found)
{
    if (pattern == nullptr || found == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const std::string whole = WithSlashes(pattern);
    const size_t slash = whole.rfind('/');
    std::string folder = slash == std::string::npos ? "." : whole.substr(0, slash);
    if (folder.empty()) {
        folder.assign(1, '/');
    }
    std::string wildcard = slash == std::string::npos ? whole : whole.substr(slash + 1);
    // "*.*" names every entry, with or without a dot.
    if (wildcard == "*.*") {
        wildcard = "*";
    }
    char resolvedFolder[4096];
    if (ResolveDataPath(folder.c_str(), resolvedFolder, sizeof(resolvedFolder)) < 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // errno stays opendir's: a folder not there (ENOENT), a file (ENOTDIR) or one that may not
    // be read (EACCES) are told apart by the callers that say why.
    DIR* const directory = opendir(resolvedFolder);
    if (directory == nullptr) {
        return -1;
    }
    Search* const search = new Search;
    while (const dirent* entry = readdir(directory)) {
        // Without FNM_PERIOD a leading dot is matched like any other character, so "*" also lists
        // ".", ".." and hidden names.
        if (fnmatch(wildcard.c_str(), entry->d_name, FNM_CASEFOLD) != 0) {
            continue;
        }
        _finddata64i32_t data = {};
        if (strlen(entry->d_name) >= sizeof(data.name)) {
            continue;
        }
        snprintf(data.name, sizeof(data.name), "%s", entry->d_name);
        const std::string full = std::string(resolvedFolder) + "/" + entry->d_name;
        struct stat info;
        // stat follows links, so a link to a folder is listed as a folder; a dangling link or an
        // entry deleted since readdir is skipped.
        if (stat(full.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            data.attrib = _A_SUBDIR;
        } else if (S_ISREG(info.st_mode)) {
            data.attrib = _A_ARCH;
            data.size = (_fsize_t)info.st_size;
        } else {
            continue;
        }
        if (access(full.c_str(), W_OK) != 0) {
            data.attrib |= _A_RDONLY;
        }
        data.time_create = (__time64_t)info.st_ctime;
        data.time_access = (__time64_t)info.st_atime;
        data.time_write = (__time64_t)info.st_mtime;
        search->entries.push_back(data);
    }
    closedir(directory);
    // readdir gives no fixed order. strcmp compares bytes, so "B.niv" comes before "a.niv".
    std::sort(search->entries.begin(), search->entries.end(),
        [](const _finddata64i32_t& a, const _finddata64i32_t& b) { return strcmp(a.name, b.name) < 0; });
    // An empty search is freed here because the caller gets -1 and has no handle to close.
    if (search->entries.empty()) {
        delete search;
        errno = ENOENT;
        return -1;
    }
    *found = search->entries[0];
    search->next = 1;
    return (intptr_t)search;
}

int _findnext64i32(intptr_t handle, _finddata64i32_t* found)
{
    Search* const search = (Search*)handle;
    if (handle == -1 || search == nullptr || found == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (search->next >= search->entries.size()) {
        errno = ENOENT;
        return -1;
    }
    *found = search->entries[search->next++];
    return 0;
}

int _findclose(intptr_t handle)
{
    if (handle == -1 || handle == 0) {
        errno = EINVAL;
        return -1;
    }
    delete (Search*)handle;
    return 0;
}
