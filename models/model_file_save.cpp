/*
 * Resolves the target's spelling, then passes one SavedFile from Begin to Commit or Abort.
 */
#include "models/model_file_save.h"

#include "platform/file_paths.h"

FILE* ModelFileSave::Begin(const char* target, const char* writerName)
{
    writer = writerName;
    if (target == nullptr || target[0] == '\0') {
        fprintf(stderr, "%s: no file name\n", writer);
        return nullptr;
    }
    // The target is spelled as game data is (any slashes, any letter case).
    char resolved[4096];
    // A negative result from ResolveDataPath means the target is used as spelled.
    FILE* file = SavedFileBegin(&save, ResolveDataPath(target, resolved, sizeof resolved) >= 0 ? resolved : target);
    if (file == nullptr) ReportFailedSave(save);
    return file;
}

int ModelFileSave::Commit()
{
    // With no file open, this returns 0 and prints nothing.
    if (save.file == nullptr) return 0;
    if (SavedFileCommit(&save) != 1) {
        ReportFailedSave(save);
        return 0;
    }
    return 1;
}

void ModelFileSave::Abort() { SavedFileAbort(&save); }
