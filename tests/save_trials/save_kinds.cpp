/*
 * Writes five kinds of player files in two known versions through the game's own routines and
 * judges whether a file read back is one of the two, whole. A save fills the game's state or a
 * local object with the chosen version. A load starts from other values or a fresh object, reads
 * the file and compares the result with both versions, so values left by an earlier save cannot
 * pass for a good read. PrepareSaveKinds must run before the first save, as the paths lie under
 * folders it sets up. The last functions find the temporary files of saves by name and date them
 * back.
 */
#include "save_kinds.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "game/level/game_config.h"
#include "game/level/level_file.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/sprite_scripts.h"
#include "game/shell/files/user_folders.h"
#include "platform/saved_file.h"

namespace {

const GameConfig CONFIGS[2] = { { 1, 1, 1, 1, 10, 0, 0, 0, 0 }, { 2, 0, 1, 0, 4, 1, 1, 1, 1 } };
const char* const NAMES[2] = { "ALPHA", "OMEGA7" };

bool SameConfig(const GameConfig& a, const GameConfig& b) { return memcmp(&a, &b, sizeof a) == 0; }

void SaveConfig(int version)
{
    g_Config = CONFIGS[version];
    SaveCONFIG();
}

bool LoadConfig()
{
    // No field of either version is 5, so a field the loader leaves untouched makes both
    // comparisons fail.
    g_Config = GameConfig { 5, 5, 5, 5, 5, 5, 5, 5, 5 };
    LoadCONFIG();
    return SameConfig(g_Config, CONFIGS[0]) || SameConfig(g_Config, CONFIGS[1]);
}

std::string PlayerFilePath() { return std::string(g_SavesFolder) + "config2.txt"; }

void SavePlayerFile(int version)
{
    snprintf(g_PlayerName, sizeof g_PlayerName, "%s", NAMES[version]);
    g_ScoreSubmitMode = version * 2;
    SaveShortConfig();
}

bool LoadPlayerFile()
{
    g_PlayerName[0] = 0;
    g_ScoreSubmitMode = -1;
    LoadShortConfig();
    for (int v = 0; v < 2; v++) {
        // Name and mode must come from the same version: ALPHA with mode 2 is a mix and is
        // refused.
        if (strcmp(g_PlayerName, NAMES[v]) == 0 && g_ScoreSubmitMode == v * 2)
            return true;
    }
    return false;
}

// Version 1 adds an entry to every table, each table still best first. A save takes in what the
// other copy's saves added, so version 0 (the defaults) saved over version 1 gives either.
void FillScores(int version)
{
    // Starting from the defaults keeps repeated calls from piling up trial entries.
    ResetHighScores();
    for (int t = 0; version == 1 && t < HIGH_SCORE_TABLES; t++) {
        HighScoreEntry* table = g_HighScores[t];
        memmove(&table[t + 1], &table[t], sizeof(HighScoreEntry) * (size_t)(HIGH_SCORE_ENTRIES - 1 - t));
        // The slot still holds the entry just copied one place down, so the new score beats that
        // one by 1 + t: by 1 in table 0, by 3 in table 2.
        table[t].score += 1 + t;
        snprintf(table[t].name, HIGH_SCORE_NAME_SIZE, "TRIAL %d", t);
    }
}

void SaveScores(int version)
{
    FillScores(version);
    SaveHighScores();
}

bool LoadScores()
{
    memset(g_HighScores, 0, sizeof g_HighScores);
    LoadHighScores();
    // FillScores builds its versions in g_HighScores itself, so what was loaded must be set aside
    // before the comparison.
    HighScoreTable loaded[HIGH_SCORE_TABLES];
    memcpy(loaded, g_HighScores, sizeof loaded);
    for (int v = 0; v < 2; v++) {
        FillScores(v);
        if (memcmp(loaded, g_HighScores, sizeof loaded) == 0)
            return true;
    }
    return false;
}

std::string LevelPath() { return std::string(g_PersonalFolders[0]) + "trial.niv"; }

// An empty grid whose boss and first generator tell the versions apart.
std::unique_ptr<LevelData> TrialLevel(int version)
{
    std::unique_ptr<LevelData> level(new LevelData);
    // LoadLevel compares whole structs byte by byte, so no byte may be left as new gave it.
    memset(level.get(), 0, sizeof(LevelData));
    for (BrickCell& cell : level->cells)
        cell.idAndType = EMPTY_CELL;
    level->bossNumber = version + 1;
    level->generatorCount = 1;
    level->generators[0] = EnemyGenerator { 0.25f + version * 0.5f, 1.0f, 0.0f, 1.0f, version };
    return level;
}

void SaveLevel(int version) { SaveLevelFile(LevelPath().c_str(), TrialLevel(version).get()); }

bool LoadLevel()
{
    std::unique_ptr<LevelData> level(new LevelData);
    memset(level.get(), 0, sizeof(LevelData));
    if (LoadLevelFile(level.get(), fopen(LevelPath().c_str(), "rb"), LevelPath().c_str()) == 0)
        return false;
    for (int v = 0; v < 2; v++) {
        if (memcmp(level.get(), TrialLevel(v).get(), sizeof(LevelData)) == 0)
            return true;
    }
    return false;
}

// Where the sprite-box tool saves its scripts.
std::string SpriteFolder() { return std::string(g_StartDirectory) + "/" + SPRITE_SCRIPT_FOLDER; }

std::string SpritePath() { return SpriteFolder() + "trial_sprites.txt"; }

void SpriteBoxes(int version, SpriteBox* boxes)
{
    memset(boxes, 0, sizeof(SpriteBox) * 4);
    // Box 2 is { 20, 0, 29, 22, 1 } in version 0 and { 20, 7, 29, 29, 1 } in version 1.
    for (int n = 0; n < 4; n++)
        boxes[n] = SpriteBox { n * 10, version * 7, n * 10 + 9, version * 7 + 20 + n, 1 };
}

void SaveSprites(int version)
{
    SpriteBox boxes[4];
    SpriteBoxes(version, boxes);
    WriteSpriteScriptFile(SpritePath().c_str(), " # trial ", version ? "gfx/two.png" : "gfx/one.png", boxes, 4);
}

bool LoadSprites()
{
    SpriteBox loaded[4];
    char picture[SPRITE_PICTURE_SIZE];
    if (!ReadSpriteScript(SpritePath().c_str(), loaded, 4, picture, sizeof picture))
        return false;
    for (int v = 0; v < 2; v++) {
        SpriteBox boxes[4];
        SpriteBoxes(v, boxes);
        if (memcmp(loaded, boxes, sizeof boxes) == 0 && strcmp(picture, v ? "gfx/two.png" : "gfx/one.png") == 0)
            return true;
    }
    return false;
}

} // namespace

// The kill trials send an entry's index as the mark of a save and report a failed load as 10 +
// index. The lambdas read the path globals when called, not when this table is initialised.
const SaveKind g_SaveKinds[SAVE_KIND_COUNT] = {
    { "config.txt", [] { return std::string(g_ConfigPath); }, SaveConfig, LoadConfig },
    { "config2.txt", PlayerFilePath, SavePlayerFile, LoadPlayerFile },
    { "highscores.dat", [] { return std::string(g_HighScoresPath); }, SaveScores, LoadScores },
    { "level", LevelPath, SaveLevel, LoadLevel },
    { "sprite script", SpritePath, SaveSprites, LoadSprites },
};

void PrepareSaveKinds()
{
    SetUpUserFolders();
    mkdir((std::string(g_StartDirectory) + "/data").c_str(), 0755);
    mkdir(SpriteFolder().c_str(), 0755);
    for (const SaveKind& kind : g_SaveKinds)
        kind.save(0);
}

namespace {

// The paths of the temporary files of saves ("<file>.<...>.tmp") beside the kind's file.
std::vector<std::string> TemporariesOf(const SaveKind& kind)
{
    const std::string path = kind.path();
    // Without a slash, npos + 1 wraps to 0: the folder is then empty, opendir fails and the list
    // comes back empty.
    const size_t slash = path.find_last_of('/');
    const std::string folder = path.substr(0, slash + 1), prefix = path.substr(slash + 1) + ".";
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Something must stand between the prefix and the ending: config.txt.a.tmp counts,
        // config.txt.tmp does not. The length test also keeps size() - 4 from wrapping on short
        // names.
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() + 4 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(folder + name);
    }
    closedir(dir);
    return found;
}

} // namespace

int LeftTemporaries(const SaveKind& kind) { return (int)TemporariesOf(kind).size(); }

void AgeFile(const std::string& path)
{
    // A minute beyond the limit, so that the file is past it whatever the rounding to whole
    // seconds.
    const timespec old = { time(nullptr) - SAVE_TEMPORARY_STALE_SECONDS - 60, 0 };
    const timespec times[2] = { old, old };
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void AgeTemporaries(const SaveKind& kind)
{
    for (const std::string& path : TemporariesOf(kind))
        AgeFile(path);
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, n);
    fclose(file);
    return bytes;
}
