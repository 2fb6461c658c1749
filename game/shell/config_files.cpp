#include "game/shell/config_files.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/level/game_config.h"
#include "game/level/menu_texts.h"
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

namespace {

// One line of config.txt: its key, the values taken as they are, and what a bad value becomes:
// clamped into the range, or the default.
struct ConfigSetting {
    const char* key;
    int low;
    int high;
    bool clamp;
    int fallback; // as written in the file
};

// In the order the file is written. RESOLUTION is only kept and written back: a small mode
// number. LANGUE is checked against the language list once that is read.
const ConfigSetting CONFIG_SETTINGS[CONFIG_SETTING_COUNT] = {
    { "RESOLUTION", 0, 9, false, 1 },
    { "CARTESON", 0, 1, false, 1 },
    { "SOUND", 0, 1, false, 1 },
    { "MUSIC", 0, 1, false, 1 },
    { "VOLUME", 0, 10, true, 10 },
    { "LANGUE", 0, INT_MAX, false, 0 },
    { "AFFICHAGE3D", 0, 1, false, 1 },
    { "COLLISION", 0, 1, false, 0 },
    { "TEKNO", 0, 1, false, 0 },
};

// Lines about one file beyond this many are only counted.
const int CONFIG_MESSAGE_LIMIT = 10;

// The settings as the file writes them, and back.
void ToFileValues(const GameConfig& config, int values[CONFIG_SETTING_COUNT])
{
    const int v[CONFIG_SETTING_COUNT] = { config.resolution, config.soundCard, config.sound, config.music,
        config.volume, config.language, config.flatDisplay ? 0 : 1, config.collision ? 1 : 0, config.tekno };
    memcpy(values, v, sizeof v);
}

void FromFileValues(const int values[CONFIG_SETTING_COUNT], GameConfig* config)
{
    config->resolution = values[0];
    config->soundCard = values[1];
    config->sound = values[2];
    config->music = values[3];
    config->volume = values[4];
    config->language = values[5];
    config->flatDisplay = values[6] == 0 ? 1 : 0;
    config->collision = values[7] != 0 ? 1 : 0;
    config->tekno = values[8];
}

int FindConfigSetting(const char* key, size_t length)
{
    for (int i = 0; i < CONFIG_SETTING_COUNT; i++) {
        if (strlen(CONFIG_SETTINGS[i].key) == length && strncasecmp(CONFIG_SETTINGS[i].key, key, length) == 0)
            return i;
    }
    return -1;
}

// Says one thing wrong with the file, up to the limit.
struct ConfigReport {
    const char* name;
    int problems = 0;
    void Say(int line, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        if (problems++ >= CONFIG_MESSAGE_LIMIT)
            return;
        if (line > 0)
            fprintf(stderr, "%s:%d: ", name, line);
        else
            fprintf(stderr, "%s: ", name);
        va_list arguments;
        va_start(arguments, format);
        vfprintf(stderr, format, arguments);
        va_end(arguments);
        fputc('\n', stderr);
    }
};

// The value of one line: the decimal number after the key and its blanks, alone on the line
// (a number too large for the type reads as its largest or smallest value).
bool ReadConfigNumber(const char* text, const char* end, long long* value)
{
    const std::string digits(text, end);
    char* after = nullptr;
    *value = strtoll(digits.c_str(), &after, 10);
    return after != digits.c_str() && *after == 0;
}

} // namespace

int ParseConfigText(const char* text, GameConfig* config, const char* name)
{
    int values[CONFIG_SETTING_COUNT];
    ToFileValues(*config, values);
    bool seen[CONFIG_SETTING_COUNT] = {};
    ConfigReport report { name };
    int lineNumber = 0;
    for (const char* line = text; *line;) {
        const char* lineEnd = strchr(line, '\n');
        if (!lineEnd)
            lineEnd = line + strlen(line);
        lineNumber++;
        const char* p = line;
        const char* end = lineEnd;
        line = *lineEnd ? lineEnd + 1 : lineEnd;
        while (p < end && isspace((unsigned char)*p))
            p++;
        while (end > p && isspace((unsigned char)end[-1]))
            end--;
        if (p == end)
            continue;
        const char* keyEnd = p;
        while (keyEnd < end && !isspace((unsigned char)*keyEnd))
            keyEnd++;
        const int index = FindConfigSetting(p, (size_t)(keyEnd - p));
        if (index < 0) {
            std::string key(p, (size_t)std::min<std::ptrdiff_t>(keyEnd - p, 40));
            for (char& c : key)
                c = isprint((unsigned char)c) ? c : '?';
            report.Say(lineNumber, "unknown setting \"%s\" left out", key.c_str());
            continue;
        }
        const ConfigSetting& setting = CONFIG_SETTINGS[index];
        if (seen[index]) {
            report.Say(lineNumber, "%s given again; the first one is kept", setting.key);
            continue;
        }
        seen[index] = true;
        while (keyEnd < end && isspace((unsigned char)*keyEnd))
            keyEnd++;
        long long value = 0;
        if (!ReadConfigNumber(keyEnd, end, &value)) {
            report.Say(lineNumber, "%s has no number; using %d", setting.key, setting.fallback);
            values[index] = setting.fallback;
        } else if (value < setting.low || value > setting.high) {
            const int fixed = setting.clamp ? (value < setting.low ? setting.low : setting.high) : setting.fallback;
            if (setting.high == INT_MAX)
                report.Say(lineNumber, "%s %lld is below %d; using %d", setting.key, value, setting.low, fixed);
            else
                report.Say(lineNumber, "%s %lld is not in %d..%d; using %d", setting.key, value, setting.low,
                    setting.high, fixed);
            values[index] = fixed;
        } else {
            values[index] = (int)value;
        }
    }
    std::string missing;
    for (int i = 0; i < CONFIG_SETTING_COUNT; i++) {
        if (!seen[i])
            missing += std::string(missing.empty() ? "" : ", ") + CONFIG_SETTINGS[i].key;
    }
    if (!missing.empty())
        report.Say(0, "no line for %s; keeping the current value", missing.c_str());
    if (report.problems > CONFIG_MESSAGE_LIMIT)
        fprintf(stderr, "%s: %d more problems\n", name, report.problems - CONFIG_MESSAGE_LIMIT);
    FromFileValues(values, config);
    return report.problems;
}

int FormatConfigText(char* out, int size)
{
    int values[CONFIG_SETTING_COUNT];
    ToFileValues(g_Config, values);
    int used = 0;
    for (int i = 0; i < CONFIG_SETTING_COUNT && used < size; i++)
        used += snprintf(out + used, (size_t)(size - used), "%s %d\n", CONFIG_SETTINGS[i].key, values[i]);
    return used;
}

void LoadCONFIG()
{
    char text[CONFIG_TEXT_LIMIT];
    if (!ReadSmallText(g_ConfigPath, text, sizeof(text))) {
        fprintf(stderr, "korvane/LoadCONFIG()fopen(%s) failed!\n", g_ConfigPath);
        return;
    }
    ParseConfigText(text, &g_Config, g_ConfigPath);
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
