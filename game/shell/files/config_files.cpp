#include "game/shell/files/config_files.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "game/level/game_config.h"
#include "game/level/menu_texts.h"
#include "game/shell/files/name_characters.h"
#include "game/shell/files/player_files.h"
#include "game/shell/files/user_folders.h"
#include "platform/utf8_bom.h"
#include "scripts/definition_numbers.h"
#include "scripts/shown_value.h"

char g_PlayerName[PLAYER_NAME_SIZE];
int g_ScoreSubmitMode = 0;

namespace {

// One line of config.txt: its key and the value that stands for a line without a number (as
// written in the file).
struct ConfigSetting {
    const char* key;
    int fallback;
};

// In the order the file is written.
const ConfigSetting CONFIG_SETTINGS[CONFIG_SETTING_COUNT] = {
    { "RESOLUTION", 1 },
    { "CARTESON", 1 },
    { "SOUND", 1 },
    { "MUSIC", 1 },
    { "VOLUME", 10 },
    { "LANGUE", 0 },
    { "AFFICHAGE3D", 1 },
    { "COLLISION", 0 },
    { "TEKNO", 0 },
};
// The one setting kept in a range: the music volume ceiling is volume / 10.
const int VOLUME_SETTING = 4;
const int VOLUME_MAX = 10;
const int LANGUAGE_SETTING = 5;
// The two switches: the game takes any value but 0 as on and writes it back as 1.
const int FIRST_SWITCH_SETTING = 6;
const int LAST_SWITCH_SETTING = 7;

// Lines about one file beyond this many are only counted.
const int CONFIG_MESSAGE_LIMIT = 10;
// Bytes kept of one line: a setting's line is far shorter, and of a longer one only its length
// is told.
const size_t CONFIG_LINE_KEEP = 256;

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

// Settings are found by their keys, not by their place in the file: read by place, one line
// lost or added by hand would shift every later value into the wrong setting, and the exit
// save would then write them back so.
int FindConfigSetting(const char* key, size_t length)
{
    for (int i = 0; i < CONFIG_SETTING_COUNT; i++) {
        if (strlen(CONFIG_SETTINGS[i].key) == length && strncasecmp(CONFIG_SETTINGS[i].key, key, length) == 0)
            return i;
    }
    return -1;
}

// A decimal int alone in the text (blanks around it allowed): Read, OutOfRange for a whole
// number beyond an int's range, Missing for anything else.
NumberStatus ReadWholeNumberChecked(const char* text, int* value)
{
    int read = 0;
    const NumberStatus status = ReadCheckedInt(&text, &read);
    if (status != NumberStatus::Read)
        return status == NumberStatus::OutOfRange ? status : NumberStatus::Missing;
    while (isspace((unsigned char)*text))
        text++;
    if (*text != 0)
        return NumberStatus::Missing;
    *value = read;
    return NumberStatus::Read;
}

bool ReadWholeNumber(const char* text, int* value)
{
    return ReadWholeNumberChecked(text, value) == NumberStatus::Read;
}

// The line of config.txt that LoadCONFIG last took LANGUE from, 0 when it had none.
int s_LanguageLine = 0;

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

// Reads config.txt as it comes, in pieces of any size. A line ends at a line feed, a carriage
// return or a NUL byte, so a run of NULs or a line of any length between good lines costs only
// itself; a UTF-8 byte-order mark before the first line is skipped.
class ConfigReader {
public:
    ConfigReader(GameConfig* config, const char* name) : config(config), report { name }
    {
        ToFileValues(*config, values);
    }

    void Feed(const char* bytes, size_t size)
    {
        for (size_t i = 0; i < size; i++) {
            const char c = bytes[i];
            if (c == '\n' || c == '\r' || c == 0) {
                EndLine();
                if (c == '\n')
                    lineNumber++;
            } else {
                if (line.size() < CONFIG_LINE_KEEP)
                    line += c;
                lineLength++;
            }
        }
    }

    int Finish()
    {
        EndLine();
        bool anyKnown = false;
        for (int i = 0; i < CONFIG_SETTING_COUNT; i++)
            anyKnown = anyKnown || lines[i] != 0;
        if (anyKnown || !ReadByPlace()) {
            for (const UnknownLine& u : unknown)
                report.Say(u.number, "unknown setting \"%s\" left out", ShownValue(u.key.c_str()).text);
        }
        std::string missing;
        for (int i = 0; i < CONFIG_SETTING_COUNT; i++) {
            if (lines[i] == 0)
                missing += std::string(missing.empty() ? "" : ", ") + CONFIG_SETTINGS[i].key;
        }
        if (!missing.empty())
            report.Say(0, "no line for %s; keeping the current value", missing.c_str());
        if (report.problems > CONFIG_MESSAGE_LIMIT)
            fprintf(stderr, "%s: %d more problems\n", report.name, report.problems - CONFIG_MESSAGE_LIMIT);
        FromFileValues(values, config);
        return report.problems;
    }

    // The line each setting was read from, 0 for none.
    int LineOf(int setting) const { return lines[setting]; }

private:
    void EndLine()
    {
        if (firstLine) {
            const size_t mark = Utf8BomLength(line.data(), line.size());
            line.erase(0, mark);
            lineLength -= mark;
        }
        firstLine = false;
        if (lineLength > CONFIG_LINE_KEEP)
            report.Say(lineNumber, "a line of %zu bytes left out", lineLength);
        else
            TakeLine(line);
        line.clear();
        lineLength = 0;
    }

    void TakeLine(const std::string& text)
    {
        const char* p = text.c_str();
        while (isspace((unsigned char)*p))
            p++;
        if (*p == 0)
            return;
        const char* keyEnd = p;
        while (*keyEnd != 0 && !isspace((unsigned char)*keyEnd))
            keyEnd++;
        const int index = FindConfigSetting(p, (size_t)(keyEnd - p));
        if (index < 0) {
            unknown.push_back({ lineNumber, std::string(p, keyEnd), text });
            return;
        }
        const ConfigSetting& setting = CONFIG_SETTINGS[index];
        if (lines[index] != 0) {
            report.Say(lineNumber, "%s given again; the first one is kept", setting.key);
            return;
        }
        lines[index] = lineNumber;
        int value = 0;
        const NumberStatus status = ReadWholeNumberChecked(keyEnd, &value);
        if (status == NumberStatus::OutOfRange) {
            const char* number = keyEnd;
            while (isspace((unsigned char)*number))
                number++;
            report.Say(lineNumber, "%s %s is beyond the range of a whole number (%d to %d); using %d", setting.key,
                ShownValue(number).text, INT_MIN, INT_MAX, setting.fallback);
            value = setting.fallback;
        } else if (status != NumberStatus::Read) {
            report.Say(lineNumber, "%s is not followed by one whole number; using %d", setting.key, setting.fallback);
            value = setting.fallback;
        } else if (index == VOLUME_SETTING && (value < 0 || value > VOLUME_MAX)) {
            const int fixed = value < 0 ? 0 : VOLUME_MAX;
            report.Say(lineNumber, "%s %d is not in 0..%d; using %d", setting.key, value, VOLUME_MAX, fixed);
            value = fixed;
        } else if (index >= FIRST_SWITCH_SETTING && index <= LAST_SWITCH_SETTING && value != 0 && value != 1) {
            report.Say(lineNumber, "%s %d is neither 0 nor 1; taken as 1, and saved so", setting.key, value);
        }
        values[index] = value;
    }

    // A file whose lines name none of the settings is read by place, as the settings were first
    // read: nine pairs of key and value tokens, keys not compared, up to the first value that is
    // not a whole number. Returns whether it took a value.
    bool ReadByPlace()
    {
        struct Token {
            int line;
            std::string text;
        };
        std::vector<Token> tokens;
        for (const UnknownLine& u : unknown) {
            for (size_t i = 0; i < u.text.size();) {
                while (i < u.text.size() && isspace((unsigned char)u.text[i]))
                    i++;
                const size_t start = i;
                while (i < u.text.size() && !isspace((unsigned char)u.text[i]))
                    i++;
                if (i > start)
                    tokens.push_back({ u.number, u.text.substr(start, i - start) });
            }
        }
        int taken = 0;
        for (int setting = 0; setting < CONFIG_SETTING_COUNT && 2 * (size_t)setting + 1 < tokens.size(); setting++) {
            const Token& value = tokens[2 * setting + 1];
            int number = 0;
            if (!ReadWholeNumber(value.text.c_str(), &number))
                break;
            lineNumber = value.line;
            TakeLine(std::string(CONFIG_SETTINGS[setting].key) + " " + value.text);
            taken++;
        }
        return taken > 0;
    }

    struct UnknownLine {
        int number;
        std::string key;
        std::string text;
    };
    std::vector<UnknownLine> unknown;
    GameConfig* config;
    ConfigReport report;
    int values[CONFIG_SETTING_COUNT];
    int lines[CONFIG_SETTING_COUNT] = {};
    std::string line;
    size_t lineLength = 0;
    int lineNumber = 1;
    bool firstLine = true;
};

} // namespace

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
    s_LanguageLine = 0;
    // Missing only when the start's first-run save of it failed, which said why.
    std::string text;
    if (!ReadPlayerFileStart(g_ConfigPath, SETTINGS_FILE_LIMIT, &text))
        return;
    ConfigReader reader(&g_Config, g_ConfigPath);
    reader.Feed(text.data(), text.size());
    reader.Finish();
    s_LanguageLine = reader.LineOf(LANGUAGE_SETTING);
}

void ReportUnlistedLanguage(int language)
{
    if (s_LanguageLine > 0)
        fprintf(stderr, "%s:%d: ", g_ConfigPath, s_LanguageLine);
    else
        fprintf(stderr, "%s: ", g_ConfigPath);
    fprintf(stderr, "LANGUE %d is not in the language list; this run uses 0 and the file keeps %d\n", language,
        language);
}

void SaveCONFIG()
{
    char text[CONFIG_SETTING_COUNT * 32];
    FormatConfigText(text, sizeof(text));
    SavePlayerFile(g_ConfigPath, text, strlen(text));
}

void SetDefaultPlayerName()
{
    // Kept to the characters a typed name may hold: a name the menu font cannot draw would make
    // the score table it enters look damaged at the next start.
    std::string name = MenuText(58);
    const int dropped = DropUndrawableNameCharacters(&name);
    if (dropped > 0)
        fprintf(stderr, "menu text 58 (the default player name): %d bytes that the menu font cannot draw left out\n",
            dropped);
    snprintf(g_PlayerName, sizeof(g_PlayerName), "%s", name.c_str());
}

namespace {

// A blank between the tokens of config2.txt; a NUL byte counts as one.
bool PlayerFileBlank(int c)
{
    return c == 0 || isspace(c);
}

// The bytes of config2.txt read one at a time, EOF after the last.
struct PlayerFileBytes {
    const std::string& bytes;
    size_t at = 0;
    int Next() { return at < bytes.size() ? (unsigned char)bytes[at++] : EOF; }
};

// Reads one token from c on, keeping its first `keep` bytes (its whole length goes to length
// when asked for); returns the byte after it.
int ReadToken(PlayerFileBytes* file, int c, size_t keep, std::string* token, size_t* length = nullptr)
{
    size_t read = 0;
    for (; c != EOF && !PlayerFileBlank(c); c = file->Next(), read++) {
        if (token->size() < keep)
            *token += (char)c;
    }
    if (length != nullptr)
        *length = read;
    return c;
}

// The two tokens of config2.txt: the name, the first token of the first line (none when that
// line is blank: the player cleared the name), and the mode, the first token of the lines after
// it, so a name saved with a blank does not hide it (the name line's second token when no line
// follows). A UTF-8 byte-order mark before the name is left out; nameLength is the name's whole
// length, of which at most the name field's size less its terminator is kept. False when the
// file holds no token at all.
bool ReadPlayerFile(const std::string& bytes, std::string* name, size_t* nameLength, std::string* mode)
{
    const size_t modeKeep = 63;
    PlayerFileBytes file { bytes, Utf8BomLength(bytes.data(), bytes.size()) };
    int c = file.Next();
    while (c != EOF && c != '\n' && PlayerFileBlank(c))
        c = file.Next();
    c = ReadToken(&file, c, PLAYER_NAME_SIZE - 1, name, nameLength);
    while (c != EOF && c != '\n' && PlayerFileBlank(c))
        c = file.Next();
    std::string sameLine;
    c = ReadToken(&file, c, modeKeep, &sameLine);
    while (c != EOF && c != '\n')
        c = file.Next();
    while (c != EOF && PlayerFileBlank(c))
        c = file.Next();
    ReadToken(&file, c, modeKeep, mode);
    if (mode->empty())
        *mode = sameLine;
    return !name->empty() || !mode->empty();
}

} // namespace

// How far config2.txt is read: its mode follows the name, so a name far longer than its field
// (which keeps 511 bytes) must not hide the mode, which the next save would then lose. A MiB
// costs the start nothing; past it nothing more is read.
const size_t PLAYER_SETTINGS_READ_LIMIT = 1 << 20;

void LoadShortConfig()
{
    const std::string path = ShortConfigPath();
    std::string bytes;
    if (!ReadPlayerFileStart(path.c_str(), PLAYER_SETTINGS_READ_LIMIT, &bytes)) {
        SetDefaultPlayerName();
        return;
    }
    std::string name, mode;
    size_t nameLength = 0;
    if (!ReadPlayerFile(bytes, &name, &nameLength, &mode)) {
        fprintf(stderr, "%s: no player name; using the default\n", path.c_str());
        SetDefaultPlayerName();
        return;
    }
    // Cut at the limit, the name may run on past it, with the mode after it unread.
    const bool cut = bytes.size() == PLAYER_SETTINGS_READ_LIMIT;
    if (nameLength > name.size())
        fprintf(stderr, "%s: a player name of %s%zu bytes; its first %zu kept\n", path.c_str(),
            cut && mode.empty() ? "more than " : "", nameLength, name.size());
    const bool hadName = !name.empty();
    const int dropped = DropUndrawableNameCharacters(&name);
    if (hadName && name.empty()) {
        fprintf(stderr, "%s: the player name holds no character the menu font draws; using the default\n",
            path.c_str());
        SetDefaultPlayerName();
    } else {
        if (dropped > 0)
            fprintf(stderr, "%s: %d bytes of the player name that the menu font cannot draw left out\n",
                path.c_str(), dropped);
        snprintf(g_PlayerName, sizeof(g_PlayerName), "%s", name.c_str());
    }
    // The mode is read as a decimal number reads it (its leading digits); a token without one
    // leaves the mode as it was. A number outside 0..2 is kept as read: it sends nothing, as 2.
    int value = 0;
    const char* digits = mode.c_str();
    const NumberStatus status = mode.empty() ? NumberStatus::Missing : ReadCheckedInt(&digits, &value);
    if (mode.empty() && cut) {
        fprintf(stderr, "%s: no submission mode in the first %zu bytes read; keeping %d\n", path.c_str(),
            PLAYER_SETTINGS_READ_LIMIT, g_ScoreSubmitMode);
    } else if (mode.empty()) {
        fprintf(stderr, "%s: no submission mode; keeping %d\n", path.c_str(), g_ScoreSubmitMode);
    } else if (status != NumberStatus::Read) {
        fprintf(stderr, "%s: submission mode \"%s\" is %s; keeping %d\n", path.c_str(), ShownValue(mode.c_str()).text,
            status == NumberStatus::OutOfRange ? "beyond the range of a whole number" : "not a number",
            g_ScoreSubmitMode);
    } else {
        if (value < 0 || value > 2)
            fprintf(stderr, "%s: submission mode %d is not 0, 1 or 2; no score is sent\n", path.c_str(), value);
        g_ScoreSubmitMode = value;
    }
}

bool FileExists(const char* path)
{
    FILE* const file = OpenPlayerFileQuietly(path);
    if (file == nullptr)
        return false;
    fclose(file);
    return true;
}

void SaveShortConfig()
{
    const std::string text = std::string(g_PlayerName) + "\n" + std::to_string(g_ScoreSubmitMode) + "\n";
    SavePlayerFile(ShortConfigPath().c_str(), text.data(), text.size());
}
