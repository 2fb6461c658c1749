// The level editor's open and save boxes: a 256 x 256 picture drawn 384 x 256 box units wide
// (times the UI scale), with two areas at its right whose clicks scroll the file list. The
// editor tests its clicks against these areas and the data set draws the arrows into them.
#pragma once

constexpr float EDITOR_BOX_WIDTH = 384.0f;
constexpr float EDITOR_BOX_HEIGHT = 256.0f;
constexpr int EDITOR_BOX_PICTURE_SIZE = 256;

// A rectangle in box units; a point is inside when strictly between its edges.
struct EditorBoxArea {
    float x0, y0, x1, y1;
};
constexpr EditorBoxArea EDITOR_BOX_SCROLL_UP = { 340.0f, 66.0f, 370.0f, 96.0f };
constexpr EditorBoxArea EDITOR_BOX_SCROLL_DOWN = { 340.0f, 208.0f, 370.0f, 238.0f };
