#include "game/shell/files/player_files.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "game/shell/files/save_folders.h"
#include "platform/regular_file.h"
#include "platform/saved_file.h"

namespace {

// The files kept in this run, as their callers name them, with why their saves are refused.
std::map<std::string, const char*> s_Kept;

void KeepUnreadable(const char* path, int error)
{
    fprintf(stderr, "%s: cannot be read: %s; defaults used, the file is left as it is\n", path,
        strerror(error != 0 ? error : EIO));
    s_Kept.emplace(path, "it could not be read");
}

// A device, FIFO or socket is neither read (it could feed the reader forever or hold it) nor
// replaced by a plain file.
void KeepNotRegular(const char* path)
{
    fprintf(stderr, "%s: not a regular file; defaults used, it is left as it is\n", path);
    s_Kept.emplace(path, "it is not a regular file");
}

} // namespace

FILE* OpenPlayerFile(const char* path, bool* missing)
{
    if (missing != nullptr)
        *missing = false;
    RegularFileOpen outcome;
    FILE* file = OpenRegularFile(path, &outcome);
    if (outcome == RegularFileOpen::MISSING && missing != nullptr)
        *missing = true;
    else if (outcome == RegularFileOpen::NOT_REGULAR)
        KeepNotRegular(path);
    else if (outcome == RegularFileOpen::FAILED)
        KeepUnreadable(path, errno);
    return file;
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
    // A file kept for the run is said for itself: the folder its link ends in (where a device
    // may live) is no concern of the save's.
    const auto kept = s_Kept.find(path);
    if (kept != s_Kept.end()) {
        fprintf(stderr, "%s: not saved: %s\n", path, kept->second);
        return;
    }
    if (SaveFolderRefuses(path))
        return;
    SaveWholeFile(path, bytes, size);
}

void ForgetUnreadablePlayerFiles() { s_Kept.clear(); }
