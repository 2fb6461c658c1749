// One pass of the main loop playing stage 1 of the generated data set at 1024 x 768: the real
// program's start-up (Escape held through the intro), a new game, then passes on a clock that
// moves 17 ms a pass, each taking one scripted message: a mouse move that steers the paddle under
// the lowest ball, or the press and release that launch a held ball. The time of each pass is
// kept, and the median and the 90th percentile are reported beside the mean.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "game/game_state.h"
#include "game/level_sequence.h"
#include "game/main_script.h"
#include "game/play_frame_state.h"
#include "game/play_records.h"
#include "game/screen_metrics.h"
#include "game/shell/end_screens.h"
#include "game/shell/game_main.h"
#include "game/shell/high_scores.h"
#include "game/shell/program_entry.h"
#include "game/shell/shell_state.h"
#include "game/shell/stage_running.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "screens2d/input_state.h"
#include "tools/headless/headless_game.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int PASS_COUNTS = 17000; // the manual clock runs at 1,000,000 counts a second
// Passes of the level's reveal before the first launch click.
constexpr int WARM_UP_PASSES = 240;

bool StartGameOnce()
{
    static int started = -1;
    if (started >= 0)
        return started == 1;
    started = 0;
    if (!EnterGameFolder(RUVEX_DATA_DIR) || !StartGameHeadless(WIDTH, HEIGHT))
        return false;
    // The sound threads and the device end with the game, before the program's statics go.
    atexit([] {
        g_ExitCode = 1;
        GameShutdown();
    });
    started = 1;
    return true;
}

void PushButton(bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = g_Screen.centreX;
    event.button.y = g_Screen.centreY;
    SDL_PushEvent(&event);
}

// The scripted player: one message a pass. A held ball is launched by a press and, a pass later,
// a release; otherwise the mouse moves from the centre by the paddle's distance to the lowest ball.
struct Player {
    bool pressed = false;
    int pass = 0;
    void Act()
    {
        pass++;
        if (pressed) {
            PushButton(false);
            pressed = false;
            return;
        }
        if (g_BallHeld && pass % 30 == 0) {
            PushButton(true);
            pressed = true;
            return;
        }
        const GameBall* lowest = nullptr;
        for (int i = 0; i < g_BallCount; i++) {
            if (lowest == nullptr || g_Balls[i].y > lowest->y)
                lowest = &g_Balls[i];
        }
        float distance = lowest ? lowest->x - g_Paddle.x : 0.0f;
        // A slow sweep while nothing is to be followed, so the paddle still moves.
        if (lowest == nullptr || g_BallHeld)
            distance = 40.0f * std::sin(pass * 0.05f);
        const int offset = (int)std::clamp(distance * 4.0f, -120.0f, 120.0f);
        QueueMouseMotion(g_Screen.centreX + (offset == 0 ? 1 : offset), g_Screen.centreY);
    }
};

void Pass(Player* player)
{
    player->Act();
    AdvanceManualClock(PASS_COUNTS);
    GameRunPass();
}

// A new game of stage 1 of the first level set after its reveal, as the new-game screen's start
// item begins it.
void StartStageOne(Player* player)
{
    g_LevelSetIndex = 0;
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/%s/", g_MainScript.levelFolders[0]);
    g_GameOverTimer = 0;
    g_GameCompleteTimer = 0;
    g_InGameQuitBox = 0;
    g_NewGameRequested = 1;
    g_GameState = GAME_STATE_PLAYING;
    for (int i = 0; i < WARM_UP_PASSES; i++)
        Pass(player);
}

bool PlayingStageOne()
{
    return g_GameState == GAME_STATE_PLAYING && g_GameOverTimer == 0 && g_GameCompleteTimer == 0 &&
        g_LevelPending == 0 && g_ShownStage == 1;
}

void BM_PlayPass_Stage1_Ours(benchmark::State& state)
{
    if (!StartGameOnce()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Player player;
    StartStageOne(&player);
    if (!PlayingStageOne()) {
        state.SkipWithError("stage 1 did not start");
        return;
    }
    std::vector<double> passMs;
    int restarts = 0;
    for (auto _ : state) {
        if (!PlayingStageOne()) { // lost the last life or cleared the stage: play it again
            state.PauseTiming();
            StartStageOne(&player);
            restarts++;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        Pass(&player);
        passMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(passMs.begin(), passMs.end());
    if (!passMs.empty()) {
        state.counters["median_ms"] = passMs[passMs.size() / 2];
        state.counters["p90_ms"] = passMs[passMs.size() * 9 / 10];
    }
    state.counters["restarts"] = restarts;
    state.counters["lives_left"] = g_Lives;
}
BENCHMARK(BM_PlayPass_Stage1_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1500);

} // namespace

BENCHMARK_MAIN();
