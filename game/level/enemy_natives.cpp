// The natives an enemy's behaviour script calls; each works on g_Enemies[g_CurrentEnemy].
#include <cmath>

#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/play_records.h"
#include "scripts/script_program.h"

static const float PI = 3.14159265358979f;

static EnemyInstance* Current()
{
    if (g_CurrentEnemy < 0 || g_CurrentEnemy >= MAX_ENEMIES) return nullptr;
    return &g_Enemies[g_CurrentEnemy];
}

// The cell index of a script position along an axis of `size` cells, truncated as the scripts
// truncate (NaN gives 0); a position beyond the grid counts as the cell just outside its edge.
static int CellCoordinate(float v, int size)
{
    const int c = ScriptTruncate(v);
    return c < -1 ? -1 : (c > size ? size : c);
}

static bool CellHoldsBrick(int column, int row)
{
    const BrickCell* cell = GridCell(g_Level.cells, column, row);
    return cell != nullptr && cell->idAndType != EMPTY_CELL;
}

int EnemyNativeCollision()
{
    EnemyInstance* e = Current();
    g_CollisionTopOfScreen = 0;
    if (e == nullptr) return -1;
    static const int OFFSETS[4][2] = { { -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 } };
    for (int p = 0; p < 4; ++p) {
        const float x = e->x + 0.012f * (float)OFFSETS[p][0];
        float y = e->y + 0.012f * (float)OFFSETS[p][1];
        if (y > 3.7f) y = 3.7f;
        if (y < g_Scroll - 0.1f) g_CollisionTopOfScreen = 1;
        if (CellHoldsBrick(CellCoordinate(x * 40.0f, GRID_COLUMNS), CellCoordinate(y * 30.0f, GRID_ROWS))) return p;
        int result = -1;
        if (x < 0.0f) result = 4;
        if (x > 1.0f) result = 5;
        if (y < 0.0f) result = 6;
        if (y > g_EnemyFloor) result = 8;
        if (result >= 0) return result;
    }
    return -1;
}

int EnemyNativeDestination()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 0;
    static const int STEP[4][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    static const int OPPOSITE[4] = { 1, 0, 3, 2 };
    // The enemy's own cell, wherever it is: a step is only taken into a cell inside the grid, so
    // an enemy outside it keeps its own cell centre as every waypoint.
    int column = ScriptTruncate(e->x * 40.0f), row = ScriptTruncate(e->y * 30.0f);
    const int c = GameRand() % 4;
    int previous = -1;
    for (int i = 0; i < ENEMY_WAYPOINTS; ++i) {
        int order[4];
        for (int j = 0; j < 4; ++j) order[j] = (c + i + j) % 4;
        if (column > 35) {
            const int o[4] = { 2, 3, 0, 1 };
            for (int j = 0; j < 4; ++j) order[j] = o[j];
        } else if (column < 5) {
            const int o[4] = { 1, 2, 3, 0 };
            for (int j = 0; j < 4; ++j) order[j] = o[j];
        } else if (row > 100) {
            const int o[4] = { 3, 0, 1, 2 };
            for (int j = 0; j < 4; ++j) order[j] = o[j];
        }
        int taken = -1;
        for (int j = 0; j < 4 && taken < 0; ++j) {
            const int d = order[j];
            if (previous >= 0 && d == OPPOSITE[previous]) continue;
            const long long nc = (long long)column + STEP[d][0], nr = (long long)row + STEP[d][1];
            if (nc < 1 || nc > 38 || nr < 1 || nr > 118 || CellHoldsBrick((int)nc, (int)nr)) continue;
            taken = d;
            column = (int)nc;
            row = (int)nr;
        }
        previous = taken;
        e->waypoints[i][0] = ((float)column + 0.5f) / 40.0f;
        e->waypoints[i][1] = ((float)row + 0.5f) / 30.0f;
    }
    return 0;
}

int EnemyNativeNext()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 1;
    // An index outside the list ends it, below as above: a negative one would read before the
    // waypoints.
    if (e->indexliste >= ENEMY_WAYPOINTS || e->indexliste < 0) return 1;
    e->xdest = e->waypoints[e->indexliste][0];
    e->ydest = e->waypoints[e->indexliste][1];
    return 0;
}

int EnemyNativeNewTarget()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 0;
    e->xsrc = e->x;
    e->ysrc = e->y;
    e->xdest = (float)(GameRand() % 100) / 100.0f;
    e->ydest = e->y + (float)(GameRand() % 100) / 100.0f - 0.5f;
    return 0;
}

// The heading towards (dx, dy) in degrees, and the turn step from rz towards it.
static int TurnStep(float rz, float dx, float dy)
{
    float a;
    if (dy > 0.0f) a = atanf(dx / dy);
    else if (dy < 0.0f) a = atanf(-(dx / dy)) + PI;
    else a = dx > 0.0f ? -PI / 2.0f : PI / 2.0f;
    a = a * 180.0f / PI;
    const int step = ScriptTruncate(fabsf(rz - a) * 0.5f);
    return rz < a ? step : -step;
}

int EnemyNativeOrientationDestination()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 0;
    return TurnStep(e->rz, e->xdest - e->xsrc, e->ydest - e->ysrc);
}

int EnemyNativeOrientationPaddle()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 0;
    return TurnStep(e->rz, g_Paddle.x - e->x, g_Paddle.y - e->y);
}

int EnemyNativeDestinationPaddle()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 0;
    e->xsrc = e->x;
    e->ysrc = e->y;
    e->xdest = g_Paddle.x;
    e->ydest = g_Paddle.y;
    return 1;
}

int EnemyNativeDestinationBall()
{
    EnemyInstance* e = Current();
    if (e == nullptr) return 0;
    int nearest = -1;
    float best = 0.35f;
    for (int b = 0; b < g_BallCount; ++b) {
        const float d = hypotf(g_Balls[b].x - e->x, g_Balls[b].y - e->y);
        if (d < best) {
            best = d;
            nearest = b;
        }
    }
    if (nearest < 0) return 0;
    e->xsrc = e->x;
    e->ysrc = e->y;
    e->xdest = g_Balls[nearest].x;
    e->ydest = g_Balls[nearest].y;
    return 1;
}
