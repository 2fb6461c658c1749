// The one way game data is opened. Paths are written as the game spells them: backslashes or
// slashes, any mix of letter case ("DATA\\Scripts\\BRIQUES.TXT"). Backslashes become slashes
// and each component is matched against the directory's entries without regard to case; a
// component that does not exist is kept as written, so a new file can be created.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes the resolved path into `out` (size `outSize`). Returns 1 when every component exists,
// 0 when the path was resolved up to a missing component (the rest kept as written), and -1
// when the result does not fit or the arguments are bad (`out` then holds "").
int ResolveDataPath(const char* path, char* out, size_t outSize);

// fopen with the path resolved first; returns null like fopen. Opened to read ("r", "rb"), only
// a regular file opens, without waiting: a device, FIFO, socket or folder gives null
// (platform/regular_file.h). A device, FIFO or socket is said in one line on stderr, "<file>: a
// FIFO, not a regular file; not read", once a run for each file, since it is never what the game
// meant to read; nothing else is said (a missing file is often a choice, and its caller says what
// it costs).
FILE* OpenDataFile(const char* path, const char* mode);

// 1 when the file opens for reading through OpenDataFile (which says a device, FIFO or socket).
int DataFileOpens(const char* path);

// The whole file read through OpenDataFile into a new malloc'ed buffer, with a zero byte after
// its size bytes; null when it does not open, cannot be read or is larger than limit.
unsigned char* ReadWholeDataFile(const char* path, size_t limit, size_t* size);

// 1 when the resolved path names an existing regular file. Looks only, and says nothing.
int DataFileExists(const char* path);
