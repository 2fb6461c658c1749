// The nine-patch frame of menus and the play screen's panels, cut from texture 1603.
#pragma once

// x, y, width, height as fractions of the back-buffer width and height. Corners and edges are
// MENU_FRAME_EDGE pixels; the pieces come from the 256 x 256 frame picture.
void DrawMenuFrame(float x, float y, float width, float height);
constexpr float MENU_FRAME_EDGE = 15.0f;

// Texture slots of the shared menu pictures.
constexpr int MENU_BACKGROUND_TEXTURE = 1601;
constexpr int MENU_TITLE_TEXTURE = 1602;
constexpr int MENU_FRAME_TEXTURE = 1603;
