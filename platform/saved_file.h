// Saving a file so that a crash or a kill during the write leaves either the old file or the new
// one: the bytes go to a temporary file beside the target, which is flushed to the disk and then
// renamed over the target.
#pragma once

#include <cstdio>
#include <string>

struct SavedFile {
    FILE* file = nullptr;
    std::string path;
    std::string tempPath;
};

// Opens the temporary file for writing (mode "wb"); null when it cannot be created.
FILE* SavedFileBegin(SavedFile* save, const char* path);
// Flushes, syncs and closes the temporary file and renames it over the target. Returns 1 on
// success; on failure the temporary file is removed, the target is left as it was and 0 returned.
int SavedFileCommit(SavedFile* save);
// Drops the temporary file and leaves the target as it was.
void SavedFileAbort(SavedFile* save);
