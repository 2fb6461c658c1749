// Saving an image file atomically (platform/saved_file.h), under the path resolved as every
// game-data path is.
#pragma once
#include <cstdio>

#include "platform/saved_file.h"

struct ImageSave {
    SavedFile save;
};

// Creates the temporary file; null (and "<file>: not saved: <reason>" on stderr) when it cannot
// be created.
FILE* ImageSaveBegin(ImageSave* save, const char* path);
// Flushes, syncs and renames; 1 when the target now holds the file, else 0 (temporary removed,
// the failure said in that one line).
int ImageSaveCommit(ImageSave* save);
// Closes and removes the temporary file.
void ImageSaveAbort(ImageSave* save);
