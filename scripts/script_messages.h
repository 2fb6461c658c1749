// Where the script compiler's messages go: the error log (emptied per script block) and the
// debug output (discarded, a debug file, or a list of texts), with the current message line.
#pragma once

#include <cstdarg>

constexpr int SCRIPT_ERROR_LOG_SIZE = 5120;
constexpr int SCRIPT_DEBUG_TEXT_SIZE = 256;

extern char g_ScriptErrorLog[SCRIPT_ERROR_LOG_SIZE];
extern int g_ScriptDebugMode;  // 0 discard, 1 debug file, 2 list of texts
extern int g_ScriptCurrentLine;
extern char g_ScriptErrorFunctionName[256];  // prefix of error-log entries
void SetScriptErrorFunctionName(const char* name);

struct ScriptDebugText {
  char text[SCRIPT_DEBUG_TEXT_SIZE];
  ScriptDebugText* next;
};
struct ScriptDebugList {
  ScriptDebugText* first;
  ScriptDebugText* last;
  ScriptDebugText* cursor;
  int count;
};
extern ScriptDebugList g_ScriptDebugList;

void ClearScriptErrorLog();
void SetScriptDebugMode(int mode);
// Mode 1: remembers the path and starts the file; mode 2: empties the list.
void OpenScriptDebugOutput(const char* path);
void FreeScriptDebugList();
const char* FirstScriptDebugText();  // steps the list's cursor; null at the end
const char* NextScriptDebugText();
void SetScriptCurrentLine(int line);

// Message and offending text to the debug output.
void ReportScriptError(const char* message, const char* text);
// One entry "<function>::<text>" CR LF in the error log; entries that no longer fit are dropped.
void AddScriptErrorLine(const char* text);
// printf-style form of AddScriptErrorLine.
void AddScriptErrorLinef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line on stderr about a script, after "<source>: " when the source file is known (not null
// or empty); the va_list form serves the other readers of data files.
void PrintScriptLine(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintSourceLine(const char* source, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
