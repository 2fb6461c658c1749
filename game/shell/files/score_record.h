// The text record of an online score and its wire form: each byte shifted by the score key,
// followed by the sum of the shifted bytes as a 32-bit little-endian integer.
#pragma once

#include <string>

constexpr int SCORE_KEY_LENGTH = 7;

// The score key shared with the score server: 7 printable characters, from the settings.
extern char g_ScoreKey[SCORE_KEY_LENGTH + 1];

// 1 when g_ScoreKey holds exactly 7 printable characters.
int ScoreKeyIsValid();

// Identifies the player's computer from the volume serial, the drive mask and the computer
// name; computed in unsigned 32 bits (the bits of a wrapping signed computation).
int ComputeMachineNumber();

// "machine\tSZOV\taccount\tpassword\tname\tgame id\tEASY\tscore". Tabs and other control
// characters inside the text fields become spaces, so a field can never add or shift one.
std::string FormatScoreRecord(int machine, const char* account, const char* password, const char* name,
    const char* gameId, int score);

// The wire form of n text bytes: n + 4 bytes and a zero byte, malloc'd for the caller.
char* ScrambleRecord(const char* text, int n);
// The text of n scrambled bytes followed by their 4-byte sum (n + 4 bytes are read), malloc'd
// with a zero byte; null when the sum does not match or n is negative.
char* UnscrambleRecord(const char* bytes, int n);
