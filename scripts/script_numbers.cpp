#include "scripts/script_numbers.h"

#include <cstdio>
#include <cstring>

#include "scripts/definition_file.h"
#include "scripts/definition_numbers.h"
#include "scripts/script_messages.h"
#include "scripts/script_program.h"

namespace {

const char* CompiledSource() { return g_CurrentScriptProgram ? g_CurrentScriptProgram->sourceName : nullptr; }

// The number as the script wrote it, for the message: the run of characters after the blanks
// that a number may be spelled with, at most 40 of them.
void SayRefused(const char* source, const char* text, NumberStatus status, const char* fallback) {
  text += strspn(text, " \t\r\n");
  const int length = (int)strspn(text, "+-.0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  PrintScriptLine(source, "script line %d: the number %.*s%s %s; %s used", g_ScriptCurrentLine, length < 40 ? length : 40,
                  text, length > 40 ? "..." : "", NumberFault(status), fallback);
}

void ShowFallback(int value, char* out, size_t size) { snprintf(out, size, "%d", value); }
void ShowFallback(float value, char* out, size_t size) { snprintf(out, size, "%g", value); }

// Reads with the checked reader; a number it refuses is said and the fallback stored.
template <typename T>
void ReadOrFallBack(NumberStatus (*read)(const char**, T*), const char* source, const char* text, T* value,
                    T fallback) {
  const char* at = text;
  const NumberStatus status = read(&at, value);
  if (status != NumberStatus::NotFinite && status != NumberStatus::OutOfRange) return;
  char shown[32];
  ShowFallback(fallback, shown, sizeof shown);
  SayRefused(source, text, status, shown);
  *value = fallback;
}

}  // namespace

void ReadScriptIntFrom(const char* source, const char* text, int* value, int fallback) {
  ReadOrFallBack(ReadCheckedInt, source, text, value, fallback);
}

void ReadScriptFloatFrom(const char* source, const char* text, float* value, float fallback) {
  ReadOrFallBack(ReadCheckedFloat, source, text, value, fallback);
}

void ReadScriptInt(const char* text, int* value, int fallback) {
  ReadScriptIntFrom(CompiledSource(), text, value, fallback);
}

void ReadScriptFloat(const char* text, float* value, float fallback) {
  ReadScriptFloatFrom(CompiledSource(), text, value, fallback);
}
