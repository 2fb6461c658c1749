// User folders, config.txt / config2.txt and the high-score file.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/menu_texts.h"
#include "game/shell/config_files.h"
#include "game/shell/high_scores.h"
#include "game/shell/text_tables.h"
#include "game/shell/user_folders.h"
#include "save_kinds.h"
#include "shell_fixtures.h"

namespace {

const char* const DEFAULT_CONFIG = "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 10\nLANGUE 0\n"
                                   "AFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n";

std::string Cwd()
{
    char buffer[1024];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A fresh start in a folder of its own: menu texts with line 58, the given repertoire.ini, defaults.
void FreshStart(const std::string& folder, const std::string& repertoire)
{
    EnterNewFolder(folder);
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    if (!repertoire.empty())
        WriteTextFile("repertoire.ini", repertoire);
    ASSERT_EQ(LoadMenuTexts("data/textes0.txt"), 1);
    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    g_ScoreSubmitMode = 0;
    g_PlayerName[0] = 0;
    memset(g_HighScores, 0, sizeof g_HighScores);
    setenv("XDG_DATA_HOME", (Cwd() + "/xdg").c_str(), 1);
}

// What a start-up reads, in its order.
void LoadAll()
{
    SetUpUserFolders();
    LoadCONFIG();
    LoadShortConfig();
    LoadHighScores();
}

TEST(UserFolders, FirstRunUnderARelativeGamePathWritesTheDefaults)
{
    FreshStart("first", "[Path]\nGamePath=games\\ruvex\\\n");
    LoadAll();
    const std::string base = Cwd() + "/games/ruvex/";
    EXPECT_EQ(std::string(g_SavesFolder), base + "saves/");
    EXPECT_EQ(std::string(g_CapturesFolder), base + "captures/");
    EXPECT_EQ(std::string(g_DataFolder), base + "data/");
    EXPECT_EQ(std::string(g_PersonalFolders[2]), base + "data/personal 3/");
    EXPECT_EQ(std::string(g_ConfigPath), base + "saves/config.txt");
    EXPECT_EQ(ReadTextFile(g_ConfigPath), DEFAULT_CONFIG);
    EXPECT_EQ(ReadTextFile(base + "saves/config2.txt"), "Player\n0\n");
    const std::string scores = ReadTextFile(g_HighScoresPath);
    ASSERT_EQ(scores.size(), 7920u);
    EXPECT_EQ(g_HighScores[5][9].score, 25000);
    EXPECT_STREQ(g_HighScores[0][0].name, "Z.O.V.");
    for (const char* folder : { "captures", "data/personal 1", "data/personal 2", "data/personal 3" })
        EXPECT_EQ(access((base + folder).c_str(), F_OK), 0) << folder;
}

TEST(UserFolders, GamePathCases)
{
    struct Case {
        const char* ini;
        const char* expectedUnderStart; // null: the per-user default
    };
    const Case cases[] = {
        { "", nullptr },
        { "[Path]\nGamePath=/etc/ruvex\n", nullptr },
        { "[Path]\nGamePath=c:\\ZOV Games\\\n", nullptr },
        { "[Path]\nGamePath=a/../../b\n", nullptr },
        { "[Path]\nGamePath=one/two\n", "one/two/" },
        { "[Path]\nGamePath=one\\\\two\\\n", "one/two/" },
    };
    int n = 0;
    for (const Case& c : cases) {
        FreshStart("case" + std::to_string(n++), c.ini);
        SetUpUserFolders();
        const std::string expected = c.expectedUnderStart ? Cwd() + "/" + c.expectedUnderStart : Cwd() + "/xdg/ruvex/";
        EXPECT_EQ(std::string(g_SavesFolder), expected + "saves/") << c.ini;
        EXPECT_EQ(ReadTextFile(g_ConfigPath), DEFAULT_CONFIG) << c.ini;
        ASSERT_EQ(chdir(".."), 0);
    }

    // A SubDir that is no plain name falls back to its default; a relative XDG_DATA_HOME is ignored.
    FreshStart("subdir", "[Path]\nGamePath=g\nSubDir2=../../out\n");
    SetUpUserFolders();
    EXPECT_EQ(std::string(g_SavesFolder), Cwd() + "/g/saves/");
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", Cwd().c_str(), 1);
    char fallback[1024];
    DefaultGamePath(fallback, sizeof fallback);
    EXPECT_EQ(std::string(fallback), Cwd() + "/.local/share/ruvex/");
}

TEST(UserFolders, SettingsComeBackAfterARestart)
{
    FreshStart("restart", "[Path]\nGamePath=u\n");
    LoadAll();
    g_Config = GameConfig { 3, 0, 0, 1, 4, 1, 1, 1, 1 };
    snprintf(g_PlayerName, sizeof g_PlayerName, "Ada Lovelace");
    g_ScoreSubmitMode = 2;
    SaveCONFIG();
    SaveShortConfig();
    EXPECT_EQ(ReadTextFile(g_ConfigPath), "RESOLUTION 3\nCARTESON 0\nSOUND 0\nMUSIC 1\nVOLUME 4\nLANGUE 1\n"
                                          "AFFICHAGE3D 0\nCOLLISION 1\nTEKNO 1\n");

    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    g_ScoreSubmitMode = 0;
    LoadAll();
    EXPECT_EQ(g_Config.resolution, 3);
    EXPECT_EQ(g_Config.soundCard, 0);
    EXPECT_EQ(g_Config.volume, 4);
    EXPECT_EQ(g_Config.language, 1);
    EXPECT_EQ(g_Config.flatDisplay, 1);
    EXPECT_EQ(g_Config.collision, 1);
    EXPECT_EQ(g_Config.tekno, 1);
    EXPECT_STREQ(g_PlayerName, "Ada"); // the name is read up to the blank
    EXPECT_EQ(g_ScoreSubmitMode, 2);
}

// Each line is read by its key: a bad line is clamped or defaulted with one stderr line and the
// good ones are kept, so the file saved at quit still holds them.
TEST(UserFolders, DamagedAndForeignConfigFiles)
{
    FreshStart("damaged", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    struct Case {
        const char* text;
        const char* saved; // config.txt as written back after reading, from the defaults
        int lines;         // stderr lines
    };
    const Case cases[] = {
        { "RESOLUTION 2\nCARTESON 0\nSOUND 0\nMUSIC 0\nVOLUME x\nLANGUE 1\nAFFICHAGE3D 0\nCOLLISION 1\nTEKNO 1\n",
            "RESOLUTION 2\nCARTESON 0\nSOUND 0\nMUSIC 0\nVOLUME 10\nLANGUE 1\nAFFICHAGE3D 0\nCOLLISION 1\nTEKNO 1\n", 1 },
        { "RESOLUTION 999\nCARTESON -1\nSOUND 2\nMUSIC 0\nVOLUME 2147483647\nLANGUE -4\nAFFICHAGE3D 5\nCOLLISION 0\n"
          "TEKNO 7\n",
            "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 0\nVOLUME 10\nLANGUE 0\nAFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n", 7 },
        { "VOLUME -3\n", "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 0\nLANGUE 0\nAFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n",
            2 },
        { "VOLUME 99999999999999999999\n", DEFAULT_CONFIG, 2 },
        // Lines in another order, blanks, CR LF and lower case.
        { "LANGUE 1\r\n\n  volume   5 \r\nTEKNO 0\nCOLLISION 1\nAFFICHAGE3D 1\nMUSIC 1\nSOUND 1\nCARTESON 1\n"
          "RESOLUTION 1\n",
            "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 5\nLANGUE 1\nAFFICHAGE3D 1\nCOLLISION 1\nTEKNO 0\n", 0 },
        { "VOLUME 3\nVOLUME 4\nVOLUME 4 5\nMUSIC 0 trailing\n",
            "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 3\nLANGUE 0\nAFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n", 4 },
        // Other key words: nothing taken, and at most ten lines besides the count of the rest.
        { "A 1 B 1 C 1 D 1 E 3 F 0 G 1 H 0 I 0", DEFAULT_CONFIG, 2 },
        { "A 1\nB 1\nC 1\nD 1\nE 3\nF 0\nG 1\nH 0\nI 0\nJ 1\nK 2\n", DEFAULT_CONFIG, 11 },
        { "", DEFAULT_CONFIG, 1 },
    };
    for (const Case& c : cases) {
        g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
        WriteTextFile(g_ConfigPath, c.text);
        testing::internal::CaptureStderr();
        LoadCONFIG();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.text << "\n" << err;
        SaveCONFIG();
        EXPECT_EQ(ReadTextFile(g_ConfigPath), c.saved) << c.text;
    }
    // config2.txt with a name longer than the buffer, and one with no mode.
    WriteTextFile(std::string(g_SavesFolder) + "config2.txt", std::string(3000, 'n') + "\n1\n");
    LoadShortConfig();
    EXPECT_EQ(strlen(g_PlayerName), 511u);
    WriteTextFile(std::string(g_SavesFolder) + "config2.txt", "Bob\n");
    g_ScoreSubmitMode = 1;
    LoadShortConfig();
    EXPECT_STREQ(g_PlayerName, "Bob");
    EXPECT_EQ(g_ScoreSubmitMode, 1);
}

TEST(HighScores, InsertionRanksAndSurvivesARestartAndALostConfig)
{
    FreshStart("scores", "[Path]\nGamePath=u\n");
    LoadAll();
    struct Case {
        int score;
        int rank;
    };
    g_LevelSetIndex = 2;
    snprintf(g_PlayerName, sizeof g_PlayerName, "%s", std::string(300, 'x').c_str());
    for (Case c : { Case { 25000, -1 }, Case { 25001, 9 }, Case { 225000, 2 }, Case { 250001, 0 } }) {
        ResetHighScores();
        g_Score = c.score;
        EXPECT_EQ(InsertHighScore(), c.rank) << c.score;
        if (c.rank >= 0) {
            EXPECT_EQ(g_HighScores[2][c.rank].score, c.score);
        }
        EXPECT_EQ(g_HighScores[2][9].score, c.rank == 9 ? 25001 : c.rank < 0 ? 25000 : 50000) << c.score;
    }
    EXPECT_EQ(strlen(g_HighScores[2][0].name), 127u);
    EXPECT_EQ(g_HighScores[2][1].score, 250000);
    EXPECT_EQ(g_HighScores[1][0].score, 250000); // other tables untouched
    g_LevelSetIndex = 6;
    EXPECT_EQ(InsertHighScore(), -1);

    // The insertion was saved at once; a lost config.txt keeps the scores and the player file.
    remove(g_ConfigPath);
    WriteTextFile(std::string(g_SavesFolder) + "config2.txt", "Keeper\n1\n");
    memset(g_HighScores, 0, sizeof g_HighScores);
    LoadAll();
    EXPECT_EQ(g_HighScores[2][0].score, 250001);
    EXPECT_STREQ(g_PlayerName, "Keeper");
    EXPECT_EQ(ReadTextFile(g_ConfigPath), DEFAULT_CONFIG);
}

TEST(HighScores, ShortAndUnterminatedFiles)
{
    FreshStart("short", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    ResetHighScores();
    // Two entries' worth of bytes: the first entry and the score of the second come from the file.
    std::string bytes(132 + 4, 'A');
    const int32_t score = 999;
    memcpy(&bytes[0], &score, 4);
    memcpy(&bytes[132], &score, 4);
    WriteTextFile(g_HighScoresPath, bytes);
    LoadHighScores();
    EXPECT_EQ(g_HighScores[0][0].score, 999);
    EXPECT_EQ(strlen(g_HighScores[0][0].name), 127u); // terminated although the file has no NUL
    EXPECT_EQ(g_HighScores[0][1].score, 999);
    EXPECT_STREQ(g_HighScores[0][1].name, "Z.O.V.");
    EXPECT_EQ(g_HighScores[0][2].score, 200000);
}

// Entries with a negative score or a name that is not printable text become the default entry
// of their rank, with one line for the file; the others stay as they were.
TEST(HighScores, DamagedEntriesBecomeDefaults)
{
    FreshStart("damaged_scores", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    ResetHighScores();
    const struct {
        int table, rank, score;
        const char* name;
        bool kept;
    } entries[] = {
        { 0, 0, 123, "ANN", true },
        { 0, 1, -5, "BOB", false },
        { 0, 2, 77, "A\x01" "B", false },
        { 0, 3, 66, "A\x85" "B", false },
        { 1, 3, 88, "Ren\xe9 Z", true },
        { 2, 0, 5, "", true },
    };
    for (const auto& e : entries) {
        memset(&g_HighScores[e.table][e.rank], 0, sizeof(HighScoreEntry));
        g_HighScores[e.table][e.rank].score = e.score;
        strcpy(g_HighScores[e.table][e.rank].name, e.name);
    }
    WriteTextFile(g_HighScoresPath, std::string((const char*)g_HighScores, sizeof g_HighScores));
    memset(g_HighScores, 0, sizeof g_HighScores);
    testing::internal::CaptureStderr();
    LoadHighScores();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (const auto& e : entries) {
        const HighScoreEntry& entry = g_HighScores[e.table][e.rank];
        EXPECT_EQ(entry.score, e.kept ? e.score : 250000 - 25000 * e.rank) << e.name;
        EXPECT_STREQ(entry.name, e.kept ? e.name : "Z.O.V.");
    }

    // A file of random bytes shows no garbage.
    std::mt19937 random(54);
    std::string noise(sizeof g_HighScores, 0);
    for (char& c : noise)
        c = (char)(random() & 0xFF);
    WriteTextFile(g_HighScoresPath, noise);
    testing::internal::CaptureStderr();
    LoadHighScores();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (const HighScoreTable& table : g_HighScores) {
        for (const HighScoreEntry& entry : table) {
            EXPECT_GE(entry.score, 0);
            for (const char* p = entry.name; *p; p++)
                EXPECT_TRUE((unsigned char)*p >= 0x20 && (unsigned char)*p != 0x7F) << entry.name;
        }
    }
}

// Temporary files of saves left beside the player's files by a process that has ended are
// removed at start; one of a running process, and every other file, stays.
TEST(UserFolders, StartRemovesTemporariesOfKilledSaves)
{
    FreshStart("stale", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string dead = "." + std::to_string(ended) + "-1.tmp";
    const std::string live = "." + std::to_string(getpid()) + "-1.tmp";
    const std::string saves = g_SavesFolder, sprites = Cwd() + "/data/scripts/";
    const struct {
        std::string path;
        bool removed;
    } files[] = {
        { saves + "config.txt" + dead, true },
        { saves + "config2.txt" + dead, true },
        { saves + "highscores.dat" + dead, true },
        { std::string(g_PersonalFolders[2]) + "my level.niv" + dead, true },
        { std::string(g_CapturesFolder) + "screenshot0003.tga" + dead, true },
        { sprites + "balls.txt" + dead, true },
        { saves + "config.txt" + live, false },
        { saves + "notes.txt" + dead, false },
        { saves + "config.txt" + dead + ".keep", false },
        { std::string(g_CapturesFolder) + "config.txt" + dead, false },
        { std::string(g_DataFolder) + "my level.niv" + dead, false },
        { Cwd() + "/data/textes0.txt" + dead, false },
    };
    for (const auto& file : files)
        WriteTextFile(file.path, "x");
    SetUpUserFolders();
    for (const auto& file : files)
        EXPECT_EQ(access(file.path.c_str(), F_OK) != 0, file.removed) << file.path;
}

// The two versions of every file the trials save.
void ExpectedVersions(std::string expected[SAVE_KIND_COUNT][2])
{
    for (int k = 0; k < SAVE_KIND_COUNT; k++) {
        for (int v = 1; v >= 0; v--) {
            g_SaveKinds[k].save(v);
            expected[k][v] = ReadWholeFile(g_SaveKinds[k].path());
        }
    }
}

// Each file is one version or the other, and the game's loaders read it back without a word.
void ExpectWholeFiles(const std::string expected[SAVE_KIND_COUNT][2], const std::string& when)
{
    for (int k = 0; k < SAVE_KIND_COUNT; k++) {
        const std::string now = ReadWholeFile(g_SaveKinds[k].path());
        EXPECT_TRUE(now == expected[k][0] || now == expected[k][1])
            << g_SaveKinds[k].name << " " << when << ": " << now.size() << " bytes";
        testing::internal::CaptureStderr();
        EXPECT_TRUE(g_SaveKinds[k].loads()) << g_SaveKinds[k].name << " " << when;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << g_SaveKinds[k].name << " " << when;
    }
}

// A process that saves every file over and over, killed at random moments, leaves each file
// whole: the old contents or the new, never a mixture or a truncation. (The long trials with the
// program started after each kill: tests/save_trials/kill_trials.cpp.)
TEST(SavedFiles, KillDuringSavesLeavesOldOrNew)
{
    FreshStart("kill", "[Path]\nGamePath=u\n");
    PrepareSaveKinds();
    std::string expected[SAVE_KIND_COUNT][2];
    ExpectedVersions(expected);
    std::mt19937 random(1234);
    for (int round = 0; round < 100; round++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; i++) {
                for (const SaveKind& kind : g_SaveKinds)
                    kind.save(i % 2);
            }
        }
        usleep(random() % 5000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ExpectWholeFiles(expected, "after kill " + std::to_string(round));
    }
    // The next start removes the temporary files the killed saves left.
    SetUpUserFolders();
    for (const SaveKind& kind : g_SaveKinds)
        EXPECT_EQ(LeftTemporaries(kind), 0) << kind.name;
}

// Two running copies of the program saving the same files at once never share a temporary file:
// every file is the one copy's save or the other's.
TEST(SavedFiles, TwoCopiesSavingAtOnceNeverMix)
{
    FreshStart("copies", "[Path]\nGamePath=u\n");
    PrepareSaveKinds();
    std::string expected[SAVE_KIND_COUNT][2];
    ExpectedVersions(expected);
    pid_t copies[2];
    for (int version = 0; version < 2; version++) {
        copies[version] = fork();
        ASSERT_GE(copies[version], 0);
        if (copies[version] == 0) {
            for (;;) {
                for (const SaveKind& kind : g_SaveKinds)
                    kind.save(version);
            }
        }
    }
    int mixed = 0, reads = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
         std::chrono::steady_clock::now() < until;) {
        for (int k = 0; k < SAVE_KIND_COUNT; k++, reads++) {
            const std::string now = ReadWholeFile(g_SaveKinds[k].path());
            if (now != expected[k][0] && now != expected[k][1] && mixed++ < 5)
                ADD_FAILURE() << g_SaveKinds[k].name << " is neither copy's save: " << now.size() << " bytes";
        }
    }
    for (pid_t copy : copies) {
        kill(copy, SIGKILL);
        waitpid(copy, nullptr, 0);
    }
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    ExpectWholeFiles(expected, "after both copies ended");
}

} // namespace
