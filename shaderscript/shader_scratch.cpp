/*
 * Hands out static text buffers by advancing a counter, so callers never free them.
 * ResetScratchTexts rewinds the first pool, after which its buffers are reused and older pointers
 * see new contents. The second pool is handed out once and has its own counter.
 */
#include "shaderscript/shader_scratch.h"

static char g_ScratchTexts[SCRATCH_TEXT_COUNT][SCRATCH_TEXT_SIZE];
static char s_SpareText[SCRATCH_TEXT_SIZE];
static int s_ScratchCounter = 0;
static bool s_ScratchExhausted = false;

void ResetScratchTexts()
{
    s_ScratchCounter = 0;
    s_ScratchExhausted = false;
}

char* NextScratchText()
{
    // Calls past the pool's end share this one buffer and overwrite each other, so CompileBlock
    // checks the flag after each statement.
    char* text = s_SpareText;
    if (s_ScratchCounter < SCRATCH_TEXT_COUNT)
        text = g_ScratchTexts[s_ScratchCounter++];
    else
        s_ScratchExhausted = true;
    text[0] = 0;
    return text;
}

static char s_LastingTexts[SCRATCH_TEXT_COUNT][64];
static char s_LastingSpare[64];
static int s_LastingCounter = 0;

char* NextLastingScratchText()
{
    // Nothing resets this counter: once the pool is used up, the spare text is handed out rather
    // than memory past the pool's end.
    char* text = s_LastingCounter < SCRATCH_TEXT_COUNT ? s_LastingTexts[s_LastingCounter++] : s_LastingSpare;
    text[0] = 0;
    return text;
}

bool ScratchTextsExhausted()
{
    return s_ScratchExhausted;
}

#include <cstdarg>
#include <cstdio>
#include <cstring>

void ScratchPrintf(char* destination, const char* format, ...)
{
    // Formatting straight into destination would be undefined when it is also an argument.
    char buffer[SCRATCH_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    memcpy(destination, buffer, strlen(buffer) + 1);
}
