#include "game/shell/program/main_script_check.h"

#include <cstdio>
#include <string>

#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "platform/directories.h"
#include "platform/file_paths.h"

namespace {

// True when the folder holds a file (not a folder) named *.niv, in any letter case.
bool HoldsLevelFile(const std::string& folder)
{
    _finddata64i32_t entry;
    const intptr_t search = _findfirst64i32((folder + "*.niv").c_str(), &entry);
    if (search == -1)
        return false;
    bool found = false;
    do
        found = (entry.attrib & _A_SUBDIR) == 0;
    while (!found && _findnext64i32(search, &entry) == 0);
    _findclose(search);
    return found;
}

// A new game plays the first level set, and a set without a folder of its own plays it too:
// without it every stage would be passed over as missing and the game would open on its end.
int CheckFirstLevelSet()
{
    const char* set = g_MainScript.levelFolders[0];
    if (set == nullptr || set[0] == '\0') {
        fprintf(stderr, "%s: DOSSIERS names no level set (DOSSIER1), so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH);
        return 0;
    }
    // The set's stages are its level files; a folder without one would pass every stage over.
    const std::string folder = std::string("data/") + set + "/";
    _finddata64i32_t entry;
    const intptr_t search = _findfirst64i32((folder + "*").c_str(), &entry);
    if (search == -1) {
        fprintf(stderr, "%s: the level set %s (DOSSIER1) is not there, so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH, folder.c_str());
        return 0;
    }
    _findclose(search);
    if (!HoldsLevelFile(folder)) {
        fprintf(stderr, "%s: the level set %s (DOSSIER1) holds no level file (*.niv), so a new game has no stage to play\n",
            MAIN_SCRIPT_PATH, folder.c_str());
        return 0;
    }
    return 1;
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
    const int tiles = ReadBackdropScript(12);
    FreeBackdropTileNames();
    if (tiles <= 0) {
        fprintf(stderr, "%s: the menu backdrop (number 12) names no tile\n", MAIN_SCRIPT_PATH);
        return 0;
    }
    return CheckFirstLevelSet();
}
