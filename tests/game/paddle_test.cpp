#include <gtest/gtest.h>

#include <algorithm>

#include "data_tree_fixture.h"
#include "game/paddle.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"

namespace {

Paddle StillPaddle(float x)
{
    Paddle p{};
    p.x = p.previousX = x;
    p.y = 3.9f;
    p.widthScale = 0.1f;
    return p;
}

} // namespace

TEST(PaddleContact, Cases)
{
    g_FreezeTimer = g_ReverseTimer = 0;
    g_BallTestVX = 0.0f, g_BallTestVY = 0.01f;
    // Straight down onto the middle: the top edge, normal up.
    Paddle p = StillPaddle(0.5f);
    EXPECT_EQ(BallHitsPaddle(p, 0.5f, 3.89f, 0.5f, 3.91f), 1);
    EXPECT_FLOAT_EQ(g_PaddleHitNormalX, 0.0f);
    EXPECT_FLOAT_EQ(g_PaddleHitNormalY, -1.0f);
    EXPECT_NEAR(g_PaddleHitY, 3.9f, 1e-5f);
    EXPECT_FLOAT_EQ(g_PaddleHitDot, -0.01f);
    // Half width of the outline: (0.1 + 0.014583333) * 0.05.
    const float half = 0.114583333f * 0.05f;
    // A ball between the previous and the new left end is caught when the paddle moved right over it.
    p = StillPaddle(0.55f);
    p.previousX = 0.5f;
    const float bx = 0.5f - half + 0.002f;
    EXPECT_EQ(BallHitsPaddle(p, bx, 3.89f, bx, 3.905f), 1);
    Paddle still = StillPaddle(0.55f);
    EXPECT_EQ(BallHitsPaddle(still, bx, 3.89f, bx, 3.905f), 0);
    // A path inside: result 2, contact at its start, the paddle set back by one sub-step.
    p = StillPaddle(0.5f);
    p.vx = 0.01f;
    g_SubStepLength = 0.2f;
    EXPECT_EQ(BallHitsPaddle(p, 0.5f, 3.92f, 0.501f, 3.93f), 2);
    EXPECT_FLOAT_EQ(g_PaddleHitX, 0.5f);
    EXPECT_FLOAT_EQ(g_PaddleHitNormalY, -1.0f);
    EXPECT_FLOAT_EQ(p.x, 0.5f - 0.002f);
    EXPECT_TRUE(PointInsidePaddle(p, p.x, 3.93f));
    EXPECT_FALSE(PointInsidePaddle(p, p.x, 3.89f));
    EXPECT_TRUE(PointInsideGrownPaddle(p, 0.02f, p.x, 3.89f));
    EXPECT_TRUE(BallNearPaddle(p, p.x, 3.95f));
}

TEST(PaddleStrip, LayoutsAndStretch)
{
    const SpriteFrame sprite{ 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.2f, 1.0f, 0.4f, 6 };
    SetPaddleStripLayoutA(sprite);
    EXPECT_NEAR(g_PaddleStripSprites[2].u1 - g_PaddleStripSprites[2].u0, 7.0f / 12.0f, 1e-6f);
    EXPECT_EQ(g_PaddleStripSprites[2].slot, 6);
    EXPECT_EQ(g_PaddleStripSprites[2].v1, 0.4f);
    EXPECT_EQ(g_PaddleStripSprites[4].r, 1.0f);
    SetPaddleStripLayoutB(sprite);
    EXPECT_NEAR(g_PaddleStripSprites[1].u0, 5.0f / 24.0f, 1e-6f);
    SetPaddleStripLayoutC(sprite);
    EXPECT_NEAR(g_PaddleStripSprites[3].u1, 0.75f, 1e-6f);
    EXPECT_EQ(PaddleStretchLength(0.5f), 0.0f);
    EXPECT_NEAR(PaddleStretchLength(1.0f), (0.1f - 0.016666668f - 0.058333334f) / 2, 1e-6f);
}

// Parts are kept, baked two units high, centred; a missing part is left undrawn.
TEST(PaddleModel, PartsFromTheModel)
{
    OpenGameDevice();
    WriteDataTree();
    LoadPaddleModel();
    for (int i = 0; i < PADDLE_PARTS; ++i) {
        ASSERT_NE(g_PaddlePartMeshes[i], nullptr) << i;
        EXPECT_NE(g_PaddlePartObjects[i], nullptr);
        float low = 1e9f, high = -1e9f;
        for (int v = 0; v < g_PaddlePartMeshes[i]->vertexCount; ++v) {
            low = std::min(low, g_PaddlePartMeshes[i]->vertices[v].position.y);
            high = std::max(high, g_PaddlePartMeshes[i]->vertices[v].position.y);
        }
        EXPECT_NEAR(high - low, 2.0f, 1e-4f) << i;
    }
    ASSERT_NE(g_PaddleGlassMesh, nullptr);
    static const char* const SOME[] = { "centre", "glace" };
    WriteBoxModel("data/3d/raquette/raquette.3d", SOME, 2);
    LoadPaddleModel();
    EXPECT_EQ(g_PaddlePartMeshes[0], nullptr);
    EXPECT_NE(g_PaddlePartMeshes[2], nullptr);
    UnloadPaddleModel();
    EXPECT_EQ(g_PaddleGlassMesh, nullptr);
}
