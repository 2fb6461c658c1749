// The level editor (state 7): bricks painted into the 40 x 120 grid of g_Level, up to 32 enemy
// generators with a direction, the boss, the backdrop and the personal folder, and level files
// opened and saved in the player's three personal folders. The level is shown through g_Layer2D
// in level units at the right of a panel of editor widgets; the view scrolls with g_Scroll.
#pragma once

#include "game/shell/editor/level_editor_state.h"

// One pass of the editor screen; 1 when the player leaves with the back item, else 0.
int LevelEditorScreen();

// The pointer in level units and its grid cell (floor of x * 40, y * 30).
struct EditorPointer {
    float x, y;
    int column, row;
};
EditorPointer EditorPointerPosition();

// The main loop's pass of the editor state: loads the resources on the first pass, draws the
// menu background under the editor, and goes back to the main menu on the back item.
void LevelEditorState();
