#include "game/level/shadow_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "renderer/render_context.h"

uint8_t* g_ShadowMap = nullptr;
uint8_t* g_ShadowUploadBuffer = nullptr;
int g_ShadowDirtyMinX = SHADOW_MAP_SIZE, g_ShadowDirtyMinY = SHADOW_MAP_SIZE;
int g_ShadowDirtyMaxX = 0, g_ShadowDirtyMaxY = 0;
int g_DyingBrickFadeLength = 1;

static constexpr size_t SHADOW_MAP_BYTES = (size_t)SHADOW_MAP_SIZE * SHADOW_MAP_SIZE * 4;
static int g_CircleTable[256];

static inline uint8_t* ShadowPixel(int x, int y)
{
    return g_ShadowMap + ((size_t)y * SHADOW_MAP_SIZE + x) * 4;
}

static inline void SetShadowPixel(int x, int y, uint8_t alpha)
{
    uint8_t* p = ShadowPixel(x, y);
    p[0] = p[1] = p[2] = 0;
    p[3] = alpha;
}

void CreateShadowMap()
{
    FreeShadowMap();
    g_ShadowMap = (uint8_t*)calloc(SHADOW_MAP_BYTES, 1);
    g_ShadowUploadBuffer = (uint8_t*)calloc(SHADOW_MAP_BYTES, 1);
}

void FreeShadowMap()
{
    free(g_ShadowMap);
    free(g_ShadowUploadBuffer);
    g_ShadowMap = nullptr;
    g_ShadowUploadBuffer = nullptr;
}

void ClearShadowMap()
{
    if (g_ShadowMap == nullptr) return;
    memset(g_ShadowMap, 0, SHADOW_MAP_BYTES);
    // The shadow of the field's top and left border.
    for (int i = 0; i < SHADOW_MAP_SIZE; ++i) {
        for (int k = 0; k < 2; ++k) {
            SetShadowPixel(i, k, SHADOW_ALPHA);
            SetShadowPixel(k, i, SHADOW_ALPHA);
        }
    }
}

// Fills a brick's shadow rectangle; a rectangle that does not fit the map whole is refused.
static void FillBrickShadow(int x, int y, int widthCells, int heightCells, uint8_t alpha)
{
    if (g_ShadowMap == nullptr || x < 0 || y < 0 || heightCells <= 0 || widthCells < 0) return;
    if (x + 2 + 3 * widthCells >= SHADOW_MAP_SIZE || y + 2 + 2 * heightCells >= SHADOW_MAP_SIZE) return;
    for (int py = y + 2; py < y + 2 + 2 * heightCells; ++py) {
        for (int px = x + 2; px < x + 2 + 3 * widthCells; ++px) SetShadowPixel(px, py, alpha);
    }
}

void StampShadow(int x, int y, int widthCells, int heightCells)
{
    FillBrickShadow(x, y, widthCells, heightCells, SHADOW_ALPHA);
}

void StampShadowAlpha(int x, int y, int widthCells, int heightCells, int fade)
{
    int alpha = 0;
    if (g_DyingBrickFadeLength != 0) {
        const float a = (float)fade / (float)g_DyingBrickFadeLength * (float)SHADOW_ALPHA;
        // A dying value can exceed the fade length (one read from a level file, or set under a longer
        // length before a level start put it back to 1): unclamped, the byte would wrap and such a
        // brick's shadow would flicker between dark and clear as it fades.
        alpha = (int)std::clamp(a, 0.0f, 255.0f);
    }
    FillBrickShadow(x, y, widthCells, heightCells, (uint8_t)alpha);
}

void ClearShadowRect(int x, int y, int widthCells, int heightCells)
{
    FillBrickShadow(x, y, widthCells, heightCells, 0);
}

void ResetShadowDirtyArea()
{
    g_ShadowDirtyMinX = g_ShadowDirtyMinY = SHADOW_MAP_SIZE;
    g_ShadowDirtyMaxX = g_ShadowDirtyMaxY = 0;
}

void WidenShadowDirtyArea(int x0, int y0, int x1, int y1)
{
    g_ShadowDirtyMinX = std::min(g_ShadowDirtyMinX, x0);
    g_ShadowDirtyMinY = std::min(g_ShadowDirtyMinY, y0);
    g_ShadowDirtyMaxX = std::max(g_ShadowDirtyMaxX, x1);
    g_ShadowDirtyMaxY = std::max(g_ShadowDirtyMaxY, y1);
}

void UploadShadowMapRows()
{
    // The dirty rows are cut to the map's 256: a wider range would copy from past the map's end.
    const int first = std::max(g_ShadowDirtyMinY, 0);
    const int end = std::min(g_ShadowDirtyMaxY, SHADOW_MAP_SIZE);
    if (end <= first || g_ShadowMap == nullptr || g_ShadowUploadBuffer == nullptr) return;
    const size_t rowBytes = (size_t)SHADOW_UPLOAD_WIDTH * 4;
    for (int y = first; y < end; ++y) {
        memcpy(g_ShadowUploadBuffer + (size_t)(y - first) * rowBytes, ShadowPixel(0, y), rowBytes);
    }
    CTexture* texture = g_RenderContext.textureObjects[SHADOW_TEXTURE_SLOT];
    if (texture != nullptr) texture->UpdateRows(texture, first, SHADOW_UPLOAD_WIDTH, end - first, g_ShadowUploadBuffer);
}

// The part of the pixel [p, p + 1] that lies in [lo, hi].
static float Coverage(int p, float lo, float hi)
{
    return std::clamp(std::min(hi, (float)p + 1.0f) - std::max(lo, (float)p), 0.0f, 1.0f);
}

void StampShadowRect(float x0, float y0, float x1, float y1, int alpha)
{
    if (g_ShadowMap == nullptr || !(x1 > x0) || !(y1 > y0)) return;
    x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, 255.0f), y1 = std::min(y1, 255.0f);
    for (int py = (int)y0; py < (int)std::ceil(y1) && py < SHADOW_MAP_SIZE; ++py) {
        const float cy = Coverage(py, y0, y1);
        for (int px = (int)x0; px < (int)std::ceil(x1) && px < SHADOW_MAP_SIZE; ++px) {
            const int a = std::clamp((int)((float)alpha * cy * Coverage(px, x0, x1)), 0, 255);
            uint8_t* p = ShadowPixel(px, py);
            if (a > p[3]) p[3] = (uint8_t)a;
        }
    }
}

void BuildCircleTable()
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 2048; ++i) {
        const double angle = i * pi / 2048.0 - pi / 2.0;
        const int index = (int)(std::sin(angle) * 128.0 + 127.0);
        if (index >= 0 && index < 256) g_CircleTable[index] = (int)(std::cos(angle) * 128.0);
    }
}

// Half widths of the 2r rows of a circle; fn(row, halfWidth) for each row.
template <typename F> static void ForEachCircleRow(int r, int x, int y, F fn)
{
    if (g_ShadowMap == nullptr || r <= 0 || x - r <= 0 || x + r >= 240 || y - r <= 0 || y + r >= 240) return;
    const int step = 65536 / (2 * r);
    for (int i = 0; i < 2 * r; ++i) {
        // For a radius that is a power of two the last row's index is exactly 256, one past the table:
        // it reads the table's last entry instead of the memory after it.
        const int index = std::min((i + 1) * step / 256, 255);
        fn(y - r + i, r * g_CircleTable[index] / 128);
    }
}

void StampShadowRing(int r, int alpha, int x, int y)
{
    ForEachCircleRow(r, x, y, [&](int row, int w) {
        SetShadowPixel(x - w, row, (uint8_t)alpha);
        SetShadowPixel(x + w, row, (uint8_t)alpha);
    });
}

void StampShadowDisc(int r, int alpha, int x, int y)
{
    if (r == 1) {
        // Both rows of a radius-1 circle have half width 0, which would fill nothing.
        ForEachCircleRow(r, x, y, [&](int row, int) {
            if (row == y) SetShadowPixel(x, y, (uint8_t)alpha);
        });
        return;
    }
    ForEachCircleRow(r, x, y, [&](int row, int w) {
        for (int px = x - w; px < x + w; ++px) SetShadowPixel(px, row, (uint8_t)alpha);
    });
}
