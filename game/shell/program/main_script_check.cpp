#include "game/shell/program/main_script_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/level/level_sequence.h"
#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "platform/directories.h"
#include "platform/file_paths.h"

namespace {

// Why the level set's folder (its path without the closing '/') cannot hold a stage, as the rest
// of a line ("is not there", "is a file, not a folder", "cannot be read: Permission denied"); empty
// when it is a folder the game can look into.
std::string LevelSetProblem(const std::string& folder)
{
    DataFileFound found;
    DataFileExists(folder.c_str(), &found);
    switch (found.outcome) {
    case RegularFileOpen::MISSING:
        return "is not there";
    case RegularFileOpen::OPENED:
        return "is a file, not a folder";
    case RegularFileOpen::NOT_REGULAR:
        return std::string("is ") + (found.special ? found.special : "a device") + ", not a folder";
    case RegularFileOpen::FAILED:
        break;
    }
    if (found.error != EISDIR)
        return "cannot be read: " + DataFileProblem(found);
    // A folder that cannot be listed hides its level files as well as a missing one would.
    _finddata64i32_t entry;
    errno = 0;
    const intptr_t search = _findfirst64i32((folder + "/*").c_str(), &entry);
    if (search == -1)
        return std::string("cannot be read: ") + strerror(errno != 0 ? errno : EIO);
    _findclose(search);
    return "";
}

// A new game plays the first level set, and a set without a folder of its own plays it too:
// without its first stage's level file every stage would be passed over and the game would open
// on its end.
int CheckFirstLevelSet()
{
    const char* set = g_MainScript.levelFolders[0];
    if (set == nullptr || set[0] == '\0') {
        fprintf(stderr, "%s: DOSSIERS names no level set (DOSSIER1), so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH);
        return 0;
    }
    const std::string folder = std::string("data/") + set;
    const std::string problem = LevelSetProblem(folder);
    if (!problem.empty()) {
        fprintf(stderr, "%s: the level set %s/ (DOSSIER1) %s, so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH, folder.c_str(), problem.c_str());
        return 0;
    }
    // The file the first stage loads, under the name the stage looks for, not any level file.
    const int number = StageToLevelNumber(1);
    char name[LEVEL_FILE_NAME_SIZE];
    if (FindNormalLevelFileIn((folder + "/").c_str(), number, name))
        return 1;
    snprintf(name, sizeof name, "niveau%d.niv", number);
    DataFileFound found;
    DataFileExists((folder + "/" + name).c_str(), &found);
    if (found.outcome == RegularFileOpen::MISSING)
        fprintf(stderr,
            "%s: the level set %s/ (DOSSIER1) holds no %s, the first stage's level file, so a new game has no "
            "stage to play\n",
            MAIN_SCRIPT_PATH, folder.c_str(), name);
    else
        fprintf(stderr, "%s: the first stage's level file %s: %s, so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH, found.path, DataFileProblem(found).c_str());
    return 0;
}

} // namespace

int CheckMainScript()
{
    if (!DataFileExists(MAIN_SCRIPT_PATH)) {
        fprintf(stderr, "%s: the main script is missing or not a file, so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH);
        return 0;
    }
    ReadMainScript();
    if (g_MainScript.backdropCount < 2) {
        fprintf(stderr, "%s: FONDS NBRE is %d; the game needs at least 2 backdrops\n", MAIN_SCRIPT_PATH,
            g_MainScript.backdropCount);
        return 0;
    }
    char path[1100];
    snprintf(path, sizeof path, "%s12.txt", g_MainScript.backdropPrefix ? g_MainScript.backdropPrefix : "");
    DataFileFound found;
    if (!DataFileExists(path, &found)) {
        fprintf(stderr, "%s: the menu backdrop %s: %s, so it names no tile\n", MAIN_SCRIPT_PATH, found.path,
            DataFileProblem(found).c_str());
        return 0;
    }
    bool read = true;
    const int tiles = ReadBackdropScript(12, &read);
    FreeBackdropTileNames();
    // One that cannot be read was said by its reader, with its name and why.
    if (!read)
        return 0;
    if (tiles <= 0) {
        fprintf(stderr, "%s: the menu backdrop %s (number 12) names no tile\n", MAIN_SCRIPT_PATH, found.path);
        return 0;
    }
    return CheckFirstLevelSet();
}
