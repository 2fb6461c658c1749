// A developer screen for drawing the sprite boxes of the sprite scripts over their picture: the
// brick boxes (data/scripts/briques.txt), the balls, wall and missiles
// (data/scripts/ballesetmissiles.txt) and the paddle sprites (data/scripts/spriteraquette.txt),
// or any script of data/scripts. Laid out in fixed screen pixels; no game state opens it.
#pragma once

#include "game/shell/files/sprite_scripts.h"

constexpr int SPRITE_WORK_BOXES = 128;
constexpr int SHEET_BRICK_BOXES = 64;
constexpr int SHEET_BALL_BOXES = 64;
constexpr int SHEET_PADDLE_BOXES = 256;
constexpr int SPRITE_TOOL_TEXTURE = 5;
// The picture's top-left corner on the screen.
constexpr int SPRITE_PICTURE_X = 200;
constexpr int SPRITE_PICTURE_Y = 200;

enum SpriteSheetNumber {
    SHEET_BRICKS = 0,
    SHEET_NONE = 1,
    SHEET_BALLS = 2,
    SHEET_PADDLE = 3,
    SHEET_FIFTH = 4,
};

extern SpriteBox g_SpriteWorkBoxes[SPRITE_WORK_BOXES];
extern int g_SpriteWorkIndex;
extern SpriteBox g_SheetBricks[SHEET_BRICK_BOXES];
extern SpriteBox g_SheetBalls[SHEET_BALL_BOXES];
extern SpriteBox g_SheetPaddle[SHEET_PADDLE_BOXES];
extern int g_SpriteSheet;
extern int g_SpriteBrickIndex;
// The picture of each sheet (by sheet number) and of the work table.
extern char g_SheetPictures[5][SPRITE_PICTURE_SIZE];
extern char g_SpritePicture[SPRITE_PICTURE_SIZE];
extern char g_SpriteScriptName[128];
extern char g_SpriteComment[128];
extern int g_SpriteGridStep;
extern int g_SpriteSnap;
extern int g_SpriteSecondDisplay;
// 1 while a box is dragged; the corner moved: 0 a new box, 1 the first corner, 2 the second.
extern int g_SpriteDragging;
extern int g_SpriteDragCorner;

// The pictures of data/gfx/divers and the scripts of data/scripts into g_FileList.
void ListPictures();
void ListScripts();
// The three sheet scripts into their tables, each with its picture name.
void ReadSheetScripts();
// The balls and bricks tables back into their scripts. Returns the number of files written.
int WriteSheetScripts();
// The work table with the current picture and the comment.
int WriteSpriteScript(const char* path);
void CopyCurrentBox(SpriteBox* out);
// The current work box into the sheet entry under the mouse (bricks: the current brick index).
bool PasteBox();
// The right-column buttons of the current sheet: 1 when one acted on a click, else 0.
int SheetButtons();
bool SheetButtonsVisible();
// The sheet entry of the row at screen y for the balls and paddle sheets, or -1.
int SheetRowAt(int y);
// The picture pixel under the mouse, snapped down to the grid when snap is on.
void SpritePicturePoint(int* x, int* y);
// One frame of the screen.
void SpriteBoxToolScreen();
