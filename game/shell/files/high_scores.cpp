#include "game/shell/files/high_scores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

// The tables as this run last knew the file: read at the start, then as each save found it and
// as each save wrote it. What the file holds beyond them came from another game on the same
// data home since.
HighScoreTable s_FileAsKnown[HIGH_SCORE_TABLES];
bool s_FileKnown = false;

void RememberFileAs(const HighScoreTable* tables)
{
    memcpy(s_FileAsKnown, tables, sizeof s_FileAsKnown);
    s_FileKnown = true;
}

bool SameEntry(const HighScoreEntry& a, const HighScoreEntry& b)
{
    return a.score == b.score && strncmp(a.name, b.name, sizeof a.name) == 0;
}

// The entries of `file` that `known` does not hold, each as often as it is there beyond known's
// count of it.
std::vector<HighScoreEntry> EntriesGainedSince(const HighScoreTable& known, const HighScoreTable& file)
{
    bool matched[HIGH_SCORE_ENTRIES] = {};
    std::vector<HighScoreEntry> gained;
    for (const HighScoreEntry& entry : file) {
        int found = -1;
        for (int i = 0; i < HIGH_SCORE_ENTRIES && found < 0; i++) {
            if (!matched[i] && SameEntry(known[i], entry))
                found = i;
        }
        if (found >= 0)
            matched[found] = true;
        else
            gained.push_back(entry);
    }
    return gained;
}

// Takes into the tables what another game saved in the file since this run last knew it: each
// table keeps the best ten of its own entries and those gained, best first, an entry already
// there above a gained one of the same score (as an insertion goes below an equal score).
// Nothing is taken in from a file that is missing, cannot be read or was kept for the run: the
// save that follows says what it finds there.
void TakeInScoresSavedElsewhere()
{
    if (PlayerFileKept(g_HighScoresPath))
        return;
    FILE* file = OpenPlayerFileQuietly(g_HighScoresPath);
    if (file == nullptr)
        return;
    uint8_t bytes[sizeof(g_HighScores)];
    const size_t n = fread(bytes, 1, sizeof(bytes), file);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        return;
    // A run that never read the file takes it as holding what the tables hold: only the entries
    // the tables lack are gained.
    if (!s_FileKnown)
        RememberFileAs(g_HighScores);
    // The places a short file lacks are read as at the start, from the file as known.
    HighScoreTable found[HIGH_SCORE_TABLES];
    memcpy(found, s_FileAsKnown, sizeof found);
    ParseHighScoreBytes(bytes, n, found, nullptr);
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        const std::vector<HighScoreEntry> gained = EntriesGainedSince(s_FileAsKnown[t], found[t]);
        if (gained.empty())
            continue;
        std::vector<HighScoreEntry> all(g_HighScores[t], g_HighScores[t] + HIGH_SCORE_ENTRIES);
        all.insert(all.end(), gained.begin(), gained.end());
        std::stable_sort(all.begin(), all.end(),
            [](const HighScoreEntry& a, const HighScoreEntry& b) { return a.score > b.score; });
        memcpy(g_HighScores[t], all.data(), sizeof(HighScoreTable));
    }
    RememberFileAs(found);
}

} // namespace

int InsertHighScore()
{
    // A set index past the six tables would write an entry beyond them: such a score enters none.
    if (g_LevelSetIndex < 0 || g_LevelSetIndex >= HIGH_SCORE_TABLES)
        return -1;
    // The rank is taken among the scores another game saved meanwhile too.
    TakeInScoresSavedElsewhere();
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
    // Saved at once, not only at exit: a run that never reaches its exit save (killed, crashed,
    // power lost) would lose the score, and a second game saving meanwhile would not see it.
    SaveHighScores();
    return rank;
}

void SaveHighScores()
{
    // Two games on one data home: what the other saved since this one read the file is kept.
    TakeInScoresSavedElsewhere();
    if (SavePlayerFile(g_HighScoresPath, g_HighScores, sizeof(g_HighScores)))
        RememberFileAs(g_HighScores);
}

namespace {

// Why an entry cannot have come from the game, or null: the game writes every name terminated
// and made of characters the menu font draws (those are the only ones a name can hold), and
// never a negative score. The order of a table is judged apart (KeepLongestRunInOrder).
const char* EntryDamage(const HighScoreEntry& entry)
{
    // Looked for first: the name's scan below stops at its end, never in the bytes after it.
    if (memchr(entry.name, 0, sizeof entry.name) == nullptr)
        return "a name without its end";
    for (const char* p = entry.name; *p; p++) {
        if (!NameCharacterDrawable(*p))
            return "a name the menu font cannot draw";
    }
    if (entry.score < 0)
        return "a negative score";
    return nullptr;
}

// The game writes each table best first (an equal score below the one before). Of the entries
// `candidates` marks, keeps the longest run in that order, so that one score out of place costs
// that entry only; of runs as long, the one of the earliest entries. Unmarks the others and
// gives for each why it goes.
void KeepLongestRunInOrder(const HighScoreTable& table, int count, bool* candidates, const char** why)
{
    // longest[i]: the most entries of a run in order that begins at entry i.
    int longest[HIGH_SCORE_ENTRIES] = {};
    for (int i = count - 1; i >= 0; i--) {
        if (!candidates[i])
            continue;
        longest[i] = 1;
        for (int j = i + 1; j < count; j++) {
            if (candidates[j] && table[j].score <= table[i].score && longest[j] + 1 > longest[i])
                longest[i] = longest[j] + 1;
        }
    }
    int best = 0;
    for (int i = 0; i < count; i++)
        best = longest[i] > best ? longest[i] : best;
    bool kept[HIGH_SCORE_ENTRIES] = {};
    int previous = -1;
    for (int i = 0, left = best; i < count && left > 0; i++) {
        if (candidates[i] && longest[i] == left && (previous < 0 || table[i].score <= table[previous].score)) {
            kept[i] = true;
            previous = i;
            left--;
        }
    }
    previous = -1;
    for (int i = 0; i < count; i++) {
        if (kept[i]) {
            previous = i;
        } else if (candidates[i]) {
            candidates[i] = false;
            why[i] = previous >= 0 && table[i].score > table[previous].score ? "a score above the one before"
                                                                             : "a score below the one after";
        }
    }
}

// Leaves out the damaged entries among the first `held` of a table (those the file held): the
// intact ones move up in their order, the places left take the default entries of their ranks,
// and every entry from the first of those down is no higher than the entry above it. Returns
// how many were left out, told in report.
int LeaveOutDamagedEntries(int tableIndex, HighScoreTable& table, int held, std::string* report)
{
    bool intact[HIGH_SCORE_ENTRIES] = {};
    const char* why[HIGH_SCORE_ENTRIES] = {};
    for (int i = 0; i < held; i++) {
        why[i] = EntryDamage(table[i]);
        intact[i] = why[i] == nullptr;
    }
    KeepLongestRunInOrder(table, held, intact, why);
    HighScoreTable kept;
    memcpy(kept, table, sizeof kept);
    int count = 0, leftOut = 0;
    for (int i = 0; i < held; i++) {
        if (intact[i]) {
            kept[count++] = table[i];
            continue;
        }
        if (report != nullptr) {
            *report += std::string(report->empty() ? "" : "; ") + "table " + std::to_string(tableIndex + 1) +
                " entry " + std::to_string(i + 1) + ": " + why[i];
        }
        leftOut++;
    }
    for (int rank = count; rank < held; rank++)
        SetDefaultHighScore(&kept[rank], rank);
    for (int rank = count > 0 ? count : 1; rank < HIGH_SCORE_ENTRIES; rank++) {
        if (kept[rank].score > kept[rank - 1].score)
            kept[rank].score = kept[rank - 1].score;
    }
    memcpy(table, kept, sizeof kept);
    return leftOut;
}

} // namespace

int ParseHighScoreBytes(const uint8_t* bytes, size_t size, HighScoreTable* tables, std::string* report)
{
    if (size > sizeof(g_HighScores))
        size = sizeof(g_HighScores);
    // Whole entries only: the bytes of a cut one would mix with the entry they land on.
    const size_t entries = size / sizeof(HighScoreEntry);
    memcpy(tables, bytes, entries * sizeof(HighScoreEntry));
    int leftOut = 0;
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        const size_t before = (size_t)t * HIGH_SCORE_ENTRIES;
        const size_t held = entries <= before ? 0 : std::min(entries - before, (size_t)HIGH_SCORE_ENTRIES);
        leftOut += LeaveOutDamagedEntries(t, tables[t], (int)held, report);
    }
    return leftOut;
}

int ApplyHighScoreBytes(const uint8_t* bytes, size_t size, std::string* report)
{
    return ParseHighScoreBytes(bytes, size, g_HighScores, report);
}

void LoadHighScores()
{
    // What a later save finds beyond these came from another game.
    RememberFileAs(g_HighScores);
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
    RememberFileAs(g_HighScores);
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
