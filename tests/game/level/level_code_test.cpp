// The level sequence and the level code.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/level_sequence.h"
#include "game_fixtures.h"
#include "platform/regular_file.h"
#include "tests/common/as_a_player.h"

namespace {

void Type(const char* code)
{
    snprintf(g_LevelCodeInput, sizeof g_LevelCodeInput, "%s", code);
}

// The lives as the program starts, read before any test sets them: five, until a new game sets
// its own.
const int g_LivesAsTheProgramStarts = g_Lives;

TEST(LevelCode, ARunStartsWithFiveLives)
{
    EXPECT_EQ(g_LivesAsTheProgramStarts, 5);
}

TEST(LevelCode, RoundTripOverSetsLivesAndStagesWithTheSetLimits)
{
    const int lastStage[6] = { 119, 177, 234, 234, 0, 234 };
    for (int set = 0; set <= 5; ++set) {
        for (int lives = 0; lives <= 99; ++lives) {
            for (int stage = 1; stage <= 234; ++stage) {
                g_CodeLevelSet = set, g_Lives = lives, g_ShownStage = stage;
                const std::string code = BuildLevelCode();
                ASSERT_EQ(code.size(), 6u);
                Type(code.c_str());
                const bool valid = CheckLevelCode();
                ASSERT_EQ(valid, stage <= lastStage[set]) << set << " " << lives << " " << stage << " " << code;
                ASSERT_EQ(g_CodeSet, set);
                ASSERT_EQ(g_CodeLives, lives);
                ASSERT_EQ(g_CodeStage, stage);
            }
        }
    }
}

TEST(LevelCode, MalformedAndImpossibleCodesAreRefused)
{
    g_CodeLevelSet = 1, g_Lives = 3, g_ShownStage = 40;
    const std::string good = BuildLevelCode();
    Type(good.c_str());
    EXPECT_TRUE(CheckLevelCode());
    std::string changed = good;
    changed[5] = changed[5] == g_CodeAlphabetB[0] ? g_CodeAlphabetB[1] : g_CodeAlphabetB[0];
    const std::string refused[] = { good.substr(0, 5), good + g_CodeAlphabetB[0], changed, "", "ab!def",
        std::string(good.substr(0, 2)) + '\x01' + good.substr(3) };
    for (const std::string& code : refused) {
        Type(code.c_str());
        EXPECT_FALSE(CheckLevelCode()) << code;
    }
    // Only the upper stage limit is checked: well-formed codes decoding to stage 0 or below or to
    // negative lives are taken (the game's start clamps them). c1 .. c5 by position, the check
    // character making the sum right.
    const struct {
        int c1, c2, c3, c4, c5, stage, lives;
    } belowTheFirst[] = { { 0, 0, 0, 0, 0, 0, 0 }, { 0, 2, 1, 1, 0, 19, -9 }, { 0, 0, 5, 5, 0, -105, -45 } };
    for (const auto& p : belowTheFirst) {
        const char code[7] = { g_CodeAlphabetA[p.c1], g_CodeAlphabetB[p.c2], g_CodeAlphabetA[p.c3],
            g_CodeAlphabetB[p.c4], g_CodeAlphabetA[p.c5], g_CodeAlphabetB[(p.c1 + p.c2 + p.c3 + p.c4 + p.c5) % 36], 0 };
        Type(code);
        EXPECT_TRUE(CheckLevelCode()) << code;
        EXPECT_EQ(g_CodeSet, 0) << code;
        EXPECT_EQ(g_CodeStage, p.stage) << code;
        EXPECT_EQ(g_CodeLives, p.lives) << code;
    }
    // Odd game states still build codes from inside the alphabets.
    for (const auto& state : { std::pair{ -7, -3 }, std::pair{ 1234, 999 }, std::pair{ 5, 0 } }) {
        g_Lives = state.first, g_ShownStage = state.second, g_CodeLevelSet = 9;
        const std::string code = BuildLevelCode();
        for (int i = 0; i < 6; ++i) {
            EXPECT_NE(strchr(i % 2 ? g_CodeAlphabetB : g_CodeAlphabetA, code[i]), nullptr) << code;
        }
    }
}

TEST(LevelSequence, StageTables)
{
    g_BonusLevelCount = 3;
    const struct {
        int stage, level;
    } levels[] = { { 1, 1 }, { 4, 4 }, { 6, 5 }, { 9, 7 }, { 5, ~1 }, { 10, ~2 }, { 15, ~0 }, { 0, 0 } };
    for (const auto& l : levels) EXPECT_EQ(StageToLevelNumber(l.stage), l.level) << l.stage;
    // A missing or zero bonus count counts as 1.
    g_BonusLevelCount = 0;
    EXPECT_EQ(StageToLevelNumber(5), ~0);
    g_BonusLevelCount = 1;

    const struct {
        int stage, ray, turret;
    } special[] = { { 8, 1, -1 }, { 48, 1, 60 }, { 16, 2, 20 }, { 32, 4, 40 }, { 4, -1, -1 }, { 0, -1, -1 } };
    for (const auto& s : special) {
        g_Stage = s.stage;
        EXPECT_EQ(GetRayLevelIndex(), s.ray) << s.stage;
        EXPECT_EQ(GetTurretLevelValue(), s.turret) << s.stage;
    }
    g_Stage = 1;
}

TEST(LevelSequence, FileFindersLookInTheLevelFolder)
{
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/monde/");
    WriteFile("data/monde/level3.niv", "x");
    WriteFile("data/monde/NIVEAU4.NIV", "x");
    WriteFile("data/monde/bonus2.niv", "x");
    WriteFile("data/monde/raylevel1.niv", "x");
    char name[LEVEL_FILE_NAME_SIZE];
    EXPECT_EQ(FindNormalLevelFile(3, name), 1);
    EXPECT_STREQ(name, "level3.niv");
    EXPECT_EQ(FindNormalLevelFile(4, name), 1);
    EXPECT_STREQ(name, "niveau4.niv");
    EXPECT_EQ(FindNormalLevelFile(5, name), 0);
    EXPECT_STREQ(name, "level5.niv");
    EXPECT_EQ(FindBonusLevelFile(2, name), 1);
    EXPECT_EQ(FindRayLevelFile(6, name), 1);
    EXPECT_STREQ(name, "raylevel1.niv");
    EXPECT_EQ(FindTurretLevelFile(name), 0);
    EXPECT_STREQ(name, "tourelles.niv");
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/");
}

// What a child with an ordinary user's rights (nobody, when the tests run as root, whom a file of
// mode 000 refuses) finds for levels 3 to 5 in `folder`, and what it says on stderr.
std::string FoundByAPlayer(const std::string& folder)
{
    return StderrOfWorkAsAPlayer([&] {
        snprintf(g_LevelFolder, sizeof g_LevelFolder, "%s/", folder.c_str());
        std::string found;
        for (int number = 3; number <= 5; ++number) {
            char name[LEVEL_FILE_NAME_SIZE];
            found += std::to_string(FindNormalLevelFile(number, name)) + " " + name + "\n";
            if (number == 5) SayUnplayableNormalLevel(number, 9);
        }
        fprintf(stderr, "%s", found.c_str());
        return 0;
    });
}

// A name is taken when its file opens for reading: one that is there but may not be read, or is
// a FIFO (left unopened, never waited on), gives way to the next name.
TEST(LevelSequence, ANameThatDoesNotOpenGivesWayToTheNext)
{
    char folder[] = "/tmp/ruvex-levels-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chmod(folder, 0755), 0);
    const std::string base = folder;
    WriteFile(base + "/niveau3.niv", "x");
    WriteFile(base + "/level3.niv", "x");
    ASSERT_EQ(mkfifo((base + "/niveau4.niv").c_str(), 0644), 0);
    WriteFile(base + "/level4.niv", "x");
    WriteFile(base + "/niveau5.niv", "x");
    for (const char* name : { "/niveau3.niv", "/niveau5.niv" })
        ASSERT_EQ(chmod((base + name).c_str(), 0), 0);
    const std::string said = FoundByAPlayer(base);
    EXPECT_NE(said.find("1 level3.niv\n1 level4.niv\n0 level5.niv\n"), std::string::npos) << said;
    EXPECT_NE(said.find("level: " + base + "/niveau5.niv: Permission denied; stage 9 is not played from it"),
        std::string::npos) << said;
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

} // namespace
