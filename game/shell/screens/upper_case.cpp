/*
 * Raises the ASCII letters byte by byte through one shared helper, whatever the locale; a null
 * text counts as empty.
 */
#include "game/shell/screens/upper_case.h"

#include <cstdlib>
#include <cstring>

static void RaiseInto(char* out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        const char c = text[i];
        out[i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    out[length] = 0;
}

char* UpperCaseStatic(const char* text)
{
    static char buffer[UPPER_CASE_STATIC_SIZE];
    // strnlen stops at 511 bytes, which leaves the last one for the NUL.
    RaiseInto(buffer, text ? text : "", text ? strnlen(text, UPPER_CASE_STATIC_SIZE - 1) : 0);
    return buffer;
}

char* UpperCaseCopy(const char* text)
{
    if (!text)
        text = "";
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    // A failed allocation is passed on as null.
    if (copy)
        RaiseInto(copy, text, length);
    return copy;
}
