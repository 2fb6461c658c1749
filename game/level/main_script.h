// The main script data/scripts/scriptprincipal.txt: enemy and boss file prefixes, backdrop
// scripts, border count, brick image sets, bonus level count and the six level-set folders.
#pragma once

struct DefinitionKeyword;

struct MainScriptSettings {
    int enemyTypeCount;   // BUIBUI NBRE
    char* enemyPrefix;    // BUIBUI FICHIER
    int bossCount;        // BOSS NBRE
    char* bossPrefix;     // BOSS FICHIER
    int backdropCount;    // FONDS NBRE
    char* backdropPrefix; // FONDS FICHIER
    int borderCount;      // BORDURES NBRE (1 when absent)
    char* levelFolders[6];
};
extern MainScriptSettings g_MainScript;
extern const DefinitionKeyword g_MainScriptKeywords[];

constexpr const char* MAIN_SCRIPT_PATH = "data/scripts/scriptprincipal.txt";

// Frees the strings and reads the main script again (missing settings keep their defaults).
void ReadMainScript();
void FreeMainScript();
// Counts in a usable range: the border count at least 1, the backdrop count at least 1.
int BorderCount();
int BackdropCount();
