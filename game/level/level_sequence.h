// Which level a stage plays: ordinary levels in sequence, a bonus level every fifth stage, a ray
// level every eighth and a turret level every sixteenth; and the files they are played from.
#pragma once

constexpr int LEVEL_FOLDER_SIZE = 1024;
constexpr int LEVEL_FILE_NAME_SIZE = 64;

// "data/<level set>/", written by the shell; every level file is looked for under it.
extern char g_LevelFolder[LEVEL_FOLDER_SIZE];
// NB_LEVEL of the main script's BONUS block: the number of bonus levels (1 when absent).
extern int g_BonusLevelCount;

// A bonus stage gives the complement of its bonus index (a negative number); any other stage the
// number of its ordinary level.
int StageToLevelNumber(int stage);
int GetRayLevelIndex();
int GetTurretLevelValue();

// Each writes the file name it settled on into `name` (LEVEL_FILE_NAME_SIZE bytes) and returns
// 1 when that file opens under g_LevelFolder.
int FindNormalLevelFile(int number, char* name);
// The same under another level set's folder ("data/<set>/").
int FindNormalLevelFileIn(const char* folder, int number, char* name);
int FindBonusLevelFile(int index, char* name);
// When the stage's level `number` is not found because a name of it is there but does not open
// (a folder, a file that may not be read, a loop of links, a name that cannot be looked at), says
// so in one line,
// "level: <file>: <why>; stage <stage> is not played from it": otherwise the stage would be
// passed over without a word. A missing level says nothing (a level set ends there).
void SayUnplayableNormalLevel(int number, int stage);
int FindRayLevelFile(int index, char* name);
int FindTurretLevelFile(char* name);
