#include "models/model_file_save.h"

#include "platform/file_paths.h"

FILE* ModelFileSave::Begin(const char* target, const char* mode, const char* writerName)
{
    writer = writerName;
    file = nullptr;
    if (target == nullptr || target[0] == '\0') {
        fprintf(stderr, "%s: no file name\n", writer);
        return nullptr;
    }
    // The target is spelled as game data is (any slashes, any letter case).
    char resolved[4096];
    path = ResolveDataPath(target, resolved, sizeof resolved) >= 0 ? resolved : target;
    tempPath = path + ".tmp";
    file = fopen(tempPath.c_str(), mode);
    if (file == nullptr) fprintf(stderr, "%s: cannot create %s\n", writer, target);
    return file;
}

int ModelFileSave::Commit()
{
    if (file == nullptr) return 0;
    const bool written = fflush(file) == 0 && ferror(file) == 0;
    const bool closed = fclose(file) == 0;
    file = nullptr;
    if (!written || !closed || rename(tempPath.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", writer, path.c_str());
        remove(tempPath.c_str());
        return 0;
    }
    return 1;
}

void ModelFileSave::Abort()
{
    if (file == nullptr) return;
    fclose(file);
    file = nullptr;
    remove(tempPath.c_str());
}
