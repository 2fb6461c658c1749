#include "game/shell/files/player_files.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <map>
#include <set>

#include "foundation/crc32.h"
#include "game/shell/files/save_folders.h"
#include "platform/folder_owner_access.h"
#include "platform/regular_file.h"
#include "platform/saved_file.h"

namespace {

// The files kept in this run, as their callers name them, with why their saves are refused.
std::map<std::string, const char*> s_Kept;
// The files of another user said in this run.
std::set<std::string> s_OthersSaid;
// The failed saves said in this run, as "<path>\n<why>": a file that the disk has no room for
// is said at its first save (a first run's defaults), not again at each later one.
std::set<std::string> s_FailuresSaid;

// Opened as the owner of the player's folder would open it (folder_owner_access.h): a run as
// root follows no link the player planted to a file of root's, and prints nothing of one.
FILE* OpenPlayerFileAsItsOwner(const char* path, RegularFileOpen* outcome, const char** special)
{
    const ActAsFolderOwner acting(path);
    return OpenRegularFile(path, outcome, special);
}

// The one line about a file that could not be read: what is there and what follows.
void SayNotRead(const char* path, RegularFileOpen outcome, int error, const char* special, const char* instead)
{
    if (outcome == RegularFileOpen::NOT_REGULAR)
        SayNotRegularFile(path, special, instead);
    else
        fprintf(stderr, "%s: cannot be read: %s; %s\n", path, strerror(error != 0 ? error : EIO), instead);
}

void KeepUnreadable(const char* path, int error)
{
    SayNotRead(path, RegularFileOpen::FAILED, error, nullptr, "defaults used, the file is left as it is");
    s_Kept.emplace(path, "it could not be read");
}

// A device, FIFO or socket is neither read (it could feed the reader forever or hold it) nor
// replaced by a plain file.
void KeepNotRegular(const char* path, const char* special)
{
    SayNotRead(path, RegularFileOpen::NOT_REGULAR, 0, special, "defaults used, it is left as it is");
    s_Kept.emplace(path, "it is not a regular file");
}

// Whether path is a regular file of exactly these bytes.
bool FileHolds(const char* path, const void* bytes, size_t size)
{
    RegularFileOpen outcome;
    FILE* file = OpenPlayerFileAsItsOwner(path, &outcome, nullptr);
    if (file == nullptr)
        return false;
    std::string held(size + 1, '\0');
    const size_t n = fread(held.data(), 1, held.size(), file);
    fclose(file);
    return n == size && memcmp(held.data(), bytes, size) == 0;
}

} // namespace

FILE* OpenPlayerFile(const char* path, bool* missing)
{
    if (missing != nullptr)
        *missing = false;
    RegularFileOpen outcome;
    const char* special = nullptr;
    FILE* file = OpenPlayerFileAsItsOwner(path, &outcome, &special);
    if (outcome == RegularFileOpen::MISSING && missing != nullptr)
        *missing = true;
    else if (outcome == RegularFileOpen::NOT_REGULAR)
        KeepNotRegular(path, special);
    else if (outcome == RegularFileOpen::FAILED)
        KeepUnreadable(path, errno);
    return file;
}

FILE* OpenPlayerFileQuietly(const char* path)
{
    RegularFileOpen outcome;
    return OpenPlayerFileAsItsOwner(path, &outcome, nullptr);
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

bool ReadPlayerFileStart(const char* path, size_t limit, std::string* bytes, bool* missing)
{
    bytes->clear();
    FILE* file = OpenPlayerFile(path, missing);
    if (file == nullptr)
        return false;
    bytes->resize(limit);
    bytes->resize(fread(bytes->data(), 1, limit, file));
    const bool longer = bytes->size() == limit && fgetc(file) != EOF;
    const long size = longer && fseek(file, 0, SEEK_END) == 0 ? ftell(file) : 0;
    if (!ClosePlayerFile(file, path)) {
        bytes->clear();
        return false;
    }
    if (longer)
        fprintf(stderr, "%s: %ld bytes, far more than the game writes; only the first %zu are read, and the rest goes "
                        "at the next save\n",
            path, size, limit);
    return true;
}

FILE* OpenPlayerFileOrSay(const char* path, const char* instead)
{
    RegularFileOpen outcome;
    const char* special = nullptr;
    FILE* file = OpenPlayerFileAsItsOwner(path, &outcome, &special);
    if (file == nullptr)
        SayNotRead(path, outcome, errno, special, instead);
    return file;
}

bool PlayerFileMissing(const char* path) { return SavedFileMissing(path); }

bool PlayerFileKept(const char* path) { return s_Kept.count(path) != 0; }

bool SavePlayerFile(const char* path, const void* bytes, size_t size)
{
    // A file kept for the run is said for itself: the folder its link ends in (where a device
    // may live) is no concern of the save's.
    const auto kept = s_Kept.find(path);
    if (kept != s_Kept.end()) {
        fprintf(stderr, "%s: not saved: %s\n", path, kept->second);
        return false;
    }
    // Another user's file stays theirs; the player is told once how to have it back, not at
    // every save of the run.
    std::string owner, runner;
    if (SavedFileOfAnotherUser(path, &owner, &runner)) {
        if (s_OthersSaid.insert(path).second)
            fprintf(stderr, "%s: not saved: it belongs to %s; remove it or give it back to %s to save again\n", path,
                owner.c_str(), runner.c_str());
        return false;
    }
    if (SaveFolderRefuses(path))
        return false;
    SavedFile save;
    FILE* file = SavedFileBegin(&save, path);
    if (file != nullptr && fwrite(bytes, 1, size, file) != size) {
        SavedFileAbort(&save);
    } else if (file != nullptr && SavedFileCommit(&save) == 1) {
        const std::string prefix = std::string(path) + "\n";
        auto entry = s_FailuresSaid.lower_bound(prefix);
        while (entry != s_FailuresSaid.end() && entry->compare(0, prefix.size(), prefix) == 0)
            entry = s_FailuresSaid.erase(entry);
        return true;
    }
    const int error = errno != 0 ? errno : EIO;
    const std::string said = std::string(path) + "\n" + (save.refusal != nullptr ? save.refusal : strerror(error));
    // Said again only once a save of the file has worked since, or for another reason.
    if (s_FailuresSaid.insert(said).second) {
        errno = error;
        ReportFailedSave(save);
    }
    return false;
}

std::string KeepPlayerFileAsRead(const char* path, const void* bytes, size_t size)
{
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".damaged-%08" PRIx32, ~Crc32Register((const uint8_t*)bytes, size));
    const std::string copy = std::string(path) + suffix;
    // The name holds the bytes' checksum: an earlier run of the same bytes kept this copy.
    if (FileHolds(copy.c_str(), bytes, size) || SaveWholeFile(copy.c_str(), bytes, size) == 1)
        return copy;
    s_Kept.emplace(path, "no copy of it as read could be kept");
    return "";
}

void ForgetUnreadablePlayerFiles()
{
    s_Kept.clear();
    s_OthersSaid.clear();
    s_FailuresSaid.clear();
}
