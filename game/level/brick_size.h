// How many grid cells a brick covers, from its type's sprite box (a texture rectangle on the
// 256-pixel brick image: 0.03125 is 8 pixels, 0.09375 is 24). The short side is one or two cells
// and the long side follows in proportion; the callers differ in how they treat small boxes.
#pragma once

enum BrickSizeRule {
    // Level load and save: short side 2 above 24 pixels, else 1; a type without a box is 1 x 1.
    BRICK_SIZE_RENUMBER,
    // Placing, stamping and impacts: short side 0 at 8 pixels or less, so nothing is placed.
    BRICK_SIZE_PLACE,
    // Brick instances: a tall brick is 1 cell high below 24 pixels, else 2.
    BRICK_SIZE_INSTANCE,
    // Box meshes: counts brought to 1..6 (0 beyond).
    BRICK_SIZE_BOX,
};

struct BrickSize {
    int widthCells;
    int heightCells;
};

// w and h: the box's width and height in texture units. `carry` holds the counts of the previous
// brick sized with the same rule; the instance and box rules reuse its short side when the box's
// short side is 8 pixels or less, and every rule stores its result there. Null: start from 0.
BrickSize BrickSizeFromBox(float w, float h, BrickSizeRule rule, BrickSize* carry = nullptr);

// The same for a brick type (0..63) from g_BrickSprites; other types have no box.
BrickSize BrickTypeSize(int type, BrickSizeRule rule, BrickSize* carry = nullptr);
// Whether the type has a box of some width and height to size its bricks by.
bool BrickTypeHasBox(int type);
