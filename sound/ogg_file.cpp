// vorbisfile callbacks over a stdio file without a close function.
#include "sound/ogg_file.h"

static size_t ReadOgg(void* out, size_t size, size_t count, void* file)
{
    return fread(out, size, count, static_cast<FILE*>(file));
}

// A looping stream depends on this: ov_pcm_seek in DecodeOggChunk rewinds through it.
static int SeekOgg(void* file, ogg_int64_t offset, int whence)
{
    return fseek(static_cast<FILE*>(file), (long)offset, whence);
}

static long TellOgg(void* file) { return ftell(static_cast<FILE*>(file)); }

int OpenOggOnFile(FILE* file, OggVorbis_File* vf)
{
    // With the close slot null, ov_clear leaves the file open, so the fclose after it in
    // CloseOggStreamFile is the only close.
    const ov_callbacks callbacks = {ReadOgg, SeekOgg, nullptr, TellOgg};
    return ov_open_callbacks(file, vf, nullptr, 0, callbacks);
}
