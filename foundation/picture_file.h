// Opening a picture file to read, saying why it did not open.
#pragma once
#include <cstdio>
#include "foundation/image.h"
#include "platform/file_paths.h"

// One line on stderr, "image: <file>: <why>", for a picture that is there but did not open: a
// folder, a loop of links, not readable. A device, FIFO or socket is said by the opener already,
// and a missing one is left to its caller, for which it may be a choice (SayPictureMissing).
void SayPictureNotOpened(const DataFileFound& found);

// "image: <name>: missing", for a picture the caller needs and draws without.
void SayPictureMissing(const char* name);

// The picture at path read from its one open by loadStream (which reads the stream from its start
// and names the file in its lines by the name it is given: the file as it is on the disk); a file
// that does not open leaves the image as it was. False when nothing is there.
bool LoadPictureFile(const char* path, Image* image, char mode,
                     void (*loadStream)(FILE* file, const char* name, Image* image, char mode));
