// The menu-text table: every text the menus and the play screen show, addressed by line number.
// The shell loads it from the language's text file; play reads a few lines of it.
#pragma once

constexpr int MENU_TEXT_CAPACITY = 1024;
constexpr int MENU_TEXT_SIZE = 512;

// Each entry a 512-byte block owned by the table, in file order; g_MenuTextCount entries.
extern char* g_MenuTexts[MENU_TEXT_CAPACITY];
extern int g_MenuTextCount;

// The text of a line, or "" for a line the table does not hold.
const char* MenuText(int line);
