#include "game/shell/files/save_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "game/shell/files/user_folders.h"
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

// The player's files whose saves land in the folder, by the names the game gives them, joined
// as a sentence says them ("config.txt and highscores.dat"); path is one of them.
std::string FilesSavedIn(const std::string& folder, const char* path, int* count)
{
    std::vector<std::string> names;
    std::vector<std::string> files = PlayerFilePaths();
    if (std::find(files.begin(), files.end(), path) == files.end())
        files.insert(files.begin(), path);
    for (const std::string& file : files) {
        if (Spelled(SavedFileFolder(file.c_str())) == folder)
            names.push_back(file.substr(file.find_last_of('/') + 1));
    }
    std::string text;
    for (size_t i = 0; i < names.size(); i++)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    *count = (int)names.size();
    return text;
}

} // namespace

bool SaveFolderRefuses(const char* path)
{
    const std::string folder = Spelled(SavedFileFolder(path));
    if (Said(folder))
        return true;
    const int error = FolderWriteError(folder);
    if (error != EACCES && error != EPERM && error != EROFS && error != ENOENT)
        return false;
    int count = 0;
    const std::string files = FilesSavedIn(folder, path, &count);
    const std::string why = error == ENOENT ? "no such folder" : std::string("cannot write in it: ") + strerror(error);
    fprintf(stderr, "%s: %s; %s %s not saved in this run\n", folder.c_str(), why.c_str(), files.c_str(),
        count == 1 ? "is" : "are");
    s_Said.insert(folder);
    return true;
}

void NoteSaveFolderSaid(const std::string& folder) { s_Said.insert(Spelled(folder)); }

void ForgetSaveFolders() { s_Said.clear(); }
