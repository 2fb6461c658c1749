// Upper-cased copies of texts ('a'-'z' raised, every other byte kept).
#pragma once

// Room for a whole menu text (511 bytes and the NUL); a longer text is cut there.
constexpr int UPPER_CASE_STATIC_SIZE = 512;

// The copy in a static buffer that the next call overwrites.
char* UpperCaseStatic(const char* text);
// The copy in a new allocation of the text's length + 1; the caller frees it with free().
char* UpperCaseCopy(const char* text);
