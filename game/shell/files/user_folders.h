// The player's folder tree: captures (screenshots), saves (settings and scores) and data (the
// player's own levels in "personal 1" to "personal 3"), under the base folder that
// repertoire.ini names. Every folder path ends in '/'.
#pragma once

#include <string>
#include <vector>

// As long as a path the system takes (PATH_MAX): every folder and file name here is built whole.
// A base folder too long for them is said at start, and nothing is read or saved under it.
constexpr int USER_PATH_SIZE = 4096;

extern char g_StartDirectory[USER_PATH_SIZE];
extern char g_DataFolder[USER_PATH_SIZE];
extern char g_SavesFolder[USER_PATH_SIZE];
extern char g_CapturesFolder[USER_PATH_SIZE];
extern char g_PersonalFolders[3][USER_PATH_SIZE];
extern char g_ConfigPath[USER_PATH_SIZE];
extern char g_HighScoresPath[USER_PATH_SIZE];

// Reads repertoire.ini, creates whatever of the tree is missing (a folder that cannot be made is
// said with its reason) and fills the folder paths, and removes the temporary files that saves
// of ended processes left beside the player's files (and beside the files their links end at).
// On a first run (nothing at config.txt) it writes the default settings, and the default scores
// and player file when nothing is at those yet.
void SetUpUserFolders();

// The saves folder's config2.txt (the player name and the score submission mode).
std::string ShortConfigPath();
// The player's three files: config.txt, config2.txt and highscores.dat in the saves folder.
std::vector<std::string> PlayerFilePaths();


// The base folder used when repertoire.ini names none or an unsafe one: $XDG_DATA_HOME/ruvex/,
// or ~/.local/share/ruvex/ when that is unset or relative. Ends in '/'.
void DefaultGamePath(char* out, int size);
