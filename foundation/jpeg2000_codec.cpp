#include "foundation/jpeg2000_codec.h"

#include <cstdio>
#include <cstring>

static char s_J2kLastError[160];

static void J2kKeepError(const char* message, void*)
{
    snprintf(s_J2kLastError, sizeof s_J2kLastError, "%s", message);
    const size_t length = strlen(s_J2kLastError);
    if (length > 0 && s_J2kLastError[length - 1] == '\n')
        s_J2kLastError[length - 1] = 0;
}

static void J2kIgnoreMessage(const char*, void*)
{
}

void J2kSetHandlers(opj_codec_t* codec)
{
    s_J2kLastError[0] = 0;
    opj_set_info_handler(codec, J2kIgnoreMessage, nullptr);
    opj_set_warning_handler(codec, J2kIgnoreMessage, nullptr);
    opj_set_error_handler(codec, J2kKeepError, nullptr);
}

const char* J2kLastError()
{
    return s_J2kLastError;
}
