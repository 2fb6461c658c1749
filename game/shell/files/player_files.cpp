#include "game/shell/files/player_files.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "game/shell/files/save_folders.h"
#include "platform/saved_file.h"

namespace {

// The files found unreadable in this run, as their callers name them.
std::set<std::string> s_Unreadable;

void KeepUnreadable(const char* path, int error)
{
    fprintf(stderr, "%s: cannot be read: %s; defaults used, the file is left as it is\n", path,
        strerror(error != 0 ? error : EIO));
    s_Unreadable.insert(path);
}

} // namespace

FILE* OpenPlayerFile(const char* path, bool* missing)
{
    if (missing != nullptr)
        *missing = false;
    FILE* file = fopen(path, "rb");
    if (file != nullptr)
        return file;
    const int error = errno;
    if (PlayerFileMissing(path)) {
        if (missing != nullptr)
            *missing = true;
    } else {
        KeepUnreadable(path, error);
    }
    return nullptr;
}

bool ClosePlayerFile(FILE* file, const char* path)
{
    const bool failed = ferror(file) != 0;
    const int error = errno;
    fclose(file);
    if (failed)
        KeepUnreadable(path, error);
    return !failed;
}

bool PlayerFileMissing(const char* path) { return SavedFileMissing(path); }

void SavePlayerFile(const char* path, const void* bytes, size_t size)
{
    if (SaveFolderRefuses(path))
        return;
    if (s_Unreadable.count(path) != 0) {
        fprintf(stderr, "%s: not saved: it could not be read\n", path);
        return;
    }
    SaveWholeFile(path, bytes, size);
}

void ForgetUnreadablePlayerFiles() { s_Unreadable.clear(); }
