// The files the program saves for the player, each in two versions, saved and read back through
// the game's own routines: for trials that kill a saving process or race two of them.
#pragma once

#include <string>

constexpr int SAVE_KIND_COUNT = 5;

struct SaveKind {
    const char* name;
    // Where the trial's file lies: where the game saves such a file (under the user folders set
    // up by PrepareSaveKinds, or the sprite scripts' folder under the start folder).
    std::string (*path)();
    // Saves version 0 or 1 through the game's routine.
    void (*save)(int version);
    // Reads the file with the game's loader in this process; true when it gives version 0 or
    // 1 whole (a loader's complaint on stderr is for the caller to catch).
    bool (*loads)();
};

extern const SaveKind g_SaveKinds[SAVE_KIND_COUNT];

// Sets up the user folders as the program does (under $XDG_DATA_HOME, which the caller sets) and
// saves version 0 of every file.
void PrepareSaveKinds();
// How many temporary files of saves ("<file>.<...>.tmp") lie beside the kind's file.
int LeftTemporaries(const SaveKind& kind);
// Dates a file back past the age from which a start removes a dead process's temporary file.
void AgeFile(const std::string& path);
// Dates the kind's temporary files back so.
void AgeTemporaries(const SaveKind& kind);
// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
