// The level editor's texts file: each menu entry's label in the two languages, and the number of
// sub-levels. Read at start-up; the editor's own labels come from the menu texts.
#pragma once

#include "scripts/definition_file.h"

constexpr int EDITOR_TEXT_ENTRIES = 11;
// "NOUVEAU", "OUVRIR", ... "GARDIEN": the sub-blocks of the MENU block, in file order.
extern const char* const g_EditorTextNames[EDITOR_TEXT_ENTRIES];
// The LANGUE0 and LANGUE1 strings of each entry (null when the file did not give them).
extern char* g_EditorTexts[EDITOR_TEXT_ENTRIES][2];
// NBRESUBNIVEAUX of the EDITEUR block.
extern int g_EditorSubLevelCount;
extern const DefinitionKeyword g_EditorTextKeywords[];

void ReleaseEditorTexts();
