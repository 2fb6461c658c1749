/*
 * Moves the two paddles, the paddle's shots and its laser, and keeps the energy, charge and look
 * values that go with them. BeginPaddleFrame must come before the frame's sub-steps, because it
 * saves the x positions from which the contact tests sweep the paddle. For the laser,
 * UpdatePaddleEnergyAndLaserState chooses whether the charge rises or falls, ChargeAndFireLaser
 * applies that and fires at 100, and MoveLaserSubStep then carries the beam upwards until its
 * power is spent or it leaves the field. The functions pass their results on through globals.
 */
#include "game/play/paddle_movement.h"

#include <cmath>
#include <cstdint>

#include "game/level/brick_grid.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/hit_rules.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"

int g_PaddleVerticalMove = 0;
int g_FreezeFadeIn = 0;
float g_FreezeLevel = 0.0f;
int g_ReverseFadeIn = 0;
float g_ReverseLevel = 0.0f;
int g_IcePaddle = 0;
float g_IceLook = 0.0f;
int g_PaddleLook = 1;
int g_PreviousPaddleLook = -1;
float g_PaddleLookBlend2 = 1.0f;
int g_ShieldFade = 0;
// Runs from 0 to 100; g_LaserChargeState gives its direction: 1 rising, -1 falling, 0 at rest.
float g_LaserCharge = 0.0f;
int g_LaserActive = 0;
float g_LaserX = 0.0f, g_LaserY = 0.0f;
int g_LaserWidthLevel = 0;
int g_LaserPower = 0;

namespace {

constexpr float SHOT_SPEED = 0.01f;
constexpr float SHOT_ENEMY_REACH = 0.0144f;
constexpr float LASER_SPEED = 0.04f;
constexpr float LASER_TURRET_REACH = 0.03f;
// Probes on either side of the centre, 17 in total. The factor 0.125 in MoveLaserSubStep is 1 / 8
// and must change along with this.
constexpr int LASER_PROBES = 8;
// Slightly more than ADVANCE_TOP, so a paddle that has reached the top no longer passes the
// climbing test.
constexpr float ADVANCE_START = 0.9501f;
constexpr float ADVANCE_TOP = 0.95f;
constexpr float ADVANCE_SPEED = 0.005f;

float HalfWidth(const Paddle& p)
{
    return p.widthScale * 0.05f;
}

// The 0..1 look of a timed malus: it fades in over its first second and out over its last.
float MalusLook(int timer, int* fadeIn)
{
    const float rate = (float)g_FrameRateRef;
    // The fade-out is tested first and wins over a fade-in still running. With a rate of 60, a
    // timer of 30 gives 0.5; a timer of 200 with fadeIn at 45 gives 1 - 45 / 60 = 0.25. The
    // counter drops by one per call, so call this once a frame for each malus.
    if ((float)timer < rate) return (float)timer / rate;
    if (*fadeIn < 1) return 1.0f;
    const float look = 1.0f - std::fmin((float)*fadeIn / rate, 1.0f);
    *fadeIn -= 1;
    return look;
}

bool BallMoving(const GameBall& b)
{
    return !(std::fabs(b.vx) < 1e-5f && std::fabs(b.vy) < 1e-5f);
}

void MoveSecondPaddle(float h)
{
    Paddle& second = g_SecondPaddle;
    // Balls below this line have already passed the second paddle and are ignored. It is taken
    // from y before the next statement moves the paddle.
    const float line = second.y + 0.05f;
    second.y = g_Paddle.y + 0.1f;
    const GameBall* target = nullptr;
    for (int i = 0; i < g_BallCount; ++i) {
        const GameBall& b = g_Balls[i];
        if (!BallMoving(b) || !(b.y < line)) continue;
        // Larger y is lower on screen, so this picks the moving ball that will arrive first by
        // height, whatever its direction.
        if (target == nullptr || b.y > target->y) target = &b;
    }
    if (target != nullptr) {
        // Half of the half-width: within this distance the paddle rests instead of trembling
        // around the ball. At widthScale 1 and x 0.5, a ball at 0.52 leaves it still and one at
        // 0.53 draws it right at the ball's own horizontal speed.
        const float reach = second.widthScale * 0.025f;
        const float step = h * std::fabs(target->vx);
        if (target->x > second.x + reach) {
            second.x += step;
        } else if (target->x < second.x - reach) {
            second.x -= step;
        }
    }
    const float hw = HalfWidth(second);
    if (second.x < hw) second.x = hw;
    if (second.x > 1.0f - hw) second.x = 1.0f - hw;
}

int* BossPartEnergy(int part)
{
    return part == 0 ? &g_Boss.NRJ : part == 1 ? &g_Boss.NRJSAT1 : &g_Boss.NRJSAT2;
}

// The laser meets the boss: each part it reaches takes the laser's whole power.
void LaserHitsBoss()
{
    for (int part = 0; part < 3; ++part) {
        int* energy = BossPartEnergy(part);
        const float radius = part == 0 ? 0.9f * g_Boss.bodyRadius * g_Boss.zoom : BossPartRadius(part);
        const float dx = g_LaserX - BossPartX(part), dy = g_LaserY - BossPartY(part);
        // Parts without energy are skipped, so a dead part cannot die or score twice.
        if (*energy <= 0 || !(std::sqrt(dx * dx + dy * dy) < radius)) continue;
        PlayCue(g_BossHitSound);
        SpawnStandardSparks(16, g_LaserX, g_LaserY);
        *energy -= g_LaserPower;
        if (part == 0) {
            AwardPoints(g_LaserPower * 50);
            if (*energy < 1) KillBoss();
        } else if (*energy < 1) {
            PlayCue(g_BossHitSound);
            SpawnSatelliteSparks(BossPartX(part), BossPartY(part));
            AwardPoints(1000);
        }
        // The first part reached, body before satellites, takes the whole power. A later part in
        // reach still gets sound and sparks but loses nothing, and the caller ends the laser.
        g_LaserPower = 0;
    }
}

// Breakable-cell share of the band of rows starting at y, as the advance reads it.
bool RowsAheadClear(float y)
{
    return BreakablePercentInBand(y - 0.8f) < 10.0f;
}

// Every brick in the rows from r0 down is crushed once the paddle climbs past them.
void CrushRowsBelow(int firstRow)
{
    if (firstRow < 0) firstRow = 0;
    for (int row = firstRow; row < GRID_ROWS; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            const BrickCell& cell = g_Level.cells[column * GRID_ROWS + row];
            if (cell.idAndType != EMPTY_CELL) {
                SpawnStandardSparks(8, (float)column * CELL_WIDTH, (float)row / 30.0f);
            }
        }
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            const BrickCell& cell = g_Level.cells[column * GRID_ROWS + row];
            if (cell.idAndType == EMPTY_CELL || cell.value <= 0) continue;
            // The damage exceeds the brick's value by the fade length. The sum is formed in 64
            // bits because it could overflow an int, then capped.
            const long long damage = (long long)cell.value + g_DyingBrickFadeLength;
            DamageBrickAt(g_Level.cells, column, row, damage > INT32_MAX ? INT32_MAX : (int)damage);
        }
    }
}

} // namespace

float LaserHalfWidth(int widthLevel)
{
    static const float WIDTHS[5] = { 0.04f, 0.07f, 0.1f, 0.13f, 0.16f };
    return WIDTHS[widthLevel < 0 ? 0 : widthLevel > 4 ? 4 : widthLevel];
}

void BeginPaddleFrame()
{
    g_Paddle.previousX = g_Paddle.x;
    g_SecondPaddle.previousX = g_SecondPaddle.x;
    g_Shield.previousX = g_Shield.x;
    // Without vertical steering the paddle drifts back to its line, keeping nine tenths of the
    // offset per call: 0.1, 0.09, 0.081.
    if (g_PaddleVerticalMove == 0 && std::fabs(g_Paddle.yOffset) > 1e-5f) g_Paddle.yOffset *= 0.9f;
}

void UpdatePaddleLook(float factor)
{
    g_PaddleLookBlend = std::fmin(g_PaddleLookBlend + 0.05f * factor, 1.0f);
    g_PaddleLookBlend2 = std::fmin(g_PaddleLookBlend2 + 0.05f * factor, 1.0f);
    // 0 is glue, 1 neither glue nor gun, 2 glue with a gun, 3 a gun alone.
    g_PaddleLook = (g_GluePaddle != 1 ? 1 : 0) + (g_GunLevel > 0 ? 2 : 0);
}

void UpdateMalusLooks()
{
    g_FreezeLevel = MalusLook(g_FreezeTimer, &g_FreezeFadeIn);
    g_ReverseLevel = MalusLook(g_ReverseTimer, &g_ReverseFadeIn);
    if (g_IcePaddle == 1) g_IceLook = std::fmin(g_IceLook + 0.05f, 1.0f);
}

void UpdatePaddleEnergyAndLaserState(const PlayInput& input, float factor)
{
    // An energy of exactly 0 does not recover. At factor 1 the gain per call is 0.225 for
    // widthScale 1, 0.1 for 2 and nothing for 4.
    if (g_BallCount > 0 && g_PaddleEnergy > 0.0f && g_PaddleEnergy < 100.0f) {
        // A narrow paddle recovers faster.
        const float k = (4.0f - g_Paddle.widthScale) * 0.25f;
        g_PaddleEnergy += k * k * 32.0f * factor / 80.0f;
    }
    if (g_LaserCharge <= 0.0f) {
        g_LaserChargeState = 0;
        g_LaserCharge = 0.0f;
    }
    // Releasing the button turns the state to -1, and it stays there until the charge has drained
    // to 0 and the block above resets it. That reset must therefore come before this test.
    if (g_LevelIntroPhase > 3 && g_LaserChargeState != -1) g_LaserChargeState = input.rightButton != 0 ? 1 : -1;
    Paddle& p = g_Paddle;
    if (p.shownWidth < p.widthScale) {
        // The drawn width follows in steps of 0.005 per call, and fmin stops it exactly at the
        // target.
        p.shownWidth = std::fmin(p.shownWidth + 0.005f, p.widthScale);
    } else if (p.shownWidth > p.widthScale) {
        p.shownWidth = std::fmax(p.shownWidth - 0.005f, p.widthScale);
    }
}

void UpdatePaddleShots(float factor)
{
    const bool boss = LevelBossInPlay();
    for (int i = 0; i < g_PaddleShotCount;) {
        PaddleShot& shot = g_PaddleShots[i];
        shot.y -= SHOT_SPEED * factor;
        // A shot that meets a brick is still tested against the boss and the enemies in this call;
        // its active flag is read last.
        ShotHitsBrick(shot, GridColumnClamped(shot.x), GridRowClamped(shot.y));
        bool remove;
        if (boss && ShotHitsBoss(shot.x, shot.y)) {
            remove = true;
        } else {
            int hit = -1;
            for (int e = 0; e < g_EnemyCount && hit < 0; ++e) {
                const float dx = g_Enemies[e].x - shot.x, dy = g_Enemies[e].y - shot.y;
                if (std::fabs(dx) < SHOT_ENEMY_REACH && std::sqrt(dx * dx + dy * dy) < SHOT_ENEMY_REACH) hit = e;
            }
            if (hit >= 0) {
                // The search over enemies has ended by now, so removing one here does not disturb
                // it. The shot is used up whether or not the enemy dies.
                ShotHitsEnemy(hit, shot.x, shot.y);
                remove = true;
            } else {
                remove = shot.active == 0 || shot.y < 0.0f || (g_Config.collision != 0 && shot.y < g_Scroll - 0.2f);
            }
        }
        if (remove) {
            // The index stays where it is, so whatever shot now holds this slot is handled next.
            RemovePaddleShot(i);
        } else {
            ++i;
        }
    }
}

void MoveLaserSubStep(float h)
{
    if (g_LaserActive == 0) return;
    g_LaserY -= LASER_SPEED * h;
    if (g_LaserY < 0.0f || (g_Config.collision != 0 && g_LaserY < g_Scroll - 0.2f)) {
        g_LaserActive = 0;
        return;
    }
    const float w = LaserHalfWidth(g_LaserWidthLevel);
    for (int k = -LASER_PROBES; k <= LASER_PROBES; ++k) {
        const float px = g_LaserX + (float)k * w * 0.125f, py = g_LaserY;
        const int column = GridColumnClamped(px), row = GridRowClamped(py);
        // A brick costs one unit of power. Once the power is gone the remaining probes spare
        // bricks but still destroy turret parts.
        if (g_Level.cells[column * GRID_ROWS + row].value > 0 && g_LaserPower >= 1) {
            LaserHitsBrick(column, row);
            g_LaserPower -= 1;
        }
        if (g_LevelKind == 2) DestroyTurretPartsNear(px, py, LASER_TURRET_REACH);
    }
    // The boss comes after the bricks and so takes only the power they left.
    if (LevelBossInPlay()) LaserHitsBoss();
    if (g_LaserPower < 1) g_LaserActive = 0;
    // Enemies are tested against a circle of radius w centred half a w below the beam's front.
    // They cost no power, and are tested even in the sub-step in which the laser ends.
    const float cy = g_LaserY + w / 2.0f;
    for (int e = 0; e < g_EnemyCount;) {
        const float dx = g_Enemies[e].x - g_LaserX, dy = g_Enemies[e].y - cy;
        if (std::sqrt(dx * dx + dy * dy) < w) {
            // The last enemy moves into slot e and is tested next.
            LaserKillsEnemy(e);
        } else {
            ++e;
        }
    }
}

void MovePaddlesSubStep(float h)
{
    Paddle& p = g_Paddle;
    if (g_FreezeTimer <= 0) {
        // BallHitsPaddle takes this step back with the same signs, so the two must agree.
        const float sign = g_ReverseTimer >= 1 ? -1.0f : 1.0f;
        p.x += sign * p.vx * h;
        p.yOffset += sign * p.vy * h;
    }
    if (p.yOffset < -0.2f) p.yOffset = -0.2f;
    if (p.yOffset > 0.2f) p.yOffset = 0.2f;
    const float hw = HalfWidth(p);
    if (p.x - hw < 0.0f) {
        p.vx = 0.0f;
        p.x = hw;
    }
    if (p.x + hw > 1.0f) {
        p.vx = 0.0f;
        p.x = 1.0f - hw;
    }
    // Share of the speed lost per unit of h: 0.09 at widthScale 1, or 0.009 with the ice paddle,
    // which therefore slides on. Wider paddles slow down less, and a frozen paddle loses speed
    // too.
    const float k = g_IcePaddle == 1 ? 0.01f - p.widthScale * 0.001f : 0.1f - p.widthScale * 0.01f;
    p.vx -= k * p.vx * h;
    if (g_SecondPaddleOn == 1 && g_SecondPaddleHit == 0) MoveSecondPaddle(h);
}

void AdvancePaddle(float factor, bool advanceEvent)
{
    Paddle& p = g_Paddle;
    // Turrets wake and refill whether or not the paddle is still climbing.
    const bool heldByTurrets = g_LevelKind == 2 && UpdateTurretWake(factor);
    if (!(p.y > ADVANCE_START)) return;
    if (advanceEvent && RowsAheadClear(p.y)) p.advancing = 1;
    if (heldByTurrets) p.advancing = 0;
    if (p.advancing != 1) return;
    // Climbing goes on only while the farther band is under 10 percent and the nearer one
    // practically empty; otherwise it stops until another advance event.
    if (RowsAheadClear(p.y) && BreakablePercentInBand(p.y - 0.6f) < 0.01f) {
        p.y = std::fmax(p.y - ADVANCE_SPEED * factor, ADVANCE_TOP);
        const float reach = g_Level.bossNumber != 0 ? 0.08f : 0.37f;
        // There are 30 rows to a unit of height. At y 1.5 with reach 0.37 this gives 1.1133 * 30 =
        // 33.4, so row 33 and those below it are crushed; with a boss it is row 42.
        CrushRowsBelow((int)((p.y - reach - 1.0f / 60.0f) * 30.0f));
    } else {
        p.advancing = 0;
    }
}

void ChargeAndFireLaser(float factor)
{
    // At factor 1 a full charge takes 200 calls. The energy cost below is 0.5 per call whatever
    // the factor, and stops once energy is down to 10.
    g_LaserCharge += (float)g_LaserChargeState * factor * 0.5f;
    if (g_LaserChargeState == 1 && g_PaddleEnergy > 10.0f) g_PaddleEnergy -= 0.5f;
    if (g_LaserCharge < 100.0f) return;
    g_LaserCharge = 100.0f;
    // The charge now has to drain from 100 to 0 before the button can raise it again.
    g_LaserChargeState = -1;
    g_LaserActive = 1;
    g_LaserY = g_Paddle.y + g_Paddle.yOffset - 0.05f;
    g_LaserX = g_Paddle.x;
    // Truncated, so widthScale 1.5 gives level 1 and power 28, and 1.9 gives the same; 2.0 gives
    // level 2 and power 42. Narrow paddles would go negative and are held at 0.
    const int level = (int)((g_Paddle.widthScale - 1.0f) * 2.0f);
    g_LaserWidthLevel = level > 0 ? level : 0;
    g_LaserPower = (g_LaserWidthLevel + 1) * 14;
    PlayCue(g_GigablitzSound);
}

void FireGun(PlayInput& input)
{
    if (input.leftButton == 0 || g_GunLevel <= 0) return;
    const float x = g_Paddle.x, y = g_Paddle.y + g_Paddle.yOffset - 0.02f;
    // Shot offsets grow with the paddle; the far pair sits just outside its half-width of 0.05 *
    // widthScale.
    const float near = 0.0225f * g_Paddle.widthScale, far = 0.051f * g_Paddle.widthScale;
    switch (g_GunLevel) {
    case 1: AddPaddleShot(x, y); break;
    case 2:
        AddPaddleShot(x - near, y);
        AddPaddleShot(x + near, y);
        break;
    case 3:
        AddPaddleShot(x, y);
        AddPaddleShot(x - near, y);
        AddPaddleShot(x + near, y);
        break;
    case 4:
        AddPaddleShot(x - near, y);
        AddPaddleShot(x + near, y);
        AddPaddleShot(x - far, y);
        AddPaddleShot(x + far, y);
        break;
    default:
        AddPaddleShot(x, y);
        AddPaddleShot(x - far, y);
        AddPaddleShot(x + far, y);
        AddPaddleShot(x - near, y);
        AddPaddleShot(x + near, y);
        break;
    }
    // Clearing the button makes one press fire one volley. Without a gun the function returns
    // earlier and leaves the press in place.
    input.leftButton = 0;
    PlayShotSound();
}
