// The flying items of play, moved and retired once per frame: sparks, debris, smoke, bubbles,
// trails, and the missiles fired at the paddle with the magnet that catches and returns them.
#include <cmath>

#include "game/level/game_sounds.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"
#include "game/play/paddle_contact.h"
#include "game/play/play_effects.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float PADDLE_REACH = 0.1f;
constexpr float ENEMY_REACH = 0.018f;

struct PaddlePoint {
    float x, y;
};

PaddlePoint CurrentPaddlePoint()
{
    return PaddlePoint{ g_Paddle.x, g_Paddle.y + g_Paddle.yOffset };
}

// A missile inside the paddle's outline outside the safe time: energy, sparks, sound. True when
// it hurt the paddle (the missile is then used up).
bool MissileHurtsPaddle(const FallingItem& missile)
{
    if (g_SafeTimer != 0 || !PointInsidePaddle(g_Paddle, missile.x, missile.y)) return false;
    // Whole points of damage; a size a script set out of all reason neither heals nor overflows.
    const float damage = std::trunc(missile.size * 20.0f);
    LowerPaddleEnergy(damage > 0.0f ? (damage < 1.0e6f ? damage : 1.0e6f) : 0.0f);
    SpawnStandardSparks(16, missile.x, missile.y);
    const int variant = ((g_HitSoundCounter - 1 + g_Balls[0].kind) % 3 + 3) % 3;
    PlayBrickSound(variant);
    return true;
}

// A held or returned missile meets turret parts, bricks and enemies. True when it was used up.
bool ReturnedMissileHits(const FallingItem& missile, float factor)
{
    if (ReturnedMissileHitsTurret(missile.x, missile.y, missile.vx, missile.vy, factor)) return true;
    if (missile.x >= 0.0f && missile.x < 1.0f && missile.y >= 0.0f && missile.y < 4.0f) {
        const int column = (int)(missile.x * 40.0f);
        const int row = (int)(missile.y * 30.0f);
        const BrickCell* cell = GridCell(g_Level.cells, column, row);
        if (cell != nullptr && cell->value > 0) MissileHitsBrick(missile.x, missile.y, column, row);
    }
    for (int e = 0; e < g_EnemyCount; ++e) {
        const EnemyInstance& enemy = g_Enemies[e];
        if (std::hypot(enemy.x - missile.x, enemy.y - missile.y) < ENEMY_REACH) {
            ShotHitsEnemy(e, missile.x, missile.y);
            return true;
        }
    }
    return false;
}

// The magnet turns a missile around the paddle point and pulls it along with the paddle.
void HoldMissile(FallingItem& missile, PaddlePoint paddle, float factor)
{
    g_LaserChargeState = -1;
    const float d = std::hypot(missile.x - paddle.x, missile.y - paddle.y);
    const float side = missile.vy * (missile.x - paddle.x) - missile.vx * (missile.y - paddle.y);
    const float degrees = side >= 0.0f ? -d / 0.01f : d / 0.01f;
    const float a = degrees * PI / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    float vx = missile.vx * c - missile.vy * s;
    float vy = missile.vx * s + missile.vy * c;
    const float speed = std::hypot(vx, vy);
    const float h = 0.2f * factor;
    vx += 2.0f * h * g_Paddle.vx;
    vy += 2.0f * h * g_Paddle.vy;
    const float length = std::hypot(vx, vy);
    if (length > 0.0f) {
        missile.vx = vx / length * speed;
        missile.vy = vy / length * speed;
    }
    missile.flag = 1;
}

// Sends a released missile back toward where it was fired from, at its own speed.
void AimBack(FallingItem& missile)
{
    const float speed = std::hypot(missile.vx, missile.vy);
    const float dx = missile.vx + (missile.startX - missile.x);
    const float dy = missile.vy + (missile.startY - missile.y);
    const float length = std::hypot(dx, dy);
    if (length <= 0.0f) return;
    missile.vx = dx / length * speed;
    missile.vy = dy / length * speed;
}

// One missile's frame. Returns true when it is to be removed; sets *hurt when it hit the paddle.
bool UpdateMissile(FallingItem& missile, const PlayInput& input, float factor, bool* hurt)
{
    if (!MagnetLevel()) {
        SpawnTrailItem(missile.x, missile.y, missile.size);
        missile.x += 1.5f * missile.vx * factor;
        missile.y += 1.5f * missile.vy * factor;
        if (MissileHurtsPaddle(missile)) {
            *hurt = true;
            return true;
        }
        return false;
    }
    auto trail = missile.flag == 0 ? SpawnTrailItem : SpawnHeldTrailItem;
    trail(missile.x, missile.y, missile.size);
    missile.x += missile.vx * factor;
    missile.y += missile.vy * factor;
    trail(missile.x, missile.y, missile.size);
    missile.x += missile.vx * factor;
    missile.y += missile.vy * factor;
    if (missile.flag != 0 && ReturnedMissileHits(missile, factor)) return true;
    const PaddlePoint paddle = CurrentPaddlePoint();
    if (std::hypot(missile.x - paddle.x, missile.y - paddle.y) < PADDLE_REACH || missile.flag == 1) {
        missile.life -= 1.0f;
        if (input.leftButton == 0) {
            if (missile.flag == 1) {
                missile.flag = 2;
                if (missile.life > 0.0f) AimBack(missile);
            }
        } else if (g_MagnetEnergy > 0.0f || missile.flag != 0) {
            HoldMissile(missile, paddle, factor);
        }
        // A hostile missile the magnet did not take hurts the paddle as on a normal level.
        if (missile.flag == 0 && MissileHurtsPaddle(missile)) {
            *hurt = true;
            return true;
        }
    }
    return false;
}

} // namespace

void UpdateParticlesAndMissiles(const PlayInput& input, float factor)
{
    const bool magnetLevel = MagnetLevel();
    const float shrink = magnetLevel ? 0.025f : 0.07f;
    const float bottom = g_Paddle.y + 0.5f;
    const float viewBottom = g_ViewDepth + g_Scroll;
    const float wallLine = g_Paddle.y + g_Paddle.yOffset - 4.0f / 30.0f;
    bool paddleHurt = false;
    int i = 0;
    while (i < g_FallingItemCount) {
        FallingItem& item = g_FallingItems[i];
        bool remove = false;
        switch (item.kind) {
        case 1:
            item.y -= 0.0025f * factor;
            break;
        case 2:
        case 3:
            item.x += item.vx * factor;
            item.y += item.vy * factor;
            if (item.kind == 2) item.fade += item.fadeRate * factor;
            break;
        case 4:
            remove = UpdateMissile(item, input, factor, &paddleHurt);
            if (item.y > viewBottom) remove = true;
            break;
        default:
            break;
        }
        if (g_WallTimer > 0 && item.kind >= 2 && item.kind <= 4 && item.y > wallLine) remove = true;
        if (item.kind == 5) {
            item.size += 0.05f * factor;
            item.y -= 0.0025f * factor;
            if (item.size > 5.0f) remove = true;
        } else if (item.kind == 3) {
            item.size -= 0.03f * factor;
        } else if (item.kind != 4) {
            item.size -= shrink * factor;
        }
        // Written so that an item whose place is not a number goes too.
        const bool onField = item.x >= 0.0f && item.x <= 1.0f && item.y >= 0.0f && item.y <= bottom;
        if (remove || !onField || !(item.size >= 0.15f)) {
            RemoveFallingItem(i);
            continue; // the last item moved into this slot
        }
        ++i;
    }
    // A missile that reached the paddle lets go of every held one.
    if (paddleHurt) {
        for (int k = 0; k < g_FallingItemCount; ++k) {
            if (g_FallingItems[k].flag != 0) g_FallingItems[k].flag = 2;
        }
    }
}
