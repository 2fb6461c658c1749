// The levels of the first five stages let every bonus, malus and gem drop: each holds breakable
// bricks where a capsule may fall, and the game's own drop roll at that stage reaches every code.
#include <cstdio>
#include <set>
#include <string>

#include "data_support.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/level_file.h"
#include "game/level/level_sequence.h"
#include "game/level/play_records.h"
#include "game/play/hit_rules.h"

namespace {

// The level file a stage plays: its ordinary level, or its bonus level every fifth stage.
std::string StageLevelFile(int stage)
{
    char name[LEVEL_FILE_NAME_SIZE];
    g_Stage = stage;
    const int level = StageToLevelNumber(stage);
    const int found = level >= 0 ? FindNormalLevelFile(level, name) : FindBonusLevelFile(~level, name);
    return found ? Resolve(std::string("data/niveaux/") + name) : std::string();
}

} // namespace

TEST(DataDrops, EveryCapsuleCanDropInTheFirstFiveStages)
{
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "%s/data/niveaux/", RUVEX_BUILD_DIR);
    g_BonusLevelCount = 3;
    std::set<int> codes;
    static LevelData level;
    for (int stage = 1; stage <= 5; stage++) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const std::string path = StageLevelFile(stage);
        ASSERT_NE(path, "");
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_GT(LoadLevelFile(&level, file, path.c_str()), 0);
        // Every breakable brick whose capsule falls inside the field's margins may drop one.
        int droppers = 0;
        g_LevelStage = stage;
        SeedGameRand((unsigned)stage);
        for (int c = 0; c < GRID_COLUMNS; c++) {
            const float x = (float)c * 0.025f + 0.0125f;
            if (x < 0.1f || x > 0.9f) continue;
            for (int r = 0; r < GRID_ROWS; r++) {
                const BrickCell& cell = level.cells[c * GRID_ROWS + r];
                if (cell.idAndType == EMPTY_CELL || cell.value <= 0 || cell.value >= UNBREAKABLE_VALUE) continue;
                ++droppers;
                for (int roll = 0; roll < 20; roll++) {
                    g_FallingCapsuleCount = 0;
                    RollCapsuleDrop(c, r, false);
                    if (g_FallingCapsuleCount == 1) codes.insert(g_FallingCapsules[0].code);
                }
            }
        }
        EXPECT_GT(droppers, 0);
    }
    for (int bonus = 0; bonus <= 17; bonus++) EXPECT_EQ(codes.count(bonus), 1u) << "bonus " << bonus;
    for (int malus = 1; malus <= 13; malus++) EXPECT_EQ(codes.count(~malus), 1u) << "malus " << malus;
    for (int gem = 555; gem <= 559; gem++) EXPECT_EQ(codes.count(gem), 1u) << "gem " << gem;
    g_FallingCapsuleCount = 0;
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/");
}
