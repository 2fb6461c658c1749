#include "game/play/play_lists.h"

#include <cmath>

#include "game/level/brick_size.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"

// The shared rule of every list: the last entry fills the freed slot. An index outside the live
// entries removes nothing: it would write outside the list and drop a live entry.
template <typename T> static void RemoveEntry(T* list, int* count, int index)
{
    if (*count <= 0 || index < 0 || index >= *count) return;
    list[index] = list[*count - 1];
    --*count;
}

void RemoveBall(int index)
{
    RemoveEntry(g_Balls, &g_BallCount, index);
}
void RemoveFallingItem(int index)
{
    RemoveEntry(g_FallingItems, &g_FallingItemCount, index);
}
void RemoveFallingCapsule(int index)
{
    RemoveEntry(g_FallingCapsules, &g_FallingCapsuleCount, index);
}
void RemoveBrickImpact(int index)
{
    RemoveEntry(g_BrickImpacts, &g_BrickImpactCount, index);
}
void RemovePaddleShot(int index)
{
    RemoveEntry(g_PaddleShots, &g_PaddleShotCount, index);
}

static FallingItem* AppendFallingItem(int kind, float x, float y, float size, float vx, float vy, uint8_t flag)
{
    if (g_FallingItemCount >= MAX_FALLING_ITEMS) return nullptr;
    FallingItem* item = &g_FallingItems[g_FallingItemCount++];
    *item = FallingItem{ kind, x, y, 0.0f, vx, vy, 0.0f, size, flag, x, y, 20.0f };
    return item;
}

void SpawnFallingItem(float x, float y, float parameter)
{
    AppendFallingItem(0, x, y, parameter, 0, 0, 0);
}
void SpawnBubbleItem(float x, float y, float parameter)
{
    AppendFallingItem(1, x, y, parameter, 0, 0, 0);
}
void SpawnSpark(float x, float y, float parameter, float vx, float vy)
{
    if (FallingItem* item = AppendFallingItem(2, x, y, parameter, vx, vy, 0)) {
        item->fade = 1.5f;
        item->fadeRate = -std::fabs(vx + vy);
    }
}
void SpawnDebris(float x, float y, float parameter, float vx, float vy)
{
    AppendFallingItem(3, x, y, parameter, vx, vy, 0);
}
void SpawnMissile(float x, float y, float parameter)
{
    AppendFallingItem(4, x, y, parameter * 0.5f, g_PaddleHitNormalX, g_PaddleHitNormalY, 0);
}
void SpawnSmoke(float x, float y, float parameter, float vx, float vy)
{
    AppendFallingItem(5, x, y, parameter, vx, vy, 0);
}
void SpawnFireItem(float x, float y, float parameter)
{
    AppendFallingItem(6, x, y, parameter, 0, 0, 0);
}
void SpawnTrailItem(float x, float y, float parameter)
{
    AppendFallingItem(7, x, y, parameter, 0, 0, 0);
}
void SpawnHeldTrailItem(float x, float y, float parameter)
{
    AppendFallingItem(7, x, y, parameter, 0, 0, 1);
}

void AddFallingCapsule(int code, float x, float y, float fallSpeed)
{
    if (g_FallingCapsuleCount >= MAX_FALLING_CAPSULES) return;
    if (x < 0.1f || x > 0.90000004f) return;
    for (int i = 0; i < g_FallingCapsuleCount; ++i) {
        const FallingCapsule& other = g_FallingCapsules[i];
        if (std::fabs(other.x - x) < 0.15f && std::fabs(other.y - y) < 0.10000001f) return;
    }
    g_FallingCapsules[g_FallingCapsuleCount++] = FallingCapsule{ x, y, fallSpeed, (int16_t)code, 0.0f };
}

void AddBrickImpact(int column, int row)
{
    // A cell outside the grid would be read past it, and an empty cell holds no brick: its walk
    // would run over every empty cell to the grid's edge and size an impact by the type bits of
    // the empty marker.
    const BrickCell* cell = GridCell(g_Level.cells, column, row);
    if (cell == nullptr || cell->idAndType == EMPTY_CELL || g_BrickImpactCount >= MAX_BRICK_IMPACTS) return;
    const uint32_t idAndType = cell->idAndType;
    // Walk to the brick's top-left cell, never past the grid's edges.
    for (;;) {
        const BrickCell* left = GridCell(g_Level.cells, column - 1, row);
        const BrickCell* up = GridCell(g_Level.cells, column, row - 1);
        if (left != nullptr && left->idAndType == idAndType) {
            --column;
        } else if (up != nullptr && up->idAndType == idAndType) {
            --row;
        } else {
            break;
        }
    }
    const BrickSize size = BrickTypeSize(CellType(idAndType), BRICK_SIZE_PLACE);
    g_BrickImpacts[g_BrickImpactCount++] = BrickImpact{ (float)column * CELL_WIDTH, (float)row / 30.0f,
        size.widthCells, size.heightCells, 50.0f, 1 };
}

void AddPaddleShot(float x, float y)
{
    if (g_PaddleShotCount >= MAX_PADDLE_SHOTS) return;
    g_PaddleShots[g_PaddleShotCount++] = PaddleShot{ x, y, 1 };
}

void AddScoreMarker(int points, float x, float y)
{
    if (g_ScoreMarkerCount >= MAX_SCORE_MARKERS) return;
    g_ScoreMarkers[g_ScoreMarkerCount++] = ScoreMarker{ points, x, y, 70.0f };
}

void UpdateScoreMarkers(float dt)
{
    int i = 0;
    while (i < g_ScoreMarkerCount) {
        ScoreMarker& marker = g_ScoreMarkers[i];
        marker.y -= dt * 0.001f;
        marker.life -= dt;
        if (marker.life < 0.0f) {
            // The last marker takes this place and is examined next.
            marker = g_ScoreMarkers[--g_ScoreMarkerCount];
            continue;
        }
        ++i;
    }
}

// Calls f(row) for every row that overlaps the band [y, y + height].
template <typename F> static void ForEachRowInBand(float y, float height, F f)
{
    for (int r = 0; r < GRID_ROWS; ++r) {
        if ((float)(r + 1) / 30.0f > y && y + height > (float)r / 30.0f) f(r);
    }
}

static int BreakableCellsInRow(int row)
{
    int count = 0;
    for (int c = 0; c < GRID_COLUMNS; ++c) {
        const BrickCell& cell = g_Level.cells[c * GRID_ROWS + row];
        if (cell.idAndType != EMPTY_CELL && cell.value < UNBREAKABLE_VALUE) ++count;
    }
    return count;
}

int CountBreakableCellsInBand(float y, float height)
{
    int count = 0;
    ForEachRowInBand(y, height, [&](int row) { count += BreakableCellsInRow(row); });
    return count;
}

float BreakablePercentInBand(float y)
{
    int breakable = 0, cells = 0;
    ForEachRowInBand(y, g_ViewDepth, [&](int row) {
        breakable += BreakableCellsInRow(row);
        cells += GRID_COLUMNS;
    });
    // A band over no row holds nothing breakable: 0, where the share of no cells would be 0 / 0.
    return cells == 0 ? 0.0f : 100.0f * (float)breakable / (float)cells;
}

int CapsuleDropChance()
{
    if (g_LevelStage >= 16) return 10;
    return (int)((std::sqrt((float)(16 - g_LevelStage) * 0.0625f) * 3.2f + 1.0f) * 10.0f);
}

unsigned int MaxUnsigned(unsigned int a, unsigned int b)
{
    return a > b ? a : b;
}
