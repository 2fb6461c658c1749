#include "game/shell/config_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_config.h"
#include "game/menu_texts.h"
#include "game/shell/user_folders.h"
#include "platform/saved_file.h"

char g_PlayerName[PLAYER_NAME_SIZE];
int g_ScoreSubmitMode = 0;

static const int CONFIG_TEXT_LIMIT = 4096;

static std::string ShortConfigPath()
{
    return std::string(g_SavesFolder) + "config2.txt";
}

// Reads the whole of a small text file; false when it cannot be opened.
static bool ReadSmallText(const char* path, char* out, int size)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    const size_t n = fread(out, 1, (size_t)size - 1, file);
    out[n] = 0;
    fclose(file);
    return true;
}

int ParseConfigText(const char* text, GameConfig* config)
{
    int values[9];
    const char* p = text;
    for (int i = 0; i < 9; i++) {
        char key[64];
        int used = 0;
        if (sscanf(p, " %63s%n", key, &used) != 1)
            return 0;
        p += used;
        if (sscanf(p, " %d%n", &values[i], &used) != 1)
            return 0;
        p += used;
    }
    config->resolution = values[0];
    config->soundCard = values[1];
    config->sound = values[2];
    config->music = values[3];
    config->volume = values[4];
    config->language = values[5];
    config->flatDisplay = values[6] == 0 ? 1 : 0;
    config->collision = values[7] != 0 ? 1 : 0;
    config->tekno = values[8];
    return 1;
}

int FormatConfigText(char* out, int size)
{
    return snprintf(out, size,
        "RESOLUTION %d\nCARTESON %d\nSOUND %d\nMUSIC %d\nVOLUME %d\nLANGUE %d\nAFFICHAGE3D %d\nCOLLISION %d\nTEKNO %d\n",
        g_Config.resolution, g_Config.soundCard, g_Config.sound, g_Config.music, g_Config.volume, g_Config.language,
        g_Config.flatDisplay ? 0 : 1, g_Config.collision ? 1 : 0, g_Config.tekno);
}

void LoadCONFIG()
{
    char text[CONFIG_TEXT_LIMIT];
    if (!ReadSmallText(g_ConfigPath, text, sizeof(text))) {
        fprintf(stderr, "korvane/LoadCONFIG()fopen(%s) failed!\n", g_ConfigPath);
        return;
    }
    GameConfig read = g_Config;
    if (!ParseConfigText(text, &read)) {
        fprintf(stderr, "%s: damaged settings file; keeping the current settings\n", g_ConfigPath);
        return;
    }
    g_Config = read;
}

static bool SaveText(const char* path, const char* text)
{
    SavedFile save;
    FILE* file = SavedFileBegin(&save, path);
    if (!file)
        return false;
    fputs(text, file);
    return SavedFileCommit(&save) == 1;
}

void SaveCONFIG()
{
    char text[CONFIG_TEXT_LIMIT];
    FormatConfigText(text, sizeof(text));
    SaveText(g_ConfigPath, text);
}

void SetDefaultPlayerName()
{
    snprintf(g_PlayerName, sizeof(g_PlayerName), "%s", MenuText(58));
}

void LoadShortConfig()
{
    char text[CONFIG_TEXT_LIMIT];
    const std::string path = ShortConfigPath();
    if (!ReadSmallText(path.c_str(), text, sizeof(text))) {
        SetDefaultPlayerName();
        return;
    }
    char name[PLAYER_NAME_SIZE];
    char mode[64];
    int got = sscanf(text, " %511s %63s", name, mode);
    // The mode is on the line after the name, so a name saved with a blank does not hide it.
    const char* lineEnd = strchr(text, '\n');
    if (got >= 1 && lineEnd && sscanf(lineEnd + 1, " %63s", mode) == 1)
        got = 2;
    if (got < 1) {
        fprintf(stderr, "%s: no player name; using the default\n", path.c_str());
        SetDefaultPlayerName();
        return;
    }
    snprintf(g_PlayerName, sizeof(g_PlayerName), "%s", name);
    int value = 0;
    if (got < 2 || sscanf(mode, "%d", &value) != 1) {
        fprintf(stderr, "%s: no submission mode; keeping %d\n", path.c_str(), g_ScoreSubmitMode);
        return;
    }
    g_ScoreSubmitMode = value;
}

void SaveShortConfig()
{
    std::string text = std::string(g_PlayerName) + "\n" + std::to_string(g_ScoreSubmitMode) + "\n";
    if (!SaveText(ShortConfigPath().c_str(), text.c_str()))
        fprintf(stderr, "SaveShortConfig() was failed\n");
}
