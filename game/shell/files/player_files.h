// Opening and saving the player's own files (config.txt, config2.txt, highscores.dat). One that
// is there but cannot be read (no permission, a folder in its place, an I/O error) is said once,
// the run goes on with the defaults, and no save of that run replaces it: the player's settings
// or scores are never written over with defaults the game only fell back to. One whose links end
// at a device, FIFO or socket is not read at all (reading it could last forever or never end)
// and kept the same way.
#pragma once

#include <cstddef>
#include <cstdio>

// Opens path for reading, without waiting; the stream ends at the file's size when opened. Null
// when nothing is there (nothing said; *missing set when given) or when it cannot be read or
// is not a regular file, which is said in one line and keeps the file for the run.
FILE* OpenPlayerFile(const char* path, bool* missing = nullptr);
// Closes a file OpenPlayerFile gave once it has been read; when a read failed (a folder in the
// file's place fails at the first read) it is said as for the open, the file is kept for the
// run and false returned: the caller uses its defaults.
bool ClosePlayerFile(FILE* file, const char* path);
// True when nothing at all is at path (a first run creates the file); a file that is there but
// cannot be read, or a folder in its place, is not missing.
bool PlayerFileMissing(const char* path);
// Saves the bytes as the whole file (one line when that fails), unless the file was kept in this
// run: then "<path>: not saved: it could not be read" (or "it is not a regular file") and the
// file stays as it is.
// A folder that refuses the save is said once a run instead (save_folders.h).
void SavePlayerFile(const char* path, const void* bytes, size_t size);
// A new run's start: no file is kept any longer.
void ForgetUnreadablePlayerFiles();
