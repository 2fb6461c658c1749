// The shell at 1920 x 1080 on the generated data set: a frame of the logo intro with its fifteen
// bolts, and a frame of the game-complete title with its 512 flyers. (Start-up to the main menu is
// measured by shell_frames.)
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_random.h"
#include "game/level/main_script.h"
#include "game/level/menu_texts.h"
#include "game/shell/sequences/end_title.h"
#include "game/shell/sequences/intro_bolts.h"
#include "game/shell/sequences/logo_intro.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/text_tables.h"
#include "mesh/object3d.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/text3d.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

// The build folder beside the benchmark program holds the generated data/.
bool EnterBuildFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    std::string folder(path);
    folder = folder.substr(0, folder.rfind('/'));
    folder = folder.substr(0, folder.rfind('/'));
    return chdir(folder.c_str()) == 0 && access("data/textes0.txt", R_OK) == 0;
}

bool OpenDevice()
{
    static int opened = -1;
    if (opened >= 0)
        return opened == 1;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetDesktopSizeOverride(WIDTH, HEIGHT);
    opened = 0;
    if (OpenMainWindow(nullptr, SW_SHOWNORMAL) != 1)
        return false;
    g_RenderContext.window = g_MainWindow;
    g_RenderContext.stencilEnabled = 0;
    g_RenderContext.SetState(8, 42);
    g_RenderContext.SetRenderTargetBaseSize(128);
    g_RenderContext.VariableRef("L") = 0; // no wait for the display
    if (!g_RenderContext.InitDevice(WIDTH, HEIGHT, 0))
        return false;
    g_RenderContext.SetState(27, 0);
    g_RenderContext.SetFullViewport();
    opened = 1;
    return true;
}

void BM_LogoIntroFrame_Ours(benchmark::State& state)
{
    if (!EnterBuildFolder() || !OpenDevice()) {
        state.SkipWithError("no data set or no device");
        return;
    }
    SeedGameRand(1);
    UseManualClock(1000000, 1); // 17 ms a frame, so that the bolts live their usual ten frames
    StartLogoIntro();
    for (auto _ : state) {
        g_IntroAngle = 360.0f; // mid-spin, every pass drawn
        g_IntroFade = 256.0f;
        while (g_IntroBoltCount < INTRO_BOLT_LIMIT)
            UpdateIntroBolts(0.0f, Matrix4x4());
        for (int i = 0; i < g_IntroBoltCount; i++)
            g_IntroBolts[i].intensity = 1.0f;
        AdvanceManualClock(17000);
        benchmark::DoNotOptimize(StepLogoIntro());
    }
    state.counters["bolts"] = g_IntroBoltCount;
    EndLogoIntro();
}
BENCHMARK(BM_LogoIntroFrame_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EndTitleFrame_Ours(benchmark::State& state)
{
    if (!EnterBuildFolder() || !OpenDevice()) {
        state.SkipWithError("no data set or no device");
        return;
    }
    LoadMenuTexts("data/textes0.txt");
    SeedGameRand(1);
    BuildEffectMeshes();
    InitTitleFonts();
    // One enemy type: two poses of a sphere, as the data set's morphing enemies are made.
    CObject3D* poses[2];
    for (int k = 0; k < 2; k++) {
        poses[k] = new CObject3D;
        poses[k]->MakeSphere(0.5f + 0.1f * k, 12);
        poses[k]->textureSlot = ENEMY_TEXTURE_FIRST;
        g_EnemyTypeMeshes[0][k] = poses[k];
    }
    g_EnemyRenderObjects[0] = new CRenderObject;
    g_EnemyRenderObjects[0]->CreateEnvMapped(poses[0]);
    g_MainScript.enemyTypeCount = 1;
    BuildEndTitle(MenuText(END_TITLE_COMPLETE_LINE), END_TITLE_GAME_COMPLETE);
    UseManualClock(1000000, 1);
    for (auto _ : state) {
        AdvanceManualClock(17000);
        g_RenderContext.BeginFrame();
        g_RenderContext.ClearFrame();
        DrawEndTitle(END_TITLE_GAME_COMPLETE);
        g_RenderContext.EndFrame();
        g_RenderContext.PresentFrame();
    }
    state.counters["flyers"] = g_TitleFlyerCount;
    ReleaseEndTitle();
    g_EnemyRenderObjects[0]->Release();
    delete g_EnemyRenderObjects[0];
    g_EnemyRenderObjects[0] = nullptr;
    for (CObject3D* pose : poses) {
        pose->Free();
        delete pose;
    }
    g_EnemyTypeMeshes[0][0] = g_EnemyTypeMeshes[0][1] = nullptr;
    ReleaseEffectMeshes();
}
BENCHMARK(BM_EndTitleFrame_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);


} // namespace

BENCHMARK_MAIN();
