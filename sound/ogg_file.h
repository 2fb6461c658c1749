// Opening an Ogg Vorbis stream on a stdio file that stays ours: vorbisfile never closes it, so
// the opener closes it exactly once, after ov_clear or a failed open.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>

int OpenOggOnFile(FILE* file, OggVorbis_File* vf);
