#include <gtest/gtest.h>

#include <initializer_list>
#include <cstring>
#include <string>

#include "data_tree_fixture.h"
#include "game/level/brick_types.h"
#include "game/level/game_resources.h"
#include "game/level/main_script.h"
#include "game/level/screen_metrics.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

TEST(GameResources, SharedObjectsAndMenuBackdrop)
{
    OpenGameDevice();
    WriteDataTree();
    // A ship model without vertices is left undrawn, not divided by zero; so is one whose first
    // object is empty, whatever the objects after it hold.
    WriteBoxModel("data/vais/vais03.3d", nullptr, 0);
    {
        CModel3D model;
        CModelObject* empty = model.objects.Append(1);
        empty->name = strdup("empty");
        empty->mesh = new CObject3D;
        CModelObject* box = model.objects.Append(2);
        box->name = strdup("box");
        box->mesh = new CObject3D;
        box->mesh->MakeBox(0.1f, 0.1f, 0.1f);
        model.Save("data/vais/vais04.3d");
        model.Free();
    }
    LoadGameResources();
    ASSERT_NE(g_EffectObject, nullptr);
    EXPECT_NE(g_EffectObject->effect, nullptr);
    EXPECT_NE(g_BrickEffectWide->effect, nullptr);
    EXPECT_NE(g_BrickEffectTall->effect, nullptr);
    EXPECT_EQ(g_FileCount, 5);
    EXPECT_STREQ(g_FileList[4], "vais05.3d");
    EXPECT_NE(g_IntroShipObjects[0], nullptr);
    EXPECT_EQ(g_IntroShipObjects[2], nullptr);
    EXPECT_EQ(g_IntroShipObjects[3], nullptr);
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

// Softening a 2 x 2 alpha in place, column by column: at the last column and row a neighbour that
// is not there repeats the value last read for it.
TEST(GameResources, SofteningRepeatsTheValuesLastRead)
{
    uint8_t pixels[2 * 2 * 4] = {};
    const auto alpha = [&](int x, int y) -> uint8_t& { return pixels[(y * 2 + x) * 4 + 3]; };
    alpha(0, 0) = 0, alpha(1, 0) = 100, alpha(0, 1) = 200, alpha(1, 1) = 40;
    SoftenAlpha(pixels, 2, 2);
    EXPECT_EQ(alpha(0, 0), 85);  // (0 + 100 + 200 + 40) / 4
    EXPECT_EQ(alpha(0, 1), 120); // (200 + 40 + 200 + 40) / 4: below and lower-right as read before
    EXPECT_EQ(alpha(1, 0), 55);  // (100 + 40 + 40 + 40) / 4: the right one as read last, 40
    EXPECT_EQ(alpha(1, 1), 40);
}
