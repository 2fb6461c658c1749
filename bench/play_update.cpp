// One play frame with everything at once and no device: a full grid of 4,800 1 x 1 bricks of
// value 1..9, 16 balls in flight and 128 enemies whose behaviour moves them, probes the grid,
// picks new targets and fires. The state is rebuilt every few hundred frames (outside the
// timing) so the grid stays full; the median and 99th percentile of the frame times are
// reported as counters (microseconds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/tools.h"
#include "game/frame/play_frame.h"
#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/play/play_frame_state.h"
#include "screens2d/input_state.h"
#include "scripts/definition_file.h"
#include "scripts/script_compiler.h"
#include "scripts/script_program.h"

namespace {

// Times the game's frame update alone, one call after another. The enemy script is compiled and
// linked once; then grid, balls and enemies are written straight into the game's globals, on which
// UpdateGameFrame works. A round lasts FRAMES_PER_SETUP frames, after which the state is rebuilt
// under a new seed with the timer paused. Each call's duration is kept as well, and the sorted
// list gives the reported percentiles.
constexpr int FRAMES_PER_SETUP = 300;

// The timer t gains 60 when it drops below 0 instead of being set to 60, so the overshoot is kept:
// -0.5 becomes 59.5 and the firing rate does not drift with the step length.
const char ENEMY_SCRIPT[] =
    "{\n"
    "void LOOP()\n{\n"
    "THIS.x += THIS.vx * DELTA_T;\n"
    "THIS.y += THIS.vy * DELTA_T;\n"
    "if (COLLISION() > -1)\n{\n"
    "THIS.vx = -THIS.vx;\n"
    "THIS.vy = -THIS.vy;\n"
    "NEWTARGET();\n"
    "}\n"
    "THIS.t -= DELTA_T;\n"
    "if (THIS.t < 0)\n{\n"
    "THIS.t += 60;\n"
    "THIS.Tir = 1;\n"
    "}\n"
    "}\n"
    "}\n";

bool LoadBenchEnemyType()
{
    static bool loaded = false;
    if (loaded) return true;
    Tools stream;
    stream.OpenString(ENEMY_SCRIPT);
    // ReadScriptBlock is given just the stream; the program to fill is named through this global,
    // which is cleared again afterwards.
    g_CurrentScriptProgram = &g_EnemyScripts[0];
    bool ok = ReadScriptBlock(&stream);
    g_CurrentScriptProgram = nullptr;
    stream.Close();
    ok = ok && g_EnemyScripts[0].Link(g_EnemyBindings, g_EnemyThisFields);
    g_EnemyTypeUsable[0] = ok ? 1 : 0;
    g_EnemyTypeLife[0] = 3;
    g_EnemyTypeShot[0] = 1;
    // Set only on success, so a failed load is tried again at the next call.
    loaded = ok;
    return ok;
}

void SetUpFullGrid(unsigned seed)
{
    SeedGameRand(seed);
    // One 1 x 1 brick type.
    g_BrickSprites[1] = SpriteFrame{ 1, 1, 1, 1, 0, 0, 15.0f / 255.0f, 15.0f / 255.0f, BRICK_TYPE_DEFINED_SLOT };
    memset(&g_Level, 0, sizeof g_Level);
    int id = 1;
    for (int column = 0; column < GRID_COLUMNS; ++column) {
        for (int row = 0; row < GRID_ROWS; ++row) {
            // The shift binds tighter than the or, so this is the id with a 1 at bit 24. Values
            // cycle with the id: 8 gives 9, 9 gives 1.
            g_Level.cells[column * GRID_ROWS + row] = BrickCell{ (uint32_t)id | 1u << 24, 1 + id % 9 };
            ++id;
        }
    }
    g_LevelReference = g_Level;
    RecountNextBrickId(g_Level.cells);
    // The set-up runs many times in one process, so the previous round's instances are released
    // before new ones are built.
    FreeBrickInstances();
    BuildBrickInstances();

    memset(&g_Input, 0, sizeof g_Input);
    g_Screen.centreX = 400, g_Screen.centreY = 300;
    g_Input.mouseX = 400, g_Input.mouseY = 300;
    g_LevelKind = 0;
    g_BonusLevel = 0;
    g_LevelStage = 20;
    g_Lives = 3;
    g_BallBaseSpeed = 0.01f;
    g_BallMaxSpeed = 0.015f;
    g_DyingBrickFadeLength = 5;
    g_FirstPlayFrame = 1;
    // One untimed update runs with g_FirstPlayFrame set; the intro, paddle, ball and enemy values
    // written below must follow it, so that they replace whatever it leaves there.
    UpdateGameFrame();
    g_LevelIntroPhase = 4;
    g_LevelIntroTimer = -1.0f;
    g_Paddle.y = 3.9f;

    // Sixteen balls in flight among the bricks of the lower screens.
    g_BallCount = MAX_BALLS;
    for (int i = 0; i < MAX_BALLS; ++i) {
        GameBall& b = g_Balls[i];
        b = GameBall{};
        b.x = 0.05f + 0.055f * (float)i;
        b.y = 2.0f + 0.1f * (float)(i % 8);
        // The components 0.006 and 0.008 make a speed of 0.01, equal to g_BallBaseSpeed, whatever
        // their signs.
        b.vx = (i % 2 ? 0.006f : -0.006f);
        b.vy = (i % 3 ? -0.008f : 0.008f);
        b.kind = b.damage = b.level = 1;
        b.holderEnemy = -1;
        b.launchTimer = 1000;
    }
    // 128 enemies spread over the view.
    g_EnemyCount = MAX_ENEMIES;
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        EnemyInstance& e = g_Enemies[i];
        memset(&e, 0, sizeof e);
        // Eight rows of sixteen: x from 0.05 to 0.95, y from 3.0 to 3.56.
        e.x = 0.05f + 0.9f * (float)(i % 16) / 15.0f;
        e.y = 3.0f + 0.08f * (float)(i / 16);
        e.vx = 0.002f * (float)(i % 5 - 2);
        e.vy = 0.001f * (float)(i % 3 - 1);
        // Staggered from 0 to 59, so the enemies' shots are spread over time instead of all
        // falling in one frame.
        e.t = (float)(i % 60);
        e.hitPoints = 1000;
        e.enemyType = 0;
        e.zoom = 1.0f;
    }
}

void BM_PlayUpdate_FullGrid16Balls128Enemies(benchmark::State& state)
{
    if (!LoadBenchEnemyType()) {
        state.SkipWithError("the enemy script did not compile");
        return;
    }
    std::vector<double> times;
    int frame = 0;
    unsigned seed = 1;
    SetUpFullGrid(seed);
    for (auto _ : state) {
        // The counter is raised first, so the first round has 299 frames and later ones 300.
        if (++frame % FRAMES_PER_SETUP == 0) {
            state.PauseTiming();
            SetUpFullGrid(++seed);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(UpdateGameFrame());
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    // For 6000 samples the median is entry 3000 and this is entry 5940, counted from 0.
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    FreeBrickInstances();
}
// A fixed count gives the percentiles the same number of samples in each run.
BENCHMARK(BM_PlayUpdate_FullGrid16Balls128Enemies)->Iterations(6000);

} // namespace

BENCHMARK_MAIN();
