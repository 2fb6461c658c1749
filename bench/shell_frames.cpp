// The game shell on the generated data set at 1920 x 1080: a fresh process from start to the
// first main-menu frame presented, one main-menu pass, and one help pass with the gem row, a
// bonus and a malus line in view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "game/shell/game_main.h"
#include "game/shell/help_screen.h"
#include "game/shell/program_entry.h"
#include "game/shell/shell_state.h"
#include "game/shell/text_tables.h"
#include "platform/window.h"

namespace {

// A working folder beside the data set: data/ links to the generated folder, the user files go
// to a relative GamePath inside the folder.
bool EnterBenchFolder()
{
    static int entered = -1;
    if (entered >= 0)
        return entered == 1;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char folder[] = "/tmp/ruvex-shell-bench-XXXXXX";
    entered = mkdtemp(folder) && chdir(folder) == 0 && symlink(RUVEX_DATA_DIR, "data") == 0 ? 1 : 0;
    if (entered) {
        FILE* ini = fopen("repertoire.ini", "w");
        if (ini) {
            fputs("[Path]\nGamePath=userdata/\n", ini);
            fclose(ini);
        }
    }
    return entered == 1;
}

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
        started = EnterBenchFolder() && OpenMainWindow(nullptr, SW_SHOWNORMAL) == 1 && GameStartup() == 1 ? 1 : 0;
        // The sound threads and the device end with the game, before the program's statics go.
        if (started)
            atexit([] {
                g_ExitCode = 1;
                GameShutdown();
            });
    }
    return started == 1;
}

void BM_StartupToMainMenu_Ours(benchmark::State& state)
{
    if (!EnterBenchFolder()) {
        state.SkipWithError("no working folder");
        return;
    }
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            SetDesktopSizeOverride(1920, 1080);
            const bool ok = OpenMainWindow(nullptr, SW_SHOWNORMAL) == 1 && GameStartup() == 1 && GameRunPass() == 1;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not reach the main menu");
            return;
        }
    }
}
BENCHMARK(BM_StartupToMainMenu_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
