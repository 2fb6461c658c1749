// Bricks of types the brick-type file does not define: a level read and written again keeps them
// as the file held them, and play leaves them out with one line that counts bricks, not cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/level/brick_types.h"
#include "game/level/level_file.h"
#include "game/level/undefined_bricks.h"
#include "game_fixtures.h"

namespace {

// Type 1 is defined (2 x 1 cells); 40 and 50 are not.
class UndefinedBricks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetBrickTypes();
        DefineBrickType(1, 32, 16);
    }
    void TearDown() override { ForgetBrickTypes(); }
};

int LoadFrom(const std::string& path, LevelData* level)
{
    return LoadLevelFile(level, fopen(path.c_str(), "rb"), path.c_str());
}

// Each level is written as an editor that defines every type writes it (ids from the top row down,
// left to right, one per brick), read, written again and left out of play.
TEST_F(UndefinedBricks, ReadAndWrittenAsTheyWereAndCountedAsBricks)
{
    struct Brick {
        int column, row, widthCells, heightCells, type, value;
    };
    struct Case {
        const char* what;
        std::vector<Brick> bricks; // in the order of their ids
        const char* line;          // what play's one line says
        bool sameBytes;            // whether the file is written back byte for byte
    };
    const Case cases[] = {
        { "bricks of two cells", { { 0, 10, 2, 1, 40, 3 }, { 2, 10, 2, 1, 40, 3 }, { 4, 10, 2, 1, 40, 3 },
                                     { 6, 10, 2, 1, 40, 3 } },
            ": 4 bricks of type 40, which is", true },
        { "a square and a long brick of two types", { { 3, 3, 2, 2, 50, 7 }, { 10, 5, 3, 1, 40, 2 } },
            ": 2 bricks of types 40, 50, which are", true },
        { "neighbours of one type, each with its own id",
            { { 0, 0, 1, 1, 40, 1 }, { 1, 0, 1, 1, 40, 1 }, { 0, 1, 2, 1, 40, 1 } }, ": 3 bricks of type 40,", true },
        { "among defined bricks", { { 0, 0, 2, 1, 1, 5 }, { 2, 0, 2, 1, 40, 6 }, { 4, 0, 2, 1, 1, 5 } },
            ": 1 brick of type 40,", true },
        // A brick is found whole only up to 8 cells from any of its cells: a longer one is two.
        { "wider than 8 cells", { { 0, 0, 10, 1, 40, 1 } }, ": 2 bricks of type 40,", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LevelData> stored(new LevelData), level(new LevelData);
        ClearLevel(stored.get());
        for (size_t i = 0; i < c.bricks.size(); ++i) {
            const Brick& b = c.bricks[i];
            PutBrick(stored.get(), b.column, b.row, b.widthCells, b.heightCells, b.type, b.value, (int)i + 1);
        }
        const std::string path = WriteFile("stored.niv", stored.get(), sizeof(LevelData));
        ASSERT_GT(LoadFrom(path, level.get()), 0);
        ASSERT_EQ(SaveLevelFile("written.niv", level.get()), 1);
        if (c.sameBytes) {
            EXPECT_EQ(ReadFileBytes("written.niv"), ReadFileBytes(path));
        }

        ASSERT_GT(LoadFrom(path, level.get()), 0);
        testing::internal::CaptureStderr();
        LeaveOutUndefinedBricks(level.get(), path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_EQ(CountOccurrences(err, "\n"), 1) << err;
        for (const BrickCell& cell : level->cells) {
            if (cell.idAndType != EMPTY_CELL) {
                EXPECT_EQ(CellType(cell.idAndType), 1);
            }
        }
    }
}

// A type the brick-type file no longer defines keeps no box from an earlier read, so its
// bricks are kept as the level holds them rather than sized by that box.
TEST_F(UndefinedBricks, ATypeDroppedByAReadKeepsNoBox)
{
    OpenGameDevice();
    WriteFile("data/scripts/briques.txt", "DEFSPRITE\n{\n  BOX:1\n  {\n    DEF=(0,0),(32,16)\n  }\n}\n");
    DefineBrickType(40, 128, 16);
    LoadBrickTypes(1);
    EXPECT_FALSE(BrickTypeDefined(40));
    std::unique_ptr<LevelData> stored(new LevelData), level(new LevelData);
    ClearLevel(stored.get());
    PutBrick(stored.get(), 0, 0, 2, 1, 40, 3, 1);
    const std::string path = WriteFile("stored.niv", stored.get(), sizeof(LevelData));
    ASSERT_GT(LoadFrom(path, level.get()), 0);
    ASSERT_EQ(SaveLevelFile("written.niv", level.get()), 1);
    EXPECT_EQ(ReadFileBytes("written.niv"), ReadFileBytes(path));
    UnloadBrickTypes();
}

} // namespace
