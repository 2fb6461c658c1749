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
    char* text = s_SpareText;
    if (s_ScratchCounter < SCRATCH_TEXT_COUNT)
        text = g_ScratchTexts[s_ScratchCounter++];
    else
        s_ScratchExhausted = true;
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
    char buffer[SCRATCH_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    memcpy(destination, buffer, strlen(buffer) + 1);
}
