// Ray levels: a small brick picked at random fires at the paddle for a while, then another.
#include "game/level/brick_instances.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/play_aim.h"
#include "game/play/play_level_kinds.h"

float g_RayTimer = -200.0f;
int g_RayColumn = -1, g_RayRow = -1;
float g_RayX = 0.0f, g_RayY = 0.0f;

namespace {

constexpr float RAY_CYCLE = 200.0f;

// A one-cell brick still standing.
bool CanEmit(const BrickInstance& instance)
{
    if (instance.widthCells != 1 || instance.heightCells != 1) return false;
    const BrickCell* cell = GridCell(g_Level.cells, instance.column, instance.row);
    return cell != nullptr && cell->idAndType != EMPTY_CELL && cell->value != 0;
}

void PickEmitter()
{
    for (const BrickInstance* instance : g_BrickInstances) {
        if (instance == nullptr || !CanEmit(*instance) || !(GameRand() % 100 > 95)) continue;
        g_RayColumn = instance->column;
        g_RayRow = instance->row;
        g_RayX = (float)instance->column * 0.025f + 0.0125f;
        g_RayY = (float)instance->row / 30.0f + 1.0f / 60.0f;
        g_RayTimer = RAY_CYCLE;
        return;
    }
}

} // namespace

void UpdateRayEmitter(float factor)
{
    if (g_LevelKind != 1) return;
    if (g_RayTimer > -RAY_CYCLE) {
        g_RayTimer -= factor;
        // The emitter keeps firing its whole cycle, even once its brick is gone.
        if (g_RayTimer > 0.0f && GameRand() % 100 > 95) {
            FireMissileAt(g_RayX, g_RayY, g_Paddle.x, g_Paddle.y + g_Paddle.yOffset, 1.0f);
        }
        return;
    }
    PickEmitter();
}
