// Committed text is UTF-8; the game's tables are single-byte Latin-1.
#pragma once

#include <string>

// Converts UTF-8 to Latin-1; a character above U+00FF, a control character other than tab and
// line end, or a broken sequence is a source error naming the file and line.
std::string Utf8ToLatin1(const std::string& utf8, const std::string& file);
// Converts UTF-8 to UTF-16 little endian with a leading byte-order mark FF FE.
std::string Utf8ToUtf16Le(const std::string& utf8, const std::string& file);
