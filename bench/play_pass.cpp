// One pass of the main loop playing stage 1 of the generated data set at 1024 x 768: the real
// program's start-up (Escape held through the intro), a new game, then passes on a clock that
// moves 17 ms a pass, each taking one scripted message: a mouse move that steers the paddle under
// the lowest ball, or the press and release that launch a held ball. The time of each pass is
// kept, and the median and the 90th percentile are reported beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "stage_one_player.h"
#include "game/shell/window/main_window.h"
#include "platform/window.h"
#include "tools/headless/headless_game.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

bool StartGameOnce()
{
    static int started = -1;
    if (started >= 0)
        return started == 1;
    started = 0;
    if (!EnterGameFolder(RUVEX_DATA_DIR) || !StartGameHeadless(WIDTH, HEIGHT))
        return false;
    // The sound threads and the device end with the game, before the program's statics go. The
    // program ends as when its window is closed: nobody is left to click the closing page away.
    atexit(EndGameHeadless);
    started = 1;
    return true;
}

void BM_PlayPass_Stage1_Ours(benchmark::State& state)
{
    using namespace stage_one;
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
