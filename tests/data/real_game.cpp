#include "real_game.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "foundation/image.h"
#include "game/level_code.h"
#include "game/level_sequence.h"
#include "game/main_script.h"
#include "game/screen_metrics.h"
#include "game/shell/end_screens.h"
#include "game/shell/game_main.h"
#include "game/shell/program_entry.h"
#include "game/shell/shell_state.h"
#include "game/shell/stage_running.h"
#include "game/shell/window_input.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "renderer/render_context.h"

namespace {

// The game's clock: every read moves it by `step` counts (start-up and shutdown, whose timed
// screens then end in a few frames); during play only RealPass moves it.
int64_t s_Counter = 1;
int64_t s_Step = 0;

int64_t ReadClock(void*)
{
    s_Counter += s_Step;
    return s_Counter;
}

void UseGameClock(int64_t step)
{
    s_Step = step;
    const ClockSource source{ReadClock, 1000000, nullptr};
    SetClockSource(&source);
}

void StopGame()
{
    UseGameClock(10000000);
    g_ExitCode = 1;
    // Nobody is left to click the closing page away.
    g_QuitRequested = 1;
    GameShutdown();
}

} // namespace

bool StartRealGame(int width, int height)
{
    static int started = -1;
    if (started >= 0)
        return started == 1;
    started = 0;
    const std::string data = std::string(RUVEX_BUILD_DIR) + "/data";
    if (symlink(data.c_str(), "data") != 0)
        return false;
    FILE* ini = fopen("repertoire.ini", "w");
    if (ini == nullptr)
        return false;
    fputs("[Path]\nGamePath=userdata/\n", ini);
    fclose(ini);
    SetDesktopSizeOverride(width, height);
    if (OpenMainWindow(nullptr, SW_SHOWNORMAL) != 1)
        return false;
    UseGameClock(10000000);
    if (GameStartup() != 1)
        return false;
    ClearMessageQueue();
    UseGameClock(0);
    // The sound threads and the device end with the game, before the program's statics go.
    atexit(StopGame);
    started = 1;
    return true;
}

void StartStageFromCode(int stage)
{
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/%s/", g_MainScript.levelFolders[0]);
    g_GameOverTimer = 0;
    g_GameCompleteTimer = 0;
    g_InGameQuitBox = 0;
    g_StartFromCode = 1;
    g_CodeStage = stage;
    g_CodeLives = 9;
    g_NewGameRequested = 1;
    g_GameState = GAME_STATE_PLAYING;
    RealPass();
}

void RealPass(int ms)
{
    s_Counter += (int64_t)ms * 1000;
    GameRunPass();
}

void MoveMouseBy(int dx, int dy)
{
    QueueMouseMotion(g_Screen.centreX + dx, g_Screen.centreY + dy);
}

void PressButton(bool left, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = g_Screen.centreX;
    event.button.y = g_Screen.centreY;
    SDL_PushEvent(&event);
}

Frame ReadFrame()
{
    Frame frame;
    Image image = {};
    g_RenderContext.CaptureToImage(&image);
    if (image.pixels == nullptr)
        return frame;
    frame.width = image.width;
    frame.height = image.height;
    frame.pixels.resize((size_t)image.width * image.height);
    for (size_t i = 0; i < frame.pixels.size(); i++) {
        const uint8_t* p = image.pixels + i * 4;
        frame.pixels[i] = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    free(image.pixels);
    return frame;
}
