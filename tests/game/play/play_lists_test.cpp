// Play lists: capsule spacing, impacts, markers, removal and full lists; band counts.
#include <gtest/gtest.h>

#include "game/level/brick_types.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/play_lists.h"
#include "game_fixtures.h"

namespace {

// An empty list before each probe means the count alone tells whether the capsule was taken. The
// side margins are inclusive: x 0.1 and 0.9 are accepted, 0.0999 and 0.9001 are not.
TEST(PlayLists, CapsulesKeepTheirDistanceAndTheFieldsMargins)
{
    const struct {
        float x, y;
        bool accepted;
    } alone[] = { { 0.1f, 1.0f, true }, { 0.0999f, 1.0f, false }, { 0.9f, 1.0f, true }, { 0.9001f, 1.0f, false } };
    for (const auto& c : alone) {
        g_FallingCapsuleCount = 0;
        AddFallingCapsule(3, c.x, c.y, 0.01f);
        EXPECT_EQ(g_FallingCapsuleCount, c.accepted ? 1 : 0) << c.x;
    }
    // Offsets from a first capsule at (0.4, 2.0). Distance along one axis is enough: 0.2 across
    // passes although dy is just 0.05, and 0.11 down passes at the same x, while exactly 0.1 down
    // is still too close.
    const struct {
        float dx, dy;
        bool accepted;
    } second[] = { { 0.14f, 0.05f, false }, { 0.2f, 0.05f, true }, { 0.0f, 0.1f, false }, { 0.0f, 0.11f, true } };
    for (const auto& c : second) {
        g_FallingCapsuleCount = 0;
        AddFallingCapsule(-2, 0.4f, 2.0f, 0.01f);
        AddFallingCapsule(501, 0.4f + c.dx, 2.0f + c.dy, 0.01f);
        EXPECT_EQ(g_FallingCapsuleCount, c.accepted ? 2 : 1) << c.dx << "," << c.dy;
    }
    // The first capsule of the last round is still entry 0, and its negative code must be stored
    // unchanged.
    EXPECT_EQ(g_FallingCapsules[0].code, -2);
    // Raising the count is enough to make the list look full. The new spot is inside the margins
    // and far from the capsules just added, so the refusal comes from the limit and not from the
    // spacing rule.
    g_FallingCapsuleCount = MAX_FALLING_CAPSULES;
    AddFallingCapsule(1, 0.5f, 3.9f, 0.01f);
    EXPECT_EQ(g_FallingCapsuleCount, MAX_FALLING_CAPSULES);
    g_FallingCapsuleCount = 0;
}

TEST(PlayLists, RemovalMovesTheLastEntryAndFullListsRefuse)
{
    // The shots stand at x 0, 0.1 and 0.2. Removing index 0 copies the last one into the gap, so
    // entry 0 then reads 0.2; the order of the list is not kept.
    g_PaddleShotCount = 0;
    for (int i = 0; i < 3; ++i) AddPaddleShot(0.1f * i, 1.0f);
    RemovePaddleShot(0);
    ASSERT_EQ(g_PaddleShotCount, 2);
    EXPECT_FLOAT_EQ(g_PaddleShots[0].x, 0.2f);
    // An index outside the live entries removes nothing.
    RemovePaddleShot(2);
    RemovePaddleShot(-1);
    ASSERT_EQ(g_PaddleShotCount, 2);
    // Index 1 is now the last entry, which has nothing to move. The third call meets an empty list
    // and must not take the count below 0.
    RemovePaddleShot(1);
    RemovePaddleShot(0);
    RemovePaddleShot(0);
    EXPECT_EQ(g_PaddleShotCount, 0);

    g_FallingItemCount = MAX_FALLING_ITEMS;
    SpawnSpark(0.5f, 0.5f, 1.0f, 0.01f, 0.02f);
    EXPECT_EQ(g_FallingItemCount, MAX_FALLING_ITEMS);
    g_FallingItemCount = 0;
    SpawnSpark(0.5f, 0.5f, 1.0f, 0.01f, -0.03f);
    // The missile takes its direction from the last paddle contact normal, so the normal has to be
    // set before the spawn; vy is then expected to be -0.8.
    g_PaddleHitNormalX = 0.6f, g_PaddleHitNormalY = -0.8f;
    SpawnMissile(0.25f, 1.0f, 3.0f);
    const FallingItem& spark = g_FallingItems[0];
    EXPECT_EQ(spark.kind, 2);
    EXPECT_FLOAT_EQ(spark.fade, 1.5f);
    EXPECT_FLOAT_EQ(spark.fadeRate, -0.02f);
    EXPECT_FLOAT_EQ(spark.life, 20.0f);
    const FallingItem& missile = g_FallingItems[1];
    EXPECT_EQ(missile.kind, 4);
    EXPECT_FLOAT_EQ(missile.size, 1.5f);
    EXPECT_FLOAT_EQ(missile.vy, -0.8f);
    EXPECT_FLOAT_EQ(missile.startX, 0.25f);
    g_FallingItemCount = 0;

    g_ScoreMarkerCount = MAX_SCORE_MARKERS;
    AddScoreMarker(10, 0.5f, 1.0f);
    EXPECT_EQ(g_ScoreMarkerCount, MAX_SCORE_MARKERS);
    g_ScoreMarkerCount = 0;
}

TEST(PlayLists, ScoreMarkersRiseAndGoAfter71Frames)
{
    g_ScoreMarkerCount = 0;
    AddScoreMarker(100, 0.5f, 2.0f);
    AddScoreMarker(200, 0.5f, 2.0f);
    g_ScoreMarkers[0].life = 0.5f; // goes at the first call; the other takes its place
    UpdateScoreMarkers(1.0f);
    // The marker moved into slot 0 must still be aged in the same call: its life goes from 70 to
    // 69. A loop that stepped past the slot after a removal would leave it at 70.
    ASSERT_EQ(g_ScoreMarkerCount, 1);
    EXPECT_EQ(g_ScoreMarkers[0].points, 200);
    EXPECT_FLOAT_EQ(g_ScoreMarkers[0].life, 69.0f);
    // With the call above this makes 70 updates, which bring the life to exactly 0. The marker
    // survives that, having risen 0.001 a call, and goes at the next update.
    for (int i = 2; i <= 70; ++i) UpdateScoreMarkers(1.0f);
    ASSERT_EQ(g_ScoreMarkerCount, 1);
    EXPECT_NEAR(g_ScoreMarkers[0].y, 2.0f - 0.070f, 1e-5f);
    UpdateScoreMarkers(1.0f);
    EXPECT_EQ(g_ScoreMarkerCount, 0);
}

TEST(PlayLists, ImpactsCoverTheWholeBrickAndStopAtTheEdges)
{
    ForgetBrickTypes();
    DefineBrickType(1, 64, 32); // 4 x 2
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 0, 0, 4, 2, 1, 5, 1);
    PutBrick(&g_Level, 10, 20, 4, 2, 1, 5, 2);
    g_BrickImpactCount = 0;
    // Cell (12, 21) is the lower right part of the brick at column 10, row 20. The impact takes
    // the brick's own corner and size: x is 10 / 40 = 0.25 and y is 20 / 30.
    AddBrickImpact(12, 21);
    AddBrickImpact(3, 1);
    AddBrickImpact(20, 20); // empty
    AddBrickImpact(-1, 0);
    ASSERT_EQ(g_BrickImpactCount, 2);
    EXPECT_FLOAT_EQ(g_BrickImpacts[0].x, 0.25f);
    EXPECT_FLOAT_EQ(g_BrickImpacts[0].y, 20.0f / 30.0f);
    EXPECT_EQ(g_BrickImpacts[0].widthCells, 4);
    EXPECT_EQ(g_BrickImpacts[0].heightCells, 2);
    EXPECT_FLOAT_EQ(g_BrickImpacts[0].life, 50.0f);
    EXPECT_FLOAT_EQ(g_BrickImpacts[1].x, 0.0f);
    EXPECT_FLOAT_EQ(g_BrickImpacts[1].y, 0.0f);
    g_BrickImpactCount = MAX_BRICK_IMPACTS;
    AddBrickImpact(12, 21);
    EXPECT_EQ(g_BrickImpactCount, MAX_BRICK_IMPACTS);
    g_BrickImpactCount = 0;
}

TEST(PlayLists, BandCountsAndCapsuleChance)
{
    ClearLevel(&g_Level);
    for (int c = 0; c < 40; ++c) PutBrick(&g_Level, c, 0, 1, 1, 2, 1, c + 1);
    // Values 4999 and 5000 sit on either side of the breakable limit, so row 1 adds 10 cells to
    // the counts and not 20.
    PutBrick(&g_Level, 0, 1, 10, 1, 2, 4999, 50);
    PutBrick(&g_Level, 10, 1, 10, 1, 2, 5000, 51);
    PutBrick(&g_Level, 0, 119, 4, 1, 2, 3, 60);
    EXPECT_EQ(CountBreakableCellsInBand(0.0f, 1.0f / 30.0f), 40); // row 1 starts exactly at 1/30
    EXPECT_EQ(CountBreakableCellsInBand(0.0f, 0.034f), 50);
    EXPECT_EQ(CountBreakableCellsInBand(1.0f / 30.0f, 0.01f), 10);
    // Row 119 covers y 3.967 to 4.0. A band starting inside it still counts the row, and the part
    // of the band beyond the level's end adds nothing.
    EXPECT_EQ(CountBreakableCellsInBand(3.99f, 1.0f), 4);
    // This depth ends just before row 2, so the band holds two rows of 40 cells. The 50 breakable
    // ones are measured against all 80, which gives 62.5 percent.
    g_ViewDepth = 2.0f / 30.0f - 0.001f;
    EXPECT_NEAR(BreakablePercentInBand(0.0f), 100.0f * 50 / 80, 1e-4f);
    EXPECT_FLOAT_EQ(BreakablePercentInBand(2.0f), 0.0f);
    // A negative depth leaves no rows to divide by, and the result must be 0.
    g_ViewDepth = -1.0f;
    EXPECT_FLOAT_EQ(BreakablePercentInBand(0.5f), 0.0f);
    g_ViewDepth = 1.0f;

    // The chance falls faster as the stages go up, drops from 18 to 10 between stages 15 and 16,
    // and is still 10 at stage 200.
    const struct {
        int stage, chance;
    } chances[] = { { 1, 40 }, { 4, 37 }, { 8, 32 }, { 15, 18 }, { 16, 10 }, { 200, 10 } };
    for (const auto& c : chances) {
        g_LevelStage = c.stage;
        EXPECT_EQ(CapsuleDropChance(), c.chance) << c.stage;
    }
}

} // namespace
