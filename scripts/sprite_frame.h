// A sprite as definition files describe it and the 2D layer draws it.
#pragma once

#pragma pack(push, 1)
struct SpriteFrame {
  float r, g, b, a;          // colour, 0 to 1
  float u0, v0, u1, v1;      // texture rectangle
  int slot;                  // 1 once a rectangle value defined the sprite
};
#pragma pack(pop)
static_assert(sizeof(SpriteFrame) == 36, "SpriteFrame is 36 bytes");
