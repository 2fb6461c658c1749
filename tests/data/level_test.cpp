// Brick types and level files of the generated data folder: the types size alike by every rule,
// each level loads through the game's loader and reads back as its layout, the layouts meet the
// level set's needs, and the game's stage rules find a level for stages 1 to 42 and none for 43.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "data_support.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"
#include "game/level/game_state.h"
#include "game/level/level_file.h"
#include "game/level/level_sequence.h"
#include "platform/gcc_false_positives.h"
#include "scripts/definition_file.h"
#include "tools/datagen/level_layout.h"

namespace {

namespace fs = std::filesystem;

void ReadGeneratedBrickTypes()
{
    const std::string path = Resolve("data/scripts/BRIQUES.TXT");
    ASSERT_NE(path, "");
    BeginBrickTypeRead();
    ASSERT_TRUE(ReadDefinitionFile(g_BrickTypeKeywords, path.c_str()));
    EndBrickTypeRead();
    FillBrickTypeList();
}

struct LayoutFile {
    std::string name;  // file name without ".txt"
    std::string text;
    LevelLayout layout;
};

std::vector<LayoutFile> Layouts()
{
    std::vector<LayoutFile> files;
    for (const auto& entry : fs::directory_iterator(std::string(RUVEX_SOURCE_DIR) + "/tools/datagen/levels")) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        LayoutFile f{entry.path().stem().string(), text.str(), {}};
        LayoutError error;
        EXPECT_TRUE(ParseLevelLayout(f.text, &f.layout, &error)) << f.name << ":" << error.line << ": " << error.reason;
        files.push_back(f);
    }
    std::sort(files.begin(), files.end(), [](const LayoutFile& a, const LayoutFile& b) { return a.name < b.name; });
    return files;
}

bool LoadLevel(const std::string& spelled, LevelData* level)
{
    const std::string path = Resolve(spelled);
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    return LoadLevelFile(level, file, spelled.c_str()) > 0;
}

}  // namespace

TEST(DataBrickTypes, TwelveTypesWithTypeFourSizedAlikeByEveryRule)
{
    ReadGeneratedBrickTypes();
    const std::map<int, BrickSize> expected = {{0, {1, 1}}, {1, {2, 1}}, {2, {3, 1}}, {3, {4, 1}},
                                               {4, {2, 1}}, {5, {2, 2}}, {6, {4, 2}}, {7, {1, 1}},
                                               {8, {3, 1}}, {9, {6, 1}}, {10, {6, 2}}, {11, {5, 1}}};
    int defined = 0;
    for (int type = 0; type < BRICK_TYPE_COUNT; type++) {
        if (g_BrickSprites[type].slot != BRICK_TYPE_DEFINED_SLOT)
            continue;
        SCOPED_TRACE(type);
        ++defined;
        ASSERT_TRUE(expected.count(type));
        for (BrickSizeRule rule : {BRICK_SIZE_RENUMBER, BRICK_SIZE_PLACE, BRICK_SIZE_INSTANCE, BRICK_SIZE_BOX}) {
            const BrickSize size = BrickTypeSize(type, rule);
            EXPECT_EQ(size.widthCells, expected.at(type).widthCells) << "rule " << rule;
            EXPECT_EQ(size.heightCells, expected.at(type).heightCells) << "rule " << rule;
        }
    }
    EXPECT_EQ(defined, 12);
}

TEST(DataLevels, EveryLevelLoadsQuietlyAndReadsBackAsItsLayout)
{
    ReadGeneratedBrickTypes();
    static LevelData level;
    const std::vector<LayoutFile> files = Layouts();
    ASSERT_EQ(files.size(), 36u);  // niveau1..30, bonus0..2, raylevel1 and 3, tourelles
    ExpectQuiet([&] {
        for (const LayoutFile& f : files) {
            SCOPED_TRACE(f.name);
            const std::string spelled = "data/niveaux/" + f.name + ".niv";
            EXPECT_EQ(ReadBytes(Resolve(spelled)).size(), 39048u);
            ASSERT_TRUE(LoadLevel(spelled, &level));
            EXPECT_EQ(LevelToRows(level, f.layout), f.layout.rows);
            ASSERT_EQ(level.generatorCount, (int)f.layout.generators.size());
            for (size_t i = 0; i < f.layout.generators.size(); i++)
                EXPECT_EQ(memcmp(&level.generators[i], &f.layout.generators[i], sizeof(EnemyGenerator)), 0);
            EXPECT_EQ(level.bossNumber, f.layout.bossNumber);
        }
    });
}

TEST(DataLevels, LayoutsMeetTheLevelSetsNeeds)
{
    ReadGeneratedBrickTypes();
    const std::vector<LayoutFile> files = Layouts();
    std::set<int> values, enemyTypes;
    std::map<int, std::vector<int>> bossLevels;
    int mostGenerators = 0;
    std::vector<const LayoutFile*> normal;
    for (const LayoutFile& f : files) {
        SCOPED_TRACE(f.name);
        int number = 0;
        const bool isNormal = sscanf(f.name.c_str(), "niveau%d", &number) == 1;
        // Every screen of 30 rows holds bricks, so the paddle advances band by band; a guardian's
        // stage has bricks in its top screen only, so the paddle climbs to the guardian at once.
        for (int band = 0; band < 4; band++) {
            bool any = false;
            for (int r = band * 30; r < band * 30 + 30; r++)
                any = any || f.layout.rows[r].find_first_not_of('.') != std::string::npos;
            EXPECT_EQ(any, band == 0 || f.layout.bossNumber == 0) << "screen " << band;
        }
        for (const auto& l : f.layout.legend) {
            values.insert(l.value);
            // The 3D display stacks a brick of value v up to 5000 as v boxes: breakable bricks
            // stay at a few hits, indestructible ones stand above 5000 (one box).
            EXPECT_TRUE(l.value <= 5 || l.value > UNBREAKABLE_VALUE) << l.symbol << " " << l.value;
        }
        if (f.name == "raylevel1") {
            for (const auto& l : f.layout.legend)
                EXPECT_EQ(BrickTypeSize(l.type, BRICK_SIZE_PLACE).widthCells, 1);
        }
        if (!isNormal)
            continue;
        normal.push_back(&f);
        EXPECT_EQ(f.layout.generators.empty(), number == 1);
        for (const EnemyGenerator& g : f.layout.generators)
            enemyTypes.insert(g.enemyType);
        mostGenerators = std::max(mostGenerators, (int)f.layout.generators.size());
        if (f.layout.bossNumber != 0)
            bossLevels[f.layout.bossNumber].push_back(number);
        if (number == 1) {
            // A full row of value-1 bricks just above the paddle (bottom screen).
            bool fullRow = false;
            for (int r = 90; r < 120; r++) {
                const std::string& row = f.layout.rows[r];
                bool allOnes = row.find('.') == std::string::npos;
                for (char ch : row)
                    for (const auto& l : f.layout.legend)
                        if (l.symbol == ch && l.value != 1)
                            allOnes = false;
                fullRow = fullRow || allOnes;
            }
            EXPECT_TRUE(fullRow);
        }
    }
    for (int v : {1, 2, 3, 4, 5, 6000, 20000})
        EXPECT_TRUE(values.count(v)) << v;
    EXPECT_EQ(enemyTypes, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(mostGenerators, 32);
    ASSERT_GE(bossLevels[1].size(), 2u);
    EXPECT_GE(bossLevels[2].size(), 2u);
    g_Stage = 6;
    EXPECT_LE(*std::min_element(bossLevels[1].begin(), bossLevels[1].end()), StageToLevelNumber(6));
    // Any two normal layouts differ in at least a quarter of the cells either one fills.
    for (size_t a = 0; a < normal.size(); a++) {
        for (size_t b = a + 1; b < normal.size(); b++) {
            int filled = 0, differ = 0;
            for (int r = 0; r < 120; r++) {
                for (int c = 0; c < 40; c++) {
                    const char x = normal[a]->layout.rows[r][c], y = normal[b]->layout.rows[r][c];
                    if (x == '.' && y == '.')
                        continue;
                    ++filled;
                    differ += x != y;
                }
            }
            EXPECT_GE(differ * 4, filled) << normal[a]->name << " and " << normal[b]->name;
        }
    }
}

TEST(DataLevels, LayoutFaultsNameLineAndColumn)
{
    ReadGeneratedBrickTypes();
    static LevelData level;
    const std::string head = "legend a 1 1\nlegend b 5 2\nlegend z 12 1\ngrid\n";
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    const struct {
        std::string grid;
        int line, column;
    } cases[] = {
        {"a+a+a.a+\n", 0, 0},                                                       // short row
        {std::string(39, '.') + "a\n", 5, 40},                                      // past the right edge
        {"aa+" + std::string(37, '.') + "\n", 5, 2},                                // overlap
        {"z" + std::string(39, '.') + "\n", 5, 1},                                  // undefined type
        {"+" + std::string(39, '.') + "\n", 5, 1},                                  // stray '+'
        {"a." + std::string(38, '.') + "\n", 5, 2},                                 // covered cell not '+'
        {"x" + std::string(39, '.') + "\n", 5, 1},                                  // not in the legend
        {"@119\nb+" + std::string(38, '.') + "\n", 6, 1},                           // past the bottom
    };
    RUVEX_GCC_FALSE_POSITIVE_END
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        LayoutError error{};
        EXPECT_FALSE(BuildLevelFromLayout(head + c.grid, &level, &error));
        if (c.line != 0) {
            EXPECT_EQ(error.line, c.line);
            EXPECT_EQ(error.column, c.column);
        }
        EXPECT_FALSE(error.reason.empty());
    }
    LayoutError error{};
    EXPECT_TRUE(BuildLevelFromLayout(head + "b+a+" + std::string(36, '.') + "\n++" + std::string(38, '.') + "\n",
                                     &level, &error))
        << error.reason;
}

TEST(DataLevels, StagesOneToFortyTwoPlayALevelAndFortyThreeNone)
{
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "%s/data/niveaux/", RUVEX_BUILD_DIR);
    g_BonusLevelCount = 3;
    char name[LEVEL_FILE_NAME_SIZE];
    // The shell's choice for a stage: the file it starts, or "" when it skips the stage.
    auto choose = [&](int stage) -> std::string {
        g_Stage = stage;
        const int level = StageToLevelNumber(stage);
        const int ray = GetRayLevelIndex();
        const int turret = GetTurretLevelValue();
        if (ray >= 0) {
            const int found = turret >= 0 ? FindTurretLevelFile(name) : FindRayLevelFile(ray, name);
            if (found) {
                const std::string special = name;
                return FindNormalLevelFile(StageToLevelNumber(stage), name) ? special : "";
            }
        }
        if (level >= 0)
            return FindNormalLevelFile(level, name) ? std::string(name) : "";
        char before[LEVEL_FILE_NAME_SIZE], after[LEVEL_FILE_NAME_SIZE];
        g_Stage = stage - 1;
        const bool previous = FindNormalLevelFile(StageToLevelNumber(stage - 1), before);
        g_Stage = stage + 1;
        const bool next = FindNormalLevelFile(StageToLevelNumber(stage + 1), after);
        return previous && next && FindBonusLevelFile(~level, name) ? std::string(name) : "";
    };
    std::set<std::string> played;
    for (int stage = 1; stage <= 42; stage++) {
        const std::string file = choose(stage);
        EXPECT_NE(file, "") << "stage " << stage;
        played.insert(file);
    }
    EXPECT_EQ(choose(43), "");
    // Every level file of the set is reached by some stage.
    EXPECT_EQ(played.size(), 36u);
    g_LevelFolder[0] = 0;
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/");
}

// A layout fault stops the generator with one line naming file, line and column; nothing of the
// run is moved into the data folder.
TEST(DataLevels, ALayoutFaultStopsTheGeneratorWithOneLine)
{
    const fs::path layouts = fs::absolute("bad_layouts");
    const fs::path output = fs::absolute("bad_output");
    fs::remove_all(layouts);
    fs::remove_all(output);
    fs::create_directories(layouts);
    {
        std::ofstream f(layouts / "niveau1.txt");
        f << "# two bricks on one cell\nlegend a 1 1\ngrid\n........................................\n"
          << ".aa+" << std::string(36, '.') << "\n";
    }
    const std::string run = std::string("\"") + RUVEX_DATAGEN + "\" \"" + RUVEX_SOURCE_DIR + "/data\" \"" +
                            output.string() + "\" \"" + layouts.string() + "\" > /dev/null 2> layout_errors.txt";
    EXPECT_NE(std::system(run.c_str()), 0);
    const std::vector<uint8_t> bytes = ReadBytes("layout_errors.txt");
    const std::string message(bytes.begin(), bytes.end());
    EXPECT_NE(message.find("niveau1.txt:5:3: brick overlaps another\n"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_FALSE(fs::exists(output.string() + ".staging"));
    fs::remove_all(layouts);
}
