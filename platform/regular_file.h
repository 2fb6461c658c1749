// Opening a file to read that never waits and never reads more than the file holds. A device,
// FIFO or socket where a path ends (its links followed) is not opened for reading at all:
// /dev/zero would feed a reader forever, a FIFO without a writer would hold the open until a
// signal. What is read is the file as large as it was when opened.
#pragma once

#include <cstdio>
#include <sys/types.h>

enum class RegularFileOpen {
    OPENED,
    MISSING, // nothing there (a link whose end is missing included)
    NOT_REGULAR, // a device, a FIFO or a socket: left unopened
    FAILED, // there but not readable (errno says why; EISDIR for a folder)
};

// Opens path for reading (binary). Null unless *outcome is OPENED; for FAILED errno says why.
// For NOT_REGULAR, *special (when given) names what the open found there: "a FIFO", "a socket" or
// "a device". The stream ends at the size the file had when it was opened and can be sought
// within it.
FILE* OpenRegularFile(const char* path, RegularFileOpen* outcome, const char** special = nullptr);

// What a node that is neither a file nor a folder is, for a line: "a FIFO", "a socket", "a device".
const char* SpecialFileKind(mode_t mode);

// The one line that says a device, FIFO or socket was left alone, on stderr:
// "<path>: a FIFO, not a regular file; <consequence>" (special as OpenRegularFile gave it).
void SayNotRegularFile(const char* path, const char* special, const char* consequence);

// For tests: called with the path between an opener's look at it and its open (null: none), so
// that a test can put a FIFO there in that moment and see that the open does not wait. Both
// OpenRegularFile and OpenLogFile call it.
void SetRegularFileOpenHook(void (*hook)(const char* path));
// What the openers call between their look and their open: the hook above, when one is set.
void RunRegularFileOpenHook(const char* path);
