#include "game/shell/editor/file_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/level/game_resources.h"
#include "game/shell/files/user_folders.h"
#include "platform/directories.h"

bool IsSafeFileName(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return false;
    if (strstr(name, "..") != nullptr)
        return false;
    for (const char* p = name; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

int ListFiles(const char* folder, const char* pattern)
{
    g_FileCount = 0;
    const std::string search = std::string(folder ? folder : "") + (pattern ? pattern : "*");
    _finddata64i32_t found = {};
    const intptr_t handle = _findfirst64i32(search.c_str(), &found);
    if (handle == -1)
        return 0;
    bool full = false;
    do {
        // A listed name is joined to the folder to open or save it: one that could lead out of the
        // folder or carries control characters is not listed.
        if ((found.attrib & _A_ARCH) == 0 || !IsSafeFileName(found.name))
            continue;
        if (g_FileCount >= FILE_LIST_CAPACITY) {
            full = true;
            break;
        }
        // A name longer than a slot is listed cut to it.
        const size_t length = std::min(strlen(found.name), (size_t)FILE_NAME_SIZE - 1);
        memcpy(g_FileList[g_FileCount], found.name, length);
        g_FileList[g_FileCount][length] = 0;
        g_FileCount++;
    } while (_findnext64i32(handle, &found) == 0);
    _findclose(handle);
    if (full)
        fprintf(stderr, "file list: %s holds more than %d matching files; the rest are not listed\n", search.c_str(),
            FILE_LIST_CAPACITY);
    return g_FileCount;
}

// The folder is listed by its path rather than by changing into it and back: a failed change back
// would leave every later data path relative to the wrong folder.
int ListLevelFiles(int personalFolder)
{
    if (personalFolder < 0 || personalFolder > 2)
        personalFolder = 0;
    return ListFiles(g_PersonalFolders[personalFolder], "*.niv");
}

int ScrollFileList(int first, int step, int shown, int count)
{
    int moved = first + step;
    if (moved > count - shown)
        moved = count - shown;
    if (moved < 0)
        moved = 0;
    return moved;
}

void ShownFileName(const char* name, char* out, int size)
{
    if (size <= 0)
        return;
    snprintf(out, (size_t)size, "%s", name ? name : "");
    char* dot = strrchr(out, '.');
    if (dot != nullptr)
        *dot = 0;
}
