// The saved files of the player: the same bytes read as config.txt, config2.txt and
// highscores.dat. The volume stays in 0..10, the two switches 0 or 1; the player name is
// terminated and drawable; every score table is one the game could
// have written (names terminated and drawable, scores of at least 0, best first).
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_temp_file.h"
#include "game/level/game_config.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/name_characters.h"
#include "game/shell/files/user_folders.h"
#include "platform/saved_file.h"

namespace {

bool DrawableName(const char* name, size_t size)
{
    const size_t length = strnlen(name, size);
    if (length == size)
        return false;
    for (size_t i = 0; i < length; i++) {
        if (!NameCharacterDrawable(name[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        // A folder of its own, where the copies of damaged score files are looked for.
        const std::string folder = FuzzTempPath("fuzz_shell_config/");
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        snprintf(g_SavesFolder, sizeof g_SavesFolder, "%s", folder.c_str());
        snprintf(g_ConfigPath, sizeof g_ConfigPath, "%sfuzz_shell_config.txt", g_SavesFolder);
        snprintf(g_HighScoresPath, sizeof g_HighScoresPath, "%sfuzz_shell_scores.dat", g_SavesFolder);
        // The copies of damaged score files are remade at will: no syncs.
        SetSavedFileSync(0);
        ready = true;
    }
    if (!WriteFuzzFile(g_ConfigPath, data, size) || !WriteFuzzFile(std::string(g_SavesFolder) + "config2.txt", data, size) ||
        !WriteFuzzFile(g_HighScoresPath, data, size))
        return 0;
    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    LoadCONFIG();
    const GameConfig& c = g_Config;
    if (c.volume < 0 || c.volume > 10 || c.flatDisplay > 1 || c.collision > 1)
        abort();
    g_ScoreSubmitMode = 0;
    LoadShortConfig();
    if (!DrawableName(g_PlayerName, sizeof g_PlayerName))
        abort();
    ResetHighScores();
    LoadHighScores();
    // A damaged file leaves a copy of itself beside it, named by its bytes: gone before the next.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(g_SavesFolder, ignored)) {
        if (entry.path().filename().string().rfind("fuzz_shell_scores.dat.damaged-", 0) == 0)
            std::filesystem::remove(entry.path(), ignored);
    }
    for (const HighScoreTable& table : g_HighScores) {
        for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
            if (!DrawableName(table[i].name, HIGH_SCORE_NAME_SIZE) || table[i].score < 0 ||
                (i > 0 && table[i].score > table[i - 1].score))
                abort();
        }
    }
    return 0;
}
