// Menu items in the two menu fonts with a trail of fainter copies, hover-tested against the
// mouse; the menu background; the main menu.
#pragma once

#include "game/level/menu_frame.h"

// Where an item sits and whether a mouse position is over it: centre x, the item's text width
// at scale 1, its baseline y, the scale and the menu font's height. All comparisons strict.
struct MenuItemBox {
    float centreX;
    float halfWidth;
    float top;
    float bottom;
};
MenuItemBox MenuItemLayout(float centreX, int textWidth, float y, float scale, int fontHeight);
// An item's text stands this many pixels above the y it is placed at.
constexpr float MENU_ITEM_RAISE = 20.0f;
bool MenuItemHovered(const MenuItemBox& box, int mouseX, int mouseY);

// Row height of menus: the menu font's height times the UI scale.
float MenuRowHeight();
// The main menu's frame: its eight rows and one row more.
MenuFrameBox MainMenuFrame();
// The y of row k of the main menu.
float MainMenuRowY(int row);
// The menu-text lines of the main menu's rows, top to bottom.
constexpr int MAIN_MENU_ROWS = 8;
extern const int g_MainMenuLines[MAIN_MENU_ROWS];

// Each returns 1 when the mouse is over the item (drawn in the second menu font), else 0.
int DrawMenuItem(const char* text, float y);
int DrawMenuItemAt(const char* text, float x, float y);
int DrawMenuItemCentredAt(const char* text, float x, float y);
// Drawn like an item at rest, without hover test.
void DrawMenuLabel(const char* text, float y);

void DrawMenuBackground();
// The menu's click, when the sound card is on.
void PlayMenuClick();
// The main menu's rows and the action of a left click on one.
void MainMenu();
// Tiles of the menu backdrop on a 16 x 20 grid of the 2D layer (a display check; the game
// does not call it).
void DrawSpriteGrid();
