/*
 * Keeps the text table and turns a bad or unfilled line number into an empty string, never null.
 */
#include "game/level/menu_texts.h"

char* g_MenuTexts[MENU_TEXT_CAPACITY];
int g_MenuTextCount = 0;

const char* MenuText(int line)
{
    if (line < 0 || line >= g_MenuTextCount || line >= MENU_TEXT_CAPACITY || g_MenuTexts[line] == nullptr) return "";
    return g_MenuTexts[line];
}
