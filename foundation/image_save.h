// Saving an image file atomically, under the path resolved as every game-data path is: the bytes go to a temporary file beside the target, which is
// flushed and renamed over the target only once everything was written.
#pragma once
#include <cstdio>
#include <string>

struct ImageSave {
    FILE* file;
    std::string path;
    std::string tempPath;
};

// Creates the temporary file; null (and one line on stderr) when it cannot be created.
FILE* ImageSaveBegin(ImageSave* save, const char* path);
// Flushes, closes and renames; 1 when the target now holds the file, else 0 (temporary removed).
int ImageSaveCommit(ImageSave* save);
// Closes and removes the temporary file.
void ImageSaveAbort(ImageSave* save);
