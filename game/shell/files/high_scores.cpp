#include "game/shell/files/high_scores.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/level/game_state.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/name_characters.h"
#include "game/shell/files/player_files.h"
#include "game/shell/files/user_folders.h"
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
        if (table[i].score < g_Score) {
            rank = i;
            break;
        }
    }
    if (rank < 0)
        return -1;
    memmove(&table[rank + 1], &table[rank], sizeof(HighScoreEntry) * (size_t)(HIGH_SCORE_ENTRIES - 1 - rank));
    table[rank].score = g_Score;
    memset(table[rank].name, 0, sizeof(table[rank].name));
    // The player name holds up to 511 bytes; the entry keeps 127 and the terminator.
    snprintf(table[rank].name, sizeof(table[rank].name), "%.*s", (int)sizeof(table[rank].name) - 1, g_PlayerName);
    SaveHighScores();
    return rank;
}

void SaveHighScores()
{
    SavePlayerFile(g_HighScoresPath, g_HighScores, sizeof(g_HighScores));
}

namespace {

// Why an entry cannot have come from the game, or null: the game writes every name terminated
// and made of characters the menu font draws (those are the only ones a name can hold), never a
// negative score, and each table best first (an equal score below the one before). above is the
// entry kept above this one, null for the first.
const char* EntryDamage(const HighScoreEntry& entry, const HighScoreEntry* above)
{
    if (memchr(entry.name, 0, sizeof entry.name) == nullptr)
        return "a name without its end";
    for (const char* p = entry.name; *p; p++) {
        if (!NameCharacterDrawable(*p))
            return "a name the menu font cannot draw";
    }
    if (entry.score < 0)
        return "a negative score";
    if (above != nullptr && entry.score > above->score)
        return "a score above the one before";
    return nullptr;
}

// Leaves the damaged entries of a table out: the intact ones move up in their order, and the
// places left at the bottom take the default entries of their ranks, no higher than the entry
// above them. Returns how many were left out, told in report.
int LeaveOutDamagedEntries(int tableIndex, HighScoreTable& table, std::string* report)
{
    HighScoreTable kept;
    int count = 0, leftOut = 0;
    for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
        const char* damage = EntryDamage(table[i], count > 0 ? &kept[count - 1] : nullptr);
        if (damage == nullptr) {
            kept[count++] = table[i];
            continue;
        }
        if (report != nullptr) {
            *report += std::string(report->empty() ? "" : "; ") + "table " + std::to_string(tableIndex + 1) +
                " entry " + std::to_string(i + 1) + ": " + damage;
        }
        leftOut++;
    }
    for (int rank = count; rank < HIGH_SCORE_ENTRIES; rank++) {
        SetDefaultHighScore(&kept[rank], rank);
        if (rank > 0 && kept[rank].score > kept[rank - 1].score)
            kept[rank].score = kept[rank - 1].score;
    }
    memcpy(table, kept, sizeof kept);
    return leftOut;
}

} // namespace

int ApplyHighScoreBytes(const uint8_t* bytes, size_t size, std::string* report)
{
    if (size > sizeof(g_HighScores))
        size = sizeof(g_HighScores);
    // Whole entries only: the bytes of a cut one would mix with the entry they land on.
    memcpy(g_HighScores, bytes, size - size % sizeof(HighScoreEntry));
    int leftOut = 0;
    for (int t = 0; t < HIGH_SCORE_TABLES; t++)
        leftOut += LeaveOutDamagedEntries(t, g_HighScores[t], report);
    return leftOut;
}

void LoadHighScores()
{
    FILE* file = OpenPlayerFile(g_HighScoresPath);
    if (!file)
        return;
    uint8_t bytes[sizeof(g_HighScores)];
    const size_t n = fread(bytes, 1, sizeof(bytes), file);
    // The tables are the whole file: bytes past them are left out now and gone at the next save.
    const bool longer = n == sizeof(bytes) && fgetc(file) != EOF;
    if (!ClosePlayerFile(file, g_HighScoresPath))
        return;
    if (longer)
        fprintf(stderr, "%s: longer than its %zu bytes; the bytes after them are left out, and go at the next save\n",
            g_HighScoresPath, sizeof(bytes));
    const size_t entry = sizeof(HighScoreEntry);
    if (n % entry != 0)
        fprintf(stderr,
            "%s: %zu of %zu bytes, cut inside table %zu entry %zu; that entry and the rest keep their scores\n",
            g_HighScoresPath, n, sizeof(bytes), n / entry / HIGH_SCORE_ENTRIES + 1, n / entry % HIGH_SCORE_ENTRIES + 1);
    else if (n < sizeof(bytes))
        fprintf(stderr, "%s: %zu of %zu bytes; the rest of the tables keep their scores\n", g_HighScoresPath, n,
            sizeof(bytes));
    std::string report;
    const int leftOut = ApplyHighScoreBytes(bytes, n, &report);
    if (leftOut == 0)
        return;
    // The next save writes the tables without those entries: the bytes as read are kept first.
    const std::string copy = KeepPlayerFileAsRead(g_HighScoresPath, bytes, n);
    if (copy.empty())
        fprintf(stderr, "%s: %d %s the game cannot have written left out (%s); no copy of the file could be kept, so "
                        "no save of this run replaces it\n",
            g_HighScoresPath, leftOut, leftOut == 1 ? "entry" : "entries", report.c_str());
    else
        fprintf(stderr, "%s: %d %s the game cannot have written left out (%s); the file as read is kept as %s\n",
            g_HighScoresPath, leftOut, leftOut == 1 ? "entry" : "entries", report.c_str(), copy.c_str());
}
