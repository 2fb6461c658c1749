#pragma once

// Files the model writers make are written whole or not at all: the bytes go to a temporary file
// beside the target, which is flushed and renamed over the target only when everything was written.

#include <cstdio>
#include <string>

struct ModelFileSave {
    FILE* file = nullptr;
    std::string path;
    std::string tempPath;
    const char* writer = "";

    // Creates the temporary file ("wb" or "w"); null, and one line on stderr, when it cannot be made.
    FILE* Begin(const char* target, const char* mode, const char* writerName);
    // Flushes, closes and renames; 1 when the target now holds the file, else 0 (one line on
    // stderr, temporary removed).
    int Commit();
    // Closes and removes the temporary file.
    void Abort();
    ~ModelFileSave() { Abort(); }
};
