// A main script whose counts later steps divide by, or that names no stage a new game could
// play, stops start-up with one line.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/shell/program/game_main.h"
#include "game/shell/program/main_script_check.h"
#include "game/shell/window/main_window.h"
#include "platform/window.h"
#include "shell_fixtures.h"

namespace {

const char* const MAIN_SCRIPT = "data/scripts/scriptprincipal.txt";

std::string MainScript(int backdrops)
{
    return "FONDS\n{\n\tNBRE=" + std::to_string(backdrops) +
        "\n\tFICHIER=\"data/scripts/fonds/fond\"\n}\nDOSSIERS\n{\n\tDOSSIER1=\"niveaux\"\n}\n";
}

const char* const ONE_TILE = "FOND\n{\n\tNBRE=1\n\tTEXTURE:0\n\t{\n\t\tFICHIER=\"data/t.png\"\n\t}\n}\n";

// The check's verdict with the one line it refuses with, and none when it accepts. A file that
// ends inside a block is said to be cut short first, by the reader.
void ExpectCheck(int usable, const std::string& message, const std::string& what)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckMainScript(), usable) << what;
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string cut = "; it may be cut short\n";
    const size_t notice = said.find(cut);
    const std::string err = notice == std::string::npos ? said : said.substr(notice + cut.size());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), usable ? 0 : 1) << what << ": " << said;
    EXPECT_EQ(err.rfind(usable ? "" : std::string(MAIN_SCRIPT) + ": ", 0), 0u) << what << ": " << said;
    EXPECT_NE(err.find(message), std::string::npos) << what << ": " << said;
}

TEST(MainScriptCheck, CountsThatWouldDivideByZeroAreRefused)
{
    EnterNewFolder("mainscript");
    WriteMainScript();
    struct Case {
        const char* what;
        int backdrops;
        const char* menuBackdrop; // null: no data/scripts/fonds/fond12.txt
        int usable;
        const char* message;
    };
    const Case cases[] = {
        { "one backdrop", 1, ONE_TILE, 0, "FONDS NBRE is 1" },
        { "no backdrop count", 0, ONE_TILE, 0, "FONDS NBRE is 0" },
        { "menu backdrop missing", 3, nullptr, 0, "names no tile" },
        { "menu backdrop without tiles", 3, "FOND\n{\n\tNBRE=0\n}\n", 0, "names no tile" },
        { "usable", 2, ONE_TILE, 1, "" },
    };
    for (const Case& c : cases) {
        WriteTextFile(MAIN_SCRIPT, MainScript(c.backdrops));
        remove("data/scripts/fonds/fond12.txt");
        if (c.menuBackdrop)
            WriteTextFile("data/scripts/fonds/fond12.txt", c.menuBackdrop);
        ExpectCheck(c.usable, c.message, c.what);
    }
}

// The data set's own main script, missing or cut before the level set it names, leaves a new game
// no stage to play: every one would be passed over and the game would open on its end. So does a
// level set without the file its first stage loads, whatever other level files it holds.
TEST(MainScriptCheck, AMainScriptWithoutItsStagesIsRefused)
{
    EnterNewFolder("stages");
    const std::string whole = ReadTextFile(std::string(RUVEX_SOURCE_DIR) + "/" + MAIN_SCRIPT);
    const size_t levelSets = whole.find("DOSSIERS"), firstSet = whole.find("DOSSIER1=\"niveaux\"");
    ASSERT_NE(levelSets, std::string::npos);
    ASSERT_NE(firstSet, std::string::npos);
    struct Case {
        const char* what;
        size_t size; // of the data set's main script kept; npos: no main script
        // What data/niveaux is: null for nothing, "" for an empty folder, "file" for a plain file,
        // else the entries of the folder, blank-separated (a trailing '/' makes a folder).
        const char* levelSet;
        int usable;
        const char* message;
    };
    const char* const FIRST_STAGE = "NIVEAU1.NIV"; // in upper case, as a set copied from elsewhere may name it
    const Case cases[] = {
        { "whole", whole.size(), FIRST_STAGE, 1, "" },
        { "whole, first stage under its other name", whole.size(), "level1.niv", 1, "" },
        { "missing", std::string::npos, FIRST_STAGE, 0, "the main script is missing" },
        { "empty", 0, FIRST_STAGE, 0, "FONDS NBRE is 0" },
        { "cut in its borders", 197, FIRST_STAGE, 0, "DOSSIERS names no level set (DOSSIER1)" },
        { "cut before its level sets", levelSets, FIRST_STAGE, 0, "DOSSIERS names no level set (DOSSIER1)" },
        { "cut in its level set's name", firstSet + 13, FIRST_STAGE, 0, "DOSSIERS names no level set (DOSSIER1)" },
        { "whole without its level set", whole.size(), nullptr, 0, "the level set data/niveaux/ (DOSSIER1) is not there" },
        { "whole with a file for its level set", whole.size(), "file", 0,
            "the level set data/niveaux/ (DOSSIER1) is a file, not a folder" },
        { "whole with an empty level set", whole.size(), "", 0,
            "the level set data/niveaux/ (DOSSIER1) holds no niveau1.niv, the first stage's level file" },
        // Before, any *.niv passed: a new game then opened on its end screen.
        { "whole with other level files only", whole.size(), "x.niv niveau0.niv niveau2.niv readme.txt", 0,
            "the level set data/niveaux/ (DOSSIER1) holds no niveau1.niv" },
        // Before, only the first *.niv entry was looked at: a folder named so hid the level file.
        { "whole with a folder before its first stage", whole.size(), "a.niv/ niveau1.niv", 1, "" },
        { "whole with a folder for its first stage", whole.size(), "niveau1.niv/ niveau2.niv", 0,
            "the first stage's level file data/niveaux/niveau1.niv: a folder, not a file" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system("rm -rf data/niveaux"), 0);
        WriteMainScript();
        remove(MAIN_SCRIPT);
        if (c.size != std::string::npos)
            WriteTextFile(MAIN_SCRIPT, whole.substr(0, c.size));
        ASSERT_EQ(system("rm -rf data/niveaux"), 0);
        if (c.levelSet != nullptr && std::string(c.levelSet) == "file") {
            WriteTextFile("data/niveaux", "");
        } else if (c.levelSet != nullptr) {
            mkdir("data/niveaux", 0755);
            std::string entries = c.levelSet;
            for (size_t at = 0; at < entries.size();) {
                size_t end = entries.find(' ', at);
                if (end == std::string::npos)
                    end = entries.size();
                const std::string entry = entries.substr(at, end - at);
                if (entry.back() == '/')
                    mkdir(("data/niveaux/" + entry).c_str(), 0755);
                else
                    WriteTextFile("data/niveaux/" + entry, "");
                at = end + 1;
            }
        }
        ExpectCheck(c.usable, c.message, c.what);
    }
}

// A level set or menu backdrop the player may not read is said once, with that reason, not as
// missing or as naming no tile.
TEST(MainScriptCheck, UnreadableFilesAreSaidOnceWithTheirReason)
{
    AsPlayer([](const std::string&) {
        WriteMainScript();
        ASSERT_EQ(chmod("data/niveaux", 0), 0);
        ExpectCheck(0, "the level set data/niveaux/ (DOSSIER1) cannot be read: Permission denied", "mode 000");
        ASSERT_EQ(chmod("data/niveaux", 0755), 0);

        ASSERT_EQ(chmod("data/scripts/fonds/fond12.txt", 0), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CheckMainScript(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "data/scripts/fonds/fond12.txt: Permission denied; not read\n");
    });
}

TEST(MainScriptCheck, StopsStartUp)
{
    EnterNewFolder("badscript");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    for (const bool missing : { false, true }) {
        remove(MAIN_SCRIPT);
        if (!missing)
            WriteTextFile(MAIN_SCRIPT, MainScript(1));
        testing::internal::CaptureStderr();
        EXPECT_EQ(GameStartup(), 0) << missing;
        const std::string err = testing::internal::GetCapturedStderr();
        size_t lines = 0;
        for (size_t at = err.find("scriptprincipal.txt"); at != std::string::npos;
             at = err.find("scriptprincipal.txt", at + 1))
            lines++;
        EXPECT_EQ(lines, 1u) << err;
    }
}

} // namespace
