// Turret levels: four rings of parts that wake when the paddle comes near, fire at it, are
// refilled from a reserve and hold the paddle back until destroyed.
#include <cmath>

#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"
#include "game/play/play_aim.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"

Turret g_Turrets[TURRET_COUNT];
float g_TurretFireTimers[TURRET_COUNT];
int g_TurretsAwake = 0;
float g_TurretWakeTimer = 100.0f;
int g_TurretLevelValue = 0;
int g_TurretRefillSize = 2;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int TURRET_PART_POINTS = 200;
// Smaller than a ring's radius, which TurretPartPosition makes 0.015 for two parts and 0.0375 for
// five.
constexpr float PART_REACH = 0.01f;

bool TurretLevel()
{
    return g_LevelKind == 2;
}

// True within 1 of a slot on either side. The timer moves in steps of factor and seldom equals a
// slot exactly, so a plain comparison would miss volleys.
bool OnFireSlot(float timer)
{
    static const float SLOTS[] = { -200.0f, -150.0f, -100.0f, -50.0f, 0.0f, 50.0f };
    for (const float slot : SLOTS) {
        if (std::fabs(timer - slot) < 1.0f) return true;
    }
    return false;
}

void FireSparks(float x, float y)
{
    for (int k = 0; k < 4; ++k) {
        const float size = (float)(GameRand() % 300 + 150) / 80.0f;
        const float dx = (float)(GameRand() % 20 - 10) / 900.0f;
        const float dy = (float)(GameRand() % 20 - 10) / 900.0f;
        SpawnFireItem(x + dx, y + dy, size);
    }
}

void FireSparksAtParts(const Turret& turret)
{
    for (int j = 0; j < turret.partCount; ++j) {
        float x, y;
        TurretPartPosition(turret, j, &x, &y);
        FireSparks(x, y);
    }
}

// Every part of the turret fires one missile.
void FireVolley(int t)
{
    // Rings under four parts send parallel shots along the line from the ring's centre to the
    // paddle. Bigger rings choose by the timer: at 50 the parts shoot outward, at -50 each aims at
    // the paddle from its own place so the shots converge, and at -150 they fly parallel.
    Turret& turret = g_Turrets[t];
    const float timer = g_TurretFireTimers[t];
    const float targetX = g_Paddle.x, targetY = g_Paddle.y + g_Paddle.yOffset;
    for (int j = 0; j < turret.partCount; ++j) {
        float x, y;
        TurretPartPosition(turret, j, &x, &y);
        if (turret.partCount < 4) {
            FireMissile(x, y, targetX - turret.x, targetY - turret.y, 1.0f);
        } else if (timer <= -200.0f) {
            // A big ring at the very end of its cycle is between volleys.
            continue;
        } else if (timer <= -100.0f) {
            FireMissile(x, y, targetX - turret.x, targetY - turret.y, 1.0f);
        } else if (timer <= 0.0f) {
            FireMissileAt(x, y, targetX, targetY, 1.0f);
        } else {
            FireMissile(x, y, x - turret.x, y - turret.y, 1.0f);
        }
        PlayEnemyShotSound();
    }
}

// Call only for a turret that has parts. The lower count moves the parts that remain, since their
// places derive from it, and the timer at 100 puts off the next volley until the slot at 50.
void LosePart(int t)
{
    g_Turrets[t].partCount -= 1;
    g_TurretFireTimers[t] = 100.0f;
}

} // namespace

void TurretPartPosition(const Turret& turret, int part, float* x, float* y)
{
    // An empty ring counts as one part here to avoid dividing by zero; its radius is 0, so the
    // centre comes back.
    const int count = turret.partCount > 0 ? turret.partCount : 1;
    const float a = 2.0f * (float)part * PI / (float)count + turret.rotation;
    // The radius grows by 0.0075 per part, so four parts turn at 0.03 and a ring tightens as it
    // loses parts.
    const float r = 1.5f * ((float)turret.partCount * 0.005f);
    *x = turret.x + r * std::cos(a);
    *y = turret.y + r * std::sin(a);
}

void UpdateTurrets(float factor)
{
    if (!TurretLevel()) return;
    for (int t = 0; t < TURRET_COUNT; ++t) {
        Turret& turret = g_Turrets[t];
        if (g_TurretsAwake > 0) {
            turret.fadeIn += 0.05f * factor;
            if (turret.fadeIn > 1.0f) turret.fadeIn = 1.0f;
        }
        float& timer = g_TurretFireTimers[t];
        // The cycle runs even while the turrets sleep, so they wake at whatever point it has
        // reached.
        timer -= factor;
        if (timer < -200.0f) timer = 100.0f;
        if (!(g_Scroll < turret.y)) continue;
        // Below the camera line a big ring turns during its outward phase, awake or not.
        if (turret.partCount >= 4 && timer > 0.0f) turret.rotation += 0.1f;
        // The random draw stands last so that it is made only when a volley is possible; moving it
        // forward would shift the numbers drawn by everything after it. Values 81 to 99 pass,
        // about one in five.
        if (g_TurretsAwake > 0 && OnFireSlot(timer) && turret.partCount > 0 && GameRand() % 100 > 80) FireVolley(t);
    }
}

bool ReturnedMissileHitsTurret(float x, float y, float vx, float vy, float factor)
{
    if (!TurretLevel() || g_TurretsAwake <= 0) return false;
    for (int t = 0; t < TURRET_COUNT; ++t) {
        const Turret& turret = g_Turrets[t];
        for (int j = 0; j < turret.partCount; ++j) {
            float px, py;
            TurretPartPosition(turret, j, &px, &py);
            for (int k = 0; k < 3; ++k) {
                // The missile's last moves are tested too, so a fast one does not skip a part.
                const float mx = x - (float)k * 3.0f * factor * vx;
                const float my = y - (float)k * 3.0f * factor * vy;
                if (!(std::hypot(mx - px, my - py) < PART_REACH)) continue;
                // The loops must end after this: the ring has just changed, and one missile may
                // take only one part.
                LosePart(t);
                AwardPoints(TURRET_PART_POINTS);
                PlayCue(g_ExplosionSound);
                AddScoreMarker(TURRET_PART_POINTS * g_ScoreMultiplier, px, py);
                SpawnStandardSparks(32, px, py);
                return true;
            }
        }
    }
    return false;
}

// Works on a copy of each ring, because LosePart changes the live count and so the place of every
// part still to be tested. With the live ring, one probe could skip parts or hit ones that have
// just moved into reach. Sleeping turrets are hit too, and points are left to the caller.
int DestroyTurretPartsNear(float x, float y, float radius)
{
    if (!TurretLevel()) return 0;
    int destroyed = 0;
    for (int t = 0; t < TURRET_COUNT; ++t) {
        const Turret ring = g_Turrets[t]; // the parts as they stood before this probe
        for (int j = 0; j < ring.partCount; ++j) {
            float px, py;
            TurretPartPosition(ring, j, &px, &py);
            if (!(std::hypot(px - x, py - y) < radius)) continue;
            LosePart(t);
            SpawnStandardSparks(32, px, py);
            ++destroyed;
        }
    }
    return destroyed;
}

bool UpdateTurretWake(float factor)
{
    if (!TurretLevel()) return false;
    bool near = false;
    // One turret in range is enough. With the paddle at 3.9 the limit is 3.2, so rings at 3.4 and
    // 3.5 count at once; a ring moved up to 2.4 counts only when the paddle is above 3.1.
    for (const Turret& turret : g_Turrets) near = near || turret.y > g_Paddle.y - 0.7f;
    if (!near) return false;
    g_TurretWakeTimer -= factor;
    if (g_TurretWakeTimer >= 0.0f) return true;
    if (g_TurretsAwake == 0) {
        g_TurretWakeTimer = 100.0f;
        int largest = 0;
        for (const Turret& turret : g_Turrets) largest = turret.partCount > largest ? turret.partCount : largest;
        g_TurretsAwake = largest;
        for (const Turret& turret : g_Turrets) FireSparksAtParts(turret);
        PlayCue(g_ElectricSound);
        return true;
    }
    // Stops the countdown from running on below zero, so later calls look for emptied turrets each
    // time until a refill sets the wait again.
    g_TurretWakeTimer = 0.0f;
    bool hold = false;
    for (Turret& turret : g_Turrets) {
        if (turret.partCount > 0) {
            hold = true;
            continue;
        }
        if (g_TurretLevelValue <= 0) {
            // With no reserve left, an empty turret moves up until it no longer counts as near and
            // so cannot hold the paddle.
            turret.y -= 1.0f;
            continue;
        }
        // The last refill may be short: with 7 in reserve and a refill size of 5, one turret gets
        // 5 and the next gets 2.
        const int parts = g_TurretRefillSize < g_TurretLevelValue ? g_TurretRefillSize : g_TurretLevelValue;
        turret.partCount = parts;
        g_TurretLevelValue -= parts;
        g_TurretWakeTimer = 100.0f;
        // The refilled ring waits one unit further up, so the paddle has to advance to meet it; a
        // ring at 1.0 or above stays where it is.
        if (turret.y > 1.0f) turret.y -= 1.0f;
        turret.rotation = 0.0f;
        turret.fadeIn = 0.0f;
        FireSparksAtParts(turret);
        PlayCue(g_ElectricSound);
    }
    return hold;
}

bool TurretLevelComplete()
{
    if (g_TurretLevelValue > 0) return false;
    for (const Turret& turret : g_Turrets) {
        if (turret.partCount > 0) return false;
    }
    return true;
}

void StartTurrets()
{
    if (g_LevelKind != 2) {
        for (Turret& turret : g_Turrets) turret = Turret{};
        g_TurretsAwake = 0;
        return;
    }
    // The opening rings are paid from the reserve, so it must be set anew before each call. A
    // value below 25 gives rings of 2 and any other gives 5: 27 leaves 7 for refills, while 3
    // leaves -5.
    const int value = g_TurretLevelValue;
    int parts = value / 4;
    if (parts < 2) parts = 2;
    if (value < 25) {
        parts = 2;
    } else if (parts > 5) {
        parts = 5;
    }
    // A small reserve may go below 0; the refill and completion checks take that as empty.
    g_TurretLevelValue = value - 4 * parts;
    g_TurretRefillSize = parts;
    const float places[TURRET_COUNT][2] = { { 0.2f, 3.5f }, { 0.4f, 3.4f }, { 0.6f, 3.4f }, { 0.8f, 3.5f } };
    // Offsets of 50 match the spacing of the fire slots, so the four turrets reach slots together
    // but in different phases of the cycle.
    const float timers[TURRET_COUNT] = { 100.0f, 50.0f, 0.0f, -50.0f };
    for (int t = 0; t < TURRET_COUNT; ++t) {
        g_Turrets[t] = Turret{ places[t][0], places[t][1], 0.0f, parts, 0.0f, 0.0f };
        g_TurretFireTimers[t] = timers[t];
    }
    g_TurretsAwake = 0;
    g_TurretWakeTimer = 100.0f;
}
