// The keyword table of the brick-type file: a DEFSPRITE block with the image name (unused) and
// one BOX:n sub-block per type with its rectangle and colour.
#include "game/level/brick_types.h"
#include "scripts/definition_file.h"

char* g_BrickTypeTextureName = nullptr;
static int g_BrickTypeCapacity = BRICK_TYPE_COUNT;

const DefinitionKeyword g_BrickTypeKeywords[] = {
    { DEFKEY_BLOCK, "DEFSPRITE", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "TEXTURE", &g_BrickTypeTextureName, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "BOX", nullptr, &g_BrickTypeCapacity, nullptr, nullptr, nullptr },
    { DEFKEY_RECT, "DEF", nullptr, nullptr, g_BrickSprites, nullptr, nullptr },
    { DEFKEY_COLOR, "COLOR", nullptr, nullptr, g_BrickSprites, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "BOX", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_BLOCK_END, "DEFSPRITE", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
};
