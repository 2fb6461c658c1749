#include <gtest/gtest.h>
#include <sys/stat.h>

#include <malloc.h>

#include <cstring>
#include <algorithm>
#include <set>
#include <vector>

#include "data_tree_fixture.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_state.h"
#include "game/level/level_file.h"
#include "game/level/level_sequence.h"
#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "game_fixtures.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"

namespace {

// Slots a level start creates: every entry of the level's texture table.
std::set<int> LevelSlots(int backdropTiles)
{
    std::set<int> slots = { 6, 7, 8, 9, 62, 63, 64, 101, 102, 103, 104, 250, 251, 252, 253, 299 };
    for (int i = 0; i < backdropTiles; ++i) slots.insert(10 + i);
    for (int s = 65; s <= 69; ++s) slots.insert(s);
    for (int s = 86; s <= 98; ++s) slots.insert(s);
    for (int s = 105; s <= 108; ++s) slots.insert(s);
    for (int s = 280; s <= 297; ++s) slots.insert(s);
    for (int s = 400; s <= 417; ++s) slots.insert(s);
    return slots;
}

std::vector<int> UsedSlots()
{
    std::vector<int> used;
    for (int s = 0; s < 1100; ++s) {
        if (g_RenderContext.IsTextureValid(s)) used.push_back(s);
    }
    return used;
}

int StartFixture(const char* level)
{
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "%s", FIXTURE_LEVEL_FOLDER);
    g_ShownStage = 1;
    return StartLevel(level);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr int CYCLES = 20;
#else
constexpr int CYCLES = 300;
#endif
#else
constexpr int CYCLES = 300;
#endif

} // namespace

TEST(LevelStart, SlotsStageValuesAndUnload)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions();
    const std::vector<int> before = UsedSlots();
    StartFixture(FIXTURE_BOSS_LEVEL);
    EXPECT_FLOAT_EQ(g_BallBaseSpeed, 0.010035f);
    EXPECT_FLOAT_EQ(g_BallMaxSpeed, 0.01506f);
    EXPECT_EQ(g_BackdropNumber, 1);
    EXPECT_EQ(g_BorderNumber, 0);
    EXPECT_EQ(g_BrickTheme, 1);
    EXPECT_EQ(g_Level.bossNumber, 1);
    EXPECT_EQ(g_EnemyCount, 1);
    EXPECT_EQ(g_Boss.NRJ, 50);
    EXPECT_FLOAT_EQ(g_Paddle.y, 3.9666667f);
    // The 2D layer spans the device: its width across, its height down (320 x 240 here).
    EXPECT_EQ(g_Layer2D.scaleX, (float)g_RenderContext.width);
    EXPECT_EQ(g_Layer2D.scaleY, (float)g_RenderContext.height);
    for (int slot : LevelSlots(3)) EXPECT_TRUE(g_RenderContext.IsTextureValid(slot)) << slot;
    EXPECT_TRUE(g_RenderContext.IsTextureValid(BOSS_TEXTURE));
    for (int r = 2; r < BACKDROP_ROWS; ++r) {
        for (int c = 2; c < BACKDROP_COLUMNS; ++c) {
            EXPECT_NE(g_BackdropTiles[r][c], g_BackdropTiles[r - 1][c]);
            EXPECT_NE(g_BackdropTiles[r][c], g_BackdropTiles[r][c - 1]);
        }
    }
    UnloadLevel();
    std::vector<int> after = UsedSlots();
    std::vector<int> expected = before;
    for (int s : { 252, 253, 299 }) expected.push_back(s);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
}

// The finders locate a level whatever the letter case of its folder and name; the level start
// then loads that same file.
TEST(LevelStart, LoadsTheLevelTheFindersLocateInAnyLetterCase)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions();
    LevelData level;
    ClearLevel(&level);
    PutBrick(&level, 3, 40, 2, 1, 1, 9, 1);
    WriteFile("data/niveaux/Niveau7.niv", "");
    ASSERT_EQ(SaveLevelFile("data/niveaux/Niveau7.niv", &level), 1);
    StartFixture(FIXTURE_PLAIN_LEVEL);
    ASSERT_EQ(g_Level.cells[3 * GRID_ROWS + 40].idAndType, EMPTY_CELL);
    UnloadLevel();

    const std::string folder = g_LevelFolder;
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "DATA/NIVEAUX/");
    char name[LEVEL_FILE_NAME_SIZE];
    ASSERT_EQ(FindNormalLevelFile(7, name), 1);
    StartLevel(name);
    EXPECT_EQ(g_Level.cells[3 * GRID_ROWS + 40].value, 9);
    EXPECT_EQ(g_LevelReference.cells[3 * GRID_ROWS + 40].value, 9);
    EXPECT_EQ(g_Level.cells[10 * GRID_ROWS + 10].idAndType, EMPTY_CELL) << "the previous level is gone";
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "%s", folder.c_str());
    UnloadLevel();
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
}

// Generators play cannot use get one line each naming the level: an undefined enemy type is left
// out, a place outside the level is moved inside it.
TEST(LevelStart, DamagedGeneratorsAreLeftOutOrMovedInside)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions(); // one enemy type, 0
    LevelData level;
    ClearLevel(&level);
    level.generatorCount = 5;
    level.generators[0] = EnemyGenerator{ 0.5f, 0.5f, 1.0f, 0.0f, -1 };
    level.generators[1] = EnemyGenerator{ 0.5f, 0.5f, 1.0f, 0.0f, 1000000 };
    level.generators[2] = EnemyGenerator{ 1e30f, -5.0f, 1.0f, 0.0f, 0 };
    level.generators[3] = EnemyGenerator{ 0.25f, 0.75f, 1.0f, 0.0f, 1 };
    level.generators[4] = EnemyGenerator{ 0.3f, 0.6f, 1.0f, 0.0f, 0 };
    WriteFile("data/niveaux/generators.niv", "");
    ASSERT_EQ(SaveLevelFile("data/niveaux/generators.niv", &level), 1);
    testing::internal::CaptureStderr();
    StartFixture("generators.niv");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOccurrences(err, "generators.niv"), 4) << err;
    EXPECT_NE(err.find("enemy type 1000000"), std::string::npos) << err;
    ASSERT_EQ(g_Level.generatorCount, 2);
    EXPECT_EQ(g_Level.generators[0].x, 1.0f);
    EXPECT_EQ(g_Level.generators[0].y, 0.0f);
    EXPECT_EQ(g_Level.generators[1].x, 0.3f);
    EXPECT_EQ(g_EnemyCount, 2);
    UnloadLevel();
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
}

// A level file that is refused (a cut one among them) or missing says so in one line, the start
// answers 0 and loads nothing: both records keep the level before it and the texture slots are
// those it found. Bricks of types the brick-type file does not define (it defines 1 and 9) are
// left out of the level and of its reference copy, with one line naming the level and the types.
TEST(LevelStart, RefusedFilesAndUndefinedBrickTypesAreSaidOnce)
{
    OpenGameDevice();
    WriteDataTree();
    WriteFile("data/scripts/BRIQUES.TXT",
        "DEFSPRITE\n{\n  BOX:1\n  {\n    DEF=(0,0),(119,19)\n  }\n  BOX:9\n  {\n    DEF=(0,32),(31,63)\n  }\n}\n");
    LoadEnemyDefinitions();
    LevelData level;
    ClearLevel(&level);
    const int kept = 2 * GRID_ROWS + 5;
    const int undefined[] = { 10 * GRID_ROWS + 5, 11 * GRID_ROWS + 5, 12 * GRID_ROWS + 6 };
    level.cells[kept] = BrickCell{ 1u | 1u << 24, 3 };
    level.cells[undefined[0]] = BrickCell{ 2u | 40u << 24, 3 };
    level.cells[undefined[1]] = BrickCell{ 3u | 40u << 24, 3 };
    level.cells[undefined[2]] = BrickCell{ 4u | 50u << 24, 3 };
    WriteFile("data/niveaux/undefined.niv", "");
    ASSERT_EQ(SaveLevelFile("data/niveaux/undefined.niv", &level), 1);
    WriteFile("data/niveaux/short.niv", "not a level");
    const std::vector<uint8_t> whole = ReadFileBytes("data/niveaux/undefined.niv");
    WriteFile("data/niveaux/cut.niv", whole.data(), whole.size() / 2);
    mkdir("data/niveaux/folder.niv", 0755);
    struct Case {
        const char* level;
        const char* line; // what the one line says
        int started;
    };
    for (const Case& c : { Case{ "undefined.niv", "3 bricks of types 40, 50, which are not defined", 1 },
             Case{ "short.niv", "refused", 0 }, Case{ "cut.niv", "refused: not 39048 bytes", 0 },
             Case{ "missing.niv", "data/niveaux/missing.niv: missing; stage 1 is not played from it", 0 },
             // Any file that does not open is said with its reason (an unreadable one as well).
             Case{ "folder.niv", "data/niveaux/folder.niv: a folder, not a file; stage 1 is not played from it", 0 } }) {
        SCOPED_TRACE(c.level);
        const std::vector<int> slotsBefore = UsedSlots();
        testing::internal::CaptureStderr();
        EXPECT_EQ(StartFixture(c.level), c.started);
        // The pictures the fixture leaves out are said in lines of their own, "image: ...".
        std::string err;
        const std::string said = testing::internal::GetCapturedStderr();
        for (size_t at = 0, end; at < said.size(); at = end + 1) {
            end = said.find('\n', at);
            end = end == std::string::npos ? said.size() : end;
            if (said.compare(at, 7, "image: ") != 0)
                err += said.substr(at, end - at + 1);
        }
        EXPECT_EQ(CountOccurrences(err, c.level), 1) << err;
        EXPECT_EQ(CountOccurrences(err, "\n"), 1) << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        if (!c.started) {
            EXPECT_EQ(UsedSlots(), slotsBefore);
        }
        for (const LevelData* shown : { &g_Level, &g_LevelReference }) {
            EXPECT_EQ(CellType(shown->cells[kept].idAndType), 1);
            EXPECT_EQ(shown->cells[kept].value, 3);
            for (int cell : undefined) EXPECT_EQ(shown->cells[cell].idAndType, EMPTY_CELL) << cell;
        }
        UnloadLevel();
    }
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
}

// A level whose boss number names no boss file (9, or one below 0) starts without a boss, and the
// line that says so names the level as well as the file it looked for.
TEST(LevelStart, ABossFileThatDoesNotOpenIsSaidWithItsLevel)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions();
    LevelData level;
    ClearLevel(&level);
    PutBrick(&level, 10, 10, 2, 1, 1, 1, 1);
    for (int boss : { 9, -2 }) {
        SCOPED_TRACE(boss);
        level.bossNumber = boss;
        WriteFile("data/niveaux/noboss.niv", "");
        ASSERT_EQ(SaveLevelFile("data/niveaux/noboss.niv", &level), 1);
        testing::internal::CaptureStderr();
        StartFixture("noboss.niv");
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "data/niveaux/noboss.niv: its boss file data/scripts/boss" + std::to_string(boss) +
            ".txt does not open; the level has no boss\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(g_BossScriptReady, 0);
        UnloadLevel();
    }
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
}

// Small data: one backdrop script, no border block, 0, 2 and 17 tiles; the level starts.
TEST(LevelStart, SmallAndLargeBackdrops)
{
    OpenGameDevice();
    for (int tiles : { 0, 2, 17 }) {
        DataTreeOptions options;
        options.backdropScripts = 1;
        options.borders = 0;
        options.tilesPerBackdrop = tiles;
        WriteDataTree(options);
        LoadEnemyDefinitions();
        StartFixture(FIXTURE_PLAIN_LEVEL);
        EXPECT_EQ(g_BackdropNumber, 1) << tiles;
        EXPECT_EQ(g_BackdropTileCount, tiles > 16 ? 16 : tiles);
        for (int r = 0; r < BACKDROP_ROWS; ++r) {
            for (int c = 0; c < BACKDROP_COLUMNS; ++c) {
                EXPECT_GE(g_BackdropTiles[r][c], 10);
                EXPECT_LE(g_BackdropTiles[r][c], 25);
            }
        }
        UnloadLevel();
        UnloadEnemyDefinitions();
    UnloadBrickTypes();
    }
    WriteDataTree();
}

// Load and unload cycles leave the slot table and the heap as the first cycle left them.
TEST(LevelStart, CyclesAreFlat)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions();
    std::vector<int> slots;
    size_t heap = 0;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        StartFixture(cycle % 2 ? FIXTURE_PLAIN_LEVEL : FIXTURE_BOSS_LEVEL);
        UnloadLevel();
        if (cycle == 1) {
            slots = UsedSlots();
            heap = mallinfo2().uordblks;
        } else if (cycle > 1 && cycle % 2 == 1) {
            ASSERT_EQ(UsedSlots(), slots) << cycle;
            ASSERT_LE(mallinfo2().uordblks, heap + 4096) << cycle;
        }
    }
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
}

// Hostile data: a sprite box beyond the table, a 100 x 60 sheet, a level naming a boss file that
// does not exist. The level starts; the boss is not alive.
TEST(LevelStart, HostileDataStarts)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions();
    WriteFile("data/scripts/spriteraquette.txt",
        "DEFSPRITE\n{\n  TEXTURE=\"data/gfx/raquette.png\"\n  BOX:300\n  {\n    DEF=(0,0),(10,10)\n  }\n}\n");
    WritePicture("data/gfx/raquette.png", 100, 60, 255, 0, 255);
    LevelData level;
    ClearLevel(&level);
    level.bossNumber = 7;
    WriteFile("data/niveaux/noboss.niv", "");
    SaveLevelFile("data/niveaux/noboss.niv", &level);
    testing::internal::CaptureStderr();
    StartFixture("noboss.niv");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("boss7.txt"), std::string::npos) << errors;
    EXPECT_EQ(g_Boss.NRJ, 0);
    EXPECT_EQ(g_EnemyCount, 0);
    EXPECT_TRUE(g_RenderContext.IsTextureValid(6));
    EXPECT_TRUE(g_RenderContext.IsTextureValid(250));
    UnloadLevel();
    UnloadEnemyDefinitions();
    UnloadBrickTypes();
    WriteDataTree();
}
