#include "foundation/picture_file.h"

void SayPictureNotOpened(const DataFileFound& found)
{
    if (found.outcome != RegularFileOpen::NOT_REGULAR && found.outcome != RegularFileOpen::OPENED)
        fprintf(stderr, "image: %s: %s\n", found.path, DataFileProblem(found).c_str());
}

FILE* OpenPictureFile(const char* path)
{
    DataFileFound found;
    FILE* file = OpenDataFileFound(path, &found);
    if (file == nullptr)
        SayPictureNotOpened(found);
    return file;
}

void LoadPictureFile(const char* path, Image* image, char mode,
                     void (*loadStream)(FILE* file, const char* name, Image* image, char mode))
{
    FILE* file = OpenPictureFile(path);
    if (!file)
        return;
    loadStream(file, path, image, mode);
    fclose(file);
}
