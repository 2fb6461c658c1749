// Opening and saving the player's own files (config.txt, config2.txt, highscores.dat). One that
// is there but cannot be read (no permission, a folder in its place, an I/O error) is said once,
// the run goes on with the defaults, and no save of that run replaces it: the player's settings
// or scores are never written over with defaults the game only fell back to. One whose links end
// at a device, FIFO or socket is not read at all (reading it could last forever or never end)
// and kept the same way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The most of a settings file (config.txt, config2.txt) that is read: the game writes a few
// hundred bytes, so a huge file (a sparse one of gigabytes) costs the start no time.
constexpr size_t SETTINGS_FILE_LIMIT = 64 * 1024;

// Every open and save here is made as the owner of the player's folder would make it, for a run
// as root too (folder_owner_access.h).
// Opens path for reading, without waiting; the stream ends at the file's size when opened. Null
// when nothing is there (nothing said; *missing set when given) or when it cannot be read or
// is not a regular file, which is said in one line and keeps the file for the run.
FILE* OpenPlayerFile(const char* path, bool* missing = nullptr);
// Opens path for reading as OpenPlayerFile does, but says nothing and keeps nothing: null when
// it is missing or cannot be read (a save that follows says what it finds).
FILE* OpenPlayerFileQuietly(const char* path);
// Closes a file OpenPlayerFile gave once it has been read; when a read failed (a folder in the
// file's place fails at the first read) it is said as for the open, the file is kept for the
// run and false returned: the caller uses its defaults.
bool ClosePlayerFile(FILE* file, const char* path);
// Reads at most `limit` bytes from the start of the file at path into *bytes, opened and closed
// as above. A longer file is said in one line: its size, and that the rest, never read, goes at
// the next save. False when nothing was read: nothing is there (*missing set when given) or the
// file is kept for the run (said).
bool ReadPlayerFileStart(const char* path, size_t limit, std::string* bytes, bool* missing = nullptr);
// Opens a file of the player's that the game reads when asked (a personal level), as
// OpenPlayerFile opens it. Null when it is missing, cannot be read or is not a regular file,
// said in one line naming it, why, and what follows (`instead`); nothing is kept for the run.
FILE* OpenPlayerFileOrSay(const char* path, const char* instead);
// True when nothing at all is at path (a first run creates the file); a file that is there but
// cannot be read, or a folder in its place, is not missing.
bool PlayerFileMissing(const char* path);
// Saves the bytes as the whole file (one line when that fails, said once a run for each file and
// reason until a save of it works again, so a full disk is not said at every save), unless the
// file was kept in this run: then "<path>: not saved: it could not be read" (or "it is not a
// regular file") and the file stays as it is. A file of another user that this process may not replace (left by a run
// as root) is said once a run, with whose it is and what the player can do, and stays as it is.
// A folder that refuses the save is said once a run instead (save_folders.h). True when saved.
bool SavePlayerFile(const char* path, const void* bytes, size_t size);
// True when the file was kept in this run (no save of the run replaces it).
bool PlayerFileKept(const char* path);
// Keeps the bytes of a player file as they were read, before a save of the run writes over what
// the game could not take from them: saved once as "<path>.damaged-<their CRC-32 in hex>" beside
// it (a copy of the same bytes already there is the one kept). Returns the copy's name, or ""
// when it could not be saved (said by the save): then no save of the run replaces the file.
std::string KeepPlayerFileAsRead(const char* path, const void* bytes, size_t size);
// A new run's start: no file is kept any longer, and each is said again.
void ForgetUnreadablePlayerFiles();
