// Sprite scripts: a "DEFSPRITE" block naming a picture and the boxes of its sprites in picture
// pixels. The sprite-box tool reads them into tables of integer boxes and writes them back.
#pragma once

#include <cstddef>

struct SpriteBox {
    int x0, y0, x1, y1;
    int defined;
};

constexpr int SPRITE_PICTURE_SIZE = 512;

// The folder, under the start folder, that the sprite-box tool lists and saves scripts in.
constexpr const char* SPRITE_SCRIPT_FOLDER = "data/scripts/";

// Reads the boxes BOX:0 .. BOX:count-1 of a script into `boxes` (the rest cleared, out-of-range
// indices dropped) and its picture name into `picture`. False when the file does not open.
bool ReadSpriteScript(const char* path, SpriteBox* boxes, int count, char* picture, int pictureSize);
// The same over the text of a script (the fuzz target's entry).
void ReadSpriteScriptText(const char* text, size_t size, SpriteBox* boxes, int count, char* picture, int pictureSize);

// Writes the script: `firstLine` as the first line, then the block with every defined box in
// index order. The file is written beside the target and renamed over it. A picture name
// holding a quote or a control character is refused. Returns 1 when written.
int WriteSpriteScriptFile(const char* path, const char* firstLine, const char* picture, const SpriteBox* boxes,
    int count);
// The text WriteSpriteScriptFile writes.
bool FormatSpriteScript(const char* firstLine, const char* picture, const SpriteBox* boxes, int count,
    char** text);
