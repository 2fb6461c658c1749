// The UTF-8 byte-order mark (EF BB BF) that some editors put before the first line of a text
// file. Every reader of a text file of the game or the player leaves it out, so that it never
// reaches a name, a key or a number.
#pragma once

#include <cstddef>
#include <cstdio>

// 3 when the text begins with the mark, else 0.
size_t Utf8BomLength(const char* text, size_t size);
// Reads past the mark when the file, at its start, begins with one; otherwise the position
// stays at the start.
void SkipUtf8Bom(FILE* file);
