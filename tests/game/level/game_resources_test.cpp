#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "data_tree_fixture.h"
#include "game/level/brick_types.h"
#include "game/level/game_resources.h"
#include "game/level/main_script.h"
#include "game/level/screen_metrics.h"
#include "game_fixtures.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

TEST(GameResources, SharedObjectsAndMenuBackdrop)
{
    OpenGameDevice();
    WriteDataTree();
    // A ship model without vertices is left undrawn, not divided by zero.
    WriteBoxModel("data/vais/vais03.3d", nullptr, 0);
    LoadGameResources();
    ASSERT_NE(g_EffectObject, nullptr);
    EXPECT_NE(g_EffectObject->effect, nullptr);
    EXPECT_NE(g_BrickEffectWide->effect, nullptr);
    EXPECT_NE(g_BrickEffectTall->effect, nullptr);
    EXPECT_EQ(g_FileCount, 5);
    EXPECT_STREQ(g_FileList[4], "vais05.3d");
    EXPECT_NE(g_IntroShipObjects[0], nullptr);
    EXPECT_EQ(g_IntroShipObjects[2], nullptr);
    ASSERT_NE(g_TurretObject, nullptr);
    EXPECT_EQ(g_TurretObject->effect, g_EffectObject->effect);
    EXPECT_FLOAT_EQ(g_KeyboardAspect, 0.25f);
    EXPECT_TRUE(g_RenderContext.IsTextureValid(1023));
    for (int ship : g_LevelIntroShips) EXPECT_LT((unsigned)ship, 4u);

    ReadMainScript();
    LoadMenuBackdrop();
    EXPECT_EQ(g_MenuBackdropTileCount, 3);
    for (const auto& row : g_MenuBackdropTiles) {
        for (int c = 0; c < 49; ++c) {
            EXPECT_GE(row[c], 400);
            EXPECT_LE(row[c], 402);
        }
    }
    EXPECT_TRUE(g_RenderContext.IsTextureValid(1702));
    g_Screen.desktopWidth = 640, g_Screen.desktopHeight = 480;
    DrawLoadingScreen(0.0f);
    DrawLoadingScreen(1.0f);
    UnloadMenuBackdrop();
    EXPECT_FALSE(g_RenderContext.IsTextureValid(400));
    UnloadGameResources();
    EXPECT_EQ(g_TurretObject, nullptr);
    // The effects live until exit; the test releases them itself.
    for (CRenderObject** effect : { &g_EffectObject, &g_BrickEffectWide, &g_BrickEffectTall }) {
        (*effect)->Release();
        delete *effect;
        *effect = nullptr;
    }
}
