// The bricks' drop shadow: a 256 x 256 RGBA image in which only alpha matters. A cell is 3 pixels
// wide and 2 high, and a brick's shadow is shifted 2 pixels right and down; the image lives in
// texture slot 7 and only its changed rows are uploaded.
#pragma once

#include <cstdint>

constexpr int SHADOW_MAP_SIZE = 256;
constexpr int SHADOW_TEXTURE_SLOT = 7;
constexpr uint8_t SHADOW_ALPHA = 175;
// Pixels of each row the grid can reach.
constexpr int SHADOW_UPLOAD_WIDTH = 122;

extern uint8_t* g_ShadowMap;
extern uint8_t* g_ShadowUploadBuffer;
extern int g_ShadowDirtyMinX, g_ShadowDirtyMinY, g_ShadowDirtyMaxX, g_ShadowDirtyMaxY;
extern int g_DyingBrickFadeLength;

// The two buffers, zeroed (the level start), and their release (the level unload).
void CreateShadowMap();
void FreeShadowMap();

void ClearShadowMap();
void StampShadow(int x, int y, int widthCells, int heightCells);
void StampShadowAlpha(int x, int y, int widthCells, int heightCells, int fade);
void ClearShadowRect(int x, int y, int widthCells, int heightCells);
void ResetShadowDirtyArea();
// Grows the dirty area to hold the pixel rectangle (x0, y0) .. (x1, y1).
void WidenShadowDirtyArea(int x0, int y0, int x1, int y1);
// Writes the dirty rows' first 122 pixels into texture 7.
void UploadShadowMapRows();
void StampShadowRect(float x0, float y0, float x1, float y1, int alpha);
void BuildCircleTable();
void StampShadowRing(int r, int alpha, int x, int y);
void StampShadowDisc(int r, int alpha, int x, int y);
