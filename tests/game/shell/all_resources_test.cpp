// Releasing and reloading the run's resources keeps the device and leaves the menus working.
#include <gtest/gtest.h>

#include "game/menu_texts.h"
#include "game/shell/all_resources.h"
#include "game/shell/game_main.h"
#include "game/shell/menu_widgets.h"
#include "game/shell/shell_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screen_fixture.h"

namespace {

TEST_F(ShellScreenTest, ReleaseAndReloadAllResources)
{
    for (int round = 0; round < 2; round++) {
        ReleaseAllResources();
        EXPECT_FALSE(g_RenderContext.IsTextureValid(1010));
        EXPECT_FALSE(g_RenderContext.IsTextureValid(1611));
        ReloadAllResources();
        EXPECT_TRUE(g_RenderContext.IsTextureValid(1010));
        EXPECT_TRUE(g_RenderContext.IsTextureValid(1611));
        EXPECT_GT(g_FontMenu0.imageHeight, 0);
        EXPECT_GT(g_FontMain.imageHeight, 0);
        // The main menu still answers a click.
        ClickItem(MenuText(1), MainMenuRowY(1));
        EXPECT_EQ(g_GameState, GAME_STATE_HIGH_SCORES) << "round " << round;
        g_GameState = GAME_STATE_MAIN_MENU;
    }
}

} // namespace
