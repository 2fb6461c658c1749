// Level files: the save/load round trip, the renumbering, and damaged files refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "game/level/brick_types.h"
#include "game/level/level_file.h"
#include "game/play/play_lists.h"
#include "game_fixtures.h"

namespace {

// Types: 1 is 2 x 1 cells, 2 is 1 x 1, 3 is 4 x 1, 4 is 1 x 2.
void DefineTestTypes()
{
    ForgetBrickTypes();
    DefineBrickType(1, 32, 16);
    DefineBrickType(2, 16, 16);
    DefineBrickType(3, 64, 16);
    DefineBrickType(4, 16, 32);
}

std::unique_ptr<LevelData> NewLevel()
{
    std::unique_ptr<LevelData> level(new LevelData);
    ClearLevel(level.get());
    return level;
}

int LoadFrom(LevelData* level, const std::string& path)
{
    return LoadLevelFile(level, fopen(path.c_str(), "rb"), path.c_str());
}

TEST(LevelFile, SaveThenLoadIsByteIdenticalWithDenseIds)
{
    DefineTestTypes();
    auto level = NewLevel();
    PutBrick(level.get(), 5, 3, 2, 1, 1, 7, 40);
    PutBrick(level.get(), 0, 0, 1, 2, 4, 3, 12);
    PutBrick(level.get(), 36, 119, 4, 1, 3, 5000, 2);
    level->generatorCount = 2;
    level->generators[1] = EnemyGenerator{ 0.5f, 1.25f, 0.0f, 1.0f, 3 };
    level->bossNumber = 4;
    ASSERT_EQ(SaveLevelFile("a.niv", level.get()), 1);
    // Saving renumbers the record in memory too.
    EXPECT_EQ(IdAt(*level, 0, 0), 1);
    EXPECT_EQ(IdAt(*level, 5, 3), 2);
    EXPECT_EQ(IdAt(*level, 36, 119), 3);

    auto loaded = NewLevel();
    EXPECT_EQ(LoadFrom(loaded.get(), "a.niv"), 4);
    ASSERT_EQ(SaveLevelFile("b.niv", loaded.get()), 1);
    const std::vector<uint8_t> a = ReadFileBytes("a.niv"), b = ReadFileBytes("b.niv");
    ASSERT_EQ(a.size(), (size_t)LEVEL_FILE_SIZE);
    EXPECT_EQ(a, b);
    EXPECT_EQ(memcmp(level.get(), loaded.get(), sizeof(LevelData)), 0);

    // A save that cannot be made says so and leaves nothing behind.
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveLevelFile("missing/folder/c.niv", loaded.get()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "missing/folder/c.niv: not saved: No such file or directory\n");
    EXPECT_TRUE(ReadFileBytes("missing/folder/c.niv.tmp").empty());
}

TEST(LevelFile, LoadRenumbersAndKeepsStrengthsInRange)
{
    DefineTestTypes();
    auto level = NewLevel();
    PutBrick(level.get(), 0, 0, 2, 1, 1, 65535, 9);
    PutBrick(level.get(), 10, 0, 1, 1, 2, 0, 5);
    PutBrick(level.get(), 3, 5, 1, 2, 4, 12, 1);
    // Saved as written, gaps and all.
    WriteFile("gaps.niv", level.get(), sizeof(LevelData));

    auto loaded = NewLevel();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadFrom(loaded.get(), "gaps.niv"), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a valid file is read without a word";
    const struct {
        int column, row, id, value;
    } cells[] = {
        { 0, 0, 1, 65535 }, { 1, 0, 1, 65535 }, { 10, 0, 2, 0 }, { 3, 5, 3, 12 }, { 3, 6, 3, 12 }, { 4, 5, -1, 0 },
    };
    for (const auto& c : cells) {
        EXPECT_EQ(IdAt(*loaded, c.column, c.row), c.id) << c.column << "," << c.row;
        EXPECT_EQ(loaded->cells[c.column * GRID_ROWS + c.row].value, c.value) << c.column << "," << c.row;
    }
}

// A strength stored outside 0..65535 loads as its low 16 bits read unsigned (-1 becomes an
// unbreakable 65535, 70000 becomes 4464), and one line names the file and how many bricks held one.
TEST(LevelFile, StrengthsOutOfRangeLoadAsTheirLow16Bits)
{
    DefineTestTypes();
    const struct {
        int stored, loaded;
    } cases[] = { { -1, 65535 }, { 65536, 0 }, { 65537, 1 }, { 70000, 4464 },
        { std::numeric_limits<int>::min(), 0 }, { std::numeric_limits<int>::max(), 65535 } };
    auto level = NewLevel();
    int column = 0;
    for (const auto& c : cases) {
        // Both cells of a two-cell brick carry the value: each brick counts once.
        PutBrick(level.get(), column, 2, 2, 1, 1, c.stored, column + 1);
        column += 2;
    }
    PutBrick(level.get(), 20, 2, 1, 1, 2, 5000, 99);
    WriteFile("strengths.niv", level.get(), sizeof(LevelData));

    auto loaded = NewLevel();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadFrom(loaded.get(), "strengths.niv"), 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "level: strengths.niv: strength outside 0..65535 on 6 brick(s), read as its low 16 bits\n");
    for (int c = 0; c < 2 * (int)(sizeof cases / sizeof cases[0]); ++c)
        EXPECT_EQ(loaded->cells[c * GRID_ROWS + 2].value, cases[c / 2].loaded) << "stored " << cases[c / 2].stored;
    EXPECT_EQ(loaded->cells[20 * GRID_ROWS + 2].value, 5000);
}

TEST(LevelFile, OddCellsLoadInsideTheGrid)
{
    DefineTestTypes();
    auto level = NewLevel();
    // A 4-cell type at column 38 and row 119: cut at the grid's edge, nothing written past it.
    PutBrick(level.get(), 38, 119, 1, 1, 3, 9, 1);
    // A type the brick-type file does not define: the brick keeps the cells that hold its id.
    PutBrick(level.get(), 20, 50, 2, 1, 9, 4, 2);
    level->generatorCount = 32;
    for (int g = 0; g < 32; ++g) level->generators[g] = EnemyGenerator{ 0.1f * g, 0.2f, 1, 0, g };
    level->bossNumber = 7;
    WriteFile("odd.niv", level.get(), sizeof(LevelData));

    auto loaded = NewLevel();
    EXPECT_EQ(LoadFrom(loaded.get(), "odd.niv"), 3);
    EXPECT_EQ(IdAt(*loaded, 20, 50), 1);
    EXPECT_EQ(IdAt(*loaded, 21, 50), 1);
    EXPECT_EQ(IdAt(*loaded, 38, 119), 2);
    EXPECT_EQ(IdAt(*loaded, 39, 119), 2);
    EXPECT_EQ(IdAt(*loaded, 39, 118), -1);
    EXPECT_EQ(memcmp(loaded->generators, level->generators, sizeof level->generators), 0);
    EXPECT_EQ(loaded->bossNumber, 7);
}

TEST(LevelFile, DamagedFilesAreRefusedWithOneLineAndChangeNothing)
{
    DefineTestTypes();
    auto good = NewLevel();
    PutBrick(good.get(), 1, 1, 1, 1, 2, 3, 1);
    good->generatorCount = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* name;
        std::function<void(LevelData*)> damage;
        int size;
    } cases[] = {
        { "truncated", [](LevelData*) {}, LEVEL_FILE_SIZE - 1 },
        { "empty", [](LevelData*) {}, 0 },
        { "type64", [](LevelData* l) { l->cells[7].idAndType = 64u << 24 | 1; }, LEVEL_FILE_SIZE },
        { "type255", [](LevelData* l) { l->cells[4799].idAndType = 0xFF000001u; }, LEVEL_FILE_SIZE },
        { "generators33", [](LevelData* l) { l->generatorCount = 33; }, LEVEL_FILE_SIZE },
        { "generatorsMinus1", [](LevelData* l) { l->generatorCount = -1; }, LEVEL_FILE_SIZE },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(sizeof(LevelData) + 1);
        LevelData damaged = *good;
        c.damage(&damaged);
        memcpy(bytes.data(), &damaged, sizeof damaged);
        const std::string path = std::string(c.name) + ".niv";
        WriteFile(path, bytes.data(), (size_t)c.size);

        auto record = NewLevel();
        PutBrick(record.get(), 30, 30, 1, 1, 2, 77, 5);
        const LevelData before = *record;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadFrom(record.get(), path), 0) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(memcmp(&before, record.get(), sizeof before), 0) << c.name;
    }
    // A longer file is read for its first 39,048 bytes, with one line.
    {
        std::vector<uint8_t> bytes(sizeof(LevelData) + 1, 0x55);
        memcpy(bytes.data(), good.get(), sizeof(LevelData));
        WriteFile("longer.niv", bytes.data(), bytes.size());
        auto record = NewLevel();
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadFrom(record.get(), "longer.niv"), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("longer.niv: longer than 39048 bytes; the rest is not read"), std::string::npos) << err;
        EXPECT_EQ(record->cells[1 * GRID_ROWS + 1].value, 3);
    }
    // Generator numbers are the file's to hold, whatever they are: the level start moves a
    // generator outside the level inside and starts one without a direction at rest.
    LevelData odd = *good;
    odd.generators[0].x = nan;
    odd.generators[0].dirY = -inf;
    odd.generators[5].y = nan;
    WriteFile("odd.niv", &odd, sizeof odd);
    auto record = NewLevel();
    EXPECT_EQ(LoadFrom(record.get(), "odd.niv"), 2);
    EXPECT_TRUE(std::isnan(record->generators[0].x));
}

} // namespace
