// A main script whose counts later steps divide by, or that names no stage a new game could
// play, stops start-up with one line.
#include <algorithm>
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
// level set without a level file.
TEST(MainScriptCheck, AMainScriptWithoutItsStagesIsRefused)
{
    EnterNewFolder("stages");
    const std::string whole = ReadTextFile(std::string(RUVEX_SOURCE_DIR) + "/" + MAIN_SCRIPT);
    const size_t levelSets = whole.find("DOSSIERS"), firstSet = whole.find("DOSSIER1=\"niveaux\"");
    ASSERT_NE(levelSets, std::string::npos);
    ASSERT_NE(firstSet, std::string::npos);
    enum LevelSet { MISSING, EMPTY, NO_LEVEL_FILE, ONE_LEVEL };
    struct Case {
        const char* what;
        size_t size; // of the data set's main script kept; npos: no main script
        LevelSet levelSet; // data/niveaux/
        int usable;
        const char* message;
    };
    const Case cases[] = {
        { "whole", whole.size(), ONE_LEVEL, 1, "" },
        { "missing", std::string::npos, ONE_LEVEL, 0, "the main script is missing" },
        { "empty", 0, ONE_LEVEL, 0, "FONDS NBRE is 0" },
        { "cut in its borders", 197, ONE_LEVEL, 0, "DOSSIERS names no level set (DOSSIER1)" },
        { "cut before its level sets", levelSets, ONE_LEVEL, 0, "DOSSIERS names no level set (DOSSIER1)" },
        { "cut in its level set's name", firstSet + 13, ONE_LEVEL, 0, "DOSSIERS names no level set (DOSSIER1)" },
        { "whole without its level set", whole.size(), MISSING, 0, "the level set data/niveaux/ (DOSSIER1) is not there" },
        { "whole with an empty level set", whole.size(), EMPTY, 0,
            "the level set data/niveaux/ (DOSSIER1) holds no level file (*.niv)" },
        { "whole with a level set of other entries", whole.size(), NO_LEVEL_FILE, 0,
            "the level set data/niveaux/ (DOSSIER1) holds no level file (*.niv)" },
    };
    for (const Case& c : cases) {
        WriteMainScript();
        remove(MAIN_SCRIPT);
        if (c.size != std::string::npos)
            WriteTextFile(MAIN_SCRIPT, whole.substr(0, c.size));
        remove("data/niveaux/unplayed.niv");
        remove("data/niveaux/readme.txt");
        rmdir("data/niveaux/folder.niv");
        rmdir("data/niveaux");
        if (c.levelSet != MISSING)
            mkdir("data/niveaux", 0755);
        if (c.levelSet == NO_LEVEL_FILE) {
            WriteTextFile("data/niveaux/readme.txt", "");
            mkdir("data/niveaux/folder.niv", 0755);
        }
        // In upper case, as a set copied from elsewhere may name it.
        if (c.levelSet == ONE_LEVEL)
            WriteTextFile("data/niveaux/NIVEAU0.NIV", "");
        ExpectCheck(c.usable, c.message, c.what);
        remove("data/niveaux/NIVEAU0.NIV");
    }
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
