// Loading a picture by its base name: the PNG file of that name if it is there, else the JPEG
// 2000 file (.jp2, then .j2k).
#pragma once
#include "foundation/image.h"

// name: a path of at most 511 characters, with or without an extension (the part after its last
// dot is cut when that dot is not the first character). mode goes to the loader that runs.
// The first candidate that is there is read, from its one open; when it cannot be, the image is
// left as it was and one line names the file and why. False when none is there (nothing said: a
// caller that needs the picture says it, SayPictureMissing).
bool LoadImageByBaseName(const char* name, Image* image, char mode);
