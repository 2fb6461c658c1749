// The saved files of the player: the same bytes read as config.txt, config2.txt and
// highscores.dat; every setting stays in its range, every name terminated and every score entry
// printable with a score of at least 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_temp_file.h"
#include "game/level/game_config.h"
#include "game/shell/config_files.h"
#include "game/shell/high_scores.h"
#include "game/shell/user_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        const std::string folder = FuzzTempPath("");
        snprintf(g_SavesFolder, sizeof g_SavesFolder, "%s", folder.c_str());
        snprintf(g_ConfigPath, sizeof g_ConfigPath, "%sfuzz_shell_config.txt", g_SavesFolder);
        snprintf(g_HighScoresPath, sizeof g_HighScoresPath, "%sfuzz_shell_scores.dat", g_SavesFolder);
        ready = true;
    }
    if (!WriteFuzzFile(g_ConfigPath, data, size) || !WriteFuzzFile(std::string(g_SavesFolder) + "config2.txt", data, size) ||
        !WriteFuzzFile(g_HighScoresPath, data, size))
        return 0;
    LoadCONFIG();
    const GameConfig& c = g_Config;
    if (c.resolution < 0 || c.resolution > 9 || (c.soundCard | c.sound | c.music | c.flatDisplay | c.collision | c.tekno) > 1 ||
        (c.soundCard | c.sound | c.music | c.tekno) < 0 || c.volume < 0 || c.volume > 10 || c.language < 0)
        abort();
    LoadShortConfig();
    if (strlen(g_PlayerName) >= PLAYER_NAME_SIZE)
        abort();
    ResetHighScores();
    LoadHighScores();
    for (const HighScoreTable& table : g_HighScores) {
        for (const HighScoreEntry& entry : table) {
            if (strlen(entry.name) >= HIGH_SCORE_NAME_SIZE || entry.score < 0)
                abort();
            for (const char* p = entry.name; *p; p++) {
                if ((unsigned char)*p < 0x20 || ((unsigned char)*p >= 0x7F && (unsigned char)*p < 0xA0))
                    abort();
            }
        }
    }
    return 0;
}
