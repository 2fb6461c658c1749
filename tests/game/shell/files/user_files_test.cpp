// User folders, config.txt / config2.txt and the high-score file.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "foundation/crc32.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/menu_texts.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/name_characters.h"
#include "game/shell/files/player_files.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/window/text_tables.h"
#include "platform/gcc_false_positives.h"
#include "save_kinds.h"
#include "shell_fixtures.h"
#include "tests/common/special_files.h"

namespace {

const char* const DEFAULT_CONFIG = "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 10\nLANGUE 0\n"
                                   "AFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n";

std::string Cwd()
{
    char buffer[1024];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// What a folder holds, each entry with its bytes (a folder's as "<folder>"), to see that nothing
// in it changed.
std::string FolderContents(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        entries.push_back(path + "=" + (entry.is_directory() ? "<folder>" : ReadTextFile(path)));
    }
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries)
        text += entry + "\n";
    return text;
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

// What the exit saves, in its order.
void SaveAll()
{
    SaveCONFIG();
    SaveHighScores();
    SaveShortConfig();
}

// A start (the scores reset first, as a run begins) and an exit, with what each said on stderr.
struct SaidLines {
    std::string atStart, atExit;
};
SaidLines StartAndExit()
{
    SaidLines said;
    testing::internal::CaptureStderr();
    SetUpUserFolders();
    LoadCONFIG();
    LoadShortConfig();
    ResetHighScores();
    LoadHighScores();
    said.atStart = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    SaveAll();
    said.atExit = testing::internal::GetCapturedStderr();
    return said;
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

// A player file that is there but cannot be read (no permission, a folder in its place) is said
// at start in one line, its defaults are used, the start takes it for no first run, and no save
// of the run replaces it: after a start and the saves at exit it is byte for byte and mode for
// mode as it was. A file its owner may not write is read, and kept with one line at exit. The
// locked files may be written (mode 200), so only the hold-back of what could not be read keeps
// them.
TEST(UserFolders, PlayerFilesThatCannotBeReadOrWrittenAreKept)
{
    FreshStart("unreadable", "");
    enum Kind { LOCKED, FOLDER, READ_ONLY };
    const struct {
        const char* what;
        std::vector<std::pair<int, Kind>> files; // 0 config.txt, 1 config2.txt, 2 highscores.dat
    } cases[] = {
        { "scores locked", { { 2, LOCKED } } },
        { "settings locked", { { 0, LOCKED } } },
        { "player file locked", { { 1, LOCKED } } },
        { "settings and scores locked", { { 0, LOCKED }, { 2, LOCKED } } },
        { "folders in place of settings and scores", { { 0, FOLDER }, { 2, FOLDER } } },
        { "player file read-only", { { 1, READ_ONLY } } },
        { "all read-only", { { 0, READ_ONLY }, { 1, READ_ONLY }, { 2, READ_ONLY } } },
    };
    AsPlayer([&](const std::string& folder) {
        HighScoreTable tables[HIGH_SCORE_TABLES];
        memset(tables, 0, sizeof tables);
        for (auto& table : tables) {
            for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
                table[i].score = 777777 - i;
                strcpy(table[i].name, "ACE");
            }
        }
        const std::string contents[3] = { "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 3\nLANGUE 0\nAFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n", "RUNNER  \n2\n",
            std::string((const char*)tables, sizeof tables) };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            setenv("XDG_DATA_HOME", (folder + "/" + std::to_string(&c - cases)).c_str(), 1);
            SetUpUserFolders();
            const std::string paths[3] = { g_ConfigPath, std::string(g_SavesFolder) + "config2.txt", g_HighScoresPath };
            Kind kinds[3] = { READ_ONLY, READ_ONLY, READ_ONLY };
            bool special[3] = {};
            for (int f = 0; f < 3; f++)
                WriteTextFile(paths[f], contents[f]);
            for (const auto& file : c.files) {
                kinds[file.first] = file.second;
                special[file.first] = true;
                const char* path = paths[file.first].c_str();
                if (file.second == FOLDER)
                    ASSERT_TRUE(remove(path) == 0 && mkdir(path, 0755) == 0);
                else
                    ASSERT_EQ(chmod(path, file.second == LOCKED ? 0200 : 0444), 0);
            }
            struct stat before[3];
            for (int f = 0; f < 3; f++)
                ASSERT_EQ(lstat(paths[f].c_str(), &before[f]), 0);

            g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
            g_PlayerName[0] = 0;
            g_ScoreSubmitMode = 0;
            const SaidLines said = StartAndExit();
            const std::string &atStart = said.atStart, &atExit = said.atExit;

            std::string expectedStart, expectedExit;
            for (int f = 0; f < 3; f++) {
                if (special[f] && kinds[f] != READ_ONLY)
                    expectedStart += paths[f] + ": cannot be read: " + strerror(kinds[f] == LOCKED ? EACCES : EISDIR) +
                        "; defaults used, the file is left as it is\n";
            }
            for (int f : { 0, 2, 1 }) { // the order of the saves at exit
                if (special[f])
                    expectedExit += paths[f] + ": not saved: " +
                        (kinds[f] == READ_ONLY ? "it is read-only" : "it could not be read") + "\n";
            }
            EXPECT_EQ(atStart, expectedStart);
            EXPECT_EQ(atExit, expectedExit);
            const bool read[3] = { !special[0] || kinds[0] == READ_ONLY, !special[1] || kinds[1] == READ_ONLY,
                !special[2] || kinds[2] == READ_ONLY };
            EXPECT_EQ(g_Config.volume, read[0] ? 3 : 10);
            EXPECT_STREQ(g_PlayerName, read[1] ? "RUNNER" : "Player");
            EXPECT_EQ(g_ScoreSubmitMode, read[1] ? 2 : 0);
            EXPECT_EQ(g_HighScores[5][0].score, read[2] ? 777777 : 250000);

            for (int f = 0; f < 3; f++) {
                struct stat after;
                ASSERT_EQ(lstat(paths[f].c_str(), &after), 0) << paths[f];
                EXPECT_EQ(after.st_mode, before[f].st_mode) << paths[f];
                if (!special[f])
                    continue;
                EXPECT_EQ(after.st_ino, before[f].st_ino) << paths[f];
                if (kinds[f] == FOLDER)
                    continue;
                ASSERT_EQ(chmod(paths[f].c_str(), 0600), 0);
                EXPECT_TRUE(ReadTextFile(paths[f]) == contents[f]) << paths[f] << " changed";
            }
        }
    });
}

// A player file whose links end at a device, a FIFO or a socket is not read (/dev/zero would feed
// the readers forever, a FIFO would hold the start until a signal): one line at start, the
// defaults, and each save of the run says in one line that it is not a regular file; the link
// and the node it ends at stay as they were. The devices are the test's own, on a tmpfs of the
// child's private mount namespace, where it may make them; an alarm ends a start that hangs.
TEST(UserFolders, PlayerFilesThatAreNotRegularFilesAreNeitherReadNorReplaced)
{
    FreshStart("not_regular", "");
    enum Kind { FIFO, SOCKET, ZERO_DEVICE, NULL_DEVICE };
    const struct {
        const char* what;
        Kind kind;
        bool linked;
    } cases[] = {
        { "FIFOs in the files' places", FIFO, false },
        { "links to FIFOs", FIFO, true },
        { "links to sockets", SOCKET, true },
        { "links to a device that reads zeros", ZERO_DEVICE, true },
        { "links to a device that throws writes away", NULL_DEVICE, true },
    };
    bool devices = false;
    AsPlayer(
        [&](const std::string& folder) {
            alarm(30);
            if (!devices)
                printf("no devices of the test's own here: the device cases are left out\n");
            for (const auto& c : cases) {
                if (!devices && (c.kind == ZERO_DEVICE || c.kind == NULL_DEVICE))
                    continue;
                SCOPED_TRACE(c.what);
                const std::string home = std::to_string(&c - cases);
                setenv("XDG_DATA_HOME", (folder + "/" + home).c_str(), 1);
                SetUpUserFolders();
                const std::string paths[3] = { g_ConfigPath, std::string(g_SavesFolder) + "config2.txt",
                    g_HighScoresPath };
                ASSERT_EQ(mkdir(("store" + home).c_str(), 0755), 0);
                struct stat ends[3], links[3];
                for (int f = 0; f < 3; f++) {
                    ASSERT_EQ(remove(paths[f].c_str()), 0);
                    const std::string node = c.kind == ZERO_DEVICE ? folder + "/devices/zero"
                        : c.kind == NULL_DEVICE                    ? folder + "/devices/null"
                        : c.linked ? folder + "/store" + home + "/" + std::to_string(f)
                                   : paths[f];
                    const bool made = c.kind == FIFO ? MakeFifo(node) : c.kind == SOCKET ? MakeSocketFile(node) : true;
                    ASSERT_TRUE(made) << node;
                    ASSERT_TRUE(!c.linked || symlink(node.c_str(), paths[f].c_str()) == 0) << paths[f];
                    ASSERT_EQ(stat(paths[f].c_str(), &ends[f]), 0);
                    ASSERT_EQ(lstat(paths[f].c_str(), &links[f]), 0);
                }

                g_Config = GameConfig { 1, 1, 1, 1, 3, 0, 0, 0, 0 };
                g_PlayerName[0] = 0;
                g_ScoreSubmitMode = 2;
                const SaidLines said = StartAndExit();
                const std::string &atStart = said.atStart, &atExit = said.atExit;

                std::string expectedStart, expectedExit;
                const char* kind = c.kind == FIFO ? "a FIFO" : c.kind == SOCKET ? "a socket" : "a device";
                for (int f = 0; f < 3; f++)
                    expectedStart += paths[f] + ": " + kind + ", not a regular file; defaults used, it is left as it is\n";
                for (int f : { 0, 2, 1 }) // the order of the saves at exit
                    expectedExit += paths[f] + ": not saved: it is not a regular file\n";
                EXPECT_EQ(atStart, expectedStart);
                EXPECT_EQ(atExit, expectedExit);
                EXPECT_EQ(g_Config.volume, 3); // untouched: nothing was read
                EXPECT_STREQ(g_PlayerName, "Player");
                EXPECT_EQ(g_HighScores[5][0].score, 250000);
                for (int f = 0; f < 3; f++) {
                    struct stat end, link;
                    ASSERT_EQ(stat(paths[f].c_str(), &end), 0) << paths[f];
                    ASSERT_EQ(lstat(paths[f].c_str(), &link), 0) << paths[f];
                    EXPECT_EQ(end.st_ino, ends[f].st_ino) << paths[f];
                    EXPECT_EQ(end.st_mode, ends[f].st_mode) << paths[f];
                    EXPECT_EQ(end.st_rdev, ends[f].st_rdev) << paths[f];
                    EXPECT_EQ(link.st_ino, links[f].st_ino) << paths[f];
                    EXPECT_EQ(link.st_mode, links[f].st_mode) << paths[f];
                }
            }
            fflush(stdout);
        },
        [&](const std::string& folder) { devices = MakeDevicesInPrivateFolder(folder + "/devices"); });
}

// A player file of another user in the player's own saves folder (left by a run as root) is
// read, but no save replaces it, although the folder would let a rename put the player's file in
// its place: the first save of each in a run says in one line whose it is and what the player can
// do, the later saves of the run say nothing more, and the files keep owner and bytes.
TEST(UserFolders, AnotherUsersFilesInThePlayersFolderAreReadButNotReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's file needs root";
    FreshStart("others", "");
    const uid_t nobody = 65534;
    const std::string contents[3] = { "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 4\nLANGUE 0\n"
                                      "AFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n",
        "OWNER  \n1\n", std::string(sizeof g_HighScores, '\0') };
    const char* const names[3] = { "config.txt", "config2.txt", "highscores.dat" };
    AsPlayer(
        [&](const std::string& folder) {
            setenv("XDG_DATA_HOME", (folder + "/home").c_str(), 1);
            const std::string saves = folder + "/home/ruvex/saves/";
            struct stat before[3];
            for (int f = 0; f < 3; f++)
                ASSERT_EQ(stat((saves + names[f]).c_str(), &before[f]), 0);
            SetUpUserFolders();
            LoadCONFIG();
            LoadShortConfig();
            LoadHighScores();
            EXPECT_EQ(g_Config.volume, 4);
            EXPECT_STREQ(g_PlayerName, "OWNER");
            testing::internal::CaptureStderr();
            SaveAll();
            g_LevelSetIndex = 0;
            g_Score = 999999;
            InsertHighScore(); // saved at once
            SaveAll();
            std::string expected;
            for (int f : { 0, 2, 1 }) // the order of the saves at exit
                expected += saves + names[f] +
                    ": not saved: it belongs to root; remove it or give it back to nobody to save again\n";
            EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
            // The next run is told again, once.
            SetUpUserFolders();
            testing::internal::CaptureStderr();
            SaveAll();
            SaveAll();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << "the next run";
            for (int f = 0; f < 3; f++) {
                struct stat after;
                ASSERT_EQ(stat((saves + names[f]).c_str(), &after), 0);
                EXPECT_EQ(after.st_ino, before[f].st_ino) << names[f];
                EXPECT_EQ(after.st_uid, 0u) << names[f];
                EXPECT_TRUE(ReadTextFile(saves + names[f]) == contents[f]) << names[f] << " changed";
            }
        },
        [&](const std::string& folder) {
            const std::string saves = folder + "/home/ruvex/saves/";
            for (const std::string& made : { folder + "/home", folder + "/home/ruvex", saves }) {
                ASSERT_EQ(mkdir(made.c_str(), 0755), 0);
                ASSERT_EQ(chown(made.c_str(), nobody, nobody), 0);
            }
            for (int f = 0; f < 3; f++) {
                WriteTextFile(saves + names[f], contents[f]);
                ASSERT_EQ(chmod((saves + names[f]).c_str(), 0644), 0);
            }
        });
}

// A run as root with the player's data home (sudo keeping HOME) leaves the folders it makes and
// the files it saves there the player's: the player's next run reads them, and saves over them,
// without a word.
TEST(UserFolders, ARunAsRootLeavesThePlayersFilesThePlayers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a run as root needs root";
    FreshStart("root_run", "");
    const uid_t nobody = 65534;
    AsPlayer(
        [&](const std::string& folder) {
            const SaidLines said = StartAndExit();
            EXPECT_EQ(said.atStart + said.atExit, "");
            EXPECT_EQ(g_Config.volume, 7) << "the root run's settings were not read";
            EXPECT_EQ(g_HighScores[0][0].score, 999999);
            g_Config.volume = 2;
            testing::internal::CaptureStderr();
            SaveAll();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_NE(ReadTextFile(g_ConfigPath).find("VOLUME 2\n"), std::string::npos);
            const std::string base = folder + "/home/ruvex/";
            for (const std::string& made : { base, base + "saves", base + "data/personal 1", base + "captures",
                     std::string(g_ConfigPath), ShortConfigPath(), std::string(g_HighScoresPath) }) {
                struct stat status;
                ASSERT_EQ(stat(made.c_str(), &status), 0) << made;
                EXPECT_EQ(status.st_uid, nobody) << made;
                EXPECT_EQ(status.st_gid, nobody) << made;
            }
        },
        [&](const std::string& folder) {
            const std::string home = folder + "/home";
            ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
            ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            // The first run as root creates everything; its exit saves over what it created.
            StartAndExit();
            g_Config.volume = 7;
            g_LevelSetIndex = 0;
            g_Score = 999999;
            InsertHighScore();
            SaveAll();
        });
}

// A folder of the tree that cannot be created (no right to write where it goes) is said at start
// once, with why.
TEST(UserFolders, AFolderThatCannotBeCreatedIsSaidWithItsReason)
{
    FreshStart("no_folder", "");
    AsPlayer([](const std::string& folder) {
        const std::string home = folder + "/home";
        ASSERT_EQ(mkdir(home.c_str(), 0555), 0);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        testing::internal::CaptureStderr();
        SetUpUserFolders();
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line =
            home + "/ruvex: the folder cannot be created: " + strerror(EACCES) + "; nothing is saved in it\n";
        EXPECT_EQ(said.substr(0, line.size()), line) << said;
        EXPECT_EQ(said.find("cannot be created", line.size()), std::string::npos) << said;
    });
}

// A folder the player's files cannot be saved in is said once, for the folder, with why and
// which files of the run are not saved: not once for each save of the run, nor by the settings'
// reader that then finds nothing. The files whose saves land in it stay as they were; the others
// are saved.
TEST(UserFolders, AFolderThatRefusesSavesIsSaidOnceWithTheFilesItCosts)
{
    FreshStart("refusing", "");
    AsPlayer([](const std::string& folder) {
        const char* const names[] = { "config.txt", "config2.txt", "highscores.dat" };
        const struct {
            const char* what;
            // Prepares the data home; returns the one line a start and the saves at exit say.
            std::function<std::string(const std::string& home)> prepare;
            std::vector<int> kept; // the files that are not saved
        } cases[] = {
            { "a saves folder without write permission",
                [](const std::string&) {
                    SetUpUserFolders();
                    const std::string saves = std::string(g_SavesFolder, strlen(g_SavesFolder) - 1);
                    EXPECT_EQ(chmod(saves.c_str(), 0555), 0);
                    return saves + ": cannot write in it: " + strerror(EACCES) +
                        "; config.txt, config2.txt and highscores.dat are not saved in this run\n";
                },
                { 0, 1, 2 } },
            { "config.txt a link into a folder without write permission",
                [](const std::string& home) {
                    SetUpUserFolders();
                    const std::string locked = home + "/locked";
                    EXPECT_EQ(mkdir(locked.c_str(), 0755), 0);
                    EXPECT_EQ(rename(g_ConfigPath, (locked + "/settings").c_str()), 0);
                    EXPECT_EQ(symlink((locked + "/settings").c_str(), g_ConfigPath), 0);
                    EXPECT_EQ(chmod(locked.c_str(), 0555), 0);
                    return locked + ": cannot write in it: " + strerror(EACCES) +
                        "; config.txt is not saved in this run\n";
                },
                { 0 } },
            { "config.txt and the scores links into a folder that is gone",
                [](const std::string& home) {
                    SetUpUserFolders();
                    for (const char* path : { g_ConfigPath, g_HighScoresPath }) {
                        EXPECT_EQ(remove(path), 0);
                        EXPECT_EQ(symlink((home + "/gone/" + (path + strlen(g_SavesFolder))).c_str(), path), 0);
                    }
                    return home + "/gone: no such folder; config.txt and highscores.dat are not saved in this run\n";
                },
                { 0, 2 } },
            { "a data home in which the game's folder cannot be created",
                [](const std::string& home) {
                    EXPECT_EQ(chmod(home.c_str(), 0555), 0);
                    return home + "/ruvex: the folder cannot be created: " + strerror(EACCES) +
                        "; nothing is saved in it\n";
                },
                { 0, 1, 2 } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string home = folder + "/" + std::to_string(&c - cases);
            ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            const std::string line = c.prepare(home);
            std::string before[3];
            for (int f = 0; f < 3; f++)
                before[f] = ReadTextFile(home + "/ruvex/saves/" + names[f]);

            testing::internal::CaptureStderr();
            LoadAll();
            // Settings, name and scores other than those read, so a save shows.
            g_Config.volume = 6;
            snprintf(g_PlayerName, sizeof g_PlayerName, "CHANGED");
            g_HighScores[0][0].score += 1;
            SaveAll();
            SaveAll();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
            for (int f = 0; f < 3; f++) {
                const bool kept = std::find(c.kept.begin(), c.kept.end(), f) != c.kept.end();
                EXPECT_EQ(ReadTextFile(home + "/ruvex/saves/" + names[f]) == before[f], kept) << names[f];
            }
            chmod(home.c_str(), 0755); // for the removal of the player's folder
            chmod((home + "/ruvex/saves").c_str(), 0755);
            chmod((home + "/locked").c_str(), 0755);
        }
    });
}

// A config.txt the start cannot create (its link leads through a file, not a folder) is said
// by the start's save alone, naming the file and why: the reader that then finds nothing adds
// no line of its own.
TEST(UserFolders, ASettingsFileTheStartCannotCreateIsSaidOnce)
{
    FreshStart("uncreatable", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const std::string plain = Cwd() + "/plain";
    WriteTextFile(plain, "x");
    ASSERT_EQ(remove(g_ConfigPath), 0);
    ASSERT_EQ(symlink((plain + "/settings").c_str(), g_ConfigPath), 0);
    testing::internal::CaptureStderr();
    LoadAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(g_ConfigPath) + ": not saved (it links to " +
            plain + "/settings): " + strerror(ENOTDIR) + "\n");
}

// A full disk at a first run: each player file is said once, with why, though the start writes
// its defaults and the exit saves it twice over; a save that works again is quiet.
TEST(UserFolders, AFullDiskIsSaidOnceForEachFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a small disk is mounted for this, as root only";
    FreshStart("fulldisk", "");
    const std::string home = Cwd() + "/xdg";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs: " << strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount { home };
    ForgetUnreadablePlayerFiles();
    SetUpUserFolders();
    const std::string filler = home + "/filler";
    FILE* fill = fopen(filler.c_str(), "wb");
    ASSERT_NE(fill, nullptr);
    const std::vector<char> block(4096, 'x');
    while (fwrite(block.data(), 1, block.size(), fill) == block.size() && fflush(fill) == 0) {
    }
    fclose(fill);

    testing::internal::CaptureStderr();
    LoadAll();
    SaveAll();
    SaveAll();
    const std::string said = testing::internal::GetCapturedStderr();
    std::string expected;
    for (const std::string& path : { std::string(g_ConfigPath), ShortConfigPath(), std::string(g_HighScoresPath) }) {
        const std::string line = path + ": not saved: " + strerror(ENOSPC) + "\n";
        EXPECT_NE(said.find(line), std::string::npos) << said;
        expected += line;
    }
    EXPECT_EQ(said.size(), expected.size()) << "each said once: " << said;

    ASSERT_EQ(remove(filler.c_str()), 0);
    testing::internal::CaptureStderr();
    SaveAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(UserFolders, GamePathCases)
{
    struct Case {
        const char* ini;
        const char* expectedUnderStart; // null: the per-user default
        const char* said; // why the GamePath is not taken, in its one line
    };
    const Case cases[] = {
        { "", nullptr, nullptr },
        { "[Path]\nGamePath=/etc/ruvex\n", nullptr, "is not a relative folder" },
        { "[Path]\nGamePath=c:\\ZOV Games\\\n", nullptr, "names a drive" },
        { "[Path]\nGamePath=a/../../b\n", nullptr, "climbs out of the start folder" },
        { "[Path]\nGamePath=../../../../etc\n", nullptr, "climbs out of the start folder" },
        { "[Path]\nGamePath=a/../b\n", nullptr, "holds \"..\"" },
        { "[Path]\nGamePath=one/two\n", "one/two/", nullptr },
        { "[Path]\nGamePath=one\\\\two\\\n", "one/two/", nullptr },
    };
    int n = 0;
    for (const Case& c : cases) {
        FreshStart("case" + std::to_string(n++), c.ini);
        testing::internal::CaptureStderr();
        SetUpUserFolders();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said)
            EXPECT_NE(err.find(std::string("\" ") + c.said + "; using the default\n"), std::string::npos) << err;
        else
            EXPECT_EQ(err.find("GamePath"), std::string::npos) << err;
        const std::string expected = c.expectedUnderStart ? Cwd() + "/" + c.expectedUnderStart : Cwd() + "/xdg/ruvex/";
        EXPECT_EQ(std::string(g_SavesFolder), expected + "saves/") << c.ini;
        EXPECT_EQ(ReadTextFile(g_ConfigPath), DEFAULT_CONFIG) << c.ini;
        ASSERT_EQ(chdir(".."), 0);
    }

    const char* const startHome = getenv("HOME");
    const std::string home = startHome ? startHome : "/";
    // A SubDir that is no plain name falls back to its default; a relative XDG_DATA_HOME is ignored.
    FreshStart("subdir", "[Path]\nGamePath=g\nSubDir2=../../out\n");
    SetUpUserFolders();
    EXPECT_EQ(std::string(g_SavesFolder), Cwd() + "/g/saves/");
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", Cwd().c_str(), 1);
    char fallback[1024];
    DefaultGamePath(fallback, sizeof fallback);
    EXPECT_EQ(std::string(fallback), Cwd() + "/.local/share/ruvex/");
    // With neither, the start folder holds the files, and a line says where.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    testing::internal::CaptureStderr();
    DefaultGamePath(fallback, sizeof fallback);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(fallback), "./.local/share/ruvex/");
    EXPECT_EQ(err, "neither XDG_DATA_HOME nor HOME names a folder; the player's files go to ./.local/share/ruvex/ "
                   "under the start folder\n");
    setenv("HOME", home.c_str(), 1);
}

// A long data home: the game's names under it are built whole (a kilobyte and more), and one
// too long for them is said in one line at start, with nothing read or saved, under it or in
// any folder a cut name would reach.
TEST(UserFolders, ALongDataHomeGetsWholeNamesOrNone)
{
    const struct {
        size_t length; // of the data home, about
        bool fits;
    } cases[] = { { 1001, true }, { 1010, true }, { 4090, false } };
    for (const auto& c : cases) {
        FreshStart("long_home_" + std::to_string(c.length), "");
        std::string home = Cwd();
        while (home.size() + 1 < c.length) {
            const size_t part = std::min<size_t>(200, c.length - home.size() - 1);
            home += '/';
            home.append(part, 'h');
        }
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        const std::string before = FolderContents(Cwd());
        const SaidLines said = StartAndExit();
        const std::string saves = home + "/ruvex/saves/";
        if (c.fits) {
            EXPECT_EQ(said.atStart + said.atExit, "") << c.length;
            EXPECT_EQ(std::string(g_ConfigPath), saves + "config.txt") << c.length;
            EXPECT_EQ(std::string(g_HighScoresPath), saves + "highscores.dat") << c.length;
            EXPECT_EQ(ReadTextFile(saves + "config.txt"), DEFAULT_CONFIG) << c.length;
            EXPECT_EQ(ReadTextFile(saves + "highscores.dat").size(), sizeof g_HighScores) << c.length;
        } else {
            EXPECT_EQ(said.atStart, home + "/ruvex/: the path is too long for the game's files (at most 4095 bytes with "
                                           "their names); nothing is read from it or saved in it in this run\n");
            EXPECT_EQ(said.atExit, "");
            EXPECT_EQ(FolderContents(Cwd()), before) << "something was made under the start folder";
        }
        ASSERT_EQ(chdir(".."), 0);
    }
}

TEST(UserFolders, SettingsComeBackAfterARestart)
{
    FreshStart("restart", "[Path]\nGamePath=u\n");
    LoadAll();
    g_Config = GameConfig { 3, 0, 0, 1, 4, 1, 1, 1, 7 };
    snprintf(g_PlayerName, sizeof g_PlayerName, "Ada Lovelace");
    g_ScoreSubmitMode = 2;
    SaveCONFIG();
    SaveShortConfig();
    EXPECT_EQ(ReadTextFile(g_ConfigPath), "RESOLUTION 3\nCARTESON 0\nSOUND 0\nMUSIC 1\nVOLUME 4\nLANGUE 1\n"
                                          "AFFICHAGE3D 0\nCOLLISION 1\nTEKNO 7\n");

    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    g_ScoreSubmitMode = 0;
    LoadAll();
    EXPECT_EQ(g_Config.resolution, 3);
    EXPECT_EQ(g_Config.soundCard, 0);
    EXPECT_EQ(g_Config.volume, 4);
    EXPECT_EQ(g_Config.language, 1);
    EXPECT_EQ(g_Config.flatDisplay, 1);
    EXPECT_EQ(g_Config.collision, 1);
    EXPECT_EQ(g_Config.tekno, 7);
    EXPECT_STREQ(g_PlayerName, "Ada"); // the name is read up to the blank
    EXPECT_EQ(g_ScoreSubmitMode, 2);
}

// config.txt as the game writes it for these values, in the file's order.
std::string ConfigText(const std::array<int, CONFIG_SETTING_COUNT>& v)
{
    const char* const keys[CONFIG_SETTING_COUNT] = { "RESOLUTION", "CARTESON", "SOUND", "MUSIC", "VOLUME", "LANGUE",
        "AFFICHAGE3D", "COLLISION", "TEKNO" };
    std::string text;
    for (int i = 0; i < CONFIG_SETTING_COUNT; i++)
        text += std::string(keys[i]) + " " + std::to_string(v[i]) + "\n";
    return text;
}

// Loads config.txt from the text over the settings of `before`; returns the stderr lines.
long LoadConfigText(const std::string& text, const GameConfig& before)
{
    g_Config = before;
    WriteTextFile(g_ConfigPath, text);
    testing::internal::CaptureStderr();
    LoadCONFIG();
    const std::string err = testing::internal::GetCapturedStderr();
    return std::count(err.begin(), err.end(), '\n');
}

// Settings other than the defaults, so that a kept value, a default and a value left as it was
// differ: RESOLUTION 4, CARTESON 0, SOUND 0, MUSIC 0, VOLUME 3, LANGUE 1, flat, COLLISION 1, TEKNO 5.
const GameConfig BEFORE = { 4, 0, 0, 0, 3, 1, 1, 1, 5 };

// Each line is read by its key (a file naming no setting, by place). A whole number is kept as the
// game reads it and written back so,
// but VOLUME is clamped and a switch other than 0 or 1 is taken as 1. A line without a whole number gives its
// setting's default. Every bad, unknown or repeated line costs one stderr line, the missing keys
// one more, and the good lines are kept.
TEST(UserFolders, ConfigValuesKeptAsTheGameReadsThem)
{
    FreshStart("values", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    struct Case {
        std::string text;
        std::array<int, CONFIG_SETTING_COUNT> saved; // config.txt as written back, in the file's order
        int lines;
    };
    const Case cases[] = {
        // Whole numbers outside the values the options screen gives are the game's to read.
        { ConfigText({ 999, 2, 2, -1, 4, -4, 0, 0, 7 }), { 999, 2, 2, -1, 4, -4, 0, 0, 7 }, 0 },
        { ConfigText({ -2147483647 - 1, 2147483647, 0, 1, 10, 2147483647, 0, 0, -9 }),
            { -2147483647 - 1, 2147483647, 0, 1, 10, 2147483647, 0, 0, -9 }, 0 },
        // The switches take any value but 0 as 1, and say so.
        { ConfigText({ 1, 1, 1, 1, 10, 0, 2, -1, 0 }), { 1, 1, 1, 1, 10, 0, 1, 1, 0 }, 2 },
        { ConfigText({ 1, 1, 1, 1, 10, 0, -1, 2147483647, 0 }), { 1, 1, 1, 1, 10, 0, 1, 1, 0 }, 2 },
        { ConfigText({ 1, 1, 1, 1, 10, 0, 2147483647, 2, 0 }), { 1, 1, 1, 1, 10, 0, 1, 1, 0 }, 2 },
        // The volume is clamped.
        { "VOLUME -3\n", { 4, 0, 0, 0, 0, 1, 0, 1, 5 }, 2 },
        { "VOLUME 2147483647\n", { 4, 0, 0, 0, 10, 1, 0, 1, 5 }, 2 },
        // No whole number (or one too large for an int): the default, one line each.
        { "RESOLUTION x\nCARTESON 1.5\nSOUND\nMUSIC 0x1\nVOLUME 99999999999999999999\nLANGUE -\n"
          "AFFICHAGE3D one\nCOLLISION 1 1\nTEKNO 7 trailing\n",
            { 1, 1, 1, 1, 10, 0, 1, 0, 0 }, 9 },
        // Lines in another order, blanks, CR LF and lower case.
        { "LANGUE 0\r\n\n  volume   5 \r\nTEKNO 0\nCOLLISION 0\nAFFICHAGE3D 1\nMUSIC 1\nSOUND 1\nCARTESON 1\n"
          "RESOLUTION 1\n",
            { 1, 1, 1, 1, 5, 0, 1, 0, 0 }, 0 },
        // The first of a repeated key is kept.
        { "VOLUME 7\nVOLUME 4\nMUSIC 1\n", { 4, 0, 0, 1, 7, 1, 0, 1, 5 }, 2 },
        // Other key words throughout: read by place, keys not compared, up to the first value that
        // is not a whole number; what follows the nine pairs is not read.
        { "A 1 B 1 C 1 D 1 E 3 F 0 G 0 H 1 I 7", { 1, 1, 1, 1, 3, 0, 0, 1, 7 }, 0 },
        { "A 1\nB 1\nC 1\nD 1\nE 3\nF 0\nG 1\nH 0\nI 0\nJ 1\nK 2\n", { 1, 1, 1, 1, 3, 0, 1, 0, 0 }, 0 },
        { "A 2\nB 0\nC x\nD 1\n", { 2, 0, 0, 0, 3, 1, 0, 1, 5 }, 1 },
        // Beside a line that names a setting, other key words are left out, one line each and at
        // most ten lines besides the count of the rest.
        { "A 1\nB 1\nC 1\nD 1\nE 3\nF 0\nG 1\nH 0\nI 0\nJ 1\nK 2\nVOLUME 6\n", { 4, 0, 0, 0, 6, 1, 0, 1, 5 },
            11 },
        { "", { 4, 0, 0, 0, 3, 1, 0, 1, 5 }, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadConfigText(c.text, BEFORE), c.lines) << c.text;
        SaveCONFIG();
        EXPECT_EQ(ReadTextFile(g_ConfigPath), ConfigText(c.saved)) << c.text;
    }
    // A whole number too large is said as such, not as no number.
    for (const char* number : { "99999999999999999999", "-2147483649" }) {
        WriteTextFile(g_ConfigPath, std::string("MUSIC ") + number + "\n");
        testing::internal::CaptureStderr();
        LoadCONFIG();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string(g_ConfigPath) + ":1: MUSIC " + number +
                      " is beyond the range of a whole number (-2147483648 to 2147483647); using 1\n"),
            std::string::npos)
            << err;
    }
}

// A good line keeps its value whatever stands around it: a line longer than any read buffer, a
// run of NUL bytes (between lines or in place of a line feed), a UTF-8 byte-order mark, lines
// ended by carriage returns alone.
TEST(UserFolders, GoodConfigLinesSurviveDamageAroundThem)
{
    FreshStart("surroundings", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const std::string good = ConfigText({ 4, 0, 0, 0, 3, 1, 0, 1, 7 });
    const size_t fifth = good.find("VOLUME");
    const std::string head = good.substr(0, fifth), tail = good.substr(fifth);
    std::mt19937 random(7);
    std::string junk(5000, 0);
    for (char& c : junk) {
        do
            c = (char)(random() & 0xFF);
        while (c == '\n' || c == '\r' || c == 0);
    }
    std::string crOnly = good;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    const struct {
        std::string text;
        int lines;
    } cases[] = {
        { std::string(5000, 'x') + "\n" + good, 1 },
        { junk + "\n" + good, 1 },
        { head + std::string(20000, '#') + "\n" + tail, 1 },
        { head + std::string(1000, '\0') + tail, 0 },
        { head.substr(0, head.size() - 1) + std::string(3, '\0') + tail, 0 },
        { "\xEF\xBB\xBF" + good, 0 },
        { crOnly, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadConfigText(c.text, GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 }), c.lines) << c.text.size();
        SaveCONFIG();
        EXPECT_EQ(ReadTextFile(g_ConfigPath), good) << c.text.size() << " bytes: " << c.text.substr(0, 20);
    }
}

// A settings file far larger than the game writes (a sparse file of gigabytes) is read only as
// far as SETTINGS_FILE_LIMIT (config2.txt a MiB), so the start spends no time on it: one line says the file was cut,
// what its start holds is taken, and the next save writes that alone. Past the limit lie bytes
// a whole read would take up (a line the settings reader names, a mode for the player file).
TEST(UserFolders, HugeSettingsFilesAreReadOnlyAtTheirStart)
{
    FreshStart("huge", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const std::string settings = ConfigText({ 4, 0, 0, 0, 3, 1, 0, 1, 7 });
    const uintmax_t size = 10ull << 30;
    const struct {
        std::string path, start, tail, saved;
    } cases[] = {
        { g_ConfigPath, settings, "\nJUNK 1\n", settings },
        { ShortConfigPath(), "Bob\n", "\n2\n", "Bob\n1\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WriteTextFile(c.path, c.start);
        std::error_code error;
        std::filesystem::resize_file(c.path, size - c.tail.size(), error);
        if (error)
            GTEST_SKIP() << "no sparse file of " << size << " bytes here: " << error.message();
        FILE* file = fopen(c.path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        fputs(c.tail.c_str(), file);
        fclose(file);

        g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
        g_ScoreSubmitMode = 1;
        testing::internal::CaptureStderr();
        LoadCONFIG();
        LoadShortConfig();
        const size_t read = c.path == g_ConfigPath ? SETTINGS_FILE_LIMIT : 1 << 20;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            c.path + ": " + std::to_string(size) + " bytes, far more than the game writes; only the first " +
                std::to_string(read) + " are read, and the rest goes at the next save\n" +
                (c.path == g_ConfigPath
                        ? ""
                        : c.path + ": no submission mode in the first " + std::to_string(read) +
                            " bytes read; keeping 1\n"));
        SaveCONFIG();
        SaveShortConfig();
        EXPECT_EQ(ReadTextFile(c.path), c.saved);
    }
}

// config2.txt: the name is the first token of the first line, kept as far as the menu font draws
// it (the default name when nothing is left) and the name field holds it; the mode is the first
// token of a later line, and one other than 0, 1 or 2 becomes 0. Each change costs one stderr
// line.
TEST(UserFolders, PlayerFileNamesAndModes)
{
    FreshStart("player", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const std::string path = std::string(g_SavesFolder) + "config2.txt";
    const struct {
        std::string text;
        std::string name;
        int mode; // from 1
        int lines;
    } cases[] = {
        { "Bob\n2\n", "Bob", 2, 0 },
        // A whole number is kept as read (outside 0..2 it sends nothing, said once); its leading
        // digits are the number; no number keeps the mode.
        { "Bob\n2147483647\n", "Bob", 2147483647, 1 },
        { "Bob\n-5\n", "Bob", -5, 1 },
        { "Bob\n3\n", "Bob", 3, 1 },
        { "Bob\n0x\n", "Bob", 0, 0 },
        { "Bob\nnever\n", "Bob", 1, 1 },
        { "Bob\n99999999999\n", "Bob", 1, 1 },
        { "Bob\n", "Bob", 1, 1 }, // no mode: kept
        { "Ada Lovelace\n2\n", "Ada", 2, 0 },
        { "\n2\n", "", 2, 0 }, // a cleared name stays cleared
        { "Ren\xe9\n0\n", "Ren\xe9", 0, 0 },
        { std::string("Bob\0\0\n2\n", 9), "Bob", 2, 0 },
        { std::string(511, 'n') + "\n2\n", std::string(511, 'n'), 2, 0 },
        { std::string(512, 'n') + "\n2\n", std::string(511, 'n'), 2, 1 },
        { std::string(5000, 'n') + "\n2\n", std::string(511, 'n'), 2, 1 },
        // A byte-order mark is no part of the name.
        { "\xEF\xBB\xBF" "Bob\n2\n", "Bob", 2, 0 },
        { "\xEF\xBB\xBF" "\n2\n", "", 2, 0 },
        // Characters the menu font lacks: control bytes, '|', '\\', bytes it has no glyph for.
        { "B\x01o\x7f|\\b\xff\x85\n0\n", "Bob", 0, 1 },
        { "\x01\x02\x1b\x80|\n0\n", "Player", 0, 1 },
        { "", "Player", 1, 1 },
    };
    for (const auto& c : cases) {
        snprintf(g_PlayerName, sizeof g_PlayerName, "Before");
        g_ScoreSubmitMode = 1;
        WriteTextFile(path, c.text);
        testing::internal::CaptureStderr();
        LoadShortConfig();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(g_PlayerName), c.name) << c.text.substr(0, 20);
        EXPECT_EQ(g_ScoreSubmitMode, c.mode) << c.text.substr(0, 20);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.text.substr(0, 20) << "\n" << err;
    }

    // A name far past the settings files' usual limit is said at its length, and the mode after
    // it is read and saved back (before, a 200,000-byte name was said as 65,536 and mode 2 became 0).
    g_ScoreSubmitMode = 1;
    WriteTextFile(path, std::string(200000, 'n') + "\n2\n");
    testing::internal::CaptureStderr();
    LoadShortConfig();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": a player name of 200000 bytes; its first 511 kept\n");
    EXPECT_EQ(g_ScoreSubmitMode, 2);
    SaveShortConfig();
    EXPECT_EQ(ReadTextFile(path), std::string(511, 'n') + "\n2\n");

    // Random bytes: what comes back, and is saved back, is a name the menu font draws and a mode.
    std::mt19937 random(59);
    for (int round = 0; round < 50; round++) {
        std::string noise(1 + random() % 64, 0);
        for (char& c : noise)
            c = (char)(random() & 0xFF);
        WriteTextFile(path, noise);
        testing::internal::CaptureStderr();
        LoadShortConfig();
        testing::internal::GetCapturedStderr();
        SaveShortConfig();
        const std::string saved = ReadTextFile(path);
        const size_t lineEnd = saved.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        for (size_t i = 0; i < lineEnd; i++)
            EXPECT_TRUE(NameCharacterDrawable(saved[i])) << "round " << round << ": " << saved;
        std::string modeLine = "\n";
        modeLine += std::to_string(g_ScoreSubmitMode);
        modeLine += '\n';
        EXPECT_EQ(saved.substr(lineEnd), modeLine) << "round " << round;
    }
}

// The default name (menu text 58) keeps only the characters a typed name may hold, with one
// stderr line when some go, so a score entered under it is one the next start keeps.
// A file counts as there when it opens for reading; a FIFO is not waited on (nothing writes
// to it), and neither a folder nor a name that is not there counts.
TEST(UserFolders, FileExistsOnlyForFilesThatOpen)
{
    FreshStart("exists", "[Path]\nGamePath=u\n");
    WriteTextFile("plain.txt", "x");
    WriteTextFile("empty.txt", "");
    ASSERT_TRUE(MakeFifo("pipe"));
    mkdir("folder", 0755);
    const struct {
        const char* path;
        bool there;
    } cases[] = { { "plain.txt", true }, { "empty.txt", true }, { "missing.txt", false }, { "pipe", false },
        { "folder", false } };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path), c.there) << c.path;
}

TEST(UserFolders, DefaultNameHoldsOnlyNameCharacters)
{
    FreshStart("default_name", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const struct {
        std::string text; // menu text 58
        std::string name;
        int lines;
    } cases[] = {
        { "Player", "Player", 0 },
        { "Joueur Ren\xe9", "Joueur Ren\xe9", 0 },
        { "Pl|ay\x01" "er", "Player", 1 },
        { "\x85Player\xff", "Player", 1 },
        { "\x01\x02|", "", 1 },
    };
    for (const auto& c : cases) {
        std::string texts;
        for (int i = 0; i < 60; i++)
            texts += "\"" + (i == 58 ? c.text : "Item " + std::to_string(i)) + "\"\n";
        WriteTextFile("data/textes1.txt", texts + "\"END\"\n");
        ASSERT_EQ(LoadMenuTexts("data/textes1.txt"), 1);
        testing::internal::CaptureStderr();
        SetDefaultPlayerName();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(g_PlayerName), c.name) << c.text;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.text << "\n" << err;
        // A score entered under the name survives the next start.
        ResetHighScores();
        g_LevelSetIndex = 0;
        g_Score = 300000;
        ASSERT_EQ(InsertHighScore(), 0);
        memset(g_HighScores, 0, sizeof g_HighScores);
        testing::internal::CaptureStderr();
        LoadHighScores();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
        EXPECT_EQ(g_HighScores[0][0].score, 300000) << c.text;
    }
    ASSERT_EQ(LoadMenuTexts("data/textes0.txt"), 1);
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
    EXPECT_STREQ(g_HighScores[2][0].name, std::string(127, 'x').c_str());
    EXPECT_STREQ(g_PlayerName, "Keeper");
    EXPECT_EQ(ReadTextFile(g_ConfigPath), DEFAULT_CONFIG);
}

// Loads highscores.dat from the bytes over the default tables; returns the stderr lines (and
// gives their text in said).
long LoadScoreBytes(const std::string& bytes, std::string* said = nullptr)
{
    ResetHighScores();
    WriteTextFile(g_HighScoresPath, bytes);
    testing::internal::CaptureStderr();
    LoadHighScores();
    const std::string err = testing::internal::GetCapturedStderr();
    if (said != nullptr)
        *said = err;
    return std::count(err.begin(), err.end(), '\n');
}

std::string TableBytes(const HighScoreTable* tables, int count)
{
    return std::string((const char*)tables, sizeof(HighScoreTable) * (size_t)count);
}

// Tables of players' entries, best first: entry i of table t scores top - step * i - t and is
// named name(t, i); the bytes after each name's end are zeros.
void FillTables(HighScoreTable* tables, int top, int step, const std::function<std::string(int t, int i)>& name)
{
    memset(tables, 0, sizeof(HighScoreTable) * HIGH_SCORE_TABLES);
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
            tables[t][i].score = top - step * i - t;
            snprintf(tables[t][i].name, HIGH_SCORE_NAME_SIZE, "%s", name(t, i).c_str());
        }
    }
}

// A short file fills the tables with the whole entries it holds; an entry it ends inside keeps
// its default whole, as do the entries after it, with one stderr line. Of a longer file the
// tables are read whole, and one line says the rest goes at the next save.
TEST(HighScores, ShortFilesFillTheTablesWithWholeEntries)
{
    FreshStart("short", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    HighScoreTable tables[HIGH_SCORE_TABLES];
    FillTables(tables, 1000000, 100000,
        [](int t, int i) {
            char name[16];
            snprintf(name, sizeof name, "T%dP%d", t, i);
            return std::string(name);
        });
    const std::string file = TableBytes(tables, HIGH_SCORE_TABLES);
    const size_t entry = sizeof(HighScoreEntry);
    // Inside the first entry's score, inside a name, on an entry's end, inside a later table,
    // one byte short, whole, a byte and a table longer.
    for (const size_t size : { (size_t)1, (size_t)4, (size_t)131, entry, 2 * entry + 6, 13 * entry + 70,
             file.size() - 1, file.size(), file.size() + 1, file.size() + sizeof(HighScoreTable) }) {
        const std::string bytes = size <= file.size() ? file.substr(0, size) : file + file.substr(0, size - file.size());
        EXPECT_EQ(LoadScoreBytes(bytes), size == file.size() ? 0 : 1) << size;
        for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
            for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
                HighScoreEntry expected = tables[t][i];
                if ((size_t)(t * HIGH_SCORE_ENTRIES + i + 1) * entry > size)
                    SetDefaultHighScore(&expected, i);
                EXPECT_EQ(g_HighScores[t][i].score, expected.score) << size << ": table " << t << " entry " << i;
                EXPECT_STREQ(g_HighScores[t][i].name, expected.name) << size << ": table " << t << " entry " << i;
            }
        }
    }
    // A whole entry below the defaults after it: only what the file holds is judged, so the
    // file's entry stays first with its one line and no copy of the file, and the entries the
    // file lacks stand no higher than it.
    tables[0][0].score = 999;
    EXPECT_EQ(LoadScoreBytes(TableBytes(tables, 1).substr(0, entry)), 1);
    EXPECT_EQ(g_HighScores[0][0].score, 999);
    EXPECT_STREQ(g_HighScores[0][0].name, "T0P0");
    EXPECT_EQ(g_HighScores[0][1].score, 999);
    EXPECT_STREQ(g_HighScores[0][1].name, "Z.O.V.");
    for (const auto& found : std::filesystem::directory_iterator(g_SavesFolder))
        EXPECT_EQ(found.path().filename().string().find(".damaged-"), std::string::npos) << found.path();
}

// An entry the game cannot have written is left out of its table, the intact entries keep their
// order, and the places left at the bottom take default entries no higher than the one above;
// one stderr line for the file. The forms the game does write are kept as they are.
TEST(HighScores, EntriesTheGameCannotHaveWrittenAreLeftOut)
{
    FreshStart("damaged_scores", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    // Good tables besides: each a player's table, best first.
    HighScoreTable tables[HIGH_SCORE_TABLES];
    FillTables(tables, 900000, 50000, [](int, int i) {
        char name[16];
        snprintf(name, sizeof name, "P%d", i);
        return std::string(name);
    });
    using Damage = void (*)(HighScoreTable& table);
    const struct {
        const char* what;
        Damage damage;
        std::vector<int> leftOut; // the entries of table 3 that go
        const char* why = ""; // said for the first of them
    } cases[] = {
        { "a negative score", [](HighScoreTable& t) { t[9].score = -5; }, { 9 }, "a negative score" },
        { "a score above the one before",
            [](HighScoreTable& t) {
                t[4].score = 133770535;
                strcpy(t[4].name, "9f");
            },
            { 4 } },
        { "scores rising",
            [](HighScoreTable& t) {
                for (int i = 0; i < HIGH_SCORE_ENTRIES; i++)
                    t[i].score = 25000 * (i + 1);
            },
            { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, "a score above the one before" },
        // One score out of place costs that entry alone, wherever it is.
        { "the top score lowered", [](HighScoreTable& t) { t[0].score = 48; }, { 0 }, "a score below the one after" },
        { "a middle score lowered", [](HighScoreTable& t) { t[4].score = 1; }, { 4 }, "a score below the one after" },
        { "a middle score raised", [](HighScoreTable& t) { t[6].score = t[1].score; }, { 6 },
            "a score above the one before" },
        // The scan of a name without its end would run on into the next entry's score, here
        // the bytes "AA" and a zero: a name the font draws.
        { "no end to a name before drawable score bytes",
            [](HighScoreTable& t) {
                memset(t[6].name, 'A', HIGH_SCORE_NAME_SIZE);
                t[6].score = 20000;
                t[7].score = 0x4141;
                t[8].score = 16000;
                t[9].score = 15000;
            },
            { 6 }, "a name without its end" },
        { "a control byte", [](HighScoreTable& t) { strcpy(t[2].name, "A\x01" "B"); }, { 2 } },
        { "a '|'", [](HighScoreTable& t) { strcpy(t[0].name, "A|B"); }, { 0 } },
        { "a byte with no glyph", [](HighScoreTable& t) { strcpy(t[2].name, "A\x85" "B"); }, { 2 } },
        { "a y with diaeresis", [](HighScoreTable& t) { strcpy(t[8].name, "\xff"); }, { 8 } },
        { "no end to a name", [](HighScoreTable& t) { memset(t[6].name, 'A', HIGH_SCORE_NAME_SIZE); }, { 6 } },
        { "two faults",
            [](HighScoreTable& t) {
                t[3].score = -1;
                strcpy(t[7].name, "\x02");
            },
            { 3, 7 } },
        { "equal scores", [](HighScoreTable& t) { t[3].score = t[2].score; }, {} },
        { "the highest score", [](HighScoreTable& t) { t[0].score = 2147483647; }, {} },
        { "Latin-1, blanks and 127 characters",
            [](HighScoreTable& t) {
                strcpy(t[1].name, "Ren\xe9 Z.");
                snprintf(t[2].name, HIGH_SCORE_NAME_SIZE, "%s", std::string(127, 'W').c_str());
            },
            {} },
        { "nothing but zeros", [](HighScoreTable& t) { memset(t, 0, sizeof(HighScoreTable)); }, {} },
    };
    for (const auto& c : cases) {
        HighScoreTable written[HIGH_SCORE_TABLES];
        memcpy(written, tables, sizeof written);
        c.damage(written[2]);
        std::string said;
        EXPECT_EQ(LoadScoreBytes(TableBytes(written, HIGH_SCORE_TABLES), &said), c.leftOut.empty() ? 0 : 1) << c.what;
        if (!c.leftOut.empty()) {
            const std::string first = "(table 3 entry " + std::to_string(c.leftOut[0] + 1) + ": " + c.why;
            EXPECT_NE(said.find(first), std::string::npos) << c.what << ": " << said;
        }
        HighScoreTable expected[HIGH_SCORE_TABLES];
        memcpy(expected, written, sizeof expected);
        int rank = 0;
        for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
            if (std::find(c.leftOut.begin(), c.leftOut.end(), i) == c.leftOut.end())
                expected[2][rank++] = written[2][i];
        }
        for (; rank < HIGH_SCORE_ENTRIES; rank++) {
            SetDefaultHighScore(&expected[2][rank], rank);
            expected[2][rank].score = std::min(expected[2][rank].score, expected[2][rank - 1].score);
        }
        EXPECT_EQ(memcmp(g_HighScores, expected, sizeof expected), 0) << c.what;
    }

    // Files of random bytes show only tables the game could have written.
    std::mt19937 random(54);
    for (int round = 0; round < 20; round++) {
        std::string noise(sizeof g_HighScores, 0);
        for (char& c : noise)
            c = (char)(random() & 0xFF);
        EXPECT_EQ(LoadScoreBytes(noise), 1);
        for (const HighScoreTable& table : g_HighScores) {
            for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
                EXPECT_GE(table[i].score, 0);
                if (i > 0) {
                    EXPECT_LE(table[i].score, table[i - 1].score) << "round " << round;
                }
                for (const char* p = table[i].name; *p; p++)
                    EXPECT_TRUE(NameCharacterDrawable(*p)) << table[i].name;
            }
        }
    }
}

// A start and an exit on a score file with one damaged entry: the line at start names the copy
// of the file as read, the saved tables hold every intact entry in its order, and the copy holds
// the bytes the start read. The next run reads the saved file without a word and keeps no copy
// again. When no copy can be kept (a folder in its place), the file is not saved over.
TEST(HighScores, ADamagedEntryCostsOnlyThatEntryAndTheFileAsReadIsKept)
{
    FreshStart("damaged_entry", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    HighScoreTable tables[HIGH_SCORE_TABLES];
    FillTables(tables, 990000, 10000, [](int, int i) { return i == 0 ? "ALICE" : "PLAYER" + std::to_string(i); });
    strcpy(tables[0][5].name, "BAD\x01");
    const std::string file = TableBytes(tables, HIGH_SCORE_TABLES);
    const std::string copy = std::string(g_HighScoresPath) + ".damaged-" +
        [&] {
            char hex[9];
            snprintf(hex, sizeof hex, "%08x", ~Crc32Register((const uint8_t*)file.data(), file.size()));
            return std::string(hex);
        }();

    // No copy can be kept: said, and the file stays as it is.
    WriteTextFile(g_HighScoresPath, file);
    ASSERT_EQ(mkdir(copy.c_str(), 0755), 0);
    SaidLines said = StartAndExit();
    EXPECT_NE(said.atStart.find("no copy of the file could be kept"), std::string::npos) << said.atStart;
    EXPECT_TRUE(ReadTextFile(g_HighScoresPath) == file) << "saved over with no copy kept";
    ASSERT_EQ(rmdir(copy.c_str()), 0);

    said = StartAndExit();
    EXPECT_EQ(said.atStart, std::string(g_HighScoresPath) +
            ": 1 entry the game cannot have written left out (table 1 entry 6: a name the menu font cannot draw); "
            "the file as read is kept as " + copy + "\n");
    EXPECT_EQ(said.atExit, "");
    EXPECT_TRUE(ReadTextFile(copy) == file) << "the copy is not the file as read";
    HighScoreTable saved[HIGH_SCORE_TABLES];
    const std::string savedBytes = ReadTextFile(g_HighScoresPath);
    ASSERT_EQ(savedBytes.size(), sizeof saved);
    memcpy(saved, savedBytes.data(), sizeof saved);
    EXPECT_STREQ(saved[0][0].name, "ALICE");
    EXPECT_EQ(saved[0][0].score, 990000);
    for (int i = 1; i < HIGH_SCORE_ENTRIES - 1; i++) {
        const int from = i < 5 ? i : i + 1;
        EXPECT_STREQ(saved[0][i].name, tables[0][from].name) << i;
        EXPECT_EQ(saved[0][i].score, tables[0][from].score) << i;
    }
    EXPECT_STREQ(saved[0][9].name, "Z.O.V.");
    EXPECT_EQ(saved[0][9].score, 25000);
    EXPECT_EQ(memcmp(saved[1], tables[1], sizeof(HighScoreTable) * (HIGH_SCORE_TABLES - 1)), 0);

    // The same damaged bytes at a later start: the copy already there is the one kept, not
    // written again.
    struct stat kept, keptAgain;
    ASSERT_EQ(stat(copy.c_str(), &kept), 0);
    WriteTextFile(g_HighScoresPath, file);
    said = StartAndExit();
    EXPECT_NE(said.atStart.find("the file as read is kept as " + copy), std::string::npos) << said.atStart;
    ASSERT_EQ(stat(copy.c_str(), &keptAgain), 0);
    EXPECT_EQ(keptAgain.st_ino, kept.st_ino) << "the copy was written again";

    said = StartAndExit();
    EXPECT_EQ(said.atStart + said.atExit, "");
    size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(g_SavesFolder))
        copies += entry.path().filename().string().find(".damaged-") != std::string::npos ? 1 : 0;
    EXPECT_EQ(copies, 1u);
}

// Two games on one data home: B starts, A saves a new best and a tenth place and ends, then B
// inserts its own score and exits. The file keeps both games' entries, each table the best ten
// of both in order, and B's rank counts A's entry. A reset of the tables in B stays a reset.
TEST(HighScores, TwoGamesOnOneDataHomeLoseNoScore)
{
    FreshStart("two_games", "[Path]\nGamePath=u\n");
    LoadAll(); // game B; the first run wrote the default tables
    HighScoreTable fromA[HIGH_SCORE_TABLES];
    memcpy(fromA, g_HighScores, sizeof fromA);
    memmove(&fromA[0][1], &fromA[0][0], sizeof(HighScoreEntry) * (HIGH_SCORE_ENTRIES - 1));
    fromA[0][0].score = 300000;
    snprintf(fromA[0][0].name, HIGH_SCORE_NAME_SIZE, "ALICE");
    fromA[4][9].score = 30000;
    snprintf(fromA[4][9].name, HIGH_SCORE_NAME_SIZE, "ANN");
    WriteTextFile(g_HighScoresPath, TableBytes(fromA, HIGH_SCORE_TABLES));

    snprintf(g_PlayerName, sizeof g_PlayerName, "BOB");
    g_LevelSetIndex = 0;
    g_Score = 240000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(InsertHighScore(), 2);
    SaveAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    HighScoreTable expected[HIGH_SCORE_TABLES];
    memcpy(expected, fromA, sizeof expected);
    memmove(&expected[0][3], &expected[0][2], sizeof(HighScoreEntry) * (HIGH_SCORE_ENTRIES - 3));
    expected[0][2] = HighScoreEntry {};
    expected[0][2].score = 240000;
    snprintf(expected[0][2].name, HIGH_SCORE_NAME_SIZE, "BOB");
    EXPECT_TRUE(ReadTextFile(g_HighScoresPath) == TableBytes(expected, HIGH_SCORE_TABLES));
    EXPECT_EQ(memcmp(g_HighScores, expected, sizeof expected), 0) << "the tables shown lack A's entries";

    ResetHighScores();
    HighScoreTable defaults[HIGH_SCORE_TABLES];
    memcpy(defaults, g_HighScores, sizeof defaults);
    SaveHighScores();
    EXPECT_TRUE(ReadTextFile(g_HighScoresPath) == TableBytes(defaults, HIGH_SCORE_TABLES)) << "the reset was undone";
}

using ScoreEntries = std::vector<std::pair<std::string, int>>;

// The default tables with the entries put into the first, each below the scores at or above its
// own, as the game inserts them; the file's bytes.
std::string DefaultScoresWith(const ScoreEntries& added)
{
    HighScoreTable tables[HIGH_SCORE_TABLES];
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        for (int i = 0; i < HIGH_SCORE_ENTRIES; i++)
            SetDefaultHighScore(&tables[t][i], i);
    }
    std::vector<HighScoreEntry> first(tables[0], tables[0] + HIGH_SCORE_ENTRIES);
    for (const auto& [name, score] : added) {
        HighScoreEntry entry {};
        entry.score = score;
        snprintf(entry.name, HIGH_SCORE_NAME_SIZE, "%s", name.c_str());
        first.insert(std::find_if(first.begin(), first.end(), [&](const HighScoreEntry& e) { return e.score < entry.score; }),
            entry);
    }
    std::copy_n(first.begin(), HIGH_SCORE_ENTRIES, tables[0]);
    return TableBytes(tables, HIGH_SCORE_TABLES);
}

// The first entries of the first table, as the bytes hold them.
ScoreEntries FirstEntries(const std::string& bytes, int count)
{
    ScoreEntries entries;
    for (int i = 0; i < count && bytes.size() >= (size_t)(i + 1) * sizeof(HighScoreEntry); i++) {
        HighScoreEntry entry;
        memcpy(&entry, bytes.data() + (size_t)i * sizeof entry, sizeof entry);
        entries.push_back({ std::string(entry.name, strnlen(entry.name, sizeof entry.name)), entry.score });
    }
    return entries;
}

// Another game on the same data home saves its tables while this one runs; this one's exit save
// keeps what the other saved, not only an insertion's save. An entry gained from the other goes
// below an equal score this game had already (as an insertion goes below an equal score), and an
// entry the other saved once more than the file held when this game last knew it is there as
// often as the other saved it.
TEST(HighScores, EverySaveKeepsWhatAnotherGameSaved)
{
    const struct {
        const char* what;
        ScoreEntries atStart;  // the file as this game starts
        const char* inserted;  // this game's own score of 240,000, or none
        ScoreEntries other;    // what the other game's file holds beyond the defaults
        ScoreEntries saved;    // the first entries of the file after this game's exit
    } cases[] = {
        { "a new best of the other game", {}, nullptr, { { "ALICE", 300000 } },
            { { "ALICE", 300000 }, { "Z.O.V.", 250000 }, { "Z.O.V.", 225000 }, { "Z.O.V.", 200000 } } },
        { "an equal score of each game", {}, "BOB", { { "ANN", 240000 } },
            { { "Z.O.V.", 250000 }, { "BOB", 240000 }, { "ANN", 240000 }, { "Z.O.V.", 225000 } } },
        { "the same entry once more", { { "ANN", 240000 } }, nullptr, { { "ANN", 240000 }, { "ANN", 240000 } },
            { { "Z.O.V.", 250000 }, { "ANN", 240000 }, { "ANN", 240000 }, { "Z.O.V.", 225000 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshStart(std::string("other_game_") + std::to_string(&c - cases), "[Path]\nGamePath=u\n");
        LoadAll(); // the first run writes the default tables
        WriteTextFile(g_HighScoresPath, DefaultScoresWith(c.atStart));
        ResetHighScores();
        LoadHighScores();
        if (c.inserted != nullptr) {
            snprintf(g_PlayerName, sizeof g_PlayerName, "%s", c.inserted);
            g_LevelSetIndex = 0;
            g_Score = 240000;
            ASSERT_EQ(InsertHighScore(), 1);
        }
        WriteTextFile(g_HighScoresPath, DefaultScoresWith(c.other));
        testing::internal::CaptureStderr();
        SaveAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::string file = ReadTextFile(g_HighScoresPath);
        EXPECT_EQ(FirstEntries(file, 4), c.saved);
        EXPECT_TRUE(file == TableBytes(g_HighScores, HIGH_SCORE_TABLES)) << "the tables shown are those saved";
    }
}

// A run as root with a data home of the player's: links the player planted there to root's files
// and folders are not followed. Root's files stay as they were, nothing is made among them, and
// no line prints anything of them.
TEST(UserFolders, ARunAsRootFollowsNoLinkOfThePlayersIntoRootsFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a run as root needs root";
    FreshStart("root_links", "");
    const uid_t nobody = 65534;
    HighScoreTable damaged[HIGH_SCORE_TABLES];
    FillTables(damaged, 900000, 10000, [](int, int) { return std::string("P"); });
    damaged[0][0].score = -1;
    const std::string damagedBytes = TableBytes(damaged, HIGH_SCORE_TABLES);
    char crc[16];
    snprintf(crc, sizeof crc, "%08x", ~Crc32Register((const uint8_t*)damagedBytes.data(), damagedBytes.size()));
    using Plant = void (*)(const std::string& saves, const std::string& roots, const std::string& crc);
    const struct {
        const char* what;
        Plant plant;
    } layouts[] = {
        { "links to root's files",
            [](const std::string& saves, const std::string& roots, const std::string& crc) {
                ASSERT_EQ(mkdir(saves.c_str(), 0755), 0);
                ASSERT_EQ(chown(saves.c_str(), 65534, 65534), 0);
                ASSERT_EQ(symlink((roots + "/one").c_str(), (saves + "/config.txt").c_str()), 0);
                ASSERT_EQ(symlink((roots + "/two").c_str(), (saves + "/config2.txt").c_str()), 0);
                ASSERT_EQ(symlink((roots + "/planted").c_str(), (saves + "/highscores.dat.damaged-" + crc).c_str()), 0);
            } },
        { "the saves folder a link to root's",
            [](const std::string& saves, const std::string& roots, const std::string&) {
                ASSERT_EQ(symlink(roots.c_str(), saves.c_str()), 0);
            } },
    };
    for (const auto& layout : layouts) {
        char made[] = "/tmp/ruvex-root-links-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        const std::string base = made, home = base + "/home", roots = base + "/roots";
        ASSERT_EQ(chmod(base.c_str(), 0755), 0);
        for (const std::string& folder : { home, home + "/ruvex" }) {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
        }
        ASSERT_EQ(mkdir(roots.c_str(), 0700), 0);
        WriteTextFile(roots + "/one", "SECRET_ONE 1\n");
        WriteTextFile(roots + "/two", "SECRET_TWO\n1\n");
        for (const char* name : { "/one", "/two" })
            ASSERT_EQ(chmod((roots + name).c_str(), 0640), 0);
        layout.plant(home + "/ruvex/saves", roots, crc);
        if (layout.plant == layouts[0].plant) {
            WriteTextFile(home + "/ruvex/saves/highscores.dat", damagedBytes);
            ASSERT_EQ(chown((home + "/ruvex/saves/highscores.dat").c_str(), nobody, nobody), 0);
        }
        const std::string before = FolderContents(roots);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        const SaidLines said = StartAndExit();
        g_LevelSetIndex = 0;
        g_Score = 999999;
        testing::internal::CaptureStderr();
        InsertHighScore();
        const std::string afterInsert = testing::internal::GetCapturedStderr();
        const std::string all = said.atStart + said.atExit + afterInsert;
        EXPECT_EQ(FolderContents(roots), before) << layout.what << "\n" << all;
        EXPECT_EQ(all.find("SECRET"), std::string::npos) << layout.what << "\n" << all;
        EXPECT_NE(all, "") << layout.what << ": nothing said of the refused links";
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
}

struct StaleFile {
    std::string path;
    bool removed; // by the start
};

// Writes the files, dated back an hour, and a young temporary of an ended process; checks which
// a start removes (never the young one).
void ExpectStartRemoves(const std::vector<StaleFile>& files, const std::string& young)
{
    for (const auto& file : files) {
        WriteTextFile(file.path, "x");
        AgeFile(file.path);
    }
    WriteTextFile(young, "x");
    SetUpUserFolders();
    EXPECT_EQ(access(young.c_str(), F_OK), 0) << "a young temporary was removed";
    for (const auto& file : files)
        EXPECT_EQ(access(file.path.c_str(), F_OK) != 0, file.removed) << file.path;
}

// Temporary files of saves left beside the player's files by a process that has ended are
// removed at start once they are old; a young one (a save in another PID namespace or on another
// machine sharing the folder looks ended too), one of a running process, and every other file,
// stay, and so do the unmarked names of earlier versions, which a player's dated copy may bear.
TEST(UserFolders, StartRemovesTemporariesOfKilledSaves)
{
    FreshStart("stale", "[Path]\nGamePath=u\n");
    SetUpUserFolders();
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    const std::string dead = ".ruvex-" + std::to_string(ended) + "-1.tmp";
    const std::string live = ".ruvex-" + std::to_string(getpid()) + "-1.tmp";
    const std::string unmarked = "." + std::to_string(ended) + "-1.tmp";
    RUVEX_GCC_FALSE_POSITIVE_END
    const std::string saves = g_SavesFolder, sprites = Cwd() + "/data/scripts/";
    ExpectStartRemoves(
        {
            { saves + "config.txt" + unmarked, false },
            { std::string(g_PersonalFolders[0]) + "old.niv" + unmarked, false },
            { saves + "highscores.dat.2023-12.tmp", false },
            { std::string(g_PersonalFolders[1]) + "castle.niv.2023-12.tmp", false },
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
        },
        saves + "config.txt.ruvex-" + std::to_string(ended) + "-2.tmp");

    // Player files that are links (kept in a dotfiles folder) are saved beside the file each
    // link ends at: the old temporaries of those files go too, and the links stay links. That
    // folder is the player's, not the game's: only the game's marked names go there, never a
    // dated file of the player's own that looks like an earlier unmarked one.
    const std::string dotfiles = Cwd() + "/dotfiles/";
    ASSERT_EQ(mkdir(dotfiles.c_str(), 0755), 0);
    for (const char* name : { "settings", "player", "scores", "middle" })
        WriteTextFile(dotfiles + name, "x");
    const struct {
        const char* name;
        std::string target;
    } links[] = {
        { "config.txt", dotfiles + "settings" },
        { "config2.txt", "../../dotfiles/middle" }, // a chain: middle leads on to player
        { "highscores.dat", dotfiles + "scores" },
    };
    for (const auto& link : links) {
        remove((saves + link.name).c_str());
        ASSERT_EQ(symlink(link.target.c_str(), (saves + link.name).c_str()), 0) << link.name;
    }
    remove((dotfiles + "middle").c_str());
    ASSERT_EQ(symlink("player", (dotfiles + "middle").c_str()), 0);
    ExpectStartRemoves(
        {
            { dotfiles + "settings" + dead, true },
            { dotfiles + "player" + dead, true },
            { dotfiles + "scores" + dead, true },
            { dotfiles + "middle" + dead, false }, // no save ends at a link
            { dotfiles + "notes" + dead, false },
            { dotfiles + "settings" + live, false },
            { dotfiles + "scores" + unmarked, false },
            { dotfiles + "scores.2023-12.tmp", false },
            { dotfiles + "scores.20231201-1.tmp", false },
        },
        dotfiles + "settings.ruvex-" + std::to_string(ended) + "-2.tmp");
    for (const auto& link : links) {
        struct stat status;
        ASSERT_EQ(lstat((saves + link.name).c_str(), &status), 0) << link.name;
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << link.name;
    }
    EXPECT_EQ(ReadTextFile(dotfiles + "settings"), "x") << "not a first run through the link";

    // Another user's file there stays, even of the marked form (root gives one to nobody).
    if (geteuid() == 0) {
        const std::string others = dotfiles + "scores.ruvex-" + std::to_string(ended) + "-3.tmp";
        WriteTextFile(others, "x");
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
        AgeFile(others);
        SetUpUserFolders();
        EXPECT_EQ(access(others.c_str(), F_OK), 0) << "another user's file was removed";
    }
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
    // A start an hour later removes the temporary files the killed saves left.
    for (const SaveKind& kind : g_SaveKinds)
        AgeTemporaries(kind);
    SetUpUserFolders();
    for (const SaveKind& kind : g_SaveKinds)
        EXPECT_EQ(LeftTemporaries(kind), 0) << kind.name;
}

// A save that fails says so in one line naming the file, and the file stays as it was: whether
// nothing can be created beside it (its folder replaced by a plain file) or the rename over it
// fails (the file replaced by a folder, as when another process's cleanup took the temporary).
// Once a save of the file has worked, the same failure is said again.
TEST(SavedFiles, AFailedSaveIsSaidInOneLineNamingTheFile)
{
    FreshStart("failing", "[Path]\nGamePath=u\n");
    PrepareSaveKinds();
    for (const bool folderIsAFile : { true, false }) {
        for (const SaveKind& kind : g_SaveKinds) {
            for (const int version : { 1, 0 }) {
                const std::string path = kind.path(), before = ReadWholeFile(path);
                const std::string moved = folderIsAFile ? path.substr(0, path.find_last_of('/')) : path;
                ASSERT_EQ(rename(moved.c_str(), (moved + ".kept").c_str()), 0) << moved;
                if (folderIsAFile)
                    WriteTextFile(moved, "x");
                else
                    ASSERT_EQ(mkdir(moved.c_str(), 0755), 0);

                testing::internal::CaptureStderr();
                kind.save(version);
                const std::string said = testing::internal::GetCapturedStderr();
                const std::string where = std::string(kind.name) + (version == 0 ? " after a save that worked" : "");
                EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << where << ": " << said;
                EXPECT_EQ(said.find(path), 0u) << where << ": " << said;
                const std::string reason = strerror(folderIsAFile ? ENOTDIR : EISDIR);
                EXPECT_NE(said.find(": not saved: " + reason + "\n"), std::string::npos) << where << ": " << said;

                ASSERT_EQ(remove(moved.c_str()), 0);
                ASSERT_EQ(rename((moved + ".kept").c_str(), moved.c_str()), 0);
                EXPECT_EQ(ReadWholeFile(path), before) << where;
                EXPECT_EQ(LeftTemporaries(kind), 0) << where;
                // A save that works, quietly.
                testing::internal::CaptureStderr();
                kind.save(version);
                EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << where;
            }
        }
    }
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
