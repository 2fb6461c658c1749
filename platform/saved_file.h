// Saving a file so that a crash or a kill during the write leaves either the old file or the new
// one, and a machine that stops right after keeps the new one: the bytes go to a temporary file
// beside the target whose name is unique to the process, which is flushed to the disk and
// renamed over the target; then the folder itself is flushed, so the rename is on the disk too.
// Every file the program saves goes through these three calls.
#pragma once

#include <cstdio>
#include <string>

struct SavedFile {
    FILE* file = nullptr;
    std::string path;
    std::string tempPath;
};

// Opens the temporary file for writing (binary); null when it cannot be created.
FILE* SavedFileBegin(SavedFile* save, const char* path);
// Flushes, syncs and closes the temporary file, renames it over the target and syncs the
// folder. Returns 1 on success; on failure the temporary file is removed, the target is left as
// it was and 0 returned.
int SavedFileCommit(SavedFile* save);
// Drops the temporary file and leaves the target as it was.
void SavedFileAbort(SavedFile* save);
// 0: commits skip the two syncs, for a tool whose files are remade whole when lost (the data
// set generator); 1 (the default): they sync.
void SetSavedFileSync(int on);
