/*
 * Keeps the score tables as one block of memory that is written to disk and read back byte for
 * byte, so the layout of HighScoreEntry is also the file format. Loading copies the file's bytes
 * over the tables and then checks every entry, putting a default in place of a bad one. A new
 * score goes into the table of g_LevelSetIndex and is saved at once. Loading leaves the tables as
 * they are where the file is absent or short, so ResetHighScores has to run before LoadHighScores.
 */
#include "game/shell/high_scores.h"

#include <cstdio>
#include <cstring>

#include "game/level/game_state.h"
#include "game/shell/config_files.h"
#include "game/shell/user_folders.h"
#include "platform/saved_file.h"

HighScoreTable g_HighScores[HIGH_SCORE_TABLES];
int g_LevelSetIndex = 0;
int g_ShownScoreTable = 0;

void ResetHighScores()
{
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        for (int i = 0; i < HIGH_SCORE_ENTRIES; i++)
            SetDefaultHighScore(&g_HighScores[t][i], i);
    }
}

void SetDefaultHighScore(HighScoreEntry* entry, int rank)
{
    memset(entry, 0, sizeof *entry);
    // Rank counts from 0: the first place gets 250000 and the tenth, rank 9, gets 25000.
    entry->score = 250000 - 25000 * rank;
    strcpy(entry->name, "Z.O.V.");
}

int InsertHighScore()
{
    if (g_LevelSetIndex < 0 || g_LevelSetIndex >= HIGH_SCORE_TABLES)
        return -1;
    HighScoreEntry* table = g_HighScores[g_LevelSetIndex];
    int rank = -1;
    for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
        // Only a strictly lower entry gives way, so a score equal to an existing one is placed
        // below it.
        if (table[i].score < g_Score) {
            rank = i;
            break;
        }
    }
    if (rank < 0)
        return -1;
    // The last entry drops out. With ten entries and rank 7, two entries move (7 and 8 to 8 and
    // 9); with rank 9 nothing moves.
    memmove(&table[rank + 1], &table[rank], sizeof(HighScoreEntry) * (size_t)(HIGH_SCORE_ENTRIES - 1 - rank));
    table[rank].score = g_Score;
    // The whole name array goes to the file, so the old name's bytes are cleared, not just cut off
    // by a terminator.
    memset(table[rank].name, 0, sizeof(table[rank].name));
    // The player name holds up to 511 bytes; the entry keeps 127 and the terminator.
    snprintf(table[rank].name, sizeof(table[rank].name), "%.*s", (int)sizeof(table[rank].name) - 1, g_PlayerName);
    SaveHighScores();
    return rank;
}

void SaveHighScores()
{
    SavedFile save;
    FILE* file = SavedFileBegin(&save, g_HighScoresPath);
    if (!file)
        return;
    if (fwrite(g_HighScores, sizeof(g_HighScores), 1, file) != 1) {
        SavedFileAbort(&save);
        return;
    }
    SavedFileCommit(&save);
}

namespace {

// Printable text of the fonts: ASCII and Latin-1, no control characters. An empty name is
// allowed (a player may clear the name).
bool PrintableName(const char* name)
{
    // Read as unsigned: with a signed char, a Latin-1 letter such as 0xE9 would be negative and
    // fail the test against 0x20.
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        if (*p < 0x20 || (*p >= 0x7F && *p < 0xA0))
            return false;
    }
    return true;
}

} // namespace

int ApplyHighScoreBytes(const uint8_t* bytes, size_t size)
{
    if (size > sizeof(g_HighScores))
        size = sizeof(g_HighScores);
    // The bytes may end inside an entry, which then mixes new and old ones; the loop below
    // therefore checks the whole of the tables.
    memcpy(g_HighScores, bytes, size);
    int replaced = 0;
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
            HighScoreEntry& entry = g_HighScores[t][i];
            // Must come before PrintableName, which reads until it meets a zero byte.
            entry.name[HIGH_SCORE_NAME_SIZE - 1] = 0;
            if (entry.score >= 0 && PrintableName(entry.name))
                continue;
            SetDefaultHighScore(&entry, i);
            replaced++;
        }
    }
    return replaced;
}

void LoadHighScores()
{
    FILE* file = fopen(g_HighScoresPath, "rb");
    if (!file)
        return;
    uint8_t bytes[sizeof(g_HighScores)];
    const size_t n = fread(bytes, 1, sizeof(bytes), file);
    fclose(file);
    if (n < sizeof(bytes))
        fprintf(stderr, "%s: %zu of %zu bytes; the rest of the tables keep their scores\n", g_HighScoresPath, n,
            sizeof(bytes));
    const int replaced = ApplyHighScoreBytes(bytes, n);
    if (replaced > 0)
        fprintf(stderr, "%s: %d entries with a negative score or a name that is not printable text; each is "
                        "the default entry now\n",
            g_HighScoresPath, replaced);
}
