// Opening a file to read that never waits and never reads more than the file holds. A device,
// FIFO or socket where a path ends (its links followed) is not opened for reading at all:
// /dev/zero would feed a reader forever, a FIFO without a writer would hold the open until a
// signal. What is read is the file as large as it was when opened.
#pragma once

#include <cstdio>

enum class RegularFileOpen {
    OPENED,
    MISSING, // nothing there (a link whose end is missing included)
    NOT_REGULAR, // a device, a FIFO or a socket: left unopened
    FAILED, // there but not readable (errno says why; EISDIR for a folder)
};

// Opens path for reading (binary). Null unless *outcome is OPENED; for FAILED errno says why.
// The stream ends at the size the file had when it was opened and can be sought within it.
FILE* OpenRegularFile(const char* path, RegularFileOpen* outcome);

// For tests: called with the path between the opener's look at it and its open (null: none), so
// that a test can put a FIFO there in that moment and see that the open does not wait.
void SetRegularFileOpenHook(void (*hook)(const char* path));
