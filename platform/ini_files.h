// Reading "ini" settings files: [Section] lines and key=value lines. Section and key names are
// compared without regard to case, blanks around names and values are dropped, a value
// wrapped in matching quotes loses them, and the first matching section and key win. Lines may
// end in CR LF, LF or CR; a UTF-8 byte-order mark before the first line is left out. The file
// path is resolved like every game data path.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32_types.h"

// Copies the value (or `fallback`, "" when null, when the file, section or key is missing) into
// `out`, cut to `size` - 1 characters, and returns the number of characters copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR fileName);

// For several values of one file, read once: its text ("" when it is missing or too large, which
// is said), and GetPrivateProfileStringA's lookup over it.
std::string ReadProfileText(LPCSTR fileName);
DWORD GetProfileValueFrom(const std::string& text, LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size);

// The same lookup over ini text already in memory; returns 1 when the key was found.
int FindProfileValue(const char* text, size_t length, const char* section, const char* key, const char** value,
    size_t* valueLength);
