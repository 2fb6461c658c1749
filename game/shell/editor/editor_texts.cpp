#include "game/shell/editor/editor_texts.h"

#include <cstdlib>

const char* const g_EditorTextNames[EDITOR_TEXT_ENTRIES] = { "NOUVEAU", "OUVRIR", "SAUVER", "BRIQUE", "DOSSIER", "BUIBUI", "TYPEBUIBUI", "HELP1", "HELP2", "NUMERO", "GARDIEN" };
char* g_EditorTexts[EDITOR_TEXT_ENTRIES][2] = {};
int g_EditorSubLevelCount = 0;

// Each named sub-block holds one element.
static int g_OneEntry = 1;

const DefinitionKeyword g_EditorTextKeywords[] = {
    { DEFKEY_BLOCK, "MENU", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "NOUVEAU", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[0][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[0][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "NOUVEAU", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "OUVRIR", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[1][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[1][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "OUVRIR", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "SAUVER", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[2][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[2][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "SAUVER", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "BRIQUE", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[3][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[3][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "BRIQUE", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "DOSSIER", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[4][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[4][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "DOSSIER", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "BUIBUI", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[5][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[5][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "BUIBUI", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "TYPEBUIBUI", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[6][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[6][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "TYPEBUIBUI", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "HELP1", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[7][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[7][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "HELP1", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "HELP2", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[8][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[8][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "HELP2", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "NUMERO", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[9][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[9][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "NUMERO", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "GARDIEN", nullptr, &g_OneEntry, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE0", &g_EditorTexts[10][0], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "LANGUE1", &g_EditorTexts[10][1], nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "GARDIEN", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_BLOCK_END, "MENU", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_BLOCK, "EDITEUR", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_INT, "NBRESUBNIVEAUX", nullptr, &g_EditorSubLevelCount, nullptr, nullptr, nullptr },
    { DEFKEY_BLOCK_END, "EDITEUR", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
};

void ReleaseEditorTexts()
{
    for (auto& entry : g_EditorTexts) {
        for (char*& text : entry) {
            free(text);
            text = nullptr;
        }
    }
}
