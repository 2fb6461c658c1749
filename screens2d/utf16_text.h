// Small routines over 16-bit character strings (UTF-16 code units, NUL-terminated), for the UI
// composition files, which are UTF-16 whatever the width of the platform's wide characters.
#pragma once

#include <cstddef>

size_t Utf16Length(const char16_t* s);
// Copies at most size - 1 units and terminates; returns 1 when the whole string fitted.
int Utf16CopyBounded(char16_t* to, size_t size, const char16_t* from);
int Utf16Compare(const char16_t* a, const char16_t* b);
// Position of the first occurrence of the 8-bit keyword (ASCII) in s, or -1.
long Utf16Find(const char16_t* s, const char* keyword);
bool Utf16Contains(const char16_t* s, const char* keyword);
// 16-bit text from 8-bit text (each byte one unit, Latin-1), bounded as Utf16CopyBounded.
int Utf16FromLatin1(char16_t* to, size_t size, const char* from);
// 8-bit text from 16-bit text: a unit above 255 ends it.
void Utf16ToLatin1(char* to, size_t size, const char16_t* from);
