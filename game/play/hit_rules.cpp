/*
 * Decides what a hit does to bricks, enemies and the boss. Balls, shots, missiles and the laser
 * have their own brick rules, but share the pattern of lowering a value, reading it again and
 * running the destruction steps once it is used up. Points go through AwardPoints, which applies
 * the multiplier, so callers pass plain amounts. Enemy hits can end in RemoveEnemy, after which an
 * index may name a different enemy.
 */
#include "game/play/hit_rules.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "game/level/brick_grid.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/shadow_map.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_lists.h"

namespace {

constexpr int BRICK_POINTS = 50;
constexpr int DESTROY_POINTS = 50;
constexpr int BONUS_LEVEL_DESTROY_POINTS = 1500;
constexpr int ENEMY_POINTS = 500;
constexpr int SATELLITE_POINTS = 1000;
constexpr int BOSS_POINTS = 10000;

int Variant(int n)
{
    return ((n % 3) + 3) % 3;
}

// The variant a ball's sound uses; the counter moves on by two.
int NextBallVariant(int kind)
{
    const int variant = Variant(g_HitSoundCounter - 1 + kind);
    g_HitSoundCounter += 2;
    return variant;
}

float SparkSpeed()
{
    return (float)(GameRand() % 16 - 8) / 1500.0f;
}

// Draws velocity and offset in the fixed order (vy, vx, y offset, x offset) and adds the item.
template <typename Add>
void SpawnScattered(float x, float y, float size, float spread, Add add)
{
    // Separate statements fix the order of the random draws; as arguments of one call they could
    // be evaluated in any order.
    const float vy = SparkSpeed();
    const float vx = SparkSpeed();
    const float dy = (float)(GameRand() % 20 - 10) / spread;
    const float dx = (float)(GameRand() % 20 - 10) / spread;
    add(x + dx, y + dy, size, vx, vy);
}

BrickCell* LevelCell(int column, int row)
{
    return GridCell(g_Level.cells, column, row);
}

int DestroyPoints()
{
    return DESTROY_POINTS + BONUS_LEVEL_DESTROY_POINTS * g_BonusLevel;
}

int* BossEnergy(int part)
{
    return part == 0 ? &g_Boss.NRJ : part == 1 ? &g_Boss.NRJSAT1 : &g_Boss.NRJSAT2;
}
int* BossFlash(int part)
{
    return part == 0 ? &g_Boss.bodyFlash : part == 1 ? &g_Boss.sat1Flash : &g_Boss.sat2Flash;
}

void DropBossCapsule()
{
    int code;
    // The malus draw happens only when the bonus draw fails: frequencies of 20 and 50 give 20 and
    // 40 percent. A malus is stored as its complement, so number 3 becomes -4 and cannot be
    // mistaken for a bonus.
    if (GameRand() % 100 < g_Boss.bonusFrequency) {
        code = DrawBonusNumber(false);
    } else if (GameRand() % 100 < g_Boss.malusFrequency) {
        code = ~(GameRand() % 13 + 1);
    } else {
        return;
    }
    AddFallingCapsule(code, g_Boss.x, g_Boss.y, 0.01f);
}

void SatelliteDestroyed(int part)
{
    SpawnSatelliteSparks(BossPartX(part), BossPartY(part));
    AwardPoints(SATELLITE_POINTS);
}

} // namespace

void SpawnStandardSparks(int count, float x, float y)
{
    for (int i = 0; i < count; ++i) {
        const float size = 1.5f * (float)(GameRand() % 100 + 50) / 80.0f;
        SpawnScattered(x, y, size, 900.0f, SpawnSpark);
    }
}

void SpawnLargeSparks(float x, float y)
{
    for (int i = 0; i < 64; ++i) SpawnScattered(x, y, 5.0f, 900.0f, SpawnSpark);
}

void SpawnSatelliteSparks(float x, float y)
{
    for (int i = 0; i < 64; ++i) {
        const float size = 1.5f * (float)(GameRand() % 200 + 50) / 80.0f;
        SpawnScattered(x, y, size, 900.0f, SpawnSpark);
    }
}

void SpawnDebrisBurst(float x, float y)
{
    for (int i = 0; i < 20; ++i) {
        const float size = (float)(GameRand() % 300 + 150) / 80.0f;
        SpawnScattered(x, y, size, 500.0f, SpawnDebris);
    }
}

void AwardPoints(int points)
{
    g_PendingScore += points * g_ScoreMultiplier;
}

int DrawBonusNumber(bool blast)
{
    int k = GameRand() % (blast ? 41 : 40);
    if (k != 0) k = (k + 1) / 2;
    if (k > 3) --k;
    if (k > 4) --k;
    if (blast && k > 4) --k;
    if (k > 7) --k;
    return k;
}

void RollCapsuleDrop(int column, int row, bool blast)
{
    int code;
    // Each test draws afresh and applies only to what the earlier ones left. With a drop chance of
    // 10, a malus comes in 7.2 percent of cases and a code from 555 to 559 in about 3.3. The
    // capsule starts at the cell's centre: column 20, row 15 gives about (0.5125, 0.5167).
    if (GameRand() % 100 < CapsuleDropChance()) {
        code = DrawBonusNumber(blast);
    } else if (GameRand() % 100 < 8) {
        code = ~(GameRand() % 13 + 1);
    } else if (GameRand() % 1000 < 40) {
        code = 555 + GameRand() % 5;
    } else {
        return;
    }
    AddFallingCapsule(code, (float)column * 0.025f + 0.0125f, (float)row / 30.0f + 1.0f / 60.0f, 0.01f);
}

void BallHitsBrick(GameBall& ball, int column, int row)
{
    BrickCell* cell = LevelCell(column, row);
    if (cell == nullptr || cell->value <= 0) return;
    g_BrickHitThisFrame = 1;
    if (ball.stickState == 0) {
        if (cell->value < UNBREAKABLE_VALUE) {
            // Damage is cut to the value left, so a ball with damage 1000 brings a brick of value
            // 3 to exactly 0. The test for 0 below depends on this; the second DamageBrickAt call
            // then takes the brick into its dying range. A ball that is armed or stuck skips the
            // damage.
            const int damage = ball.damage < cell->value ? ball.damage : cell->value;
            DamageBrickAt(g_Level.cells, column, row, damage);
        }
        SpawnStandardSparks(16, ball.x, ball.y);
    }
    if (cell->value < UNBREAKABLE_VALUE) {
        AwardPoints(BRICK_POINTS);
    } else {
        PlayIndestructibleBrickSound(NextBallVariant(ball.kind));
    }
    if (cell->value == 0) {
        DamageBrickAt(g_Level.cells, column, row, g_DyingBrickFadeLength);
        AwardPoints(DestroyPoints());
        PlayBrickSound(NextBallVariant(ball.kind));
        RollCapsuleDrop(column, row, false);
    } else {
        AddBrickImpact(column, row);
        PlayWallSound(ball.kind - 1);
    }
}

void ShotHitsBrick(PaddleShot& shot, int column, int row)
{
    BrickCell* cell = LevelCell(column, row);
    if (cell == nullptr || shot.active == 0 || cell->idAndType == EMPTY_CELL) return;
    if (cell->value >= UNBREAKABLE_VALUE + 1) {
        shot.active = 0;
        PlayIndestructibleBrickSound(Variant(g_HitSoundCounter));
        return;
    }
    if (cell->value <= 0) return;
    DamageBrickAt(g_Level.cells, column, row, 1);
    AwardPoints(BRICK_POINTS);
    if (cell->value == 0) {
        // Only a brick the shot destroys lets the paddle advance.
        g_BrickHitThisFrame = 1;
        PlayBrickSound(Variant(g_HitSoundCounter));
        DamageBrickAt(g_Level.cells, column, row, g_DyingBrickFadeLength);
        AwardPoints(DestroyPoints());
        // active works as a count that each destroyed brick lowers by one; a hit that only damages
        // the brick leaves it alone.
        shot.active -= 1;
    } else {
        AddBrickImpact(column, row);
    }
}

void MissileHitsBrick(float x, float y, int column, int row)
{
    BrickCell* cell = LevelCell(column, row);
    if (cell == nullptr || cell->value <= 0) return;
    SpawnStandardSparks(16, x, y);
    if (cell->value < UNBREAKABLE_VALUE) {
        DamageBrickAt(g_Level.cells, column, row, 1);
        AwardPoints(BRICK_POINTS);
    } else {
        PlayIndestructibleBrickSound(NextBallVariant(1));
    }
    if (cell->value == 0) {
        DamageBrickAt(g_Level.cells, column, row, g_DyingBrickFadeLength);
        AwardPoints(DestroyPoints());
        PlayBrickSound(Variant(g_HitSoundCounter));
        g_HitSoundCounter += 2;
    } else {
        AddBrickImpact(column, row);
        PlayWallSound(0);
    }
}

// Gives no points, sound or sparks, so that each caller can settle its own: the laser pays per
// brick, the bomb once per blast. False means there was no living brick in the cell.
bool DestroyBrickOutright(int column, int row)
{
    BrickCell* cell = LevelCell(column, row);
    if (cell == nullptr || cell->value <= 0) return false;
    // Wide enough to reach the dying range from any value without overflow.
    const long long damage = (long long)cell->value + g_DyingBrickFadeLength;
    DamageBrickAt(g_Level.cells, column, row, damage > INT32_MAX ? INT32_MAX : (int)damage);
    g_BrickHitThisFrame = 1;
    return true;
}

void LaserHitsBrick(int column, int row)
{
    if (!DestroyBrickOutright(column, row)) return;
    AwardPoints(DestroyPoints());
    PlayCue(g_BossHitSound);
    SpawnStandardSparks(16, (float)column / 40.0f, (float)row / 30.0f);
}

void KillEnemy(int index, bool withPoints)
{
    if (index < 0 || index >= g_EnemyCount) return;
    // This refers to the slot itself, so position and generatorIndex must be used before
    // RemoveEnemy. The marker shows multiplied points, while AwardPoints multiplies by itself: at
    // a multiplier of 3 both come to 1500.
    const EnemyInstance& enemy = g_Enemies[index];
    AddScoreMarker(ENEMY_POINTS * g_ScoreMultiplier, enemy.x, enemy.y);
    PlayCue(g_ExplosionSound);
    SpawnStandardSparks(32, enemy.x, enemy.y);
    PushEnemyRespawn(enemy.generatorIndex);
    RemoveEnemy(index);
    if (withPoints) AwardPoints(ENEMY_POINTS);
}

void LaserKillsEnemy(int index)
{
    if (index < 0 || index >= g_EnemyCount) return;
    const EnemyInstance& enemy = g_Enemies[index];
    AddScoreMarker(ENEMY_POINTS * g_ScoreMultiplier, enemy.x, enemy.y);
    // The laser's kill sounds its explosion with every spark it throws.
    for (int i = 0; i < 32; ++i) {
        PlayCue(g_ExplosionSound);
        SpawnStandardSparks(1, enemy.x, enemy.y);
    }
    PushEnemyRespawn(enemy.generatorIndex);
    RemoveEnemy(index);
    AwardPoints(ENEMY_POINTS);
}

namespace {
// Expects the life to be lowered already. A result of 1 means the enemy has been removed, so the
// caller must not go on using the index for it.
int EnemySurvivesOrDies(int index, float hitterX, float hitterY)
{
    EnemyInstance& enemy = g_Enemies[index];
    if (enemy.hitPoints > 0) {
        SpawnStandardSparks(8, hitterX, hitterY);
        enemy.hitFlash = g_FrameRateRef / 2;
        return 0;
    }
    KillEnemy(index, true);
    return 1;
}
} // namespace

int ShotHitsEnemy(int index, float x, float y)
{
    if (index < 0 || index >= g_EnemyCount) return 0;
    // Life is read as the type's file gives it: the lowest int would wrap to the highest.
    if (g_Enemies[index].hitPoints > INT_MIN) g_Enemies[index].hitPoints -= 1;
    return EnemySurvivesOrDies(index, x, y);
}

int BallHitsEnemy(const GameBall& ball, int index)
{
    if (index < 0 || index >= g_EnemyCount) return 0;
    PlayCue(g_EnemySound);
    EnemyInstance& enemy = g_Enemies[index];
    // Kind 2 takes a life of 10 to 4 and then to 0, so the second hit kills; kind 1 needs ten
    // hits.
    const int damage = ball.kind == 2 ? 6 : ball.kind == 3 ? 3 : 1;
    // Taken off without going below 0 (and without wrapping from a life near the lowest int).
    enemy.hitPoints = enemy.hitPoints > damage ? enemy.hitPoints - damage : 0;
    return EnemySurvivesOrDies(index, ball.x, ball.y);
}

float BossPartX(int part)
{
    return g_Boss.x + (part == 1 ? g_Boss.sat1X : part == 2 ? g_Boss.sat2X : 0.0f);
}
float BossPartY(int part)
{
    return g_Boss.y + (part == 1 ? g_Boss.sat1Y : part == 2 ? g_Boss.sat2Y : 0.0f);
}
float BossPartRadius(int part)
{
    return part == 0 ? 0.7f * g_Boss.bodyRadius * g_Boss.zoom : part == 1 ? g_Boss.sat1Radius : g_Boss.sat2Radius;
}

// Leaves the boss record as it is. It must run once per boss, which the callers ensure by calling
// it on the hit that brings the body to 0 and by passing over parts without energy.
void KillBoss()
{
    g_ExplosionX = g_Boss.x;
    g_ExplosionY = g_Boss.y;
    AwardPoints(BOSS_POINTS);
    g_ExplosionRingTimer = g_ExplosionRingLength = g_FrameRateRef / 2;
    PlayCue(g_BigExplosionSound);
    SpawnLargeSparks(g_Boss.x, g_Boss.y);
    SpawnDebrisBurst(g_Boss.x, g_Boss.y);
    SpawnLargeSparks(g_Boss.x, g_Boss.y);
}

// The part must still have energy, which MovePiece checks; otherwise a destroyed part would pay
// again. Satellites take heavier damage from kinds 2 and 3 than the body does, but pay only when
// destroyed, while each hit on the body pays and may drop a capsule.
void BallDamagesBossPart(const GameBall& ball, int part)
{
    int* energy = BossEnergy(part);
    int damage;
    if (part == 0) {
        damage = ball.kind == 2 ? 4 : ball.kind == 3 ? 2 : 1;
    } else {
        damage = ball.kind == 2 ? 11 : ball.kind == 3 ? 6 : 1;
    }
    *energy -= damage;
    if (*energy < 0) *energy = 0;
    *BossFlash(part) = g_FrameRateRef / 2;
    if (part == 0) {
        AwardPoints(BRICK_POINTS);
        DropBossCapsule();
        if (*energy == 0) KillBoss();
    } else if (*energy == 0) {
        SatelliteDestroyed(part);
    }
}

bool ShotHitsBoss(float x, float y)
{
    bool hit = false;
    for (int part = 0; part < 3; ++part) {
        int* energy = BossEnergy(part);
        const float dx = x - BossPartX(part);
        const float dy = y - BossPartY(part);
        // Parts are tested independently, so a shot where two of them overlap takes one energy
        // from both. The negated comparison treats a distance that is not a number as a miss.
        if (!(std::sqrt(dx * dx + dy * dy) < BossPartRadius(part)) || *energy <= 0) continue;
        hit = true;
        PlayCue(g_BossHitSound);
        SpawnStandardSparks(16, x, y);
        *energy -= 1;
        *BossFlash(part) = g_FrameRateRef / 2;
        if (part == 0) {
            AwardPoints(BRICK_POINTS);
            if (*energy == 0) KillBoss();
        } else if (*energy == 0) {
            SatelliteDestroyed(part);
        }
    }
    return hit;
}
