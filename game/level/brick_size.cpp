#include "game/level/brick_size.h"

#include <cmath>

#include "game/level/brick_types.h"

static constexpr float SHORT_SIDE_TWO_CELLS = 0.09375f;  // above 24 pixels
static constexpr float SHORT_SIDE_ONE_CELL = 0.03125f;   // above 8 pixels
static constexpr float INSTANCE_TALL_LIMIT = 24.0f;

// A cell count from a ratio: NaN, zero and negative give 0, and huge ratios stay bounded.
static int CellCount(float ratio)
{
    if (!(ratio > 0.0f)) return 0;
    if (ratio > 255.0f) return 255;
    return (int)ratio;
}

// The box meshes bring each count to the nearest whole number from 1 to 6, and to 0 beyond.
static int RoundToBoxCells(int count)
{
    if (count < 2) return 1;
    if (count > 6) return 0;
    return count;
}

BrickSize BrickSizeFromBox(float w, float h, BrickSizeRule rule, BrickSize* carry)
{
    if (!std::isfinite(w) || !std::isfinite(h)) w = h = 0.0f;
    BrickSize size = { 0, 0 };
    if (rule == BRICK_SIZE_RENUMBER && !(w > 0.0f && h > 0.0f)) {
        // A type without a usable box still covers its own cell, so the renumbering moves on.
        size = { 1, 1 };
        if (carry) *carry = size;
        return size;
    }
    const bool wide = w > h;
    const float shortSide = wide ? h : w;
    int shortCells;
    if (shortSide > SHORT_SIDE_TWO_CELLS) {
        shortCells = 2;
    } else if (rule == BRICK_SIZE_RENUMBER || shortSide > SHORT_SIDE_ONE_CELL) {
        shortCells = 1;
    } else if (rule == BRICK_SIZE_PLACE) {
        shortCells = 0;
    } else {
        shortCells = carry ? (wide ? carry->heightCells : carry->widthCells) : 0;
    }
    if (wide) {
        size.heightCells = shortCells;
        size.widthCells = CellCount(w / (h / (float)shortCells));
    } else {
        size.widthCells = shortCells;
        if (rule == BRICK_SIZE_INSTANCE) {
            size.heightCells = h < SHORT_SIDE_TWO_CELLS ? 1
                : h < INSTANCE_TALL_LIMIT                ? 2
                                                         : CellCount(h / (w / (float)shortCells));
        } else {
            size.heightCells = h > SHORT_SIDE_TWO_CELLS ? 2 : CellCount(h / (w / (float)shortCells));
        }
    }
    if (rule == BRICK_SIZE_BOX) {
        size.widthCells = RoundToBoxCells(size.widthCells);
        size.heightCells = RoundToBoxCells(size.heightCells);
    }
    if (carry) *carry = size;
    return size;
}

// The width and height of a type's box; 0 for a type outside 0..63.
static void TypeBox(int type, float* w, float* h)
{
    *w = *h = 0.0f;
    if (type < 0 || type >= BRICK_TYPE_COUNT) return;
    const SpriteFrame& box = g_BrickSprites[type];
    *w = box.u1 - box.u0;
    *h = box.v1 - box.v0;
}

BrickSize BrickTypeSize(int type, BrickSizeRule rule, BrickSize* carry)
{
    float w, h;
    TypeBox(type, &w, &h);
    return BrickSizeFromBox(w, h, rule, carry);
}

bool BrickTypeHasBox(int type)
{
    float w, h;
    TypeBox(type, &w, &h);
    return std::isfinite(w) && std::isfinite(h) && w > 0.0f && h > 0.0f;
}
