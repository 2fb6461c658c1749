#include "real_game.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/image.h"
#include "game/frame/play_frame.h"
#include "game/level/brick_types.h"
#include "game/level/level_code.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "game/level/screen_metrics.h"
#include "game/scene/scene_draw.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/window_input.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"
#include "tools/headless/headless_game.h"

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

// Frees a level still in play, as leaving it through the quit box does (an end screen shows
// after its level was freed).
void LeaveLevelInPlay()
{
    if (g_GameState == GAME_STATE_PLAYING && g_LevelPending == 0 && g_GameOverTimer == 0 && g_GameCompleteTimer == 0)
        g_StagePlayCalls.unloadLevel();
}

void StopGame()
{
    // Shutdown frees neither a level still in play nor the brick boxes: the program at its exit
    // leaves them to the system.
    LeaveLevelInPlay();
    UnloadBrickTypes();
    UseGameClock(10000000);
    g_ExitCode = 1;
    // Nobody is left to click the closing page away.
    g_QuitRequested = 1;
    GameShutdown();
}

// The data set in the working folder, where the game opens it. The player's files go to the
// process's folder, which holds every test's folder: a game started in one test saves them at its
// end (a restart at another size, the program's exit) after that test's folder is gone.
bool LinkDataSet()
{
    static const bool userFolderSet = [] {
        char folder[4096];
        if (getcwd(folder, sizeof folder) == nullptr || strrchr(folder, '/') == nullptr)
            return false;
        *strrchr(folder, '/') = 0;
        return setenv("XDG_DATA_HOME", (std::string(folder) + "/userdata").c_str(), 1) == 0;
    }();
    struct stat seen;
    if (!userFolderSet)
        return false;
    if (lstat("data", &seen) == 0)
        return true;
    const std::string data = std::string(RUVEX_BUILD_DIR) + "/data";
    return symlink(data.c_str(), "data") == 0;
}

} // namespace

bool StartRealGame(int width, int height)
{
    static int started = -1;
    static int startedWidth = 0, startedHeight = 0;
    // Each test runs in an empty folder of its own: the data set is linked into every one.
    if (!LinkDataSet())
        return false;
    // A game running at another size ends first, as a player's would before a restart.
    if (started == 1 && (width != startedWidth || height != startedHeight)) {
        StopGame();
        g_QuitRequested = 0;
        started = -1;
    }
    if (started >= 0)
        return started == 1;
    started = 0;
    startedWidth = width, startedHeight = height;
    SetDesktopSizeOverride(width, height);
    if (OpenMainWindow(nullptr, SW_SHOWNORMAL) != 1)
        return false;
    UseGameClock(10000000);
    // Escape held as a player holds it: the start-up slides step a fixed amount a frame and sleep
    // in each, seconds of every test's start whatever the clock.
    HoldEscapeKey();
    const int running = GameStartup();
    ReleaseEscapeKey();
    if (running != 1)
        return false;
    UseGameClock(0);
    // The sound threads and the device end with the game, before the program's statics go.
    static const bool stopsAtExit = atexit(StopGame) == 0;
    (void)stopsAtExit;
    started = 1;
    return true;
}

void StartStageFromCode(int stage)
{
    // A new game starts from the menus, with no level loaded: an earlier test's stage is left first.
    LeaveLevelInPlay();
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/%s/", g_MainScript.levelFolders[0]);
    g_GameOverTimer = g_GameCompleteTimer = g_InGameQuitBox = 0;
    // What the new-game screen leaves for a valid level code and its start item.
    g_StartFromCode = g_NewGameRequested = 1;
    g_CodeStage = stage;
    g_CodeLives = 9;
    g_GameState = GAME_STATE_PLAYING;
    RealPass();
}

void RealPass(int ms)
{
    s_Counter += (int64_t)ms * 1000;
    GameRunPass();
}

void UndrawnPass(int ms)
{
    const bool drawn = PlayFramesDrawn();
    SetPlayFramesDrawn(false);
    RealPass(ms);
    SetPlayFramesDrawn(drawn);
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

void ClickAt(int x, int y)
{
    QueueMouseMotion(x, y);
    SDL_Event event = {};
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    for (const bool down : { true, false }) {
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
}

void TypeKey(int scancode)
{
    SDL_Event event = {};
    event.key.keysym.scancode = (SDL_Scancode)scancode;
    for (const bool down : { true, false }) {
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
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

namespace {
constexpr uint32_t BACKGROUND = 0x00FF00;
}

void AloneDrawing::ToPixel(float x, float y, int* px, int* py) const
{
    *px = (int)((x - originX) * scale);
    *py = (int)((y - originY) * scale);
}

AloneDrawing::Box AloneDrawing::Covered() const
{
    Box box;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++)
            if (frame.At(x, y) != BACKGROUND) {
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
            }
    return box;
}

float AloneDrawing::Coverage(float x0, float y0, float x1, float y1, int* r, int* g, int* b) const
{
    int px0, py0, px1, py1;
    ToPixel(x0, y0, &px0, &py0);
    ToPixel(x1, y1, &px1, &py1);
    px0 = std::max(px0, 0), py0 = std::max(py0, 0);
    px1 = std::min(px1, frame.width), py1 = std::min(py1, frame.height);
    long drawn = 0, all = 0, sum[3] = {0, 0, 0};
    for (int y = py0; y < py1; y++)
        for (int x = px0; x < px1; x++, all++) {
            const uint32_t p = frame.At(x, y);
            if (p == BACKGROUND)
                continue;
            drawn++;
            sum[0] += p >> 16 & 255, sum[1] += p >> 8 & 255, sum[2] += p & 255;
        }
    if (r != nullptr && drawn > 0)
        *r = (int)(sum[0] / drawn), *g = (int)(sum[1] / drawn), *b = (int)(sum[2] / drawn);
    return all > 0 ? (float)drawn / (float)all : 0.0f;
}

AloneDrawing DrawAlone(float cx, float cy, float scale, const std::function<void()>& draw)
{
    AloneDrawing drawing;
    CRenderContext& context = g_RenderContext;
    context.ClearFrameColor(0.0f, 1.0f, 0.0f);
    if (!context.BeginFrame())
        return drawing;
    CLayer2D& layer = g_Layer2D;
    layer.context = &context;
    layer.tilt = 0;
    layer.scaleX = layer.scaleY = scale;
    layer.width = (float)context.width / scale;
    layer.height = (float)context.height / scale;
    layer.SetupView(cx - layer.width / 2, cy - layer.height / 2);
    SetIdentityView();
    draw();
    context.EndFrame();
    drawing.frame = ReadFrame();
    drawing.originX = layer.originX;
    drawing.originY = layer.originY;
    drawing.scale = scale;
    return drawing;
}
