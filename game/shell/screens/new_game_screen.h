// The new-game screen: start, level set, player name and level code, with the on-screen keyboard.
#pragma once

#include "game/level/menu_frame.h"
#include "game/shell/screens/stage_running.h"

constexpr int NAME_ENTRY_LIMIT = 8;
constexpr int CODE_ENTRY_LIMIT = 8;

extern int g_NameEntryActive;
extern int g_CodeEntryActive;
extern int g_NameCursor;
extern int g_CodeCursor;
// 1 while the invalid-code message is shown.
extern int g_BadCodeShown;


void NewGameScreen();

// The on-screen keyboard's rectangle in pixels and the key under a mouse position (column 0..9,
// row 0..3; false outside every key). Shared with the tests.
struct KeyboardRect {
    int x0, y0, width, height;
};
KeyboardRect NewGameKeyboardRect();
bool KeyboardKeyAt(const KeyboardRect& keyboard, int mouseX, int mouseY, int* column, int* row);
// The top-left pixel of a key's cell: x0 + column x width / 10, y0 + row x height / 4, so the
// keys spread over the whole picture; each cell is width / 10 by height / 4 pixels.
int KeyCellLeft(const KeyboardRect& keyboard, int column);
int KeyCellTop(const KeyboardRect& keyboard, int row);
// The character of a key: "ABCDEFG123" / "HIJKLMN456" / "OPQRSTU789" / "VWXYZ *0#=".
char KeyboardCharacter(int column, int row);
// The y of the screen's items: 0 start, 1 level set, 2 name, 3 code, 4 back, for the entry state
// the screen is in.
float NewGameItemY(int item);
// The frame, taller while a name or code is typed on the keyboard.
MenuFrameBox NewGameFrame();
