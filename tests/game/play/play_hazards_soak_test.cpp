// Long seeded runs of the effects, enemies, boss and level kinds in the play frame's order, with
// scripted random buttons and paddle moves: the state stays finite and in range every frame, and
// two runs with the same seed end byte for byte alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "data_tree_fixture.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/play/play_effects.h"
#include "game/play/play_effects_shared.h"
#include "game/play/play_enemies.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_level_kinds.h"
#include "game/play/play_lists.h"
#include "game_fixtures.h"
#include "play_hazards_fixture.h"

namespace {

// The play clock's second tick, as the frame update counts it (17 ms a factor unit).
bool SecondOfPlay(float factor)
{
    g_PlayMs += factor * 17.0f;
    if (g_PlayMs < 1000.0f) return false;
    // Subtracting keeps the remainder for the next second. At factor 1 the 59th call reaches 59 *
    // 17 = 1003 ms, returns true and carries 3 ms over.
    g_PlayMs -= 1000.0f;
    return true;
}

// The modules' steps in the order one play frame runs them.
void HazardFrame(const PlayInput& input, float factor)
{
    if (g_LevelKind != 2) UpdateIntroSparks(factor);
    UpdateTurrets(factor);
    UpdateIntroPhase(factor);
    // SecondOfPlay advances g_PlayMs as a side effect, so it must be called exactly once a frame.
    TickEnemyRespawn(SecondOfPlay(factor));
    g_ScriptDeltaT = factor;
    UpdateFireButton(input);
    UpdateShockwave(factor);
    UpdateMagnet(input, factor);
    UpdateRayEmitter(factor);
    UpdateParticlesAndMissiles(input, factor);
    UpdateBubbleWall();
    UpdateBoss(factor);
    UpdateEnemies(factor);
    UpdateCapsulesAndGems(factor);
    UpdateTurretWake(factor);
}

// A running 64-bit hash. Each byte is xored in before the multiply, so the order of the bytes and
// of the Add calls matters; the unsigned product wraps by definition.
struct Hash {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* bytes, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
};

// Condenses the end state of a run into one number for comparison. The three lists are hashed up
// to their counts only, because entries beyond them may be left over from an earlier run and would
// make equal runs look different.
uint64_t StateHash()
{
    Hash h;
    h.Add(g_FallingItems, sizeof(FallingItem) * (size_t)g_FallingItemCount);
    h.Add(g_Enemies, sizeof(EnemyInstance) * (size_t)g_EnemyCount);
    h.Add(g_FallingCapsules, sizeof(FallingCapsule) * (size_t)g_FallingCapsuleCount);
    h.Add(&g_Boss, sizeof g_Boss);
    h.Add(g_Turrets, sizeof g_Turrets);
    h.Add(g_Level.cells, sizeof g_Level.cells);
    const float energy = PaddleEnergy();
    h.Add(&energy, sizeof energy);
    h.Add(&g_PendingScore, sizeof g_PendingScore);
    h.Add(&g_GigablitzY, sizeof g_GigablitzY);
    h.Add(&g_RayTimer, sizeof g_RayTimer);
    return h.value;
}

// Input of its own, apart from the game's generator.
struct ScriptedInput {
    uint32_t state;
    uint32_t Next()
    {
        // A linear congruential step modulo 2^32. The lowest bits of such a generator repeat after
        // very short cycles, so the low eight are dropped, which leaves values below 2^24.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// The kind of run, not the value of g_LevelKind: SetUpLevel maps Boss to 0, Turrets to 2 and Rays
// to 1.
enum class Kind { Boss, Turrets, Rays };

// Builds the same small level for each kind and adds the boss only for Kind::Boss. A failed ASSERT
// leaves just this function; RunLevel then still plays one frame before its failure check stops
// it.
void SetUpLevel(Kind kind, unsigned int seed)
{
    ResetHazards(seed);
    g_PlayMs = 0.0f;
    ASSERT_EQ(LoadEnemyType(0, "data/scripts/buibui0.txt"), 1);
    // Must follow ResetHazards, which sets the shot value of all enemy types to 0.
    g_EnemyTypeShot[0] = 40;
    g_EnemyTypeGroupsPlay[0] = -1;
    FreeBrickInstances();
    ClearLevel(&g_LevelReference);
    // Eleven one-cell bricks at columns 4, 7 and so on to 34, spread over rows 100 to 104: column
    // 4 lands in row 104, column 7 in row 102. A ray level needs one-cell bricks to have an
    // emitter.
    for (int c = 4; c < 36; c += 3) PutBrick(&g_Level, c, 100 + c % 5, 1, 1, 2, 1 + c % 3, 1 + c);
    PutBrick(&g_Level, 20, 90, 2, 1, 1, 3, 100);
    BuildBrickInstances();
    g_Level.generatorCount = 2;
    g_Level.generators[0] = EnemyGenerator{ 0.3f, 3.0f, 1.0f, 0.0f, 0 };
    g_Level.generators[1] = EnemyGenerator{ 0.7f, 3.2f, -1.0f, 0.0f, 0 };
    SpawnEnemyAtGenerator(0);
    SpawnEnemyAtGenerator(1);
    if (kind == Kind::Boss) {
        LoadBossDefinition("data/scripts/boss1.txt");
        ASSERT_EQ(g_BossScriptReady, 1);
        g_Level.bossNumber = 1;
        g_Boss.y = 2.9f;
        g_Boss.shot = 30;
        g_Boss.Tir = -3;
        // Entry k gets k - 3 as its first value, so the eight entries run from -3 to 4.
        for (int k = 0; k < 8; ++k) g_Boss.tir[k] = BossShotEntry{ (float)(k - 3), 4.0f, 1.0f, 0.1f };
        g_Boss.genFrequency = 40;
        g_Boss.genType = 0;
        g_Boss.thunderFrequency = 20;
        g_Boss.gigablitzFrequency = 10;
        g_BossStartEnergy = 100;
    }
    g_LevelKind = kind == Kind::Turrets ? 2 : kind == Kind::Rays ? 1 : 0;
    g_TurretLevelValue = 40;
    // Reads the level kind, boss number and turret reserve, so it comes last. On the turret level
    // the reserve of 40 becomes 5 parts for each of four turrets with 20 left; the other two runs
    // skip the reveal as well, one for its boss and one for its kind.
    StartLevelIntroAndTurrets();
}

// Releases what SetUpLevel loaded, so that the next run starts from the same state. It clears the
// enemy count, so the hash must be taken before it.
void TearDownLevel()
{
    UnloadBoss();
    UnloadEnemyType(0);
    FreeBrickInstances();
    g_Level.bossNumber = 0;
    g_LevelKind = 0;
    g_EnemyCount = 0;
}

// Plays one level for the given number of frames and returns the hash of its end state. One script
// draw a frame decides all the input, so the seed alone fixes both the script and the game's
// random numbers.
uint64_t RunLevel(Kind kind, unsigned int seed, int frames)
{
    SetUpLevel(kind, seed);
    ScriptedInput script{ seed * 7919u + 1u };
    int button = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const uint32_t r = script.Next();
        // Flips the button on about one frame in 23, so it is held or released for stretches of
        // varying length.
        if (r % 23 == 0) button = 1 - button;
        g_Paddle.previousX = g_Paddle.x;
        // Gives a speed from -0.02 to 0.0198 a frame; a remainder of 150, for example, gives 0.01.
        // The position is clamped afterwards, so at the edges vx can be larger than the real move.
        g_Paddle.vx = ((float)(r % 200) - 100.0f) / 5000.0f;
        g_Paddle.x = std::fmin(std::fmax(g_Paddle.x + g_Paddle.vx, 0.05f), 0.95f);
        if (r % 500 == 1) g_WallTimer = 30;
        if (r % 700 == 2) {
            g_ShockwaveTimer = (float)g_FrameRateRef;
            g_ShockwaveX = g_Paddle.x, g_ShockwaveY = g_Paddle.y;
        }
        // Drops one of the kinds 555 to 559 at an x from 0.1 to 0.899. The kind comes from higher
        // bits of the draw than the position, so the two vary separately.
        if (r % 97 == 3) AddFallingCapsule(555 + (int)(r >> 10) % 5, 0.1f + (float)(r % 800) / 1000.0f, 3.0f, 0.01f);
        HazardFrame(PlayInput{ button, 0 }, 1.0f);
        if (PaddleEnergy() <= 0.0f) SetPaddleEnergy(100.0f); // a new ball
        EXPECT_GE(PaddleEnergy(), 0.0f);
        EXPECT_LE(PaddleEnergy(), 100.0f);
        EXPECT_LE(g_EnemyCount, MAX_ENEMIES);
        for (int i = 0; i < g_FallingItemCount; ++i) {
            const FallingItem& item = g_FallingItems[i];
            // Items spawned after this frame's particle pass are retired by the next one.
            if (!std::isfinite(item.x) || !std::isfinite(item.y) || !std::isfinite(item.size)) {
                ADD_FAILURE() << "item " << i << " of kind " << item.kind << " at " << item.x << ", " << item.y;
                break;
            }
        }
        for (const Turret& t : g_Turrets) EXPECT_GE(t.partCount, 0);
        EXPECT_GE(g_TurretLevelValue, 0);
        // HasFailure covers the whole test, so after a failure in one run the later runs also stop
        // after their first frame.
        if (::testing::Test::HasFailure()) break;
    }
    const uint64_t hash = StateHash();
    TearDownLevel();
    return hash;
}

} // namespace

// Runs each kind twice with seed 11 and once with seed 12. The third run shows that the hash does
// react to the play, since a hash that never changed would pass the equality check too.
TEST(PlayHazardsSoak, InRangeAndRepeatable)
{
    OpenGameDevice();
    // The enemy and boss scripts are loaded by path in SetUpLevel, so the data tree has to be
    // written before the first run.
    WriteDataTree();
    ForgetBrickTypes();
    DefineBrickType(1, 32, 16); // 2 x 1
    DefineBrickType(2, 16, 16); // 1 x 1
    for (const Kind kind : { Kind::Boss, Kind::Turrets, Kind::Rays }) {
        SCOPED_TRACE((int)kind);
        const uint64_t first = RunLevel(kind, 11, 3000);
        const uint64_t second = RunLevel(kind, 11, 3000);
        EXPECT_EQ(first, second);
        EXPECT_NE(first, RunLevel(kind, 12, 3000));
    }
}
