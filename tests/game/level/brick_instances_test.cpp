// Brick instances: building, hit flashes, tumbles, bonus-level falls and the shadow update.
#include <gtest/gtest.h>

#include <cstring>

#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game_fixtures.h"
#include "screens2d/layer2d.h"

namespace {

// Gives each test an empty level and reference grid, no instances, a flat view and a normal level.
// Instances are found by brick id in g_BrickInstances, and g_BrickInstanceEnd bounds the loops
// over them. Tests place bricks in the grid first and then call BuildBrickInstances, since
// instances are made from what the grid holds at that moment.
class BrickInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetBrickTypes();
        DefineBrickType(1, 32, 16); // 2 x 1
        DefineBrickType(2, 16, 16); // 1 x 1
        FreeBrickInstances();
        // FreeBrickInstances leaves the end mark where it was, so it is reset separately.
        g_BrickInstanceEnd = 0;
        ClearLevel(&g_Level);
        ClearLevel(&g_LevelReference);
        g_Layer2D.tilt = 0;
        g_BonusLevel = 0;
        g_LevelKind = 0;
        g_LevelIntroPhase = 4;
        g_Scroll = 0.0f;
        g_ViewDepth = 1.0f;
        // The grid has 40 columns and 30 rows to a unit of y, so the paddle sits at column 20 and
        // row 119, the last row.
        g_Paddle = Paddle{ 0.5f, 3.9666667f, 0, 0, 0, 0, 1.0f, 1.0f, 0.5f };
        g_FallingItemCount = 0;
        // A dying brick counts up from minus this value, and its shadow fades in proportion to it.
        g_DyingBrickFadeLength = 20;
        // Bricks are picked to tumble with game random numbers; a fixed seed makes the picks the
        // same in every run.
        SeedGameRand(7);
    }
    // Instances and the shadow map are global, so they are freed here even when an assertion ends
    // a test early.
    void TearDown() override
    {
        FreeBrickInstances();
        FreeShadowMap();
    }
    // A bonus level's one-cell brick at (col, row), in the reference grid too, near the end of its
    // tumble to the next row.
    static BrickInstance* TumblingBrickAt(int col, int row)
    {
        g_BonusLevel = 1;
        g_ShownStage = 5;
        PutBrick(&g_Level, col, row, 2, 1, 1, 4, 1);
        // The reference is copied after the brick is placed, because a bonus level's falls move
        // the brick in both grids.
        g_LevelReference = g_Level;
        BuildBrickInstances();
        BrickInstance* b = g_BrickInstances[1];
        b->state = BRICK_TUMBLING;
        // At factor 1 a tumble advances by 2, so 88 reaches the limit of 90 and the next update
        // completes the fall.
        b->anim = 88.0f;
        return b;
    }
    // Slots of ids without a live brick are null and are skipped before the state is read.
    static int CountInState(uint8_t state)
    {
        int n = 0;
        for (int i = 0; i < g_BrickInstanceEnd; ++i) n += g_BrickInstances[i] && g_BrickInstances[i]->state == state;
        return n;
    }
};

TEST_F(BrickInstances, EachLiveBrickIsBuiltOnceAtItsTopLeftCell)
{
    // Only values above 0 get an instance, so the bricks with 0 and -4 are left out. The end mark
    // is one past the highest id built, 7 + 1 = 8, and not past id 9.
    PutBrick(&g_Level, 5, 9, 2, 1, 1, 3, 7);
    PutBrick(&g_Level, 20, 30, 1, 1, 2, 0, 8);
    PutBrick(&g_Level, 21, 30, 1, 1, 2, -4, 9);
    BuildBrickInstances();
    EXPECT_EQ(g_BrickInstanceEnd, 8);
    const BrickInstance* b = g_BrickInstances[7];
    ASSERT_NE(b, nullptr);
    // Positions are cells divided by the grid scale: 5 / 40 = 0.125 and 9 / 30 = 0.3.
    EXPECT_FLOAT_EQ(b->x, 0.125f);
    EXPECT_FLOAT_EQ(b->y, 0.3f);
    EXPECT_EQ(b->column, 5);
    EXPECT_EQ(b->row, 9);
    EXPECT_EQ(b->widthCells, 2);
    EXPECT_EQ(b->heightCells, 1);
    EXPECT_EQ(b->tall, 0u);
    EXPECT_EQ(g_BrickInstances[8], nullptr);
    EXPECT_EQ(g_BrickInstances[9], nullptr);

    // A level of dying bricks builds nothing and keeps the end mark.
    FreeBrickInstances();
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 0, 0, 1, 1, 2, -1, 2);
    BuildBrickInstances();
    EXPECT_EQ(g_BrickInstances[2], nullptr);
    EXPECT_EQ(g_BrickInstanceEnd, 8);
}

TEST_F(BrickInstances, AHitFlashLasts25Frames)
{
    PutBrick(&g_Level, 5, 5, 2, 1, 1, 3, 1);
    BuildBrickInstances();
    // The hit lands on the right-hand cell, yet the flash belongs to the whole brick. It lowers
    // the value from 3 to 2, which also keeps the brick from being picked for a tumble of value 1
    // bricks.
    DamageBrickAt(g_Level.cells, 6, 5, 1);
    // The flash starts at -100 and ends at 0, so 25 frames at factor 1 mean 4 a frame; after 24 it
    // is still running.
    for (int frame = 1; frame <= 24; ++frame) UpdateBrickInstances(1.0f);
    EXPECT_EQ(g_BrickInstances[1]->state, BRICK_FLASHING);
    UpdateBrickInstances(1.0f);
    EXPECT_EQ(g_BrickInstances[1]->state, BRICK_STILL);
    EXPECT_EQ(g_BrickInstances[1]->anim, 0.0f);
}

TEST_F(BrickInstances, OnANormalLevelAtMostEightVisibleBricksOfValueOneTumble)
{
    // Twenty candidates are well over the limit, so reaching exactly 8 shows both that the limit
    // holds and that it gets used.
    for (int c = 0; c < 20; ++c) PutBrick(&g_Level, c, 2, 1, 1, 2, 1, c + 1);
    for (int c = 0; c < 10; ++c) PutBrick(&g_Level, c, 4, 1, 1, 2, 2, 21 + c);  // value 2
    for (int c = 0; c < 10; ++c) PutBrick(&g_Level, c, 80, 1, 1, 2, 1, 31 + c); // out of view
    BuildBrickInstances();
    int most = 0;
    for (int frame = 0; frame < 200; ++frame) {
        UpdateBrickInstances(1.0f);
        most = std::max(most, CountInState(BRICK_TUMBLING));
        for (int id = 21; id <= 40; ++id) ASSERT_EQ(g_BrickInstances[id]->state, BRICK_STILL) << id;
    }
    EXPECT_EQ(most, 8);
    // A tumble ends once anim + 2 x factor reaches 90: after 44 frames at factor 1.
    FreeBrickInstances();
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 0, 0, 1, 1, 2, 1, 1);
    BuildBrickInstances();
    // This update starts the tumble. The next 43 leave it running and the 44th ends it.
    UpdateBrickInstances(1.0f);
    ASSERT_EQ(g_BrickInstances[1]->state, BRICK_TUMBLING);
    for (int frame = 1; frame < 44; ++frame) UpdateBrickInstances(1.0f);
    EXPECT_EQ(g_BrickInstances[1]->state, BRICK_TUMBLING);
    UpdateBrickInstances(1.0f);
    EXPECT_EQ(g_BrickInstances[1]->state, BRICK_STILL);
}

TEST_F(BrickInstances, TheTiltedViewPicksTumblesFurtherAboveTheView)
{
    PutBrick(&g_Level, 0, 10, 1, 1, 2, 1, 1);
    BuildBrickInstances();
    // At 30 rows to a unit, a scroll of 1.0 puts the top of the view at row 30, which is 20 rows
    // below the brick.
    g_Scroll = 1.0f;
    g_ViewDepth = 1.2f;
    UpdateBrickInstances(1.0f);
    EXPECT_EQ(g_BrickInstances[1]->state, BRICK_STILL); // 8 rows flat: row 10 is 20 rows above
    g_Layer2D.tilt = 1;
    g_Layer2D.tiltAngle = 30.0f; // 30 / 3 + 12 = 22 rows
    UpdateBrickInstances(1.0f);
    EXPECT_EQ(g_BrickInstances[1]->state, BRICK_TUMBLING);
    g_Layer2D.tilt = 0;
}

TEST_F(BrickInstances, BonusStageTenMovesSixteenAndSparesBlockedAndHeavyBricks)
{
    g_BonusLevel = 1;
    g_ShownStage = 10;
    for (int c = 0; c < 30; ++c) PutBrick(&g_Level, c, 0, 1, 1, 2, 1, c + 1);
    PutBrick(&g_Level, 35, 0, 1, 1, 2, 1, 31); // blocked by the heavy brick below it
    PutBrick(&g_Level, 35, 1, 1, 1, 2, 1, 32);
    PutBrick(&g_Level, 37, 0, 1, 1, 2, 1, 33);
    g_LevelReference = g_Level;
    // Weight is read from the reference grid: the live values of these bricks are 1, like those of
    // the bricks that do fall. Brick 33 is itself heavy, and 31 is light but has 32 underneath.
    g_LevelReference.cells[35 * GRID_ROWS + 1].value = 500;
    g_LevelReference.cells[37 * GRID_ROWS + 0].value = 600;
    BuildBrickInstances();
    int most = 0;
    // Sixty frames outlast one tumble of about 45, so some bricks have landed a row lower by the
    // end.
    for (int frame = 0; frame < 60; ++frame) {
        UpdateBrickInstances(1.0f);
        most = std::max(most, CountInState(BRICK_TUMBLING));
    }
    EXPECT_EQ(most, 16);
    for (int id : { 31, 32, 33 }) {
        EXPECT_EQ(g_BrickInstances[id]->state, BRICK_STILL) << id;
        EXPECT_EQ(g_BrickInstances[id]->row, id == 32 ? 1 : 0) << id;
    }
    // The falls moved bricks down in both grids.
    int fallen = 0;
    // Row 1 of these columns started empty, so a brick there in both grids has fallen.
    for (int c = 0; c < 30; ++c) fallen += IdAt(g_Level, c, 1) != -1 && IdAt(g_LevelReference, c, 1) != -1;
    EXPECT_GT(fallen, 0);
}

TEST_F(BrickInstances, ALandingOnThePaddleBurstsIntoSparks)
{
    g_PaddleEnergy = 100;
    g_PendingScore = 0;
    g_ScoreMultiplier = 2;
    // The brick covers columns 19 and 20 and the paddle is centred on 20, so its fall to row 118
    // ends on the paddle.
    BrickInstance* b = TumblingBrickAt(19, 117);
    UpdateBrickInstances(1.0f);
    EXPECT_EQ(b->row, 118);
    EXPECT_EQ(g_FallingItemCount, 80);
    EXPECT_EQ(g_FallingItems[0].kind, 2);
    // The landing costs 45 energy, from 100 to 55.
    EXPECT_FLOAT_EQ(g_PaddleEnergy, 55.0f);
    EXPECT_EQ(g_PendingScore, 3000);
    EXPECT_EQ(IdAt(g_Level, 19, 117), -1);
    // In the live grid the brick is now dying, starting at minus the fade length of 20, while the
    // reference keeps its value of 4 in the new row.
    EXPECT_EQ(g_Level.cells[20 * GRID_ROWS + 118].value, -20);
    EXPECT_EQ(g_LevelReference.cells[20 * GRID_ROWS + 118].value, 4);

    // Energy stops at 0; with the list full the sparks are dropped.
    g_PaddleEnergy = 30;
    g_FallingItemCount = MAX_FALLING_ITEMS;
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 19, 117, 2, 1, 1, 4, 1);
    g_LevelReference = g_Level;
    // The same instance is used again without a rebuild, so its row, height, state and angle must
    // be put back by hand to match the brick placed in the grid.
    b->row = 117, b->y = 117 / 30.0f, b->state = BRICK_TUMBLING, b->anim = 88.0f;
    UpdateBrickInstances(1.0f);
    EXPECT_FLOAT_EQ(g_PaddleEnergy, 0.0f);
    EXPECT_EQ(g_FallingItemCount, MAX_FALLING_ITEMS);
}

// A tumble that ends over cells emptied meanwhile stamps nothing lower down.
TEST_F(BrickInstances, ATumbleOverEmptiedCellsStampsNothing)
{
    BrickInstance* b = TumblingBrickAt(4, 10);
    // The instance outlives its cells here. Moving it without looking at the grid would write a
    // brick into row 11.
    ClearLevel(&g_Level);
    UpdateBrickInstances(1.0f);
    for (int i = 0; i < GRID_CELLS; ++i) EXPECT_EQ(g_Level.cells[i].idAndType, EMPTY_CELL) << i;
    EXPECT_EQ(b->row, 10);
}

TEST_F(BrickInstances, FallsNearTheBottomStayInTheGrid)
{
    g_BonusLevel = 1;
    g_ShownStage = 40;
    // Column 4, well away from the bricks in columns 20 to 39, so no landing on the paddle
    // interferes.
    g_Paddle.x = 0.1f;
    g_Level.generatorCount = 5;
    // Neighbours are staggered: in even columns the cell below row 118 is free for a fall, in odd
    // ones the brick already stands on the last row.
    for (int c = 20; c < 40; c += 2) {
        PutBrick(&g_Level, c, 118, 1, 1, 2, 3, c);
        PutBrick(&g_Level, c + 1, 119, 1, 1, 2, 3, c + 1);
    }
    PutBrick(&g_Level, 30, 110, 2, 1, 1, 3, 50);
    g_LevelReference = g_Level;
    // Taken while both grids are equal, so one copy serves to check both afterwards.
    const LevelData before = g_Level;
    BuildBrickInstances();
    // Five falls take a brick from row 110 to 115, at about 45 frames each, so 400 frames leave
    // room to spare.
    for (int frame = 0; frame < 400; ++frame) UpdateBrickInstances(1.0f);
    for (int i = 0; i < g_BrickInstanceEnd; ++i) {
        if (g_BrickInstances[i] != nullptr) {
            EXPECT_LE(g_BrickInstances[i]->row, 119) << i;
        }
    }
    // The comparison takes in the generators and the 8 bytes after them, level data that a write
    // outside the cells could damage.
    EXPECT_EQ(memcmp(before.generators, g_Level.generators, sizeof before.generators + 8), 0);
    EXPECT_EQ(memcmp(before.generators, g_LevelReference.generators, sizeof before.generators + 8), 0);
    // A brick that fell from row 118 died at 119; the one from row 110 died on reaching 115.
    EXPECT_LT(g_Level.cells[20 * GRID_ROWS + 119].value, 0);
    EXPECT_EQ(IdAt(g_Level, 30, 110), -1);
}

TEST_F(BrickInstances, ShadowsRebuildOnlyWhenABrickIsDying)
{
    CreateShadowMap();
    PutBrick(&g_Level, 2, 3, 2, 1, 1, 3, 1);
    PutBrick(&g_Level, 10, 10, 1, 1, 2, 3, 2);
    BuildBrickInstances();
    StampShadow(0, 200, 1, 1); // a mark a rebuild would clear
    UpdateBrickShadows();
    EXPECT_EQ(g_ShadowRebuilt, 0);
    // With no rebuild the range stays empty, its minimum of 120 lying above its maximum of 0.
    EXPECT_EQ(g_ShadowRowMin, 120);
    EXPECT_EQ(g_ShadowRowMax, 0);
    // The map is 256 texels wide with 4 bytes each, and the fourth byte holds the shadow. It falls
    // 2 texels right and down, so a stamp at (0, 200) shows at (2, 202); 175 is full strength.
    EXPECT_EQ(g_ShadowMap[(202 * 256 + 2) * 4 + 3], 175);

    g_Level.cells[10 * GRID_ROWS + 10].value = -10;
    UpdateBrickShadows();
    EXPECT_EQ(g_ShadowRebuilt, 1);
    // A rebuild clears the map before it stamps the bricks, so the mark that belongs to no brick
    // is gone.
    EXPECT_EQ(g_ShadowMap[(202 * 256 + 2) * 4 + 3], 0);
    EXPECT_EQ(g_ShadowMap[((3 * 2 + 2) * 256 + 2 * 3 + 2) * 4 + 3], 175);   // the live brick
    EXPECT_EQ(g_ShadowMap[((10 * 2 + 2) * 256 + 10 * 3 + 2) * 4 + 3], 87);  // dying: 10 / 20 x 175
    // The range runs from the live brick's row 3 to 11, one past the dying brick's row 10.
    EXPECT_EQ(g_ShadowRowMin, 3);
    EXPECT_EQ(g_ShadowRowMax, 11);

    // A ray level's first frame asks for one full rebuild.
    g_Level.cells[10 * GRID_ROWS + 10].value = 3;
    g_LevelKind = 1;
    g_ShadowRefreshRequest = 1;
    UpdateBrickShadows();
    EXPECT_EQ(g_ShadowRebuilt, 1);
    EXPECT_EQ(g_ShadowRefreshRequest, 0);
    UpdateBrickShadows();
    EXPECT_EQ(g_ShadowRebuilt, 0);
}

} // namespace
