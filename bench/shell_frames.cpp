// The game shell on the generated data set: a fresh process from the window's opening to the first
// main-menu frame presented (at 1024 x 768 and at 1920 x 1080), then at 1920 x 1080 one main-menu
// pass and one help pass with the gem row, a bonus and a malus line in view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "game/shell/program/game_main.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "platform/window.h"
#include "tools/headless/headless_game.h"

namespace {

// CPU time of every thread of the process (the renderer's worker threads included), in ms: on a
// busy machine the wall time of a frame mostly measures waiting for those threads.
double ProcessCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void ReportProcessCpu(benchmark::State& state, double startMs)
{
    if (state.iterations() > 0)
        state.counters["process_cpu_ms"] = (ProcessCpuMs() - startMs) / (double)state.iterations();
}

bool StartGameOnce()
{
    static int started = -1;
    if (started < 0) {
        SetDesktopSizeOverride(1920, 1080);
        started = EnterGameFolder(RUVEX_DATA_DIR) && OpenMainWindow(nullptr, SW_SHOWNORMAL) == 1 && GameStartup() == 1 ? 1 : 0;
        // The sound threads and the device end with the game, before the program's statics go.
        if (started)
            atexit(EndGameHeadless);
    }
    return started == 1;
}

// Start-up as a player meets it when holding Escape: window, device, every load of the data set,
// the logo intro's set-up and its two frames until the key ends it, one slide frame (with the
// slides' 20 ms pause), the shared resources and the first main-menu pass presented. Each
// iteration is a fresh process (fork), timed until it has exited.
void BM_StartupToMainMenu_Ours(benchmark::State& state)
{
    if (!EnterGameFolder(RUVEX_DATA_DIR)) {
        state.SkipWithError("no working folder");
        return;
    }
    const int width = (int)state.range(0), height = (int)state.range(1);
    rusage before = {};
    getrusage(RUSAGE_CHILDREN, &before);
    std::vector<double> runMs;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            SetDesktopSizeOverride(width, height);
            bool ok = OpenMainWindow(nullptr, SW_SHOWNORMAL) == 1;
            if (ok) {
                HoldEscapeKey();
                ok = GameStartup() == 1;
                ReleaseEscapeKey();
                ok = ok && GameRunPass() == 1 && g_GameState == GAME_STATE_MAIN_MENU;
            }
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        runMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not reach the main menu");
            return;
        }
    }
    // The machine is shared: the median of the runs says more than their mean.
    std::sort(runMs.begin(), runMs.end());
    if (!runMs.empty())
        state.counters["median_ms"] = runMs[runMs.size() / 2];
    // CPU time of the started processes' own threads (llvmpipe's workers included), which a busy
    // machine does not stretch as it stretches the wall time.
    rusage after = {};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    if (state.iterations() > 0)
        state.counters["child_cpu_ms"] = (ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) -
                                             ms(before.ru_stime)) / (double)state.iterations();
}
BENCHMARK(BM_StartupToMainMenu_Ours)
    ->Args({ 1024, 768 })
    ->Args({ 1920, 1080 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_MainMenuFrame_Ours(benchmark::State& state)
{
    if (!StartGameOnce()) {
        state.SkipWithError("the game did not start");
        return;
    }
    g_GameState = GAME_STATE_MAIN_MENU;
    const double start = ProcessCpuMs();
    for (auto _ : state)
        GameRunPass();
    ReportProcessCpu(state, start);
}
BENCHMARK(BM_MainMenuFrame_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HelpScreenFrame_Ours(benchmark::State& state)
{
    if (!StartGameOnce()) {
        state.SkipWithError("the game did not start");
        return;
    }
    FILE* help = fopen("bench_aide.txt", "w");
    if (help) {
        fputs("**Bonuses\n*Capsules\n|\n&00\nA bonus line\n#00\nA malus line\nMore text\nEND\n", help);
        fclose(help);
    }
    LoadHelpTexts("bench_aide.txt");
    LoadHelpScreen();
    g_GameState = GAME_STATE_HELP;
    const double start = ProcessCpuMs();
    for (auto _ : state) {
        GameRunPass();
        g_GameState = GAME_STATE_HELP;
    }
    ReportProcessCpu(state, start);
    UnloadHelpScreen();
    g_GameState = GAME_STATE_MAIN_MENU;
}
BENCHMARK(BM_HelpScreenFrame_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
