// Atomic file saves over POSIX: temporary file, fsync, rename.
#include "platform/saved_file.h"

#include <unistd.h>

FILE* SavedFileBegin(SavedFile* save, const char* path)
{
    save->path = path;
    save->tempPath = save->path + ".tmp";
    save->file = fopen(save->tempPath.c_str(), "wb");
    return save->file;
}

int SavedFileCommit(SavedFile* save)
{
    if (!save->file)
        return 0;
    bool written = fflush(save->file) == 0 && !ferror(save->file);
    written = written && fsync(fileno(save->file)) == 0;
    const bool closed = fclose(save->file) == 0;
    save->file = nullptr;
    if (!written || !closed || rename(save->tempPath.c_str(), save->path.c_str()) != 0) {
        remove(save->tempPath.c_str());
        return 0;
    }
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
