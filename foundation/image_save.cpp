#include "foundation/image_save.h"
#include "platform/file_paths.h"

FILE* ImageSaveBegin(ImageSave* save, const char* path)
{
    // The target is spelled as game data is (any slashes, any letter case).
    char resolved[4096];
    save->path = ResolveDataPath(path, resolved, sizeof resolved) >= 0 ? resolved : path;
    save->tempPath = save->path + ".tmp";
    save->file = fopen(save->tempPath.c_str(), "wb");
    if (!save->file)
        fprintf(stderr, "image: cannot create %s\n", path);
    return save->file;
}

int ImageSaveCommit(ImageSave* save)
{
    if (!save->file)
        return 0;
    const bool written = fflush(save->file) == 0 && !ferror(save->file);
    const bool closed = fclose(save->file) == 0;
    save->file = nullptr;
    if (!written || !closed || rename(save->tempPath.c_str(), save->path.c_str()) != 0) {
        fprintf(stderr, "image: cannot write %s\n", save->path.c_str());
        remove(save->tempPath.c_str());
        return 0;
    }
    return 1;
}

void ImageSaveAbort(ImageSave* save)
{
    if (!save->file)
        return;
    fclose(save->file);
    save->file = nullptr;
    remove(save->tempPath.c_str());
}
