// The level editor's drawing of one pass: the field, its bricks and generators, the palette and
// the preview of the brick painted.
#pragma once

void DrawEditorField();
void DrawEditorBricks();
void DrawEditorBrickPreview();
void DrawEditorPalette();
// The selected generator circled, the generators as enemy models and the chosen boss.
void DrawEditorGenerators();
