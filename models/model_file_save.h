#pragma once

// Files the model writers make are written whole or not at all, through the program's saved-file
// routine (platform/saved_file.h).

#include <cstdio>

#include "platform/saved_file.h"

struct ModelFileSave {
    SavedFile save;
    const char* writer = "";

    // Creates the temporary file; null, and "<file>: not saved: <reason>" on stderr, when it
    // cannot be made.
    FILE* Begin(const char* target, const char* writerName);
    // Flushes, syncs and renames; 1 when the target now holds the file, else 0 (one line on
    // stderr, temporary removed).
    int Commit();
    // Closes and removes the temporary file.
    void Abort();
    ~ModelFileSave() { Abort(); }
};
