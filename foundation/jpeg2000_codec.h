// What the JPEG 2000 reader and writer share of the OpenJPEG glue: quiet message handlers that keep
// the codec's last error and first warning for our own one-line report.
#pragma once
#include <openjpeg.h>

void J2kSetHandlers(opj_codec_t* codec);
// The codec's last error message without its line end, or "" when it gave none.
const char* J2kLastError();
// The codec's first warning since the handlers were set or the warnings forgotten, without its
// line end, or "" when it gave none.
const char* J2kFirstWarning();
void J2kForgetWarnings();
