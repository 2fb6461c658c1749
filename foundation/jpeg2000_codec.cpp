/*
 * Catches the codec's messages in two static buffers shared by all codecs, so they must be read
 * before J2kSetHandlers runs again and clears them.
 */
#include "foundation/jpeg2000_codec.h"

#include <cstdio>
#include <cstring>

static char s_J2kLastError[160];
static char s_J2kFirstWarning[160];

static void KeepMessage(char (&kept)[160], const char* message)
{
    // Messages over 159 characters are cut.
    snprintf(kept, sizeof kept, "%s", message);
    const size_t length = strlen(kept);
    if (length > 0 && kept[length - 1] == '\n')
        kept[length - 1] = 0;
}

static void J2kKeepError(const char* message, void*)
{
    KeepMessage(s_J2kLastError, message);
}

static void J2kKeepFirstWarning(const char* message, void*)
{
    // An empty buffer means no warning yet; later ones are dropped.
    if (s_J2kFirstWarning[0] == 0)
        KeepMessage(s_J2kFirstWarning, message);
}

static void J2kIgnoreMessage(const char*, void*)
{
}

void J2kSetHandlers(opj_codec_t* codec)
{
    s_J2kLastError[0] = 0;
    s_J2kFirstWarning[0] = 0;
    opj_set_info_handler(codec, J2kIgnoreMessage, nullptr);
    opj_set_warning_handler(codec, J2kKeepFirstWarning, nullptr);
    opj_set_error_handler(codec, J2kKeepError, nullptr);
}

const char* J2kLastError()
{
    return s_J2kLastError;
}

const char* J2kFirstWarning()
{
    return s_J2kFirstWarning;
}

// The reader calls this between header and picture data, so that header warnings do not count as
// damage.
void J2kForgetWarnings()
{
    s_J2kFirstWarning[0] = 0;
}
