// Long runs of whole play frames on seeded random input: every ball stays finite and inside the
// level on normal, boss and bonus levels, at any clock factor; two runs of one seed are the same
// byte for byte in every frame; and a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "data_tree_fixture.h"
#include "frame_fixture.h"
#include "game/frame/play_frame.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/play/bonuses.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_frame_state.h"
#include "game_fixtures.h"
#include "platform/d3d9.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer) || __has_feature(thread_sanitizer)
#define RUVEX_PLAY_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RUVEX_PLAY_SANITIZED 1
#endif

// Every heap allocation of the test program is counted while g_CountAllocations is set. The
// sanitizers bring their own allocator, so there the count is not taken.
#ifndef RUVEX_PLAY_SANITIZED
namespace {
// Raised only around the measured loop of ASteadyFrameAllocatesNothing, so level setup and gtest's
// own allocations stay out of the count.
bool g_CountAllocations = false;
long g_Allocations = 0;
} // namespace

extern "C" {
// glibc's own entry points to its allocator. The replacements below forward to them, since a call
// to malloc from inside malloc would come back to itself without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    if (g_CountAllocations) ++g_Allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    if (g_CountAllocations) ++g_Allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    if (g_CountAllocations) ++g_Allocations;
    return __libc_realloc(p, size);
}
void free(void* p)
{
    __libc_free(p);
}
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Goes through the malloc above, so a new expression is counted once, there. A size of 0 becomes 1
// because malloc(0) may return null, which would be thrown as bad_alloc here.
void* operator new(std::size_t size)
{
    void* p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete[](void* p) noexcept
{
    free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    free(p);
}
#endif

namespace {

#ifdef RUVEX_PLAY_SANITIZED
constexpr int RANDOM_RUN_FRAMES = 2000;
#else
constexpr int RANDOM_RUN_FRAMES = 10000;
#endif

enum LevelVariant { NORMAL_LEVEL, BOSS_LEVEL, BONUS_LEVEL };

// The input's own generator, apart from the game's.
struct InputRandom {
    uint32_t state;
    uint32_t Next()
    {
        // The product wraps at 32 bits. The low bits of such a generator repeat after short
        // periods, so the lowest eight are dropped before Range takes its remainder.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Both ends are included: Range(0, 3) takes Next() % 4 and gives 0 to 3, so a test for 0 holds
    // about one time in four. hi must not be below lo.
    int Range(int lo, int hi) { return lo + (int)(Next() % (uint32_t)(hi - lo + 1)); }
};

// A global because TestClock takes no argument. A new value counts from the next clock reading,
// without another SetPlayClock.
float g_TestFactor = 1.0f;
float TestClock()
{
    return g_TestFactor;
}

// Bricks of value 1..9 (every ninth one indestructible) over rows 8..87.
void FillLevel(InputRandom& r)
{
    ClearLevel(&g_Level);
    int id = 1;
    for (int row = 8; row < 88; ++row) {
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            if (r.Range(0, 3) == 0) continue;
            const int value = r.Range(0, 8) == 0 ? 9999 : r.Range(1, 9);
            PutBrick(&g_Level, column, row, 1, 1, 1, value, id++);
        }
    }
    // These steps wait for the last PutBrick, so that the reference copy and the instances cover
    // the complete grid. The old instances go first, because a run that restarts its level comes
    // through here again.
    g_LevelReference = g_Level;
    RecountNextBrickId(g_Level.cells);
    FreeBrickInstances();
    BuildBrickInstances();
}

// Writes the energies anew at each start, so a boss worn down in the previous level comes back
// with 50 for the body and 10 for its one satellite.
void PlaceBoss()
{
    g_Level.bossNumber = 1;
    g_Boss.x = 0.5f, g_Boss.y = 0.6f;
    g_Boss.zoom = 1.0f;
    g_Boss.bodyRadius = 0.1f;
    g_Boss.sat1X = 0.15f, g_Boss.sat1Y = 0.0f, g_Boss.sat1Radius = 0.04f;
    g_Boss.NBSATS = 1;
    g_Boss.NRJ = 50, g_Boss.NRJSAT1 = 10, g_Boss.NRJSAT2 = 0;
}

// Restarts play within a run. The boss is placed after FillLevel, which clears g_Level, and
// raising g_FirstPlayFrame makes the next update do its first-frame setup. End code and timer are
// zeroed so that a countdown from the last level can't end this one. r is not reseeded: the next
// level gets other bricks, yet the same ones whenever the seed is the same.
void StartRandomLevel(LevelVariant variant, InputRandom& r)
{
    FillLevel(r);
    g_BonusLevel = variant == BONUS_LEVEL ? 1 : 0;
    g_LevelStage = 1; // the highest capsule drop chance
    if (variant == BOSS_LEVEL) PlaceBoss();
    g_FirstPlayFrame = 1;
    g_LevelEndCode = g_LevelEndTimer = 0;
    g_Lives = 3;
}

// One frame of random mouse, buttons and keys; now and then a caught capsule.
int RandomFrame(InputRandom& r)
{
    // 400 is the mouse at rest; the second draw multiplies the offset by 0 in about a quarter of
    // the frames, so the paddle also gets frames without a push.
    g_Input.mouseX = 400 + r.Range(-40, 40) * (r.Range(0, 3) == 0 ? 0 : 1);
    g_Input.mouseY = 300 + r.Range(-30, 30);
    g_Input.leftButton = r.Range(0, 5) == 0;
    g_Input.rightButton = r.Range(0, 9) == 0;
    if (r.Range(0, 30) == 0) {
        static const char KEYS[] = "ZOV0123456789NQ";
        g_Input.keyTyped = 1;
        // sizeof counts the terminating null, so the last valid index is sizeof - 2: 15 keys give
        // a size of 16 and indices 0 to 14, 'Q' being the last.
        g_Input.lastKey = KEYS[r.Range(0, (int)sizeof KEYS - 2)];
    }
    if (r.Range(0, 60) == 0) {
        if (r.Range(0, 1) == 0) {
            ApplyBonusOrMalus(r.Range(0, 17), BONUS_FAMILY);
        } else {
            // The maluses that end the level or the paddle come more rarely.
            const int malus = r.Range(1, 13);
            // Maluses 1 and 10 draw once more and pass about one time in five; the others are
            // applied without that extra draw.
            if ((malus != 1 && malus != 10) || r.Range(0, 4) == 0) ApplyBonusOrMalus(malus, MALUS_FAMILY);
        }
    }
    return UpdateGameFrame();
}

// ASSERT_TRUE leaves only this function, so the caller has to ask HasFatalFailure to stop the run.
// A ball lost at the bottom must have left g_Balls by the end of its frame, or the 4.1 limit
// catches it.
void ExpectBallsInside(int frame)
{
    for (int i = 0; i < g_BallCount; ++i) {
        const GameBall& b = g_Balls[i];
        const bool ok = std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy) &&
            b.x >= 0.0f && b.x <= 1.0f && b.y >= 0.0f && b.y <= 4.1f;
        ASSERT_TRUE(ok) << "frame " << frame << " ball " << i << " at " << b.x << "," << b.y << " v " << b.vx << ","
                        << b.vy;
    }
}

// The FNV-1a step: xor a byte in, then multiply, with the product wrapping at 64 bits. The result
// depends on the order of the bytes, and raw bytes are compared: padding counts, and -0.0f differs
// from 0.0f.
uint64_t Mix(uint64_t h, const void* data, size_t size)
{
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// T is deduced as the whole array when v is one, so sizeof covers all its elements. A pointer
// passed here would have its address hashed, not what it points to.
template <typename T> uint64_t MixValue(uint64_t h, const T& v)
{
    return Mix(h, &v, sizeof v);
}

// A digest of the play state: every list in use, the grid, the paddles and the counters.
uint64_t PlayStateDigest()
{
    // Each list is hashed up to its count, so stale entries behind the last live one can't make
    // two equal games look different.
    uint64_t h = 1469598103934665603ull;
    h = Mix(h, g_Balls, sizeof(GameBall) * (size_t)g_BallCount);
    h = Mix(h, &g_Level, sizeof g_Level);
    h = Mix(h, g_FallingItems, sizeof(FallingItem) * (size_t)g_FallingItemCount);
    h = Mix(h, g_FallingCapsules, sizeof(FallingCapsule) * (size_t)g_FallingCapsuleCount);
    h = Mix(h, g_BrickImpacts, sizeof(BrickImpact) * (size_t)g_BrickImpactCount);
    h = Mix(h, g_PaddleShots, sizeof(PaddleShot) * (size_t)g_PaddleShotCount);
    h = Mix(h, g_Enemies, sizeof(EnemyInstance) * (size_t)g_EnemyCount);
    h = Mix(h, g_ScoreMarkers, sizeof(ScoreMarker) * (size_t)g_ScoreMarkerCount);
    h = MixValue(h, g_Boss);
    h = MixValue(h, g_Paddle);
    h = MixValue(h, g_SecondPaddle);
    h = MixValue(h, g_Shield);
    const int counters[] = { g_BallCount, g_Score, g_PendingScore, g_Lives, g_DeathTimer, g_SafeTimer,
        g_LevelEndTimer, g_LevelEndCode, g_GunLevel, g_LaserActive, g_LaserPower, g_FreezeTimer, g_ReverseTimer,
        g_ScoreMultiplier, g_FrameRateRef, g_DyingBrickFadeLength, g_JumpStage };
    h = MixValue(h, counters);
    const float floats[] = { g_PaddleEnergy, g_LaserCharge, g_LaserX, g_LaserY, g_Scroll, g_LaunchWave, g_ViewDepth };
    return MixValue(h, floats);
}

// A run of `frames` frames; each frame's digest is appended when `digests` is given.
void RandomRun(LevelVariant variant, uint32_t seed, int frames, std::vector<uint64_t>* digests)
{
    // ResetPlayFrame takes the clock away, so TestClock has to be set after it. The seed starts
    // both the game's generator and the input's.
    ResetPlayFrame(seed);
    SetPlayClock(TestClock);
    ForgetBrickTypes();
    DefineBrickType(1, 16, 16);
    DefineBrickType(4, 16, 16);
    g_LaunchWave = 16.0f, g_LaunchWaveSpeed = 1.0f;
    InputRandom r{ seed };
    StartRandomLevel(variant, r);
    for (int f = 0; f < frames; ++f) {
        const int result = RandomFrame(r);
        ExpectBallsInside(f);
        if (::testing::Test::HasFatalFailure()) return;
        if (digests) digests->push_back(PlayStateDigest());
        // -2 reports a finished hidden key sequence, which the random keys can type by chance, and
        // play goes on after it. Other nonzero results end the level or the game. The digest above
        // is taken before the restart, so it shows the state the frame itself left.
        if (result != 0 && result != -2) StartRandomLevel(variant, r);
    }
}

class PlayLongRuns : public ::testing::Test {
protected:
    // These runs play headless: a device an earlier test left open would make every frame draw,
    // and the graphics driver's own allocations would be counted as play's.
    void SetUp() override
    {
        g_TestFactor = 1.0f;
        m_device = g_RenderContext.device;
        g_RenderContext.device = nullptr;
    }
    // Runs after a fatal failure too, so later tests get the device back and find no clock or boss
    // flag from here.
    void TearDown() override
    {
        g_RenderContext.device = m_device;
        SetPlayClock(nullptr);
        g_BossScriptReady = 0;
        FreeBrickInstances();
    }
    // Borrowed from g_RenderContext for the length of one test; not released here.
    IDirect3DDevice9* m_device = nullptr;
};

} // namespace

TEST_F(PlayLongRuns, RandomInputOnNormalBossAndBonusLevels)
{
    // The boss fixture's script, so the boss takes part as a loaded one.
    WriteDataTree();
    LoadBossDefinition("data/scripts/boss1.txt");
    // Kept aside because the loop below overwrites the flag for each variant.
    const bool bossLoaded = g_BossScriptReady == 1;
    EXPECT_TRUE(bossLoaded);
    for (LevelVariant variant : { NORMAL_LEVEL, BOSS_LEVEL, BONUS_LEVEL }) {
        SCOPED_TRACE(variant);
        g_BossScriptReady = variant == BOSS_LEVEL && bossLoaded ? 1 : 0;
        RandomRun(variant, 1234u + (uint32_t)variant, RANDOM_RUN_FRAMES, nullptr);
        // Leaves the loop rather than the test, so that UnloadBoss still runs.
        if (HasFatalFailure()) break;
    }
    UnloadBoss();
}

TEST_F(PlayLongRuns, AnyClockFactorKeepsBallsInsideAndBricksAndPaddleUnpassed)
{
    SetPlayClock(TestClock);
    for (float factor : { 0.0f, 1e-6f, 1.0f, 3.0f, 50.0f, 1000.0f }) {
        SCOPED_TRACE(factor);
        g_TestFactor = factor;
        RandomRun(NORMAL_LEVEL, 99u, 1000, nullptr);
        if (HasFatalFailure()) return;

        // A ball flying straight up at top speed under an indestructible 1-cell brick.
        ResetPlayFrame(5);
        SetPlayClock(TestClock);
        ForgetBrickTypes();
        DefineBrickType(1, 16, 16);
        PutBrick(&g_Level, 20, 60, 1, 1, 1, 9999, 1);
        UpdateGameFrame();
        SkipLevelReveal();
        // The first frame has put a ball in slot 0, which is replaced here. The grid has 40
        // columns across and 30 rows per unit of height: x is the middle of column 20, and y = 2.1
        // lies two rows below the brick's lower edge at 61 / 30.
        g_Balls[0] = GameBall{ 20.5f / 40.0f, 63.0f / 30.0f, 0.0f, -g_BallMaxSpeed, 1, 1, 1, 0, 0, 0, -1, 0, 0, 1000 };
        bool bounced = false;
        for (int f = 0; f < 300 && !bounced; ++f) {
            UpdateGameFrame();
            ASSERT_GE(g_Balls[0].y, 61.0f / 30.0f) << "frame " << f;
            bounced = bounced || g_Balls[0].vy > 0.0f;
        }
        // At smaller factors the ball may not get there within 300 frames, so for those the test
        // asks only that it never passes.
        if (factor >= 1.0f) {
            EXPECT_TRUE(bounced);
        }

        // A ball falling at top speed onto the paddle's centre.
        ResetPlayFrame(6);
        SetPlayClock(TestClock);
        UpdateGameFrame();
        SkipLevelReveal();
        const float paddleY = g_Paddle.y;
        g_Balls[0] = GameBall{ 0.5f, paddleY - 0.3f, 0.0f, g_BallMaxSpeed, 1, 1, 1, 0, 0, 0, -1, 0, 0, 1000 };
        bounced = false;
        for (int f = 0; f < 300 && !bounced; ++f) {
            UpdateGameFrame();
            ASSERT_EQ(g_BallCount, 1) << "frame " << f;
            // Compared with the paddle's present y, not with paddleY, since the paddle may move
            // during the loop.
            ASSERT_LT(g_Balls[0].y, g_Paddle.y + 0.05f) << "frame " << f << ": below the paddle's bottom edge";
            bounced = g_Balls[0].vy < 0.0f;
        }
        if (factor >= 1.0f) {
            EXPECT_TRUE(bounced);
        }
    }
}

TEST_F(PlayLongRuns, TwoRunsOfOneSeedAreIdenticalInEveryFrame)
{
    std::vector<uint64_t> first, second;
    RandomRun(NORMAL_LEVEL, 77u, RANDOM_RUN_FRAMES / 2, &first);
    RandomRun(NORMAL_LEVEL, 77u, RANDOM_RUN_FRAMES / 2, &second);
    // Equal lengths first, so that the loop can't index past the end of the second run.
    ASSERT_EQ(first.size(), second.size());
    for (size_t f = 0; f < first.size(); ++f) ASSERT_EQ(first[f], second[f]) << "frame " << f;
    std::vector<uint64_t> other;
    RandomRun(NORMAL_LEVEL, 78u, 200, &other);
    // The other run has 200 digests, so its last one belongs to the same frame as first[199].
    EXPECT_NE(other.back(), first[199]) << "another seed plays another game";
}

TEST_F(PlayLongRuns, ASteadyFrameAllocatesNothing)
{
#ifdef RUVEX_PLAY_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator is not counted";
#else
    ResetPlayFrame(3);
    ForgetBrickTypes();
    DefineBrickType(1, 16, 16);
    DefineBrickType(4, 16, 16);
    InputRandom r{ 3 };
    StartRandomLevel(NORMAL_LEVEL, r);
    // Warm-up: whatever is allocated once in the first frames of play is done before counting
    // starts.
    for (int f = 0; f < 300; ++f) RandomFrame(r);
    g_Allocations = 0;
    g_CountAllocations = true;
    for (int f = 0; f < 1000; ++f) {
        // No restart here, since building a level is not part of a steady frame; the count then
        // covers the frames up to this one.
        if (RandomFrame(r) != 0) break;
    }
    g_CountAllocations = false;
    EXPECT_EQ(g_Allocations, 0);
#endif
}
