// The controls of the editor screens: text buttons, labels and value spinners in g_FontMain, laid
// out on a reference width of 1,280 pixels (sx = back-buffer width / 1280; vertical reference
// positions are scaled by sx too). Immediate mode: drawn every frame, each returns whether the
// mouse is over it and the caller reads the buttons.
#pragma once

// The layout unit of the current back buffer.
float EditorScale();

// Hit tests (strict comparisons) for a text `textWidth` pixels wide at scale 1.
bool EditorButtonHit(float sx, int textWidth, float y, int mouseX, int mouseY);
bool EditorButtonAtHit(float sx, int textWidth, float x, float y, int mouseX, int mouseY);
// 2 over the spinner's left part, 1 over its right part, 0 elsewhere (the middle too).
int EditorSpinnerPart(float sx, float y, int mouseX, int mouseY);
bool EditorSpinnerRowHit(float sx, float y, int mouseX, int mouseY);

// A button centred on x = 195 at reference y; 1 when hovered.
int EditorButton(float y, const char* text);
// A button centred on screen x, at screen y; 1 when hovered.
int EditorButtonAt(float x, float y, const char* text);
// White texts: centred on reference x + 185; on 195 at scale 0.8; centred on reference x.
int EditorLabel(float y, float x, const char* text);
int EditorSmallLabel(float y, const char* text);
int EditorLabelAt(float y, float x, const char* text);
// "<" text ">" centred on 195: 2 when the left part is hovered, 1 the right part, else 0.
int EditorSpinner(float y, const char* text);
// True when mouseX < x and top < mouseY < bottom.
bool MouseInside(int x, int top, int bottom);

// The last brick type whose sprite is defined (slot field above 0) and whose texture rectangle
// strictly contains (u, v); -1 when none.
int FindBrickTypeAtTexturePoint(float u, float v);
