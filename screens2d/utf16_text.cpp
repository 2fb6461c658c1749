/*
 * Measures, copies, compares, searches and converts NUL-terminated 16-bit text one code unit at a
 * time, with no state kept between calls. The bounded copies share one loop shape, which stops a
 * slot early so the terminator always fits.
 */
#include "screens2d/utf16_text.h"

size_t Utf16Length(const char16_t* s)
{
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

int Utf16CopyBounded(char16_t* to, size_t size, const char16_t* from)
{
    if (size == 0) return 0;
    size_t i = 0;
    for (; from[i] && i + 1 < size; i++) to[i] = from[i];
    to[i] = 0;
    return from[i] == 0;
}

int Utf16Compare(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) a++, b++;
    return (int)*a - (int)*b;
}

long Utf16Find(const char16_t* s, const char* keyword)
{
    // A partial match cannot run past the end of s, because its NUL differs from every nonzero
    // keyword byte.
    for (long i = 0; s[i]; i++) {
        long k = 0;
        while (keyword[k] && s[i + k] == (char16_t)(unsigned char)keyword[k]) k++;
        if (keyword[k] == 0) return i;
    }
    // An empty keyword gets here only when s is empty too, and still matches at 0.
    return keyword[0] == 0 ? 0 : -1;
}

bool Utf16Contains(const char16_t* s, const char* keyword) { return Utf16Find(s, keyword) >= 0; }

int Utf16FromLatin1(char16_t* to, size_t size, const char* from)
{
    if (size == 0) return 0;
    size_t i = 0;
    for (; from[i] && i + 1 < size; i++) to[i] = (char16_t)(unsigned char)from[i];
    to[i] = 0;
    return from[i] == 0;
}

void Utf16ToLatin1(char* to, size_t size, const char16_t* from)
{
    if (size == 0) return;
    size_t i = 0;
    for (; from[i] && from[i] <= 255 && i + 1 < size; i++) to[i] = (char)from[i];
    to[i] = 0;
}
