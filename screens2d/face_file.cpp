#include "screens2d/face_file.h"

#include <cstdlib>

#include "platform/file_paths.h"

namespace {

// Larger than any font the game draws with; a bigger file is not one of its faces.
constexpr size_t FACE_FILE_LIMIT = 64u << 20;

// FreeType closes the stream when the face goes, or before FT_Open_Face returns an error.
void FreeFaceBytes(FT_Stream stream)
{
    free(stream->base);
    delete stream;
}

} // namespace

FT_Error OpenFaceFile(FT_Library library, const char* path, FT_Face* face, DataFileFound* found)
{
    *face = nullptr;
    if (library == nullptr)
        return FT_Err_Invalid_Library_Handle;
    size_t size = 0;
    unsigned char* bytes = ReadWholeDataFileFound(path, FACE_FILE_LIMIT, &size, found);
    if (bytes == nullptr)
        return FT_Err_Cannot_Open_Resource;
    // A stream without a read function is one in memory, at base.
    FT_Stream stream = new FT_StreamRec();
    stream->base = bytes;
    stream->size = (unsigned long)size;
    stream->close = FreeFaceBytes;
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    const FT_Error error = FT_Open_Face(library, &args, 0, face);
    if (error == 0)
        return 0;
    *face = nullptr;
    // When no driver knows the bytes, FreeType's last try (a Mac resource fork beside a file,
    // which only a path has) ends in a stream error: what a path gives as an unknown format.
    return error == FT_Err_Invalid_Stream_Operation ? FT_Err_Unknown_File_Format : error;
}
