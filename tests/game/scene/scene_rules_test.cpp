// Play-state rules of the scene drawing that need no device: blink factors, the shield's
// countdown, hit flashes, wear stages, icon columns, the title's blink and glide, ring lengths,
// the flat bricks' marks and the backdrop's shadow refresh.
#include <gtest/gtest.h>

#include <cstring>

#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/game_state.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "game_fixtures.h"
#include "play_fixture.h"
#include "scene_fixture.h"

namespace {

class SceneRules : public ::testing::Test {
protected:
    void SetUp() override { ResetSceneState(); }
    void TearDown() override
    {
        FreeBrickInstances();
        FreeShadowMap();
        ReleaseSceneDevice();
    }
};

// Halved above 50, then by k mod 4: 1, 0.6, 0, 0.3 (61 halves to 30: the paddle is hidden).
TEST_F(SceneRules, PaddleBlinksByTheSafeTimer)
{
    const struct {
        int timer;
        float factor;
    } cases[] = { { 120, 1.0f }, { 61, 0.0f }, { 58, 0.6f }, { 62, 0.3f }, { 3, 0.3f }, { 0, 1.0f }, { 50, 0.0f } };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(PaddleBlinkFactor(c.timer), c.factor) << c.timer;
}

// The shield shows every frame above 200, never at exactly 200, and below it only while the blink
// counter is above 10; a blinking-out shield loses one fade step per frame it shows.
TEST_F(SceneRules, ShieldShowsByItsTimerAndBlink)
{
    const struct {
        int timer, fade, blink;
        bool shown;
        int fadeAfter;
    } cases[] = {
        { 201, 0, 0, true, 0 }, { 200, 0, 15, false, 0 }, { 150, 0, 15, true, 0 }, { 150, 0, 5, false, 0 },
        { 201, 3, 5, false, 3 }, { 201, 3, 15, true, 2 }, { 1, 0, 20, true, 0 },
    };
    for (const auto& c : cases) {
        g_ShieldTimer = c.timer, g_ShieldFade = c.fade, g_BlinkCounter = c.blink;
        EXPECT_EQ(TakeShieldFrame(), c.shown) << c.timer << " " << c.blink;
        EXPECT_EQ(g_ShieldTimer, c.timer - 1);
        EXPECT_EQ(g_ShieldFade, c.fadeAfter);
    }
    g_ShieldTimer = 0;
    EXPECT_FALSE(TakeShieldFrame());
    EXPECT_EQ(g_ShieldTimer, 0);
}

// An enemy fades by its lowered counter; a boss part by the counter before lowering; the boss
// glows flat while it charges the gigablitz; a two-mesh enemy switches texture at its FLIP point.
TEST_F(SceneRules, HitFlashesGlowsAndTextureSwitches)
{
    g_FrameRateRef = 70;
    EnemyInstance enemy{};
    enemy.hitFlash = 1;
    EXPECT_FLOAT_EQ(TakeEnemyFlash(enemy), 0.0f);
    EXPECT_EQ(enemy.hitFlash, 0);
    EXPECT_LT(TakeEnemyFlash(enemy), 0.0f);
    EXPECT_EQ(enemy.hitFlash, 0);
    int32_t body = 2;
    EXPECT_FLOAT_EQ(TakeBossFlash(body), 2.0f / 105.0f);
    EXPECT_EQ(body, 1);
    EXPECT_FLOAT_EQ(GigablitzGlow(75), 0.5f);
    EXPECT_FLOAT_EQ(GigablitzGlow(45), 1.0f);
    EXPECT_FLOAT_EQ(GigablitzGlow(15), 0.5f);
    EXPECT_FLOAT_EQ(FlipSwitchPoint(1), 0.75f);
    EXPECT_FLOAT_EQ(FlipSwitchPoint(2), 0.25f);
    EXPECT_FLOAT_EQ(FlipSwitchPoint(0), 0.5f);
    EXPECT_FLOAT_EQ(FlipSwitchPoint(3), 0.5f);
}

// Three parts or fewer look at the far point whatever the timer; more turn from the paddle
// (timer 100) out to their own direction (60), back to the paddle (0 to -40), and from the paddle
// to the far point (-100 to -140).
TEST_F(SceneRules, TurretCannonsAimByPartsAndTimer)
{
    const float q[2] = { 1.0f, 0.0f }, k[2] = { 0.0f, 2.0f }, a[2] = { 0.0f, 5.0f };
    const struct {
        int parts, timer;
        float x, y;
    } cases[] = {
        { 3, 100, 0.0f, 5.0f }, { 3, -20, 0.0f, 5.0f }, { 4, 100, 0.0f, 2.0f }, { 4, 80, 0.5f, 1.0f },
        { 4, 60, 1.0f, 0.0f }, { 4, -20, 0.5f, 1.0f }, { 4, -40, 0.0f, 2.0f }, { 4, -100, 0.0f, 2.0f },
        { 4, -120, 0.0f, 3.5f }, { 4, -140, 0.0f, 5.0f }, { 4, -250, 0.0f, 5.0f },
    };
    for (const auto& c : cases) {
        g_Turrets[0].partCount = c.parts;
        g_TurretFireTimers[0] = c.timer;
        float x, y;
        TurretAimPoint(0, q[0], q[1], k[0], k[1], a[0], a[1], &x, &y);
        EXPECT_NEAR(x, c.x, 1e-5f) << c.parts << " " << c.timer;
        EXPECT_NEAR(y, c.y, 1e-5f) << c.parts << " " << c.timer;
    }
}

// A boss without body energy hides every part; its shown parts lower their counters once a frame.
TEST_F(SceneRules, OnlyShownBossPartsCountTheirFlashesDown)
{
    g_Boss.NBSATS = 2, g_Boss.NRJ = 0, g_Boss.NRJSAT1 = 5, g_Boss.NRJSAT2 = 0;
    g_Boss.bodyFlash = g_Boss.sat1Flash = g_Boss.sat2Flash = 3;
    AdvanceBossFlashes();
    EXPECT_EQ(g_Boss.bodyFlash + g_Boss.sat1Flash + g_Boss.sat2Flash, 9);
    g_Boss.NRJ = 10;
    AdvanceBossFlashes();
    EXPECT_EQ(g_Boss.bodyFlash, 2);
    EXPECT_EQ(g_Boss.sat1Flash, 2);
    EXPECT_EQ(g_Boss.sat2Flash, 3);
}

// Wear stages stay 0..4 whatever the reference holds (a brick a malus placed has reference 0).
TEST_F(SceneRules, FlatWearAndMalusTextures)
{
    EXPECT_EQ(FlatBrickWear(5, 2), 3);
    EXPECT_EQ(FlatBrickWear(10, 1), 4);
    EXPECT_EQ(FlatBrickWear(0, 1), 0);
    EXPECT_EQ(FlatBrickWear(3, 3), 0);
    EXPECT_EQ(MalusCapsuleTexture(7), 89);
    EXPECT_EQ(MalusCapsuleTexture(1), 86);
    EXPECT_EQ(MalusCapsuleTexture(13), 92);
}

TEST_F(SceneRules, BonusIconsStackBottomUpInTheirOrder)
{
    int icons[14];
    EXPECT_EQ(ActiveBonusIcons(icons), 0);
    g_GunLevel = 1;
    g_GluePaddle = 1;
    AddTestBall(0.5f, 3.0f, 0, 0);
    AddTestBall(0.4f, 3.0f, 0, 0);
    ASSERT_EQ(ActiveBonusIcons(icons), 3);
    EXPECT_EQ(icons[0], 403);
    EXPECT_EQ(icons[1], 409);
    EXPECT_EQ(icons[2], 404);
    g_GunLevel = 0, g_GluePaddle = 0;
    g_BallCount = 1;
    g_Balls[0].splitsLeft = -5;
    ASSERT_EQ(ActiveBonusIcons(icons), 1);
    EXPECT_EQ(icons[0], 416);
}

// The title shows while its blink phase modulo 30 is 16..29; once its time is over it is drawn
// every frame and glides towards the top-left corner, the code towards the top-right one.
TEST_F(SceneRules, StageTitleBlinksWithPeriod30ThenGlides)
{
    g_UiScaleX = 1.0f;
    g_StageTitleTimer = 100;
    for (int phase = 0; phase < 60; ++phase) {
        g_StageTitleBlink = (float)phase;
        const TitleFrame frame = TakeTitleFrame(1024, 768, 200.0f);
        EXPECT_EQ(frame.titleShown, phase % 30 > 15) << phase;
        EXPECT_EQ(frame.codeShown, phase % 30 > 15 && phase > 0) << phase;
    }
    g_StageTitleBlink = 20.0f;
    const TitleFrame shown = TakeTitleFrame(1024, 768, 200.0f);
    EXPECT_FLOAT_EQ(shown.titleX, 512.0f);
    EXPECT_FLOAT_EQ(shown.titleY, 768.0f * 80.0f / 768.0f + 384.0f - 30.0f);
    EXPECT_FLOAT_EQ(shown.titleScale, 1.3f);
    g_StageTitleTimer = 0;
    for (int i = 0; i < 2000; ++i) TakeTitleFrame(1024, 768, 200.0f);
    EXPECT_NEAR(g_StageTitleX, 150.0f, 0.01f);
    EXPECT_NEAR(g_StageTitleY, 0.0f, 0.01f);
    EXPECT_NEAR(g_StageTitleScale, 0.5f, 0.001f);
    EXPECT_NEAR(g_LevelCodeX, 1024.0f - 150.0f, 0.01f);
    const TitleFrame after = TakeTitleFrame(1024, 768, 200.0f);
    EXPECT_TRUE(after.titleShown);
    EXPECT_FALSE(after.blinking);
}

// Lengths that are not positive take the timer's value once, so no ring divides by zero.
TEST_F(SceneRules, RingAndBadgeLengthsTakeTheTimer)
{
    g_ShockwaveTimer = 0.5f;
    FixShockwaveLength();
    EXPECT_EQ(g_ShockwaveLength, 1);
    g_ExplosionRingTimer = 35;
    FixExplosionRingLength();
    EXPECT_EQ(g_ExplosionRingLength, 35);
    g_ExplosionRingTimer = 10;
    FixExplosionRingLength();
    EXPECT_EQ(g_ExplosionRingLength, 35);
    g_DeathTimer = 40;
    FixDeathRingLength();
    EXPECT_EQ(g_DeathRingLength, 40);
    g_MultiplierShowTimer = 50;
    g_ScoreMultiplier = 1;
    FixMultiplierShowLength();
    EXPECT_EQ(g_MultiplierShowLength, 0);
    g_ScoreMultiplier = 3;
    FixMultiplierShowLength();
    EXPECT_EQ(g_MultiplierShowLength, 50);
    g_DyingBrickFadeLength = 0;
    g_BossStartEnergy = 0;
    BeginSceneFrame();
    EXPECT_EQ(g_DyingBrickFadeLength, 1);
    EXPECT_EQ(g_BossStartEnergy, 1);
}

// Bricks are told apart by their whole 24-bit id: two dying bricks whose ids share their low 14
// bits both fade and both stamp their shadows; g_BrickSeen is left alone.
TEST_F(SceneRules, FlatBricksTellTwentyFourBitIdsApart)
{
    PutBrick(&g_Level, 0, 0, 1, 1, 1, -3, 5);
    PutBrick(&g_Level, 10, 20, 1, 1, 1, -3, 5 + 16384);
    PutBrick(&g_Level, 20, 40, 1, 1, 1, -3, 0xFFFFFF);
    std::memset(g_BrickSeen, 0, sizeof g_BrickSeen);
    ClearShadowMap();
    DrawFlatBricks(false);
    const auto alphaAt = [](int x, int y) { return g_ShadowMap[((size_t)y * SHADOW_MAP_SIZE + x) * 4 + 3]; };
    EXPECT_GT(alphaAt(2 + 1, 2 + 1), 0);
    EXPECT_GT(alphaAt(30 + 2 + 1, 40 + 2 + 1), 0);
    EXPECT_GT(alphaAt(60 + 2 + 1, 80 + 2 + 1), 0);
    for (uint8_t seen : g_BrickSeen) ASSERT_EQ(seen, 0);
    // A brick type the file never defined shows nothing and keeps its undefined slot.
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 0, 0, 1, 1, 9, 2, 1);
    DrawFlatBricks(false);
    EXPECT_EQ(g_BrickSprites[9].slot, -1);
}

// A rebuild sends the rows it touched (two pixel rows per grid row, 2 above and 4 below);
// without one the dirty area stays whole and nothing is sent.
TEST_F(SceneRules, BackdropUploadsTheShadowRowsARebuildTouched)
{
    const struct {
        int firstRow, lastRow;
        int minY, maxY;
    } cases[] = { { 0, 4, 0, 14 }, { 110, 119, 218, 240 } };
    for (const auto& c : cases) {
        BreakBricksAtRows(c.firstRow, c.lastRow);
        BeginBackdropFrame();
        EXPECT_EQ(g_ShadowRebuilt, 1);
        EXPECT_EQ(g_ShadowDirtyMinX, 0);
        EXPECT_EQ(g_ShadowDirtyMaxX, 122);
        EXPECT_EQ(g_ShadowDirtyMinY, c.minY);
        EXPECT_EQ(g_ShadowDirtyMaxY, c.maxY);
    }
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 3, 3, 1, 1, 1, 2, 1);
    FreeBrickInstances();
    BuildBrickInstances();
    BeginBackdropFrame();
    EXPECT_EQ(g_ShadowRebuilt, 0);
    EXPECT_EQ(g_ShadowDirtyMinY, 0);
    EXPECT_EQ(g_ShadowDirtyMaxY, 240);
}

// Drawing the bolts leaves the cursor 130 values past the last bolt's saved place.
TEST_F(SceneRules, BoltCursorAsTheDrawingLeavesIt)
{
    InitEffectTables();
    g_RandomCursor = 1000;
    AddLightningBolt(0.1f, 0.1f, 2.5f, 0.5f, 0.5f, 2.5f);
    g_RandomCursor = 7;
    AddLightningBolt(0.2f, 0.1f, 2.5f, 0.6f, 0.5f, 2.5f);
    g_RandomCursor = 500;
    AdvanceBoltCursor();
    EXPECT_EQ(g_RandomCursor, 137);
    // The same as building the strips reads.
    g_RandomCursor = 1000;
    BuildBoltStrip(Vector3{ 0.1f, 0.1f, 2.5f }, Vector3{ 0.5f, 0.5f, 2.5f });
    EXPECT_EQ(g_RandomCursor, (1000 + 130) % 1024);
}

} // namespace
