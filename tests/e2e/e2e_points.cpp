// Prints the screen points the scripted player clicks, for one screen size, from the shell's own
// layout functions and the heights of the data set's menu font, so that no point is written
// into the driver by hand. Output: one "NAME X Y" line per point.
// With --capture-menu FILE it instead starts the shell on the current video driver (offscreen
// in the driver script), shows the main menu with the mouse at (10, 10) and copies the F9
// capture to FILE: the picture the real program's first main menu is compared with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/screen_metrics.h"
#include "game/shell/game_main.h"
#include "game/shell/menu_widgets.h"
#include "game/shell/program_entry.h"
#include "game/shell/shell_state.h"
#include "game/shell/user_folders.h"
#include "platform/window.h"
#include "screens2d/input_state.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"

// Height of a PNG image from its header, or 0.
static int PngHeight(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    uint8_t header[24] = {};
    const size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    if (got != sizeof header)
        return 0;
    return header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
}

static int CaptureMainMenu(int width, int height, const char* outputPath)
{
    SetDesktopSizeOverride(width, height);
    if (OpenMainWindow(nullptr, SW_SHOWNORMAL) != 1 || GameStartup() != 1) {
        fprintf(stderr, "e2e_points: the shell did not start\n");
        return 1;
    }
    g_Input.mouseX = 10;
    g_Input.mouseY = 10;
    for (int pass = 0; pass < 30; pass++)
        GameRunPass();
    g_Input.keyDown[VK_F9] = 1;
    GameRunPass();
    const std::string capture = std::string(g_CapturesFolder) + "screenshot0000.tga";
    std::error_code error;
    const bool copied = std::filesystem::copy_file(capture, outputPath,
        std::filesystem::copy_options::overwrite_existing, error);
    g_ExitCode = 1;
    GameShutdown();
    if (!copied)
        fprintf(stderr, "e2e_points: no capture at %s\n", capture.c_str());
    return copied ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: e2e_points WIDTH HEIGHT DATA_FOLDER\n");
        return 1;
    }
    const int width = atoi(argv[1]);
    const int height = atoi(argv[2]);
    const std::string data = argv[3];
    if (argc > 5 && std::string(argv[4]) == "--capture-menu")
        return CaptureMainMenu(width, height, argv[5]);
    g_RenderContext.width = width;
    g_RenderContext.height = height;
    SetUiScales(width, height);
    g_FontMenu0.imageHeight = PngHeight((data + "/gfx/fontes/fontemenu0.png").c_str());
    if (g_FontMenu0.imageHeight <= 0) {
        fprintf(stderr, "e2e_points: no menu font in %s\n", data.c_str());
        return 1;
    }
    const float itemHalf = g_FontMenu0.imageHeight * g_UiScaleX / 2.0f;
    for (int row = 0; row < MAIN_MENU_ROWS; row++) {
        const float y = MainMenuRowY(row) - 20.0f + itemHalf;
        printf("main_menu_%d %d %d\n", g_MainMenuLines[row], width / 2, (int)y);
    }
    return 0;
}
