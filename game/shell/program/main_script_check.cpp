#include "game/shell/program/main_script_check.h"

#include <cstdio>

#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "platform/file_paths.h"

int CheckMainScriptCounts()
{
    if (!DataFileExists(MAIN_SCRIPT_PATH))
        return 1;
    ReadMainScript();
    if (g_MainScript.backdropCount < 2) {
        fprintf(stderr, "%s: FONDS NBRE is %d; the game needs at least 2 backdrops\n", MAIN_SCRIPT_PATH,
            g_MainScript.backdropCount);
        return 0;
    }
    char path[1100];
    snprintf(path, sizeof path, "%s12.txt", g_MainScript.backdropPrefix ? g_MainScript.backdropPrefix : "");
    if (!DataFileExists(path)) {
        fprintf(stderr, "%s: the menu backdrop %s is missing, so it names no tile\n", MAIN_SCRIPT_PATH, path);
        return 0;
    }
    const int tiles = ReadBackdropScript(12);
    FreeBackdropTileNames();
    if (tiles <= 0) {
        fprintf(stderr, "%s: the menu backdrop (number 12) names no tile\n", MAIN_SCRIPT_PATH);
        return 0;
    }
    return 1;
}
