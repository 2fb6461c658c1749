// Score records off the wire: any bytes given to the unscrambler, and the scrambler's output
// read back to the same text. The first 7 bytes (when there are) serve as the key.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/shell/files/score_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t keyBytes = size < SCORE_KEY_LENGTH ? size : SCORE_KEY_LENGTH;
    memset(g_ScoreKey, 0, sizeof g_ScoreKey);
    memcpy(g_ScoreKey, data, keyBytes);
    const char* const rest = (const char*)data + keyBytes;
    const int n = (int)(size - keyBytes);

    if (n >= 4) {
        if (char* text = UnscrambleRecord(rest, n - 4)) {
            if (text[n - 4] != 0)
                abort();
            free(text);
        }
    }
    char* wire = ScrambleRecord(rest, n);
    if (wire == nullptr)
        abort();
    char* back = UnscrambleRecord(wire, n);
    if (back == nullptr || memcmp(back, rest, (size_t)n) != 0)
        abort();
    free(back);
    free(wire);
    return 0;
}
