#include "foundation/image_save.h"
#include "platform/file_paths.h"

FILE* ImageSaveBegin(ImageSave* save, const char* path)
{
    // The target is spelled as game data is (any slashes, any letter case).
    char resolved[4096];
    FILE* file = SavedFileBegin(&save->save, ResolveDataPath(path, resolved, sizeof resolved) >= 0 ? resolved : path);
    if (!file)
        ReportFailedSave(save->save);
    return file;
}

int ImageSaveCommit(ImageSave* save)
{
    if (!save->save.file)
        return 0;
    if (SavedFileCommit(&save->save) != 1) {
        ReportFailedSave(save->save);
        return 0;
    }
    return 1;
}

void ImageSaveAbort(ImageSave* save) { SavedFileAbort(&save->save); }
