// The nine-patch frame of menus and the play screen's panels, cut from texture 1603.
#pragma once

// x, y, width, height as fractions of the back-buffer width and height. Corners and edges are
// MENU_FRAME_EDGE pixels; the pieces come from the 256 x 256 frame picture.
void DrawMenuFrame(float x, float y, float width, float height);
constexpr float MENU_FRAME_EDGE = 15.0f;

// A screen's frame as fractions of the back-buffer size, and the pixels it covers on the current
// back buffer.
struct MenuFrameBox {
    float x, y, width, height;
};
struct MenuFrameRect {
    float x0, y0, x1, y1;
};
void DrawMenuFrame(const MenuFrameBox& box);
MenuFrameRect MenuFramePixels(const MenuFrameBox& box);

// Texture slots of the shared menu pictures.
constexpr int MENU_BACKGROUND_TEXTURE = 1601;
constexpr int MENU_TITLE_TEXTURE = 1602;
constexpr int MENU_FRAME_TEXTURE = 1603;
