/*
 * Builds the tab-separated text of a score and converts it to and from its wire bytes.
 * FormatScoreRecord makes the text, ScrambleRecord adds g_ScoreKey cyclically and appends the sum,
 * and UnscrambleRecord compares that sum before subtracting the key. Both directions use the
 * global key without checking it, so ScoreKeyIsValid has to be asked beforehand, and the key must
 * stay the same between them.
 */
#include "game/shell/files/score_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/system_info.h"

char g_ScoreKey[SCORE_KEY_LENGTH + 1];

int ScoreKeyIsValid()
{
    if (strlen(g_ScoreKey) != SCORE_KEY_LENGTH)
        return 0;
    for (int i = 0; i < SCORE_KEY_LENGTH; i++) {
        const unsigned char c = (unsigned char)g_ScoreKey[i];
        if (c < 0x20 || c > 0x7E)
            return 0;
    }
    return 1;
}

int ComputeMachineNumber()
{
    DWORD serial = 0;
    GetVolumeInformationA(nullptr, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    const DWORD drives = GetLogicalDrives();
    char name[1024] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        name[0] = 0;
    name[sizeof name - 1] = 0;
    uint32_t h = 0;
    for (const char* p = name; *p; p++) {
        const int c = (signed char)*p;
        h = (h + (uint32_t)((c - 48) / 2)) * 64u;
    }
    // Bits 0-19 come from the serial, 20-23 from the drive mask and 24-30 from the name; bit 31
    // stays clear, so the result is never negative. For the name "A", h is (65 - 48) / 2 * 64 =
    // 512, and 512 >> 8 puts 2 in the name's bits.
    const uint32_t number = ((uint32_t)serial & 0xFFFFFu) | (((uint32_t)drives & 0xFu) << 20) | (((h >> 8) & 0x7Fu) << 24);
    return (int)number;
}

// A field as text with every control character turned into a blank: a tab or line end in a
// player's name would otherwise add fields to the record (a score or game of the player's own
// choosing where the server reads them).
static void AppendField(std::string& out, const char* text)
{
    // The tab is written even for a null or empty text, so the fields after it keep their
    // positions.
    out += '\t';
    for (const char* p = text ? text : ""; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        out += c < 0x20 || c == 0x7F ? ' ' : (char)c;
    }
}

std::string FormatScoreRecord(int machine, const char* account, const char* password, const char* name,
    const char* gameId, int score)
{
    std::string out = std::to_string(machine);
    out += "\tSZOV";
    AppendField(out, account);
    AppendField(out, password);
    AppendField(out, name);
    AppendField(out, gameId);
    out += "\tEASY\t";
    out += std::to_string(score);
    return out;
}

static void PutSum(char* at, uint32_t sum)
{
    for (int i = 0; i < 4; i++)
        at[i] = (char)(sum >> (8 * i) & 0xFF);
}

char* ScrambleRecord(const char* text, int n)
{
    if (n < 0 || (n > 0 && text == nullptr))
        return nullptr;
    char* out = (char*)malloc((size_t)n + 5);
    if (out == nullptr)
        return nullptr;
    uint32_t sum = 0;
    for (int i = 0; i < n; i++) {
        // The addition wraps at 256, and the subtraction in UnscrambleRecord wraps back: 0xF0 +
        // 0x20 is stored as 0x10.
        const unsigned char s = (unsigned char)((unsigned char)text[i] + (unsigned char)g_ScoreKey[i % SCORE_KEY_LENGTH]);
        out[i] = (char)s;
        sum += s;
    }
    PutSum(out + n, sum);
    out[n + 4] = 0;
    return out;
}

char* UnscrambleRecord(const char* bytes, int n)
{
    if (n < 0 || bytes == nullptr)
        return nullptr;
    uint32_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += (unsigned char)bytes[i];
    char expected[4];
    PutSum(expected, sum);
    if (memcmp(expected, bytes + n, 4) != 0)
        return nullptr;
    char* out = (char*)malloc((size_t)n + 1);
    if (out == nullptr)
        return nullptr;
    for (int i = 0; i < n; i++)
        out[i] = (char)(unsigned char)((unsigned char)bytes[i] - (unsigned char)g_ScoreKey[i % SCORE_KEY_LENGTH]);
    out[n] = 0;
    return out;
}
