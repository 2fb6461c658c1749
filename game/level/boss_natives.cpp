// The natives the boss script calls, on g_Boss; angles in degrees, results truncated as the
// scripts truncate (a NaN gives 0, a value beyond the int range its end).
#include <cmath>

#include "game/level/boss_definition.h"
#include "game/level/game_random.h"
#include "game/level/play_records.h"
#include "scripts/script_program.h"

static const float PI = 3.14159265358979f;
static const float DEGREES = 180.0f / PI;

// The angle of (dx, dy) for dy not 0.
static float AngleOf(float dx, float dy)
{
    return (dy > 0.0f ? atanf(dx / dy) : atanf(dx / dy) + PI) * DEGREES;
}

// Half the gap between the heading and a target angle, signed towards the target.
static int HalfTurn(float heading, float target)
{
    const int step = ScriptTruncate(fabsf(heading - target) * 0.5f);
    return target > heading ? step : -step;
}

int BossNativeDoAnim(int n)
{
    // Only the four groups exist: another number would read past the frame counts.
    if (n < 0 || n >= BOSS_GROUPS) return 0;
    g_Boss.animFrame = -1;
    g_Boss.nextAnimFrame = 0;
    g_Boss.animFrameCount = g_BossGroupFrameCounts[n];
    g_Boss.previousAnimGroup = g_Boss.animGroup;
    g_Boss.animGroup = n;
    return 0;
}

int BossNativeEndAnim() { return g_Boss.animFrame >= g_Boss.animFrameCount - 1 ? 1 : 0; }

int BossNativeAnim() { return g_Boss.animGroup; }

int BossNativeGotoRandom(float, float)
{
    g_Boss.xdest = (float)(GameRand() % 100) / 100.0f;
    g_Boss.ydest = (float)(GameRand() % 100) / 100.0f;
    return 0;
}

static float DestinationAngle()
{
    const float dx = g_Boss.xdest - g_Boss.x, dy = g_Boss.ydest - g_Boss.y;
    if (dy == 0.0f) return dx < 0.0f ? -90.0f : 90.0f;
    return AngleOf(dx, dy);
}

int BossNativeOrientation() { return ScriptTruncate(DestinationAngle()); }

int BossNativeOrientationDest()
{
    const float a = DestinationAngle();
    // The truncation of the gap reaches 180 in size exactly when the gap does.
    if (fabsf(g_Boss.rz - a) >= 180.0f) return ScriptTruncate(360.0f - a);
    return ScriptTruncate(a);
}

int BossNativeLookAt(float x, float y)
{
    const float dx = x - g_Boss.x, dy = y - g_Boss.y;
    float a;
    if (dy > 0.0f) a = atanf(dx / dy) * DEGREES;
    else if (dy < 0.0f) a = (atanf(-(dx / dy)) + PI) * DEGREES;
    else a = dx > 0.0f ? -90.0f : 90.0f;
    const float h = g_Boss.rz > 180.0f ? g_Boss.rz - 360.0f : g_Boss.rz;
    const float target = a > 180.0f ? a - 360.0f : a;
    const int step = ScriptTruncate(fabsf(h - target) * 0.5f);
    return target > g_Boss.rz ? step : -step;
}

int BossNativeLookAtRandom()
{
    const float tx = g_Boss.x > 0.5f ? 0.0f : 1.0f;
    const float dx = tx - g_Boss.x, dy = 0.5f - g_Boss.y;
    const float a = dy == 0.0f ? (dx > 0.0f ? -90.0f : 90.0f) : AngleOf(dx, dy);
    return HalfTurn(g_Boss.rz, a);
}

int BossNativeLookAt90(float x, float y)
{
    const float dx = x - g_Boss.x, dy = y - g_Boss.y;
    int r;
    if (dy > 0.0f) r = ScriptTruncate(atanf(dx / dy));
    else if (dy < 0.0f) r = ScriptTruncate(atanf(dx / dy) + PI);
    else r = dx <= 0.0f ? 1 : -1;
    const int d = (int)((float)r * 180.0f / -PI);
    const int target = (90 - d) % 360;
    return HalfTurn(g_Boss.rz, (float)target);
}
