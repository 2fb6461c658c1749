// The readers of the player's and the game's text files over a UTF-8 byte-order mark.
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_config.h"
#include "game/level/menu_texts.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/sprite_scripts.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/window/text_tables.h"
#include "platform/ini_files.h"
#include "shell_fixtures.h"

namespace {

// U+FEFF in UTF-8. It holds no NUL byte, so this C string can be put in front of a case's text
// whole.
const char* const BOM = "\xEF\xBB\xBF";

// Building a std::string from a null pointer is undefined, so a missing text becomes a word that
// the comparison can show.
std::string Shown(const char* text)
{
    return text != nullptr ? text : "(none)";
}

// Every reader gives from a file that begins with a byte-order mark what it gives from the same
// file without one, and says nothing more about it.
TEST(TextReaders, ByteOrderMarkIsLeftOut)
{
    EnterNewFolder("marks");
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=u\n");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    // This comes before the user folders are set up because the default player name is taken from
    // the menu texts.
    ASSERT_EQ(LoadMenuTexts("data/textes0.txt"), 1);
    SetUpUserFolders();
    // The saves folder and g_ConfigPath are filled in by SetUpUserFolders, so the paths in the
    // table can be built only after it.
    const std::string config2 = std::string(g_SavesFolder) + "config2.txt";
    // Each reader leaves its result in different globals or buffers; `read` boils that down to one
    // string, so a single loop can compare them all.
    const struct {
        const char* what;
        std::string path;
        std::string text;
        std::function<std::string()> read;
    } cases[] = {
        { "config.txt", g_ConfigPath, "VOLUME 3\n",
            [] {
                // Without this reset, a marked file whose VOLUME line was missed would still show
                // the 3 left by the plain read.
                g_Config.volume = 10;
                LoadCONFIG();
                return std::to_string(g_Config.volume);
            } },
        { "config2.txt", config2, "Bob\n2\n",
            [] {
                LoadShortConfig();
                return std::string(g_PlayerName) + " " + std::to_string(g_ScoreSubmitMode);
            } },
        { "languages.txt", "data/scripts/languages.txt", "2 Fr En\n",
            [] {
                LoadLanguageList();
                return std::to_string(g_LanguageCount) + " " + g_LanguageNames[0];
            } },
        { "menu texts", "data/textes1.txt", "\"Jouer\"\n\"END\"\n",
            [] {
                LoadMenuTexts("data/textes1.txt");
                return std::to_string(g_MenuTextCount) + " " + Shown(MenuText(0));
            } },
        { "help texts", "data/aide1.txt", "**PLAY\nEND\n",
            [] {
                LoadHelpTexts("data/aide1.txt");
                return std::to_string(g_HelpTextCount) + " " + Shown(g_HelpTexts[0]);
            } },
        { "gamename.ini", "data/gamename.ini", "[Name]\nGameName=Rx\n",
            [] {
                char name[64];
                // A mark taken as part of "[Name]" would hide the section, and the fallback "none"
                // would come back instead of "Rx".
                GetPrivateProfileStringA("Name", "GameName", "none", name, sizeof name, "data/gamename.ini");
                return std::string(name);
            } },
        { "sprite script", "data/scripts/sprites.txt",
            "DEFSPRITE\n{\nTEXTURE=\"a.png\"\nBOX:1\n{\nDEF=(1,2),(3,4)\n}\n}\n",
            [] {
                // The script defines box 1, counted from 0, so the array needs two places.
                SpriteBox boxes[2];
                char picture[64] = "none";
                ReadSpriteScript("data/scripts/sprites.txt", boxes, 2, picture, sizeof picture);
                return std::string(picture) + " " + std::to_string(boxes[1].x1);
            } },
    };
    for (const auto& c : cases) {
        // Both versions go to the same path in turn, so messages that name the file can be
        // compared word for word.
        WriteTextFile(c.path, c.text);
        testing::internal::CaptureStderr();
        const std::string plain = c.read();
        const std::string plainErr = testing::internal::GetCapturedStderr();
        WriteTextFile(c.path, BOM + c.text);
        testing::internal::CaptureStderr();
        const std::string marked = c.read();
        const std::string markedErr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(marked, plain) << c.what;
        EXPECT_EQ(markedErr, plainErr) << c.what;
        // A text that is nothing but the mark reads as an empty one.
        WriteTextFile(c.path, "");
        testing::internal::CaptureStderr();
        const std::string empty = c.read();
        // Googletest allows one stderr capture at a time, so this one is ended even though its
        // text is not compared.
        testing::internal::GetCapturedStderr();
        WriteTextFile(c.path, BOM);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.read(), empty) << c.what;
        testing::internal::GetCapturedStderr();
    }
    // The readers fill globals that other tests in the same process share; from here on they are
    // emptied or set back, with the menu texts reloaded from textes0.txt because the menu case
    // replaced them.
    FreeHelpTexts();
    g_LanguageCount = 0;
    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    ASSERT_EQ(LoadMenuTexts("data/textes0.txt"), 1);
}

} // namespace
