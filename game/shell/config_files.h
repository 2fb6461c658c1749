// config.txt (the nine settings of g_Config) and config2.txt (player name and score submission
// mode), both in the saves folder.
#pragma once

#include "game/game_config.h"

constexpr int PLAYER_NAME_SIZE = 512;

// The name stored with high scores and sent with online scores.
extern char g_PlayerName[PLAYER_NAME_SIZE];
// 0 submit a qualifying score at once, 1 offer a submit item, 2 never.
extern int g_ScoreSubmitMode;

// Reads g_ConfigPath: nine key/value pairs in the fixed order, keys not compared. A missing or
// damaged file leaves the settings as they are, with one line on stderr.
void LoadCONFIG();
// Writes g_ConfigPath atomically; nothing when it cannot be created.
void SaveCONFIG();
// Reads config2.txt: the first token is the name, the second the submission mode. A missing
// file gives the default name (menu text line 58).
void LoadShortConfig();
// Writes config2.txt atomically: "name\nmode\n".
void SaveShortConfig();
// g_PlayerName = menu text line 58.
void SetDefaultPlayerName();

// The settings as config.txt holds them, and the parse of that text (1 when all nine values
// were read). Shared with the fuzz target.
int FormatConfigText(char* out, int size);
int ParseConfigText(const char* text, GameConfig* config);
