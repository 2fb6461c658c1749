#include "game/level/level_sequence.h"

#include <cstdio>
#include <string>

#include "game/level/game_state.h"
#include "platform/file_paths.h"

char g_LevelFolder[LEVEL_FOLDER_SIZE] = "data/";
int g_BonusLevelCount = 1;

static bool IsBonusStage(int stage)
{
    return stage % 5 == 0 && stage > 4;
}

static bool IsRayStage(int stage)
{
    return stage % 8 == 0 && stage > 4;
}

int StageToLevelNumber(int stage)
{
    if (IsBonusStage(stage)) {
        // A level set without a bonus count plays its one bonus level.
        const int bonusLevels = g_BonusLevelCount < 1 ? 1 : g_BonusLevelCount;
        return ~((stage / 5) % bonusLevels);
    }
    int number = 0;
    for (int i = 0; i < stage; ++i) {
        if (!IsBonusStage(i) && !IsRayStage(i)) ++number;
    }
    return number;
}

int GetRayLevelIndex()
{
    return IsRayStage(g_Stage) ? (g_Stage / 8) % 5 : -1;
}

int GetTurretLevelValue()
{
    return g_Stage % 16 == 0 && g_Stage > 4 ? (g_Stage / 16) * 20 : -1;
}

// 1 when folder + name opens for reading (closed again at once). Only a regular file opens, and
// never with a wait (a FIFO there is left unopened and said), so a name that is there but cannot
// be read gives way to the next name as a missing one does. *found (when given) says what was there.
static int LevelFileOpensIn(const char* folder, const char* name, DataFileFound* found = nullptr)
{
    const std::string path = std::string(folder) + name;
    DataFileFound local;
    FILE* file = OpenDataFileFound(path.c_str(), found != nullptr ? found : &local);
    if (file == nullptr) return 0;
    fclose(file);
    return 1;
}

static int LevelFileOpens(const char* name)
{
    return LevelFileOpensIn(g_LevelFolder, name);
}

int FindNormalLevelFileIn(const char* folder, int number, char* name)
{
    snprintf(name, LEVEL_FILE_NAME_SIZE, "niveau%d.niv", number);
    if (LevelFileOpensIn(folder, name)) return 1;
    snprintf(name, LEVEL_FILE_NAME_SIZE, "level%d.niv", number);
    return LevelFileOpensIn(folder, name);
}

int FindNormalLevelFile(int number, char* name)
{
    return FindNormalLevelFileIn(g_LevelFolder, number, name);
}

void SayUnplayableNormalLevel(int number, int stage)
{
    char names[2][LEVEL_FILE_NAME_SIZE];
    snprintf(names[0], sizeof names[0], "niveau%d.niv", number);
    snprintf(names[1], sizeof names[1], "level%d.niv", number);
    for (const char* name : names) {
        DataFileFound found;
        LevelFileOpensIn(g_LevelFolder, name, &found);
        // A device, FIFO or socket was said when the sequence looked for the level.
        if (found.outcome == RegularFileOpen::FAILED) {
            fprintf(stderr, "level: %s: %s; stage %d is not played from it\n", found.path,
                DataFileProblem(found).c_str(), stage);
            return;
        }
    }
}

int FindBonusLevelFile(int index, char* name)
{
    snprintf(name, LEVEL_FILE_NAME_SIZE, "bonus%d.niv", index);
    return LevelFileOpens(name);
}

int FindRayLevelFile(int index, char* name)
{
    snprintf(name, LEVEL_FILE_NAME_SIZE, "raylevel%d.niv", index % 5);
    return LevelFileOpens(name);
}

int FindTurretLevelFile(char* name)
{
    snprintf(name, LEVEL_FILE_NAME_SIZE, "tourelles.niv");
    return LevelFileOpens(name);
}
