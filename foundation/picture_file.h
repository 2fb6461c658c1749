// Opening a picture file to read, saying why it did not open.
#pragma once
#include <cstdio>
#include "platform/file_paths.h"

// One line on stderr, "image: <file>: <why>", for a picture that did not open: missing, a folder,
// a loop of links, not readable. A device, FIFO or socket is said by the opener already.
void SayPictureNotOpened(const DataFileFound& found);

// The picture at path opened to read, or null with its line said.
FILE* OpenPictureFile(const char* path);
