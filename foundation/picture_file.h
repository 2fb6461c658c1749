// Opening a picture file to read, saying why it did not open.
#pragma once
#include <cstdio>
#include "foundation/image.h"
#include "platform/file_paths.h"

// One line on stderr, "image: <file>: <why>", for a picture that did not open: missing, a folder,
// a loop of links, not readable. A device, FIFO or socket is said by the opener already.
void SayPictureNotOpened(const DataFileFound& found);

// The picture at path opened to read, or null with its line said.
FILE* OpenPictureFile(const char* path);

// The picture at path read from its one open by loadStream (which reads the stream from its start
// and names the file in its lines); a file that does not open leaves the image as it was, said.
void LoadPictureFile(const char* path, Image* image, char mode,
                     void (*loadStream)(FILE* file, const char* name, Image* image, char mode));
