// The paddle in the play scene: the strip layouts of its flat sprites and its drawing calls.
#pragma once

#include "scripts/sprite_frame.h"

// Length of each stretch piece for a paddle of width factor w.
float PaddleStretchLength(float w);
void SetPaddleStripLayoutA(const SpriteFrame& sprite);
void SetPaddleStripLayoutB(const SpriteFrame& sprite);
void SetPaddleStripLayoutC(const SpriteFrame& sprite);

void DrawPaddleMiddle(int look, float alpha, float w);
void DrawPaddleEnds(int state, float alpha, float w);
void DrawPaddleGuns(float alpha, float w);
void DrawPaddleShadow(int sprite, float w);
void DrawPaddleEndsShadow(int sprite, float alpha, float w);
void DrawSecondPaddle(float alpha, float w);
void DrawSecondPaddleEnds(int sprite, float alpha, float w);
void DrawSecondPaddleShadow(float alpha, float w);
void DrawSecondPaddleEndsShadow(float alpha, float w);
void DrawLifeIcon(float x, float y, float alpha);
