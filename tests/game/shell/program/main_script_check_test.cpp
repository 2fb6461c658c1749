// A main script whose counts later steps divide by stops start-up with one line.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "game/shell/program/game_main.h"
#include "game/shell/program/main_script_check.h"
#include "game/shell/window/main_window.h"
#include "platform/window.h"
#include "shell_fixtures.h"

namespace {

std::string MainScript(int backdrops)
{
    return "FONDS\n{\n\tNBRE=" + std::to_string(backdrops) + "\n\tFICHIER=\"data/scripts/fonds/fond\"\n}\n";
}

const char* const ONE_TILE = "FOND\n{\n\tNBRE=1\n\tTEXTURE:0\n\t{\n\t\tFICHIER=\"data/t.png\"\n\t}\n}\n";

TEST(MainScriptCheck, CountsThatWouldDivideByZeroAreRefused)
{
    EnterNewFolder("mainscript");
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
        WriteTextFile("data/scripts/scriptprincipal.txt", MainScript(c.backdrops));
        remove("data/scripts/fonds/fond12.txt");
        if (c.menuBackdrop)
            WriteTextFile("data/scripts/fonds/fond12.txt", c.menuBackdrop);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CheckMainScriptCounts(), c.usable) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.usable ? 0 : 1) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

TEST(MainScriptCheck, StopsStartUp)
{
    EnterNewFolder("badscript");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteTextFile("data/scripts/scriptprincipal.txt", MainScript(1));
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameStartup(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = err.find("scriptprincipal.txt"); at != std::string::npos; at = err.find("scriptprincipal.txt", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u) << err;
}

} // namespace
