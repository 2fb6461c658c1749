// Stages of the data set played in the real program, to their end by a scripted player that sees
// what the play state shows and answers with the mouse, one 17 ms frame a pass.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/play_enemies.h"
#include "game/play_frame_state.h"
#include "game/play_records.h"
#include "game/scene_draw.h"
#include "game/shell/end_screens.h"
#include "game/shell/stage_running.h"
#include "real_game.h"
#include "renderer/render_context.h"

namespace {

constexpr int PASSES_A_SECOND = 60;

// The first breakable brick of the top screen, for the player to aim at.
bool TopScreenBrick(float* x, float* y)
{
    for (int c = 0; c < GRID_COLUMNS; c++)
        for (int r = 0; r < 30; r++) {
            const BrickCell& cell = g_Level.cells[c * GRID_ROWS + r];
            if (cell.idAndType != EMPTY_CELL && cell.value > 0 && cell.value < UNBREAKABLE_VALUE) {
                *x = (float)c * 0.025f + 0.0125f, *y = (float)r / 30.0f;
                return true;
            }
        }
    return false;
}

// Meets the lowest ball where it will cross the paddle line, on the part of the paddle that
// sends it towards the guardian (or a brick of the top screen once the guardian is beaten),
// launches a resting ball and steps aside from a falling gigablitz.
struct BallPlayer {
    int pass = 0;
    bool pressed = false;
    void Act()
    {
        pass++;
        if (pressed) {
            PressButton(true, false);
            pressed = false;
            return;
        }
        if (g_BallHeld && pass % 10 == 0) {
            PressButton(true, true);
            pressed = true;
            return;
        }
        const GameBall* lowest = nullptr;
        for (int i = 0; i < g_BallCount; i++)
            if (lowest == nullptr || g_Balls[i].y > lowest->y)
                lowest = &g_Balls[i];
        float target = lowest != nullptr ? lowest->x : 0.5f;
        if (lowest != nullptr && lowest->vy > 1e-5f) {
            // Where it meets the paddle line, folded at the side walls.
            const float line = g_Paddle.y + g_Paddle.yOffset;
            float x = std::fmod(std::fabs(lowest->x + lowest->vx * (line - lowest->y) / lowest->vy), 2.0f);
            if (x > 1.0f)
                x = 2.0f - x;
            // The ball leaves along (u, -1), u its place on the paddle from -1 (left end) to 1.
            float aimX = x, aimY = 0.0f;
            if (g_Level.bossNumber != 0 && g_Boss.NRJ > 0)
                aimX = g_Boss.x, aimY = g_Boss.y;
            else
                TopScreenBrick(&aimX, &aimY);
            const float u = std::clamp((aimX - x) / std::max(line - aimY, 0.1f), -0.9f, 0.9f);
            target = x - u * 0.05f * g_Paddle.shownWidth;
        }
        if (g_GigablitzFalling && std::fabs(g_GigablitzX - g_Paddle.x) < 0.12f)
            target = g_GigablitzX < 0.5f ? g_GigablitzX + 0.25f : g_GigablitzX - 0.25f;
        // The mouse's offset from the centre is the paddle's speed: close a third of the gap.
        const int offset = (int)std::clamp((target - g_Paddle.x) * 450.0f, -300.0f, 300.0f);
        MoveMouseBy(offset == 0 ? 1 : offset, 0);
    }
};

bool StageRuns(int stage)
{
    return g_ShownStage == stage && g_GameOverTimer == 0 && g_GameCompleteTimer == 0;
}

} // namespace

// A guardian's stage: the paddle climbs to the guardian's arena in the top screen, where the
// guardian shows whole, is hit by the ball and is beaten, and the stage ends.
class GuardianStage : public ::testing::TestWithParam<int> {};

TEST_P(GuardianStage, ComesIntoViewIsHitAndBeaten)
{
    ASSERT_TRUE(StartRealGame(320, 240));
    const int stage = GetParam();
    StartStageFromCode(stage);
    ASSERT_NE(g_Level.bossNumber, 0);
    const int energy = g_Boss.NRJ;
    ASSERT_GT(energy, 0);
    BallPlayer player;
    int seen = -1, hit = -1, beaten = -1, pass = 0;
    for (; pass < 5 * 60 * PASSES_A_SECOND && StageRuns(stage); pass++) {
        player.Act();
        RealPass();
        const float r = g_Boss.bodyRadius * g_Boss.zoom, top = g_Scroll - 0.1f;
        if (seen < 0 && g_Boss.NRJ > 0 && g_Boss.y - r > top && g_Boss.y + r < top + g_ViewDepth) {
            seen = pass;
            // Drawn alone, the guardian covers the circle the ball hits.
            const float x = g_Boss.x, y = g_Boss.y;
            const AloneDrawing drawing = DrawAlone(x, y, 300.0f, [] { DrawBoss(); });
            const float h = 0.7f * r / std::sqrt(2.0f);
            EXPECT_GT(drawing.Coverage(x - h, y - h, x + h, y + h), 0.95f);
            EXPECT_GE(drawing.Covered().Width(), 1.4f * r * 300.0f);
        }
        if (hit < 0 && g_Boss.NRJ < energy)
            hit = pass;
        if (beaten < 0 && g_Boss.NRJ < 1)
            beaten = pass;
    }
    EXPECT_GE(seen, 0);
    EXPECT_LE(seen, 20 * PASSES_A_SECOND) << "the guardian comes into view within 20 s";
    EXPECT_GE(hit, 0);
    EXPECT_GT(beaten, hit);
    EXPECT_EQ(g_ShownStage, stage + 1) << "the stage ends once the guardian is beaten; passes " << pass;
    RecordProperty("seen_s", seen / PASSES_A_SECOND);
    RecordProperty("beaten_s", beaten / PASSES_A_SECOND);
}

INSTANTIATE_TEST_SUITE_P(DataPlay, GuardianStage, ::testing::Values(3, 7));

// Every stage of the set draws a bounded number of faces a frame (the 3D display stacks a brick
// as one box per hit point up to 5000), and a stage that opens with the reveal ends it after its
// four phases of 7.0, about 14 s, even at five frames a second.
TEST(DataPlay, EveryStageDrawsFewFacesAndItsRevealKeepsToTime)
{
    ASSERT_TRUE(StartRealGame(320, 240));
    for (int stage = 1; stage <= 42; stage++) {
        SCOPED_TRACE(testing::Message() << "stage " << stage);
        StartStageFromCode(stage);
        ASSERT_EQ(g_ShownStage, stage);
        int most = 0, ms = 0;
        const bool reveal = g_LevelIntroPhase < 4;
        for (int after = 0; after < 10 && ms < 60000; ms += 200) {
            RealPass(200);
            most = std::max(most, g_RenderContext.frameCounters[1]);
            after += g_LevelIntroPhase >= 4;
        }
        ms -= 2000;
        if (reveal) {
            EXPECT_LE(ms, 15000) << "the reveal took " << ms << " ms";
        }
        EXPECT_LE(most, 30000);
    }
}
