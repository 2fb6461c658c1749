// Releasing and reloading the run's resources keeps the device and leaves the menus working.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/level/menu_texts.h"
#include "game/shell/program/all_resources.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/shell_state.h"
#include "renderer/render_context.h"
#include "screen_fixture.h"
#include "screens2d/image_font.h"
#include "scripts/script_codegen.h"

namespace {

TEST_F(ShellScreenTest, ReleaseAndReloadAllResources)
{
    for (int round = 0; round < 2; round++) {
        // A release lets the scripts' string pool go too: the one after holds every entry free.
        while (PoolTake() != nullptr) {
        }
        ReleaseAllResources();
        EXPECT_NE(PoolTake(), nullptr);
        PoolFreeAll();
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

// A picture lower than it is wide would be read past its end as a square: refused with one line.
TEST_F(ShellScreenTest, WidePictureIsRefusedAtStartUp)
{
    g_ExitCode = 1;
    GameShutdown();
    shutDown = true;
    WritePlainPng("data/gfx/divers/up.png", 64, 16, 0, 0, 255);
    testing::internal::CaptureStderr();
    StartGame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("up.png is 64 x 16"), std::string::npos) << err;
    EXPECT_FALSE(g_RenderContext.IsTextureValid(1011));
    testing::internal::CaptureStderr();
    ReleaseAllResources();
    ReloadAllResources();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("up.png is 64 x 16"), std::string::npos);
}

// A pointer picture that cannot be read is said once, and the pointer is an arrow drawn in its
// place, not an untextured square.
TEST_F(ShellScreenTest, AnUnreadablePointerPictureLeavesADrawnArrow)
{
    g_ExitCode = 1;
    GameShutdown();
    shutDown = true;
    mkdir("data/gfx", 0755);
    mkdir("data/gfx/divers", 0755);
    remove("data/gfx/divers/mouse.png");
    ASSERT_EQ(mkdir("data/gfx/divers/mouse.png", 0755), 0);
    testing::internal::CaptureStderr();
    StartGame();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "image: data/gfx/divers/mouse.png: a folder, not a file\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_TRUE(g_RenderContext.IsTextureValid(0));
    // The arrow shows where the pointer is: white inside, its edge black (its corner is the
    // pointer's place).
    MoveTo(100, 100);
    const ScreenCapture shot = Capture();
    int r, g, b;
    shot.Pixel(103, 112, &r, &g, &b);
    EXPECT_GE(std::min({ r, g, b }), 240) << r << " " << g << " " << b << ": the arrow's inside";
    shot.Pixel(100, 112, &r, &g, &b);
    EXPECT_LE(std::max({ r, g, b }), 40) << r << " " << g << " " << b << ": the arrow's edge";
    // Missing, at a reload: said, and the arrow again.
    ASSERT_EQ(rmdir("data/gfx/divers/mouse.png"), 0);
    testing::internal::CaptureStderr();
    ReleaseAllResources();
    ReloadAllResources();
    const std::string reloaded = testing::internal::GetCapturedStderr();
    EXPECT_NE(reloaded.find("image: data/gfx/divers/mouse.png: missing\n"), std::string::npos) << reloaded;
    EXPECT_TRUE(g_RenderContext.IsTextureValid(0)) << "after a reload";
}

} // namespace
