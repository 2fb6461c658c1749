// Case-insensitive path resolution over POSIX directories.
#include "platform/file_paths.h"

#include "platform/regular_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>

static bool EntryExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Looks in `directory` for an entry whose name equals `component` ignoring case; an exact
// match wins over other spellings.
static bool FindEntryIgnoringCase(const std::string& directory, const std::string& component, std::string& found)
{
    DIR* const dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool matched = false;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            matched = true;
            if (found == component) {
                break;
            }
        }
    }
    closedir(dir);
    return matched;
}

int ResolveDataPath(const char* path, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0) {
        return -1;
    }
    out[0] = 0;
    if (path == nullptr) {
        return -1;
    }
    std::string normal(path);
    for (char& c : normal) {
        if (c == '\\') {
            c = '/';
        }
    }

    // The whole path as written is the common case: no directory scan needed.
    int complete = 1;
    std::string resolved;
    if (EntryExists(normal)) {
        resolved = normal;
    } else {
        size_t position = 0;
        if (!normal.empty() && normal[0] == '/') {
            resolved.push_back('/');
            position = 1;
        }
        bool missing = false;
        while (position <= normal.size()) {
            size_t end = normal.find('/', position);
            if (end == std::string::npos) {
                end = normal.size();
            }
            const std::string component = normal.substr(position, end - position);
            const bool last = end == normal.size();
            position = end + 1;
            if (component.empty()) {
                if (last) {
                    break;
                }
                continue;
            }
            std::string name = component;
            if (!missing && component != "." && component != "..") {
                const std::string directory = resolved.empty() ? "." : resolved;
                const std::string candidate = (resolved.empty() ? "" : resolved + (resolved == "/" ? "" : "/")) + component;
                if (!EntryExists(candidate)) {
                    std::string found;
                    if (FindEntryIgnoringCase(directory, component, found)) {
                        name = found;
                    } else {
                        missing = true;
                    }
                }
            }
            if (!resolved.empty() && resolved != "/") {
                resolved += "/";
            }
            resolved += name;
            if (last) {
                break;
            }
        }
        if (!normal.empty() && normal.back() == '/' && resolved != "/") {
            resolved += "/";
        }
        complete = missing ? 0 : 1;
    }
    if (resolved.size() + 1 > outSize) {
        return -1;
    }
    memcpy(out, resolved.c_str(), resolved.size() + 1);
    return complete;
}

// Each file once a run: the game may try one several times (two fonts share a face, a level is
// looked for at each new game), and the line says all there is to say the first time.
static void SayNotRegular(const char* resolved, const char* special)
{
    static std::mutex said;
    static std::set<std::string> paths;
    const std::lock_guard<std::mutex> lock(said);
    if (paths.insert(resolved).second) {
        SayNotRegularFile(resolved, special, "not read");
    }
}

FILE* OpenDataFileFound(const char* path, DataFileFound* found)
{
    DataFileFound local;
    DataFileFound& result = found != nullptr ? *found : local;
    result = DataFileFound();
    if (path == nullptr) {
        result.error = EINVAL;
        return nullptr;
    }
    if (ResolveDataPath(path, result.path, sizeof(result.path)) < 0) {
        // A name too long for any file: there is no knowing whether it is there.
        snprintf(result.path, sizeof(result.path), "%s", path);
        result.outcome = RegularFileOpen::FAILED;
        result.error = ENAMETOOLONG;
        return nullptr;
    }
    // Never a device, FIFO or socket, which could feed the reader forever or hold it.
    FILE* file = OpenRegularFile(result.path, &result.outcome, &result.special);
    if (result.outcome == RegularFileOpen::FAILED) {
        result.error = errno;
    } else if (result.outcome == RegularFileOpen::NOT_REGULAR) {
        SayNotRegular(result.path, result.special);
    }
    return file;
}

std::string DataFileProblem(const DataFileFound& found)
{
    switch (found.outcome) {
    case RegularFileOpen::OPENED:
        return "opened";
    case RegularFileOpen::MISSING:
        return "missing";
    case RegularFileOpen::NOT_REGULAR:
        return std::string(found.special != nullptr ? found.special : "a device") + ", not a regular file";
    case RegularFileOpen::FAILED:
        break;
    }
    return found.error == EISDIR ? "a folder, not a file" : strerror(found.error != 0 ? found.error : EIO);
}

FILE* OpenDataFile(const char* path, const char* mode)
{
    // To read only: a game never writes its data set, and a save goes through SavedFileBegin.
    if (mode == nullptr || (strcmp(mode, "r") != 0 && strcmp(mode, "rb") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    return OpenDataFileFound(path, nullptr);
}

// ReadWholeStream, with why it gave nothing in *error: EFBIG over the limit, ENOMEM when the
// buffer could not be had, EIO when the stream could not be read to its size.
static unsigned char* ReadWholeStreamWhy(FILE* file, size_t limit, size_t* size, int* error)
{
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) {
        length = ftell(file);
    }
    if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
        *error = EIO;
        return nullptr;
    }
    if ((unsigned long)length > limit) {
        *error = EFBIG;
        return nullptr;
    }
    unsigned char* bytes = static_cast<unsigned char*>(malloc((size_t)length + 1));
    if (bytes == nullptr) {
        *error = ENOMEM;
        return nullptr;
    }
    // A file that ends before its size (it shrank, or says a size it does not hold) is not whole.
    if (fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        free(bytes);
        *error = EIO;
        return nullptr;
    }
    bytes[length] = 0;
    *size = (size_t)length;
    return bytes;
}

unsigned char* ReadWholeStream(FILE* file, size_t limit, size_t* size)
{
    int error = 0;
    return ReadWholeStreamWhy(file, limit, size, &error);
}

unsigned char* ReadWholeDataFileFound(const char* path, size_t limit, size_t* size, DataFileFound* found)
{
    FILE* file = OpenDataFileFound(path, found);
    if (file == nullptr) {
        return nullptr;
    }
    int error = 0;
    unsigned char* bytes = ReadWholeStreamWhy(file, limit, size, &error);
    if (bytes == nullptr && found != nullptr) {
        found->outcome = RegularFileOpen::FAILED;
        found->error = error;
    }
    fclose(file);
    return bytes;
}

unsigned char* ReadWholeDataFile(const char* path, size_t limit, size_t* size)
{
    return ReadWholeDataFileFound(path, limit, size, nullptr);
}

int DataFileExists(const char* path, DataFileFound* found)
{
    DataFileFound local;
    DataFileFound& result = found != nullptr ? *found : local;
    result = DataFileFound();
    if (path == nullptr) {
        return 0;
    }
    const int resolved = ResolveDataPath(path, result.path, sizeof(result.path));
    if (resolved < 0) {
        snprintf(result.path, sizeof(result.path), "%s", path);
        result.outcome = RegularFileOpen::FAILED;
        result.error = ENAMETOOLONG;
        return 0;
    }
    if (resolved == 0) {
        return 0;
    }
    struct stat info;
    if (stat(result.path, &info) != 0) {
        result.error = errno;
        result.outcome = errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::MISSING : RegularFileOpen::FAILED;
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        result.outcome = RegularFileOpen::FAILED;
        result.error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        result.outcome = RegularFileOpen::NOT_REGULAR;
        result.special = SpecialFileKind(info.st_mode);
        if (found == nullptr) {
            SayNotRegular(result.path, result.special);
        }
    } else {
        result.outcome = RegularFileOpen::OPENED;
    }
    return S_ISREG(info.st_mode) ? 1 : 0;
}

int DataFileExistsQuietly(const char* path)
{
    DataFileFound found;
    return DataFileExists(path, &found);
}
