/*
 * Finds the three-byte UTF-8 mark at the start of a buffer and moves a stream past it, with one
 * test serving both.
 */
#include "platform/utf8_bom.h"

#include <cstring>

static const char UTF8_BOM[] = "\xEF\xBB\xBF";
static const size_t UTF8_BOM_SIZE = sizeof UTF8_BOM - 1;

size_t Utf8BomLength(const char* text, size_t size)
{
    return text != nullptr && size >= UTF8_BOM_SIZE && memcmp(text, UTF8_BOM, UTF8_BOM_SIZE) == 0 ? UTF8_BOM_SIZE
                                                                                                : 0;
}

void SkipUtf8Bom(FILE* file)
{
    char start[UTF8_BOM_SIZE];
    const size_t got = fread(start, 1, sizeof start, file);
    // A file shorter than the mark fails the test too and is read again from its first byte.
    if (Utf8BomLength(start, got) == 0)
        rewind(file);
}
