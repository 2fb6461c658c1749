// Six high-score tables of ten entries, one per level set, kept in highscores.dat in the saves
// folder as the raw memory image of g_HighScores (7,920 bytes, scores little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int HIGH_SCORE_TABLES = 6;
constexpr int HIGH_SCORE_ENTRIES = 10;
constexpr int HIGH_SCORE_NAME_SIZE = 128;

#pragma pack(push, 1)
struct HighScoreEntry {
    int32_t score;
    char name[HIGH_SCORE_NAME_SIZE]; // NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(HighScoreEntry) == 132, "a score entry is 132 bytes in the file");

typedef HighScoreEntry HighScoreTable[HIGH_SCORE_ENTRIES];

extern HighScoreTable g_HighScores[HIGH_SCORE_TABLES];
static_assert(sizeof(g_HighScores) == 7920, "highscores.dat is 7,920 bytes");

// The level set being played (0..5): the table a final score goes into.
extern int g_LevelSetIndex;
// The table shown on the high-score screen.
extern int g_ShownScoreTable;

// Every table: "Z.O.V." with 250,000 down to 25,000.
void ResetHighScores();
// The default entry of a rank: "Z.O.V." with 250,000 - 25,000 x rank.
void SetDefaultHighScore(HighScoreEntry* entry, int rank);
// Inserts g_Score with g_PlayerName into table g_LevelSetIndex and saves the file. Returns the
// rank 0..9, or -1 when the score does not beat the tenth entry (nothing changes then).
// The rank is taken after the entries another game saved meanwhile are taken in (as a save does).
int InsertHighScore();
// Writes g_HighScoresPath atomically (as player_files.h saves); one line when it is not saved.
// Another game on the same data home may have saved the file since this run read it: the file is
// read again first, and each table takes in the entries it gained since, keeping the best ten of
// both, best first. What is saved then holds every score that was there and is among the ten
// best (a reset of the tables in this run stays a reset).
void SaveHighScores();
// Reads g_HighScoresPath when it exists (one that cannot be read leaves the tables and is kept
// for the run, player_files.h); a short file fills the tables as far as it holds whole
// entries (an entry it ends inside keeps what it held, as do those after it), with one line, and
// of a longer one the first 7,920 bytes are read, with one line. An entry the game cannot have
// written (a name unterminated or holding a character the menu font lacks, a negative score, a
// score out of the table's order) is left out of its table, the others keep their order;
// then the bytes as read are kept beside the file before any save replaces it
// (KeepPlayerFileAsRead), and one stderr line names the entries and the copy.
void LoadHighScores();
// Copies the whole entries of a score file's bytes over the tables and leaves out the entries
// LoadHighScores refuses (each table's intact entries move up; the places left at its bottom take
// the default entries of their ranks, no higher than the entry above); returns how many it left
// out, and tells which and why in report (when given). Only the entries the bytes hold are
// judged: those of a short file's missing part keep what the tables held, lowered where needed
// to no more than the entry above. Of a table out of order the longest run in order stays (of
// runs as long, the earliest), so one score out of place costs that entry alone.
int ApplyHighScoreBytes(const uint8_t* bytes, size_t size, std::string* report);
// The same over the given tables in place of g_HighScores.
int ParseHighScoreBytes(const uint8_t* bytes, size_t size, HighScoreTable* tables, std::string* report);
