// config.txt (the nine settings of g_Config) and config2.txt (player name and score submission
// mode), both in the saves folder.
#pragma once

#include "game/level/game_config.h"

constexpr int PLAYER_NAME_SIZE = 512;

// The name stored with high scores and sent with online scores.
extern char g_PlayerName[PLAYER_NAME_SIZE];
// 0 submit a qualifying score at once, 1 offer a submit item, 2 never.
extern int g_ScoreSubmitMode;

// Reads g_ConfigPath line by line, each line by its key. Every value that is a whole number is
// kept as the game reads it, but VOLUME is clamped to 0..10 and the switches AFFICHAGE3D and
// COLLISION take any value but 0 as 1 (LANGUE is checked against the language list by the
// start-up, ReportUnlistedLanguage). A line without a number gives its setting's default. One
// stderr line for each bad, clamped, unknown or repeated line and each switch of another value
// than 0 or 1, and one for the keys missing (their settings stay as they are). Only the first
// SETTINGS_FILE_LIMIT bytes are read (player_files.h). A missing file leaves the settings as
// they are without a word (the start's failed save of it said why); so does one that cannot be
// read, said in one line, which then stays as it is for the run.
void LoadCONFIG();
// The line about a LANGUE value that the language list lacks, naming the file and the line that
// LoadCONFIG took it from, as its other lines about config.txt do: the run uses language 0, and
// g_Config keeps the value read, which the save writes back unless the player picks a language.
void ReportUnlistedLanguage(int language);
// Writes g_ConfigPath atomically (as player_files.h saves); one line when it is not saved.
void SaveCONFIG();
// Reads the start of config2.txt (as LoadCONFIG does): the first token is the name, the first
// token of a later line the submission mode (a UTF-8 byte-order mark before the name is left
// out). A missing file gives the default name, as does one that cannot be read (kept for the
// run). A name longer than 511 bytes is cut there; characters of the name the menu font cannot
// draw are left out (the default name when none is left), and a mode other than 0, 1 or 2
// becomes 0, each with one stderr line.
void LoadShortConfig();
// Writes config2.txt atomically (as player_files.h saves): "name\nmode\n".
void SaveShortConfig();
// True when path opens for reading (it is closed at once). A device or FIFO in its place is
// not waited on and counts as not there.
bool FileExists(const char* path);
// g_PlayerName = menu text line 58 without the characters the menu font cannot draw (as a typed
// name is kept), with one stderr line when some are left out.
void SetDefaultPlayerName();

constexpr int CONFIG_SETTING_COUNT = 9;

// The settings as config.txt holds them, in the fixed key order; returns the bytes written.
int FormatConfigText(char* out, int size);
