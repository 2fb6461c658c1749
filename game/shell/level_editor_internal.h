// What the level editor's source files share: the layout of the dialog box, the pointer in level
// units, the state's helpers and the boxes the screen opens.
#pragma once

struct EditorBox {
    float x, y; // top-left corner in screen pixels
    float s;    // g_UiScaleX
    float X(float a) const { return x + a * s; }
    float Y(float b) const { return y + b * s; }
};
EditorBox EditorDialogBox();

// The pointer in level units and its grid cell (floor of x * 40, y * 30).
struct EditorPointer {
    float x, y;
    int column, row;
};
EditorPointer EditorPointerPosition();

// The colour set of the bricks: the backdrop number modulo 4.
int EditorColourSet();
// The shadow map whole into texture 7.
void EditorUploadWholeShadow();
// The boss `number` (0 for none) in place of the current one.
void EditorChangeBoss(int number);
// Keeps the generator selection within the generators.
void EditorLimitGenerator();

void EditorOpenBox();
void EditorSaveBox();
void EditorOverwritePrompt();
