/*
 * Keeps a heap-allocated drawing record for the live bricks of g_Level and carries it from frame
 * to frame. BuildBrickInstances creates the records from a filled grid and UpdateBrickInstances
 * animates them, while the cells hold each brick's value: positive when alive, negative while
 * dying, 0 when gone. On bonus levels a finished tumble also rewrites g_Level and
 * g_LevelReference, so record and cells move together. UpdateBrickShadows redraws the shadow map
 * from the resulting positions and values, and FreeEmptyBrickInstances drops the records of bricks
 * whose value has reached 0.
 */
#include "game/level/brick_instances.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/level/brick_grid.h"
#include "game/level/brick_size.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/level/shadow_map.h"

// Indexed by the low 14 bits of idAndType. The table owns its records, and a slot may be null.
BrickInstance* g_BrickInstances[BRICK_INSTANCE_TABLE_SIZE];
// One past the highest slot filled so far. Building only raises it and freeing leaves it alone, so
// it bounds the loops but does not count the bricks.
int g_BrickInstanceEnd = 0;
uint8_t g_BrickSeen[BRICK_INSTANCE_TABLE_SIZE];
int g_BrickMoveCandidates[BRICK_INSTANCE_TABLE_SIZE];
int g_ShadowRefreshRequest = 0;
int g_ShadowRebuilt = 0;
int g_ShadowRowMin = GRID_ROWS;
int g_ShadowRowMax = 0;

static constexpr int NORMAL_LEVEL_MAX_TUMBLES = 8;
// A brick that falls to this row or beyond starts dying while still inside the 120-row grid: one
// three cells high at row 114 moves to row 117 and covers rows 117 to 119.
static constexpr int FALL_DEATH_ROW = 115;
static constexpr int LANDING_SPARKS = 80;
static constexpr int LANDING_ENERGY_COST = 45;
static constexpr int LANDING_POINTS = 1500;
static constexpr int REFERENCE_IMMOBILE_VALUE = 500;
static constexpr int INTRO_OVER = 4;

// The g_Level cell under an instance's top-left corner, or null outside the grid.
static BrickCell* InstanceCell(const BrickInstance* instance)
{
    return GridCell(g_Level.cells, instance->column, instance->row);
}

void BuildBrickInstances()
{
    memset(g_BrickSeen, 0, sizeof g_BrickSeen);
    BrickSize carry = { 0, 0 };
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            const BrickCell& cell = g_Level.cells[column * GRID_ROWS + row];
            const uint32_t index = cell.idAndType & BRICK_INSTANCE_MASK;
            // The scan runs row by row from the top left, so the first cell met of an id is the
            // top-left corner of its rectangle, and g_BrickSeen skips the others.
            if (cell.idAndType == EMPTY_CELL || cell.value <= 0 || g_BrickSeen[index]) continue;
            g_BrickSeen[index] = 1;
            BrickInstance* instance = (BrickInstance*)malloc(sizeof(BrickInstance));
            if (instance == nullptr) continue;
            // An instance left in the slot (a table not freed first) is replaced, not leaked.
            free(g_BrickInstances[index]);
            g_BrickInstances[index] = instance;
            g_BrickInstanceEnd = std::max(g_BrickInstanceEnd, (int)index + 1);
            // A type whose short side is 8 pixels or less takes the short side of the brick sized
            // before it, so carry must live across the whole scan.
            const BrickSize size = BrickTypeSize(CellType(cell.idAndType), BRICK_SIZE_INSTANCE, &carry);
            instance->x = (float)column * CELL_WIDTH;
            instance->y = (float)row * CELL_HEIGHT;
            instance->anim = 0.0f;
            instance->tall = size.widthCells < size.heightCells ? 1 : 0;
            instance->column = column;
            instance->row = row;
            instance->state = BRICK_STILL;
            instance->widthCells = size.widthCells;
            instance->heightCells = size.heightCells;
        }
    }
}

void FreeBrickInstances()
{
    for (BrickInstance*& instance : g_BrickInstances) {
        // Each slot is nulled after the free, so that a second call, or the free in
        // BuildBrickInstances, does not release the same record twice.
        free(instance);
        instance = nullptr;
    }
}

// Forgets the pointers without freeing them, so records still held only by the table would leak;
// FreeBrickInstances is the call that releases them.
void ClearBrickInstanceTable()
{
    for (BrickInstance*& instance : g_BrickInstances) instance = nullptr;
}

void FreeEmptyBrickInstances()
{
    for (BrickCell& cell : g_Level.cells) {
        if (cell.idAndType == EMPTY_CELL || cell.value != 0) continue;
        // A brick of several cells comes here once per cell: the first frees the record and nulls
        // the slot, the others free null, which does nothing, and still empty their own cell.
        BrickInstance*& instance = g_BrickInstances[cell.idAndType & BRICK_INSTANCE_MASK];
        free(instance);
        instance = nullptr;
        cell.idAndType = EMPTY_CELL;
    }
}

// Rows of play the tumbling bricks are picked from, above the top of the view.
static int TumbleMarginRows()
{
    if (!PlayViewTilted()) return 8;
    // The last test that holds wins. A depth of 2.2 with a tilt angle of 30 gives 30 / 3 + 20 = 30
    // rows; a depth of 1 or less leaves k negative and falls back to 8.
    float k = -1.0f;
    if (g_ViewDepth > 1.0f) k = 12.0f;
    if (g_ViewDepth > 1.5f) k = 15.0f;
    if (g_ViewDepth > 2.0f) k = 20.0f;
    if (g_ViewDepth > 2.5f) k = 25.0f;
    if (g_ViewDepth > 3.0f) k = 30.0f;
    return k < 0.0f ? 8 : (int)(PlayViewTiltAngle() / 3.0f + k);
}

// On a bonus level a brick may start its fall when the cells it would move into are empty. A
// brick whose move would leave the grid stays where it is.
static bool CellsBelowEmpty(const BrickInstance* instance)
{
    const int h = instance->heightCells;
    if (h < 1 || h > 3) return true;
    for (int c = instance->column; c < instance->column + instance->widthCells; ++c) {
        // The cells looked at are the brick's own height further down: at row 10 with height 2,
        // rows 12 and 13.
        for (int r = instance->row + h; r < instance->row + 2 * h; ++r) {
            const BrickCell* cell = GridCell(g_Level.cells, c, r);
            if (cell == nullptr || cell->idAndType != EMPTY_CELL) return false;
        }
    }
    return true;
}

static bool IsTumbleCandidate(const BrickInstance* instance, int marginRows)
{
    const BrickCell* cell = InstanceCell(instance);
    if (cell == nullptr) return false;
    if (g_BonusLevel != 0) {
        const BrickCell* reference = GridCell(g_LevelReference.cells, instance->column, instance->row);
        // The reference cell needs no null test, because the same position has already been found
        // inside the equally sized g_Level grid.
        return cell->value > 0 && reference->value < REFERENCE_IMMOBILE_VALUE && CellsBelowEmpty(instance);
    }
    const float row = (float)instance->row;
    // Only bricks with exactly one point of value left tumble here, and only near the view. With
    // g_Scroll 1, a depth of 1 and a margin of 8, rows 22 to 67 qualify.
    return cell->value == 1 && (row + 1.0f) / 30.0f > g_Scroll - (float)marginRows / 30.0f
        && row / 30.0f < g_Scroll + g_ViewDepth + 0.26666668f;
}

static void SpawnLandingSparks(const BrickInstance* instance)
{
    for (int i = 0; i < LANDING_SPARKS; ++i) {
        // Five draws per spark, made whether or not the list has room.
        const float size = (float)(GameRand() % 100 + 50) / 80.0f * 1.5f;
        const float x = instance->x + (float)(GameRand() % 20 - 10) / 900.0f;
        const float y = instance->y + (float)(GameRand() % 20 - 10) / 900.0f;
        const float vx = (float)(GameRand() % 16 - 8) / 1500.0f;
        const float vy = (float)(GameRand() % 16 - 8) / 1500.0f;
        // Skipping instead of leaving the loop keeps the number of draws at 400, so later random
        // numbers do not depend on how full the list is.
        if (g_FallingItemCount >= MAX_FALLING_ITEMS) continue;
        g_FallingItems[g_FallingItemCount++] = FallingItem{ 2, x, y, 1.5f, vx, vy, -std::fabs(vx + vy), size, 0, x, y,
            20.0f };
    }
}

// Tests the corner points of the brick's cells rather than its area: a 2 x 1 brick has 3 x 2 = 6
// points, and one strictly inside the paddle's band is enough.
static bool TouchesPaddle(const BrickInstance* instance)
{
    const float halfWidth = g_Paddle.widthScale * 0.05f;
    const float top = g_Paddle.y + g_Paddle.yOffset;
    for (int l = 0; l <= instance->widthCells; ++l) {
        for (int m = 0; m <= instance->heightCells; ++m) {
            const float px = instance->x + (float)l * CELL_WIDTH, py = instance->y + (float)m / 30.0f;
            if (px > g_Paddle.x - halfWidth && px < g_Paddle.x + halfWidth && py > top - 0.01f && py < top + 0.1f) {
                return true;
            }
        }
    }
    return false;
}

// A bonus-level brick whose tumble ended moves down by its height, and bursts on the paddle.
static void FallOneStep(BrickInstance* instance)
{
    const BrickCell* cell = InstanceCell(instance);
    // A brick whose cells were emptied under it has nothing to move: its empty mark would be
    // stamped lower down as a brick of type 255.
    if (cell == nullptr || cell->idAndType == EMPTY_CELL) return;
    // Id, value and reference value are read before the clears wipe them, and the clears come
    // before the row changes because they find the brick by its old position.
    const uint32_t idAndType = cell->idAndType;
    const int value = cell->value;
    const int referenceValue = GridCell(g_LevelReference.cells, instance->column, instance->row)->value;
    ClearBrickAt(g_Level.cells, instance->column, instance->row);
    ClearReferenceBrickAt(instance->column, instance->row);
    instance->row += instance->heightCells;
    instance->y += (float)instance->heightCells / 30.0f;
    // A negative value marks a dying brick; its size is also the alpha its shadow is stamped with.
    const int dying = -g_DyingBrickFadeLength;
    if (TouchesPaddle(instance)) {
        PlayCue(g_ExplosionSound);
        SpawnLandingSparks(instance);
        g_PaddleEnergy = std::max(g_PaddleEnergy - (float)LANDING_ENERGY_COST, 0.0f);
        g_PendingScore += g_ScoreMultiplier * LANDING_POINTS;
        StampBrickInLevel(instance->column, instance->row, idAndType, dying);
    } else {
        // y grows downwards, so a brick that missed the paddle lives on only while its top edge is
        // above the paddle's top.
        const bool alive = g_Paddle.y + g_Paddle.yOffset > instance->y && instance->row < FALL_DEATH_ROW;
        StampBrickInLevel(instance->column, instance->row, idAndType, alive ? value : dying);
    }
    StampBrickInReference(instance->column, instance->row, idAndType, referenceValue);
}

// Advances all instances and starts at most one new tumble per call. The result counts the tumbles
// still running, without the one just started.
int UpdateBrickInstances(float factor)
{
    const int marginRows = TumbleMarginRows();
    int moving = 0;
    int candidates = 0;
    for (int i = 0; i < g_BrickInstanceEnd; ++i) {
        BrickInstance* instance = g_BrickInstances[i];
        if (instance == nullptr) continue;
        if (instance->state == BRICK_FLASHING) {
            instance->anim += 4.0f * factor;
            if (instance->anim >= -1.0f) {
                instance->anim = 0.0f;
                instance->state = BRICK_STILL;
            }
        } else if (instance->state == BRICK_TUMBLING) {
            instance->anim += 2.0f * factor;
            // The tumble ends when the next step would reach 90: at factor 1 the 44th update
            // brings anim to 88, and 88 + 2 is no longer below 90.
            if (instance->anim + 2.0f * factor < 90.0f) {
                ++moving;
            } else {
                instance->anim = 0.0f;
                instance->state = BRICK_STILL;
                if (g_BonusLevel != 0) FallOneStep(instance);
            }
        } else if (IsTumbleCandidate(instance, marginRows)) {
            g_BrickMoveCandidates[candidates++] = i;
        }
    }
    // On bonus levels the limit grows with the stage: stage 1 gives 1.6, so a new tumble may start
    // while 0 or 1 are running; stage 5 gives 8.
    const bool room = g_BonusLevel != 0 ? (float)g_ShownStage / 5.0f * 8.0f > (float)moving
                                        : moving < NORMAL_LEVEL_MAX_TUMBLES;
    if (room && candidates > 0) {
        BrickInstance* picked = g_BrickInstances[g_BrickMoveCandidates[GameRand() % candidates]];
        const BrickCell* cell = picked ? InstanceCell(picked) : nullptr;
        // The cell is read again because a fall later in the same loop can have changed the grid
        // after this brick was listed.
        if (cell != nullptr && cell->value > 0) picked->state = BRICK_TUMBLING;
    }
    return moving;
}

static void StampInstanceShadow(const BrickInstance* instance, int value)
{
    // The shadow map has two rows and three columns per grid cell.
    int sy = instance->row * 2;
    const int h = instance->heightCells;
    // A flashing brick is left out because its anim is negative and would shift the shadow
    // upwards.
    if (g_BonusLevel != 0 && PlayViewTilted() && instance->state != BRICK_FLASHING) {
        const float centreY = instance->y + (float)h / 60.0f;
        // Over a tumble the shadow slides down by one brick height, the step FallOneStep then adds
        // to y. For height 1 at row 10 with anim 27, (0.01 + 0.35) x 60 = 21.6 gives shadow row
        // 21.
        sy = (int)(((instance->anim * (float)h / 30.0f) / 90.0f + centreY) / (1.0f / 30.0f) * 2.0f);
    }
    g_ShadowRowMin = std::min(g_ShadowRowMin, instance->row);
    g_ShadowRowMax = std::max(g_ShadowRowMax, h + sy / 2);
    const int x = instance->column * 3;
    if (value > 0) {
        if (g_LevelIntroPhase >= INTRO_OVER || instance->y <= g_LevelIntroBand - 1.1f) {
            StampShadow(x, sy, instance->widthCells, h);
        } else if (instance->y < g_LevelIntroBand - 0.1f) {
            // The shadow grows in with the intro's sweep.
            const float s = std::clamp((1.0f - g_LevelIntroTimer / 7.0f) * (2.0f - instance->x) + (instance->x - 1.0f),
                0.0f, 1.0f);
            StampShadowAlpha(x, sy, instance->widthCells, h, (int)(s * (float)g_DyingBrickFadeLength));
        }
    } else if (-value >= 5) {
        StampShadowAlpha(x, sy, instance->widthCells, h, -value);
    }
}

void UpdateBrickShadows()
{
    g_ShadowRebuilt = 0;
    g_ShadowRowMin = GRID_ROWS;
    g_ShadowRowMax = 0;
    // A refresh request forces a rebuild only when g_LevelKind is 1. Bonus levels and the intro
    // rebuild on each call, since their shadows move or grow.
    const bool forced = (g_LevelKind == 1 && g_ShadowRefreshRequest != 0) || g_BonusLevel != 0
        || g_LevelIntroPhase < INTRO_OVER;
    if (forced) {
        if (g_LevelKind == 1) g_ShadowRefreshRequest = 0;
        g_ShadowRebuilt = 1;
    } else {
        for (int i = 0; i < g_BrickInstanceEnd; ++i) {
            const BrickInstance* instance = g_BrickInstances[i];
            const BrickCell* cell = instance ? InstanceCell(instance) : nullptr;
            if (cell == nullptr || cell->idAndType == EMPTY_CELL || cell->value >= 0) continue;
            g_ShadowRebuilt = 1;
            g_ShadowRowMin = std::min(g_ShadowRowMin, instance->row);
            g_ShadowRowMax = std::max(g_ShadowRowMax, instance->row + instance->heightCells);
        }
        g_ShadowRefreshRequest = 0;
        // With no dying brick the map keeps its last picture, and the row range stays empty, with
        // its minimum above its maximum.
        if (g_ShadowRebuilt == 0) return;
    }
    // Clearing wipes the shadows of unchanged bricks too, so the loop below has to stamp every
    // brick again, not just the dying ones.
    ClearShadowMap();
    for (int i = 0; i < g_BrickInstanceEnd; ++i) {
        const BrickInstance* instance = g_BrickInstances[i];
        const BrickCell* cell = instance ? InstanceCell(instance) : nullptr;
        if (cell == nullptr || cell->idAndType == EMPTY_CELL || cell->value == 0) continue;
        StampInstanceShadow(instance, cell->value);
    }
}
