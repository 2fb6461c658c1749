// The one way game data is opened. Paths are written as the game spells them: backslashes or
// slashes, any mix of letter case ("DATA\\Scripts\\BRIQUES.TXT"). Backslashes become slashes
// and each component is matched against the directory's entries without regard to case; a
// component that does not exist is kept as written, so a new file can be created.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/regular_file.h"

// Writes the resolved path into `out` (size `outSize`). Returns 1 when every component exists,
// 0 when the path was resolved up to a missing component (the rest kept as written), and -1
// when the result does not fit or the arguments are bad (`out` then holds "").
int ResolveDataPath(const char* path, char* out, size_t outSize);

// What an open to read found where a data file was asked for.
struct DataFileFound {
    RegularFileOpen outcome = RegularFileOpen::MISSING;
    int error = 0; // for FAILED, why (EISDIR for a folder, ELOOP for a loop of links, EACCES...)
    const char* special = nullptr; // for NOT_REGULAR: "a FIFO", "a socket" or "a device"
    char path[4096] = {}; // the file as it is spelled on the disk (as asked when it is not there)
};

// Opens the file to read, the path resolved first: only a regular file opens, without waiting
// (platform/regular_file.h); *found (when given) says what was there. A device, FIFO or socket is
// said in one line on stderr, "<file>: a FIFO, not a regular file; not read", once a run for
// each file, since it is never what the game meant to read; nothing else is said (a missing file
// is often a choice, and its caller says what it costs, with DataFileProblem).
FILE* OpenDataFileFound(const char* path, DataFileFound* found);

// Why the open did not give the file, for the caller's line: "missing", "a folder, not a file",
// "a FIFO, not a regular file" (which the opener said already) or the system's reason
// ("Permission denied", "File too large" for a file over a reader's limit).
std::string DataFileProblem(const DataFileFound& found);

// OpenDataFileFound without the finding. Only to read ("r" or "rb"): any other mode gives null
// (EINVAL); saves go through SavedFileBegin/SavedFileCommit.
FILE* OpenDataFile(const char* path, const char* mode);

// The rest of an open stream from its start, in a new malloc'ed buffer with a zero byte after its
// size bytes; null when it cannot be read or is larger than limit. The stream stays open.
unsigned char* ReadWholeStream(FILE* file, size_t limit, size_t* size);

// The whole file read through OpenDataFileFound, as ReadWholeStream reads it; when it cannot be
// read, *found (when given) says FAILED, with why: EFBIG over the limit, ENOMEM when no buffer
// could be had, EIO when it could not be read to its size.
unsigned char* ReadWholeDataFileFound(const char* path, size_t limit, size_t* size, DataFileFound* found);
unsigned char* ReadWholeDataFile(const char* path, size_t limit, size_t* size);

// 1 when the resolved path names a regular file; looks at it without opening it (for a choice
// among names: the reader then opens the one chosen, once). *found, when given, says what is
// there (OPENED for a regular file) and the caller says it; without it, a device, FIFO or socket
// there is said as OpenDataFileFound says it.
int DataFileExists(const char* path, DataFileFound* found = nullptr);
// DataFileExists that says nothing, whatever is there: for a look whose caller says what the
// answer costs in its own words.
int DataFileExistsQuietly(const char* path);
