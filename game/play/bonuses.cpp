/*
 * Turns a caught capsule into its effect. ApplyBonusOrMalus checks family and number, which keeps
 * the sound table lookups in range, then ApplyBonus or ApplyMalus plays the sound and changes the
 * shared play state. Many effects only set a flag, a timer or ball fields that other code acts on
 * later, such as MovePiece with stickState and splitsLeft. The bubble wall and the brick malus
 * change the grid at once, both in its left half only.
 */
#include "game/play/bonuses.h"

#include <cstdlib>

#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"

namespace {

constexpr int HALF_COLUMNS = GRID_COLUMNS / 2;
constexpr int BRICK_ROW_TYPE = 4;

template <typename F> void ForEachBall(F f)
{
    for (int i = 0; i < g_BallCount; ++i) f(g_Balls[i]);
}

void ChangePaddleLook()
{
    g_PreviousPaddleLook = g_PaddleLook;
    g_PaddleLookBlend = 0.0f;
    g_PaddleLookBlend2 = 1.0f;
}

void AddRestingBall()
{
    if (g_BallCount >= MAX_BALLS) return;
    GameBall& b = g_Balls[g_BallCount++];
    b = GameBall{};
    // Put on the paddle here: on ray and turret levels no ball step runs to place it, and it
    // would stay in the field's top-left corner.
    b.x = g_Paddle.x;
    b.y = g_Paddle.y + g_Paddle.yOffset - 0.025f;
    b.kind = b.damage = b.level = 1;
    // Slot 0 is a real enemy, so -1 stands for no holder. The timer must start above 0, because
    // BallSubStep launches a resting ball whose timer is 0.
    b.holderEnemy = -1;
    b.launchTimer = 20 * g_FrameRateRef;
}

// Empties one brick of the play grid and frees its instance. Ids are kept: the instance table
// is indexed by id, so renumbering would hand other bricks' instances to the wrong bricks.
void ClearPlayBrick(int column, int row)
{
    const BrickCell* cell = GridCell(g_Level.cells, column, row);
    if (cell == nullptr || cell->idAndType == EMPTY_CELL) return;
    // The slot and the rectangle are read from the cells, so both must be taken before
    // ClearBrickAt empties them.
    const uint32_t slot = cell->idAndType & BRICK_INSTANCE_MASK;
    const BrickRect rect = FindBrickRect(g_Level.cells, column, row);
    ClearBrickAt(g_Level.cells, column, row);
    std::free(g_BrickInstances[slot]);
    g_BrickInstances[slot] = nullptr;
    if (g_ShadowMap != nullptr) {
        // The shadow map has 3 by 2 cells per grid cell. A brick at column 4, row 5, two wide and
        // one high, clears from (12, 10) and marks (14, 12) to (20, 14) as dirty.
        ClearShadowRect(rect.column0 * 3, rect.row0 * 2, rect.widthCells, rect.heightCells);
        WidenShadowDirtyArea(rect.column0 * 3 + 2, rect.row0 * 2 + 2, (rect.column0 + rect.widthCells) * 3 + 2,
            (rect.row0 + rect.heightCells) * 2 + 2);
    }
}

void StartBubbleWall()
{
    g_WallTimer = 30 * g_FrameRateRef;
    // Starts three and a half rows above the paddle: a paddle line of 0.9 gives 23.5, so rows from
    // 23 down are cleared.
    const int first = (int)((g_Paddle.y + g_Paddle.yOffset - 0.116666675f) / 0.033333335f);
    for (int column = 0; column < HALF_COLUMNS; ++column) {
        for (int row = first < 0 ? 0 : first; row < GRID_ROWS; ++row) ClearPlayBrick(column, row);
    }
}

void ApplyBonus(int kind)
{
    PlayCue(g_BonusSounds[kind]);
    switch (kind) {
    case 0: g_LevelEndCode = 1; break;
    case 1:
        ForEachBall([](GameBall& b) { b.kind = 2, b.damage = 1000; });
        break;
    case 2:
        g_SecondPaddle.x = g_Paddle.x;
        g_SecondPaddle.y = g_Paddle.y + 0.15f;
        g_SecondPaddle.widthScale = g_SecondPaddle.shownWidth = 1.0f;
        g_SecondPaddle.vx = g_SecondPaddle.vy = 0.0f;
        g_SecondPaddleOn = 1;
        // The second paddle and the shield exclude each other; bonus 13 switches the other way.
        g_ShieldTimer = 0;
        break;
    case 3:
        if (g_GunLevel == 0) ChangePaddleLook();
        if (g_GunLevel < 5) g_GunLevel += 1;
        break;
    case 4: AddRestingBall(); break;
    case 5:
        ForEachBall([](GameBall& b) { b.kind = 3, b.damage = 500; });
        break;
    case 6:
        ForEachBall([](GameBall& b) {
            if (b.level < 5) b.level += 1, b.damage += 1;
        });
        break;
    case 7:
        g_Paddle.widthScale += 0.5f;
        if (g_Paddle.widthScale > 3.0f) g_Paddle.widthScale = 3.0f;
        break;
    case 8:
        // Vertical movement and glue also exclude each other, and both put the paddle back to
        // offset 0.
        g_Paddle.yOffset = 0.0f;
        g_PaddleVerticalMove = 1;
        g_GluePaddle = 0;
        break;
    case 9:
        ChangePaddleLook();
        g_PaddleVerticalMove = 0;
        g_GluePaddle = 1;
        g_Paddle.yOffset = 0.0f;
        break;
    case 10:
        ForEachBall([](GameBall& b) { b.steerable = 1; });
        break;
    case 11:
        ForEachBall([](GameBall& b) { b.vx *= 0.9f, b.vy *= 0.9f; });
        break;
    case 12:
        // Only arms the ball: MovePiece starts the countdown at the next brick or enemy touched.
        ForEachBall([](GameBall& b) { b.stickState = 1; });
        break;
    case 13:
        g_SecondPaddleOn = 0;
        g_ShieldTimer = 30 * g_FrameRateRef;
        g_ShieldFade = 200;
        g_Shield.y = g_Paddle.y + 0.1f;
        g_Shield.widthScale = g_Shield.shownWidth = 10.0f;
        g_Shield.x = 0.5f;
        break;
    case 14: StartBubbleWall(); break;
    case 15:
        // The shockwave needs full energy beforehand. At 95 the capsule only fills up to 100, and
        // the next one fires.
        if (g_PaddleEnergy >= 100.0f) {
            g_ShockwaveLength = g_FrameRateRef;
            g_ShockwaveTimer = (float)g_FrameRateRef;
            g_ShockwaveX = g_Paddle.x;
            g_ShockwaveY = g_Paddle.y + g_Paddle.yOffset + 0.01f;
        } else {
            g_PaddleEnergy += 10.0f;
            if (g_PaddleEnergy > 100.0f) g_PaddleEnergy = 100.0f;
        }
        break;
    case 16:
        ForEachBall([](GameBall& b) { b.splitsLeft = -5; });
        break;
    default:
        if (g_ScoreMultiplier < 5) g_ScoreMultiplier += 1;
        g_MultiplierShowTimer = g_MultiplierShowLength = 2 * g_FrameRateRef;
        break;
    }
}

// The sound of each malus 1..13 (the number of its MALUS file).
constexpr int MALUS_SOUND[14] = { 0, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 6, 6, 7 };

void ApplyMalus(int kind)
{
    // The table counts sounds from 1: malus 5 has entry 3 and plays g_MalusSounds[2].
    PlayCue(g_MalusSounds[MALUS_SOUND[kind] - 1]);
    switch (kind) {
    case 1: g_LevelEndCode = -1; break;
    case 2:
    case 3:
    case 4:
        g_Paddle.widthScale -= 0.25f;
        if (g_Paddle.widthScale < 0.5f) g_Paddle.widthScale = 0.5f;
        break;
    case 5:
    case 6:
        g_FreezeFadeIn = g_FrameRateRef;
        g_FreezeLevel = 0.0f;
        g_FreezeTimer = 6 * g_FrameRateRef;
        break;
    case 7:
    case 8:
    case 9:
        g_ReverseFadeIn = g_FrameRateRef;
        g_ReverseLevel = 0.0f;
        g_ReverseTimer = 12 * g_FrameRateRef;
        break;
    case 10: g_PaddleEnergy = 0.0f; break;
    case 11:
    case 12: g_IcePaddle = 1; break;
    default: {
        const int row = FindLowestBrickRow();
        for (int column = 0; column < HALF_COLUMNS; ++column) {
            // Of the values 0..99, 51 to 99 pass, so each cell gets a brick with a chance of 49
            // percent.
            if (GameRand() % 100 > 50) PlaceBrick(g_Level.cells, column, row, BRICK_ROW_TYPE, 1);
        }
        break;
    }
    }
}

} // namespace

void ApplyBonusOrMalus(int kind, int family)
{
    if (family == BONUS_FAMILY && kind >= 0 && kind <= 17) {
        ApplyBonus(kind);
    } else if (family == MALUS_FAMILY && kind >= 1 && kind <= 13) {
        ApplyMalus(kind);
    }
}

int FindLowestBrickRow()
{
    // Searching from the bottom up, the first brick found is the lowest: one in row 10 gives 11.
    for (int row = GRID_ROWS - 1; row >= 1; --row) {
        for (int column = 0; column < HALF_COLUMNS; ++column) {
            if (g_Level.cells[column * GRID_ROWS + row].idAndType != EMPTY_CELL) return row + 1;
        }
    }
    return 0;
}
