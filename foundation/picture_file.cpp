/*
 * Opens a picture once, lends the stream to the given loader and closes it afterwards, so the
 * loader must not.
 */
#include "foundation/picture_file.h"

void SayPictureNotOpened(const DataFileFound& found)
{
    if (found.outcome == RegularFileOpen::FAILED)
        fprintf(stderr, "image: %s: %s\n", found.path, DataFileProblem(found).c_str());
}

void SayPictureMissing(const char* name) { fprintf(stderr, "image: %s: missing\n", name); }

bool LoadPictureFile(const char* path, Image* image, char mode,
                     void (*loadStream)(FILE* file, const char* name, Image* image, char mode))
{
    DataFileFound found;
    FILE* file = OpenDataFileFound(path, &found);
    if (!file) {
        SayPictureNotOpened(found);
        // True also for a file that is there but did not open, so true does not prove pixels were
        // loaded.
        return found.outcome != RegularFileOpen::MISSING;
    }
    loadStream(file, found.path, image, mode);
    fclose(file);
    return true;
}
