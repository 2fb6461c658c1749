// A log the program adds lines to (the renderer's error log, a script's debug output). Only a
// regular file is opened, and never with a wait: a FIFO's open for writing would wait for a
// reader, and a device may act when opened.
#pragma once

#include <cstdio>

// Opens path to append to (created when missing, emptied first when `fresh`). Null when it
// cannot be, with errno telling why: EINVAL for a device, FIFO or socket, which is left as it is.
FILE* OpenLogFile(const char* path, bool fresh);
