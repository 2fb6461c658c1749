/*
 * Binds the words of the main script to global settings and manages the strings read into them.
 * The keyword table holds the addresses of fields in g_MainScript, in the two brick image sets and
 * in g_BonusLevelCount, so one pass of the definition reader fills them all. A read first frees
 * the old strings and resets counts, then parses. Level start takes its file prefixes from here,
 * and its border and backdrop counts through the two bounded getters.
 */
#include "game/level/main_script.h"

#include <cstdlib>

#include "game/level/brick_types.h"
#include "game/level/level_sequence.h"
#include "scripts/definition_file.h"

MainScriptSettings g_MainScript = {};

#define KEY(kind, name, s, i) { kind, name, s, i, nullptr, nullptr, nullptr }
// NBRE and FICHIER recur in several blocks with a different destination each time, so a row must
// stay between the opening and closing rows of its own block.
const DefinitionKeyword g_MainScriptKeywords[] = {
    KEY(DEFKEY_BLOCK, "BUIBUI", nullptr, nullptr),
    KEY(DEFKEY_INT, "NBRE", nullptr, &g_MainScript.enemyTypeCount),
    KEY(DEFKEY_STRING, "FICHIER", &g_MainScript.enemyPrefix, nullptr),
    KEY(DEFKEY_BLOCK_END, "BUIBUI", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "BOSS", nullptr, nullptr),
    KEY(DEFKEY_INT, "NBRE", nullptr, &g_MainScript.bossCount),
    KEY(DEFKEY_STRING, "FICHIER", &g_MainScript.bossPrefix, nullptr),
    KEY(DEFKEY_BLOCK_END, "BOSS", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "BONUS", nullptr, nullptr),
    KEY(DEFKEY_INT, "NB_LEVEL", nullptr, &g_BonusLevelCount),
    KEY(DEFKEY_BLOCK_END, "BONUS", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "FONDS", nullptr, nullptr),
    KEY(DEFKEY_INT, "NBRE", nullptr, &g_MainScript.backdropCount),
    KEY(DEFKEY_STRING, "FICHIER", &g_MainScript.backdropPrefix, nullptr),
    KEY(DEFKEY_BLOCK_END, "FONDS", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "BORDURES", nullptr, nullptr),
    KEY(DEFKEY_INT, "NBRE", nullptr, &g_MainScript.borderCount),
    KEY(DEFKEY_BLOCK_END, "BORDURES", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "BRIQUES3D", nullptr, nullptr),
    KEY(DEFKEY_STRING, "FICHIERIMAGES", &g_BrickImages3D.imagePrefix, nullptr),
    KEY(DEFKEY_INT, "NBRETHEMES", nullptr, &g_BrickImages3D.themeCount),
    KEY(DEFKEY_INT, "NBREMAX", nullptr, &g_BrickImages3D.maxCount),
    KEY(DEFKEY_BLOCK_END, "BRIQUES3D", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "BRIQUES", nullptr, nullptr),
    KEY(DEFKEY_STRING, "FICHIERIMAGES", &g_BrickImagesFlat.imagePrefix, nullptr),
    KEY(DEFKEY_INT, "NBRETHEMES", nullptr, &g_BrickImagesFlat.themeCount),
    KEY(DEFKEY_INT, "NBREMAX", nullptr, &g_BrickImagesFlat.maxCount),
    KEY(DEFKEY_BLOCK_END, "BRIQUES", nullptr, nullptr),
    KEY(DEFKEY_BLOCK, "DOSSIERS", nullptr, nullptr),
    KEY(DEFKEY_STRING, "DOSSIER1", &g_MainScript.levelFolders[0], nullptr),
    KEY(DEFKEY_STRING, "DOSSIER2", &g_MainScript.levelFolders[1], nullptr),
    KEY(DEFKEY_STRING, "DOSSIER3", &g_MainScript.levelFolders[2], nullptr),
    KEY(DEFKEY_STRING, "DOSSIER4", &g_MainScript.levelFolders[3], nullptr),
    KEY(DEFKEY_STRING, "DOSSIER5", &g_MainScript.levelFolders[4], nullptr),
    KEY(DEFKEY_STRING, "DOSSIER6", &g_MainScript.levelFolders[5], nullptr),
    KEY(DEFKEY_BLOCK_END, "DOSSIERS", nullptr, nullptr),
    KEY(DEFKEY_END, nullptr, nullptr, nullptr),
};
#undef KEY

// Taking the pointer by reference lets the global itself be nulled, so freeing twice in a row does
// no harm.
static void Drop(char*& text)
{
    free(text);
    text = nullptr;
}

void FreeMainScript()
{
    Drop(g_MainScript.enemyPrefix);
    Drop(g_MainScript.bossPrefix);
    Drop(g_MainScript.backdropPrefix);
    for (char*& folder : g_MainScript.levelFolders) Drop(folder);
    Drop(g_BrickImages3D.imagePrefix);
    Drop(g_BrickImagesFlat.imagePrefix);
}

void ReadMainScript()
{
    // Must come before the parse, which stores new string pointers over these fields.
    FreeMainScript();
    g_MainScript.enemyTypeCount = 0;
    g_MainScript.bossCount = 0;
    g_MainScript.backdropCount = 0;
    // A script without BORDURES leaves this one border in place.
    g_MainScript.borderCount = 1;
    g_BonusLevelCount = 1;
    ReadDefinitionFile(g_MainScriptKeywords, MAIN_SCRIPT_PATH);
}

// StartLevel takes a remainder by this count, so zero would divide by zero. With 3 borders, stage
// 5 gives (5 - 1) % 3 = border 1.
int BorderCount() { return g_MainScript.borderCount < 1 ? 1 : g_MainScript.borderCount; }
int BackdropCount() { return g_MainScript.backdropCount < 1 ? 1 : g_MainScript.backdropCount; }
