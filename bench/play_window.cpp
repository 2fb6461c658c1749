// Stage 1 played in the real window under a virtual X server (Xvfb, 1280 x 1024 x 24) against the
// same passes drawn offscreen at the same size: the real program's start-up with Escape held, a
// new game through its reveal, then a fixed number of main-loop passes with the play-pass
// benchmark's scripted player on a clock that moves 17 ms a pass, so both draw the same frames.
// Each side runs in a fresh process with the same number of rasteriser threads (LP_NUM_THREADS,
// 4 unless the caller set it). Reported: frames per second with nothing holding either side back
// (fps, and the window's over the offscreen one), the window's rate as a player gets it, held to
// the display's refresh (paced_fps), and per frame where the time goes: the device's draw calls,
// the wait for the frame's drawing to finish, the copy onto the window with the swap, the wait
// for the display, and the rest (the game's update and its calls into the renderer).
// Without Xvfb the window side is skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "stage_one_player.h"
#include "platform/d3d9.h"
#include "renderer/render_context.h"
#include "tools/headless/headless_game.h"

extern char** environ;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 1024;
constexpr int MEASURED_FRAMES = 240;
// Passes after the reveal before the measured ones: the ball is launched and the caches are warm.
constexpr int SETTLE_FRAMES = 60;

struct PlayResult {
    int ok;
    int frames;
    double wallMs; // all measured frames, frame timing and pacing off
    double medianFrameMs;
    double pacedWallMs; // as many frames again, paced
    int faces; // drawn in the last frame
    double timedWallMs; // as many frames again with frame timing on, and where their time went
    double drawMs, finishMs, presentMs, waitMs;
    char videoDriver[32];
};

// MEASURED_FRAMES passes of stage 1, each one's wall time in ms, with the device's frame timing
// on or off; a stage lost or cleared is played again, untimed.
std::vector<double> PlayFrames(stage_one::Player* player, bool timing)
{
    using namespace stage_one;
    std::vector<double> frameMs;
    SetFrameTiming(timing ? 1 : 0);
    while ((int)frameMs.size() < MEASURED_FRAMES) {
        if (!PlayingStageOne()) {
            SetFrameTiming(0);
            StartStageOne(player);
            SetFrameTiming(timing ? 1 : 0);
        }
        const auto start = std::chrono::steady_clock::now();
        Pass(player);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    SetFrameTiming(0);
    return frameMs;
}

// The child's part: start-up, a new game of stage 1 and the measured passes (with the paced
// rate too when `paced`).
PlayResult PlayStageOne(bool paced)
{
    using namespace stage_one;
    PlayResult result = {};
    if (!EnterGameFolder(RUVEX_DATA_DIR) || !StartGameHeadless(WIDTH, HEIGHT))
        return result;
    snprintf(result.videoDriver, sizeof result.videoDriver, "%s", SDL_GetCurrentVideoDriver());
    Player player;
    StartStageOne(&player);
    for (int i = 0; i < SETTLE_FRAMES; i++)
        Pass(&player);
    if (!PlayingStageOne())
        StartStageOne(&player);

    // The frame rates are taken with frame timing off: timing finishes each frame's drawing before
    // presenting it, which the offscreen side would otherwise overlap with the next frame. The
    // first is taken without the pacer, as the offscreen side always draws; the second as a
    // player gets it, where a window without swap control is held to the display's refresh.
    SetPresentPacing(g_RenderContext.device, 0);
    std::vector<double> frameMs = PlayFrames(&player, false);
    SetPresentPacing(g_RenderContext.device, 1);
    for (double ms : frameMs)
        result.wallMs += ms;
    std::sort(frameMs.begin(), frameMs.end());
    result.frames = (int)frameMs.size();
    result.medianFrameMs = frameMs[frameMs.size() / 2];
    result.faces = g_RenderContext.frameCounters[1];
    if (paced) {
        for (double ms : PlayFrames(&player, false))
            result.pacedWallMs += ms;
    }

    ResetFrameTimes();
    frameMs = PlayFrames(&player, true);
    const FrameTimes times = ReadFrameTimes();
    for (double ms : frameMs)
        result.timedWallMs += ms;
    result.drawMs = times.drawNs / 1e6;
    result.finishMs = times.finishNs / 1e6;
    result.presentMs = times.presentNs / 1e6;
    result.waitMs = times.waitNs / 1e6;
    result.ok = 1;
    return result;
}

// Runs PlayStageOne in a fresh process with the given video driver and display.
PlayResult PlayInChild(const char* videoDriver, const std::string& display)
{
    PlayResult result = {};
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        setenv("SDL_VIDEODRIVER", videoDriver, 1);
        setenv("LP_NUM_THREADS", "4", 0);
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        const PlayResult played = PlayStageOne(strcmp(videoDriver, "offscreen") != 0);
        const ssize_t written = write(channel[1], &played, sizeof played);
        _exit(written == (ssize_t)sizeof played ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0) {
        if (read(channel[0], &result, sizeof result) != (ssize_t)sizeof result)
            result = {};
        waitpid(child, nullptr, 0);
    }
    close(channel[0]);
    return result;
}

// A virtual X server of the benchmark's size on a free display, ended at exit.
std::string StartXvfb()
{
    static std::string display = "?";
    static pid_t server = -1;
    if (display != "?")
        return display;
    display.clear();
    int channel[2];
    if (pipe(channel) != 0)
        return display;
    char fd[16], screen[32];
    snprintf(fd, sizeof fd, "%d", channel[1]);
    snprintf(screen, sizeof screen, "%dx%dx24", WIDTH, HEIGHT);
    const char* const argv[] = { "Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        server = -1;
        return display;
    }
    char number[16] = {};
    const ssize_t n = read(channel[0], number, sizeof number - 1);
    close(channel[0]);
    if (n <= 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
        return display;
    }
    char name[24];
    snprintf(name, sizeof name, ":%d", atoi(number));
    display = name;
    atexit([] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    });
    return display;
}

void Report(benchmark::State& state, const PlayResult& r)
{
    const double frames = r.frames;
    state.SetIterationTime(r.wallMs / 1000.0 / frames);
    state.counters["fps"] = frames * 1000.0 / r.wallMs;
    if (r.pacedWallMs > 0)
        state.counters["paced_fps"] = frames * 1000.0 / r.pacedWallMs;
    state.counters["median_ms"] = r.medianFrameMs;
    state.counters["faces"] = r.faces;
    state.counters["draw_ms"] = r.drawMs / frames;
    state.counters["finish_ms"] = r.finishMs / frames;
    state.counters["present_ms"] = r.presentMs / frames;
    state.counters["wait_ms"] = r.waitMs / frames;
    state.counters["update_ms"] = (r.timedWallMs - r.drawMs - r.finishMs - r.presentMs - r.waitMs) / frames;
    state.SetLabel(r.videoDriver);
}

double s_OffscreenFps = 0;

void BM_PlayWindow_Stage1_Offscreen(benchmark::State& state)
{
    for (auto _ : state) {
        const PlayResult r = PlayInChild("offscreen", "");
        if (!r.ok) {
            state.SkipWithError("the game did not play offscreen");
            return;
        }
        Report(state, r);
        s_OffscreenFps = r.frames * 1000.0 / r.wallMs;
    }
}
BENCHMARK(BM_PlayWindow_Stage1_Offscreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PlayWindow_Stage1_Ours(benchmark::State& state)
{
    const std::string display = StartXvfb();
    if (display.empty()) {
        state.SkipWithError("no Xvfb: the real window cannot be measured here");
        return;
    }
    for (auto _ : state) {
        const PlayResult r = PlayInChild("x11", display);
        if (!r.ok) {
            state.SkipWithError("the game did not play in the window");
            return;
        }
        Report(state, r);
        if (s_OffscreenFps > 0)
            state.counters["fps_vs_offscreen"] = r.frames * 1000.0 / r.wallMs / s_OffscreenFps;
    }
}
BENCHMARK(BM_PlayWindow_Stage1_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
