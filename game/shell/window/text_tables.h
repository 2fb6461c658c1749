// The text tables of a language: menu texts (data/textes%d.txt, double-quoted entries closed by
// "END") and help texts (data/aide%d.txt, plain lines closed by END), and the list of languages
// (data/scripts/languages.txt: a count, then the names).
#pragma once

constexpr int HELP_TEXT_CAPACITY = 2048;
constexpr int HELP_TEXT_SIZE = 512;
constexpr int LANGUAGE_CAPACITY = 64;
constexpr int LANGUAGE_NAME_SIZE = 256;

extern char* g_HelpTexts[HELP_TEXT_CAPACITY];
extern int g_HelpTextCount;

extern int g_LanguageCount;
extern char g_LanguageNames[LANGUAGE_CAPACITY][LANGUAGE_NAME_SIZE];

// The level editor's copy of menu text line 27 (its file-name prefix).
extern char g_EditorFilePrefix[512];

// Reads a menu-text file into g_MenuTexts (freeing what the table held). Returns 1 when the
// file opened; a missing file leaves an empty table.
int LoadMenuTexts(const char* path);
void FreeMenuTexts();
// Reads a help file into g_HelpTexts (freeing what the table held). Returns 1 when it opened.
int LoadHelpTexts(const char* path);
void FreeHelpTexts();
// Reads data/scripts/languages.txt; a missing file gives a count of 0.
void LoadLanguageList();
// Parses the text of a language list into the globals (shared with the fuzz target).
void ParseLanguageList(const char* text);
// The language to use for a configured number: itself when the list has it, else 0.
int ClampLanguage(int language);
