// One BrickInstance per brick id: where the brick is drawn, its hit flash, its tumble and its size
// in cells. The per-frame update runs the flashes and tumbles (and, on bonus levels, the bricks
// falling row by row onto the paddle); the shadow update restamps the shadow map when needed.
#pragma once

#include <cstdint>

constexpr int BRICK_INSTANCE_TABLE_SIZE = 16384;
constexpr uint32_t BRICK_INSTANCE_MASK = 0x3FFF;

// Values of BrickInstance::state.
constexpr uint8_t BRICK_STILL = 0;
constexpr uint8_t BRICK_TUMBLING = 1;
constexpr uint8_t BRICK_FLASHING = 255;

#pragma pack(push, 1)
struct BrickInstance {
    float x;        // left edge, column x 0.025
    float y;        // top edge, row / 30; advanced when the brick falls
    float anim;     // hit flash from -100 up to 0; tumble from 0 up to 90
    uint32_t tall;  // 1 when widthCells < heightCells
    int32_t column; // top-left cell
    int32_t row;
    uint8_t state;
    int32_t widthCells;
    int32_t heightCells;
};
#pragma pack(pop)
static_assert(sizeof(BrickInstance) == 33);

extern BrickInstance* g_BrickInstances[BRICK_INSTANCE_TABLE_SIZE];
extern int g_BrickInstanceEnd;
extern uint8_t g_BrickSeen[BRICK_INSTANCE_TABLE_SIZE];
extern int g_BrickMoveCandidates[BRICK_INSTANCE_TABLE_SIZE];
extern int g_ShadowRefreshRequest;
extern int g_ShadowRebuilt;
extern int g_ShadowRowMin;
extern int g_ShadowRowMax;

void BuildBrickInstances();
void FreeBrickInstances();
int UpdateBrickInstances(float factor);
void UpdateBrickShadows();
void ClearBrickInstanceTable();
void FreeEmptyBrickInstances();
