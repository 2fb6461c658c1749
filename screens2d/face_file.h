// A TrueType face from a data file. The file's bytes are read through the data opener, which
// never waits for a FIFO nor reads a device, and FreeType reads the face from them in memory;
// they are freed when the face is (FT_Done_Face), or at once when the face does not open.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/file_paths.h"

// Opens face 0 of the file at path (spelled as the game spells data paths) into *face; FreeType's
// error, FT_Err_Cannot_Open_Resource when the file does not open or cannot be read (a device or
// FIFO has then been said on stderr). *found, when given, says what the open found there.
FT_Error OpenFaceFile(FT_Library library, const char* path, FT_Face* face, DataFileFound* found = nullptr);
