#include "game/shell/files/save_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/saved_file.h"

namespace {

// The folders said in this run, each spelled with single slashes and none at its end.
std::set<std::string> s_Said;

std::string Spelled(const std::string& folder)
{
    std::string out;
    for (char c : folder) {
        if (c != '/' || out.empty() || out.back() != '/')
            out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// A folder said, or one inside a folder the start could not create.
bool Said(const std::string& folder)
{
    for (const std::string& said : s_Said) {
        if (folder == said || (folder.compare(0, said.size(), said) == 0 && folder[said.size()] == '/'))
            return true;
    }
    return false;
}

} // namespace

bool SaveFolderRefuses(const char* path)
{
    const std::string folder = Spelled(SavedFileFolder(path));
    if (Said(folder))
        return true;
    const int error = FolderWriteError(folder);
    if (error != EACCES && error != EPERM && error != EROFS)
        return false;
    fprintf(stderr, "%s: cannot write in it: %s; settings and scores of this run are not saved\n", folder.c_str(),
        strerror(error));
    s_Said.insert(folder);
    return true;
}

void NoteSaveFolderSaid(const std::string& folder) { s_Said.insert(Spelled(folder)); }

void ForgetSaveFolders() { s_Said.clear(); }
