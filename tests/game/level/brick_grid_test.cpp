// Grid operations: placing, removing with id renumbering, damage, stamps at the grid's edges.
#include <gtest/gtest.h>

#include <cstring>

#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/game_state.h"
#include "game/level/shadow_map.h"
#include "game_fixtures.h"
#include "screens2d/layer2d.h"

namespace {

class BrickGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetBrickTypes();
        DefineBrickType(1, 32, 16); // 2 x 1
        DefineBrickType(2, 16, 16); // 1 x 1
        DefineBrickType(3, 64, 16); // 4 x 1
        DefineBrickType(5, 8, 8);   // too small to place
        ClearLevel(&g_Level);
        g_NextBrickId = 1;
        g_PlaceBrickHeld = 0;
    }
    BrickCell& Cell(int column, int row) { return g_Level.cells[column * GRID_ROWS + row]; }
};

TEST_F(BrickGrid, PlaceBrickStrengthensOncePerPressAndRefusesTakenOrOutsideCells)
{
    PlaceBrick(g_Level.cells, 4, 4, 1, 3);
    EXPECT_EQ(IdAt(g_Level, 4, 4), 1);
    EXPECT_EQ(IdAt(g_Level, 5, 4), 1);
    EXPECT_EQ(Cell(5, 4).value, 3);
    EXPECT_EQ(g_NextBrickId, 2);

    // A press on a brick of the same type raises its value once; held frames do not.
    PlaceBrick(g_Level.cells, 5, 4, 1, 9);
    g_PlaceBrickHeld = 1;
    PlaceBrick(g_Level.cells, 5, 4, 1, 9);
    PlaceBrick(g_Level.cells, 4, 4, 1, 9);
    EXPECT_EQ(Cell(4, 4).value, 4);
    EXPECT_EQ(Cell(5, 4).value, 4);
    EXPECT_EQ(IdAt(g_Level, 4, 4), 1);
    g_PlaceBrickHeld = 0;

    const LevelData before = g_Level;
    const struct {
        int column, row, type;
    } refused[] = {
        { 5, 4, 2 },   // a brick of another type
        { 3, 4, 1 },   // the new rectangle overlaps a brick
        { 38, 0, 3 },  // would run past column 39
        { -1, 0, 2 },  // outside the grid
        { 0, -1, 2 },
        { 40, 0, 2 },
        { 0, 120, 2 },
        { 10, 10, 5 }, // a box of 8 pixels places nothing
        { 10, 10, 64 },
    };
    for (const auto& r : refused) {
        PlaceBrick(g_Level.cells, r.column, r.row, r.type, 1);
        EXPECT_EQ(memcmp(&before, &g_Level, sizeof before), 0) << r.column << "," << r.row << " type " << r.type;
    }
    PlaceBrick(g_Level.cells, 36, 119, 3, 1);
    EXPECT_NE(IdAt(g_Level, 39, 119), -1);
}

TEST_F(BrickGrid, RemoveBrickClosesTheIdGapAndClearsItsShadow)
{
    for (int b = 0; b < 5; ++b) PutBrick(&g_Level, 2 * b, b, 2, 1, 1, 1, b + 1);
    PutBrick(&g_Level, 30, 100, 1, 1, 2, 1, 0); // an id 0 brick stays as it is
    CreateShadowMap();
    StampShadow(2 * 3 * 2, 2 * 2, 2, 1);
    ResetShadowDirtyArea();
    RemoveBrickAt(g_Level.cells, 5, 2);
    const int expected[5] = { 1, 2, -1, 3, 4 };
    for (int b = 0; b < 5; ++b) EXPECT_EQ(IdAt(g_Level, 2 * b, b), expected[b]) << b;
    EXPECT_EQ(IdAt(g_Level, 30, 100), 0);
    EXPECT_EQ(g_NextBrickId, 5);
    EXPECT_EQ(g_ShadowMap[((4 + 2) * 256 + 12 + 2) * 4 + 3], 0);
    EXPECT_EQ(g_ShadowDirtyMinY, 6);
    EXPECT_EQ(g_ShadowDirtyMaxY, 8);
    EXPECT_EQ(g_ShadowDirtyMinX, 14);
    EXPECT_EQ(g_ShadowDirtyMaxX, 20);
    // Empty cells stay empty through the renumbering.
    EXPECT_EQ(Cell(39, 0).idAndType, EMPTY_CELL);
    FreeShadowMap();

    // Removing the last brick leaves an empty grid whose next id is 1.
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 0, 0, 1, 1, 2, 1, 1);
    RemoveBrickAt(g_Level.cells, 0, 0);
    EXPECT_EQ(g_NextBrickId, 1);
}

TEST_F(BrickGrid, DamageLowersLiveBricksToNoLessThanMinus32)
{
    const struct {
        int value, damage, after;
    } cases[] = { { -25, 10, -25 }, { 20, 50, -30 }, { 20, 100, -32 }, { 20, -1, 20 }, { 0, 5, -5 }, { 7, 2, 5 } };
    for (const auto& c : cases) {
        ClearLevel(&g_Level);
        PutBrick(&g_Level, 10, 10, 2, 1, 1, c.value, 1);
        DamageBrickAt(g_Level.cells, 11, 10, c.damage);
        EXPECT_EQ(Cell(10, 10).value, c.after) << c.value << " - " << c.damage;
        EXPECT_EQ(Cell(11, 10).value, c.after);
    }
    // The brick's instance starts its flash.
    BrickInstance instance = { 0.25f, 0.3f, 40.0f, 0, 10, 10, BRICK_TUMBLING, 2, 1 };
    g_BrickInstances[1] = &instance;
    DamageBrickAt(g_Level.cells, 10, 10, 1);
    EXPECT_EQ(instance.state, BRICK_FLASHING);
    EXPECT_EQ(instance.anim, -100.0f);
    // On a tilted bonus level a falling brick first keeps the part of its move done so far.
    g_BonusLevel = 1;
    g_Layer2D.tilt = 1;
    instance.state = BRICK_TUMBLING;
    instance.anim = 45.0f;
    DamageBrickAt(g_Level.cells, 10, 10, 1);
    EXPECT_FLOAT_EQ(instance.y, 0.3f + 45.0f / 30.0f / 90.0f);
    g_BonusLevel = 0;
    g_Layer2D.tilt = 0;
    g_BrickInstances[1] = nullptr;
    // Outside the grid and on empty cells nothing happens.
    DamageBrickAt(g_Level.cells, -1, 0, 5);
    DamageBrickAt(g_Level.cells, 0, 120, 5);
    DamageBrickAt(g_Level.cells, 0, 0, 5);
    EXPECT_EQ(Cell(0, 0).value, 0);
}

TEST_F(BrickGrid, FindBrickRectSearchesSixteenCellsAround)
{
    PutBrick(&g_Level, 0, 20, 12, 1, 3, 1, 1);
    const BrickRect whole = FindBrickRect(g_Level.cells, 3, 20);
    EXPECT_EQ(whole.column0, 0);
    EXPECT_EQ(whole.widthCells, 11); // columns 0 .. 3 + 7
    const BrickRect part = FindBrickRect(g_Level.cells, 11, 20);
    EXPECT_EQ(part.column0, 3);
    EXPECT_EQ(part.widthCells, 9);
    for (const auto& at : { std::pair{ 5, 5 }, std::pair{ -3, 20 }, std::pair{ 40, 20 } }) {
        const BrickRect none = FindBrickRect(g_Level.cells, at.first, at.second);
        EXPECT_LE(none.widthCells, 0);
        EXPECT_LE(none.heightCells, 0);
    }
}

TEST_F(BrickGrid, StampsAndDyingCountdownStayInsideTheGrid)
{
    g_Level.generatorCount = 3;
    StampBrickInLevel(38, 119, 3u << 24 | 1, 5);
    EXPECT_EQ(IdAt(g_Level, 39, 119), 1);
    EXPECT_EQ(g_Level.generatorCount, 3);
    EXPECT_EQ(g_Level.generators[0].x, 0.0f);
    StampBrickInLevel(-2, 0, 3u << 24 | 2, 5);
    EXPECT_EQ(IdAt(g_Level, 0, 0), 2);
    EXPECT_EQ(IdAt(g_Level, 1, 0), 2);
    // The size comes from the type's six bits: type byte 0x43 stamps a brick of type 3.
    StampBrickInLevel(10, 50, 0x43u << 24 | 3, 5);
    EXPECT_EQ(Cell(10, 50).idAndType, 0x43u << 24 | 3);
    EXPECT_EQ(Cell(11, 50).idAndType, 0x43u << 24 | 3);

    PutBrick(&g_Level, 20, 20, 2, 1, 1, -3, 4);
    RaiseDyingBrick(g_Level.cells, 21, 20);
    EXPECT_EQ(Cell(20, 20).value, -2);
    EXPECT_EQ(Cell(21, 20).value, -2);
    ClearBrickAt(g_Level.cells, 20, 20);
    EXPECT_EQ(Cell(21, 20).idAndType, EMPTY_CELL);
}

} // namespace
