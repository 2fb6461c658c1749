// Atomic file saves over POSIX: a temporary file of this process, fsync, rename, fsync of the
// folder.
#include "platform/saved_file.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool s_Sync = true;

// Two saves of one file, by two running copies of the program or two threads of one, never
// share a temporary file: its name holds the process id and a count of this process's saves.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> s_Saves { 0 };
    return path + "." + std::to_string((long)getpid()) + "-" + std::to_string(++s_Saves) + ".tmp";
}

// The rename is an entry of the folder: syncing the folder puts it on the disk.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

} // namespace

FILE* SavedFileBegin(SavedFile* save, const char* path)
{
    save->path = path;
    save->tempPath = TemporaryName(save->path);
    const int descriptor = open(save->tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    save->file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
    if (descriptor >= 0 && !save->file) {
        close(descriptor);
        remove(save->tempPath.c_str());
    }
    return save->file;
}

int SavedFileCommit(SavedFile* save)
{
    if (!save->file)
        return 0;
    bool written = fflush(save->file) == 0 && !ferror(save->file);
    written = written && (!s_Sync || fsync(fileno(save->file)) == 0);
    const bool closed = fclose(save->file) == 0;
    save->file = nullptr;
    if (!written || !closed || rename(save->tempPath.c_str(), save->path.c_str()) != 0) {
        remove(save->tempPath.c_str());
        return 0;
    }
    if (s_Sync)
        SyncFolderOf(save->path);
    return 1;
}

void SavedFileAbort(SavedFile* save)
{
    if (!save->file)
        return;
    fclose(save->file);
    save->file = nullptr;
    remove(save->tempPath.c_str());
}

void SetSavedFileSync(int on) { s_Sync = on != 0; }
