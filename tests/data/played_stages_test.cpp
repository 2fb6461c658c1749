// Stages of the data set played in the real program, to their end by a scripted player that sees
// what the play state shows and answers with the mouse.
#include <algorithm>
#include <cmath>
#include <string>
#include <gtest/gtest.h>

#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_draw.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/stage_running.h"
#include "real_game.h"
#include "renderer/render_context.h"

namespace {

// The scripted player plays at 30 frames a second.
constexpr int FRAME_MS = 33;
constexpr int PASSES_A_SECOND = 1000 / FRAME_MS;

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

// Ray and turret stages: keeps charging the laser under the lowest brick left, holds the
// magnet when a missile comes near and lets it go once caught, so it flies back.
struct MagnetPlayer {
    bool left = false, right = false;
    // The column of the lowest breakable brick above the paddle.
    static float LowestBrickX()
    {
        for (int r = (int)(g_Paddle.y * 30.0f) - 1; r >= 0; r--)
            for (int k = 0; k < GRID_COLUMNS; k++) {
                const int c = k * 7 % GRID_COLUMNS; // spread over the row
                const BrickCell& cell = g_Level.cells[c * GRID_ROWS + r];
                if (cell.idAndType != EMPTY_CELL && cell.value > 0 && cell.value < UNBREAKABLE_VALUE)
                    return (float)c * 0.025f + 0.0125f;
            }
        return 0.5f;
    }
    void Act()
    {
        const float px = g_Paddle.x, py = g_Paddle.y + g_Paddle.yOffset;
        const FallingItem* near = nullptr;
        float nearest = 1e9f;
        bool held = false;
        for (int i = 0; i < g_FallingItemCount; i++) {
            const FallingItem& m = g_FallingItems[i];
            if (m.kind != 4)
                continue;
            held |= m.flag == 1;
            if (m.flag != 0 || m.y > py + 0.05f)
                continue;
            const float d = std::hypot(m.x - px, m.y - py);
            if (d < nearest)
                nearest = d, near = &m;
        }
        const bool wantLeft = !held && nearest < 0.12f;
        if (wantLeft != left) {
            PressButton(true, wantLeft);
            left = wantLeft;
            return;
        }
        // The charge starts from empty and is held until the laser flies; a weak paddle lets a
        // charge go to dodge.
        const bool wantRight = (g_LaserCharge <= 0.0f || g_LaserChargeState == 1) &&
                               (g_PaddleEnergy > 30.0f || nearest > 0.3f);
        if (wantRight != right) {
            PressButton(false, wantRight);
            right = wantRight;
            return;
        }
        const float target = near != nullptr && nearest < 0.4f ? near->x : LowestBrickX();
        const int dx = (int)std::clamp((target - px) * 450.0f, -300.0f, 300.0f);
        const int dy = (int)std::clamp(-g_Paddle.yOffset * 450.0f, -100.0f, 100.0f);
        MoveMouseBy(dx == 0 ? 1 : dx, dy);
    }
};

// A pass of the scripted player's play. Its checks read play's state, not the picture: the
// frames are played undrawn but for one every five seconds, so the scene is still drawn now and
// then through the whole play (the sanitizer build checks those draws too).
void PlayPass(int pass)
{
    if (pass % (5 * PASSES_A_SECOND) == 0)
        RealPass(FRAME_MS);
    else
        UndrawnPass(FRAME_MS);
}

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
    // The stage is set up and the fight played from a seed of its own, so its course does not
    // hang on how many random draws the tests before it took.
    SeedGameRand((unsigned)stage);
    StartStageFromCode(stage);
    SeedGameRand((unsigned)stage);
    ASSERT_NE(g_Level.bossNumber, 0);
    const int energy = g_Boss.NRJ;
    ASSERT_GT(energy, 0);
    BallPlayer player;
    int seen = -1, hit = -1, beaten = -1, pass = 0;
    for (; pass < 5 * 60 * PASSES_A_SECOND && StageRuns(stage); pass++) {
        player.Act();
        PlayPass(pass);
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

// A ray stage (8) and a turret stage (16) have no ball in play: the magnet sends the missiles
// back through bricks and turrets and the laser clears the way; a player who uses them scores at
// once and finishes the stage in a few minutes.
class MagnetStage : public ::testing::TestWithParam<int> {};

TEST_P(MagnetStage, ScoresAndFinishesWithTheMagnetAndTheLaser)
{
    ASSERT_TRUE(StartRealGame(320, 240));
    const int stage = GetParam();
    StartStageFromCode(stage);
    ASSERT_EQ(g_LevelKind, stage % 16 == 0 ? 2 : 1);
    MagnetPlayer player;
    int scored = -1, lasers = 0, sentBack = 0, pass = 0;
    bool laserFlying = false;
    for (; pass < 4 * 60 * PASSES_A_SECOND && StageRuns(stage); pass++) {
        player.Act();
        PlayPass(pass);
        if (scored < 0 && g_Score > 0)
            scored = pass;
        lasers += g_LaserActive && !laserFlying;
        laserFlying = g_LaserActive != 0;
        for (int i = 0; i < g_FallingItemCount; i++)
            sentBack += g_FallingItems[i].kind == 4 && g_FallingItems[i].flag == 2;
    }
    EXPECT_GE(scored, 0);
    EXPECT_LE(scored, 30 * PASSES_A_SECOND);
    EXPECT_GT(lasers, 0);
    EXPECT_GT(sentBack, 0);
    EXPECT_EQ(g_ShownStage, stage + 1) << "the stage ends within four minutes; passes " << pass;
    RecordProperty("finished_s", pass / PASSES_A_SECOND);
}

INSTANTIATE_TEST_SUITE_P(DataPlay, MagnetStage, ::testing::Values(8, 16));

// Every stage of the set draws a bounded number of faces a frame (the 3D display stacks a brick
// as one box per hit point up to 5000), and a stage that opens with the reveal ends it after its
// four phases of 7.0, about 14 s, even at five frames a second. Every frame is drawn, for its
// faces; a case per stage.
class StageStart : public ::testing::TestWithParam<int> {};

TEST_P(StageStart, DrawsFewFacesAndItsRevealKeepsToTime)
{
    ASSERT_TRUE(StartRealGame(320, 240));
    const int stage = GetParam();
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

INSTANTIATE_TEST_SUITE_P(DataPlay, StageStart, ::testing::Range(1, 43),
    [](const ::testing::TestParamInfo<int>& info) { return "stage" + std::to_string(info.param); });
