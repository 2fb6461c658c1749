/*
 * Gathers script messages in two stores: a fixed text buffer of prefixed entries, and a debug
 * output whose mode decides whether a message is discarded, appended to a file or queued in a
 * linked list. All state is global and unlocked. The mode has to be set before the debug output is
 * opened, because opening looks at the mode to choose between starting the file and emptying the
 * list. The current line number is stamped on debug messages only, the function name on buffer
 * entries only.
 */
#include "scripts/script_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/log_file.h"

char g_ScriptErrorLog[SCRIPT_ERROR_LOG_SIZE];
int g_ScriptDebugMode = 0;
int g_ScriptCurrentLine = 0;
char g_ScriptErrorFunctionName[256];

void SetScriptErrorFunctionName(const char* name) {
  snprintf(g_ScriptErrorFunctionName, sizeof g_ScriptErrorFunctionName, "%s", name ? name : "");
}
ScriptDebugList g_ScriptDebugList = {nullptr, nullptr, nullptr, 0};

// Stays empty until a mode 1 open, and while it is empty ReportScriptError writes nothing in mode
// 1.
static char s_DebugPath[512];

void ClearScriptErrorLog() { g_ScriptErrorLog[0] = 0; }

void SetScriptDebugMode(int mode) { g_ScriptDebugMode = mode; }

void OpenScriptDebugOutput(const char* path) {
  if (g_ScriptDebugMode == 1) {
    // The path is kept even when the open below fails, so later messages try the file again.
    snprintf(s_DebugPath, sizeof s_DebugPath, "%s", path ? path : "");
    FILE* f = OpenLogFile(s_DebugPath, true);
    if (!f) {
      fprintf(stderr, "script debug output %s cannot be written\n", s_DebugPath);
      return;
    }
    fputs("Starting debug result....\n", f);
    fclose(f);
  } else if (g_ScriptDebugMode == 2) {
    FreeScriptDebugList();
  }
}

// Texts handed out by FirstScriptDebugText and NextScriptDebugText live inside the nodes, so those
// pointers end here.
void FreeScriptDebugList() {
  ScriptDebugText* t = g_ScriptDebugList.first;
  while (t) {
    ScriptDebugText* const next = t->next;
    delete t;
    t = next;
  }
  g_ScriptDebugList = {nullptr, nullptr, nullptr, 0};
}

const char* FirstScriptDebugText() {
  g_ScriptDebugList.cursor = g_ScriptDebugList.first;
  return g_ScriptDebugList.cursor ? g_ScriptDebugList.cursor->text : nullptr;
}

// Once the cursor is null it stays null, until FirstScriptDebugText rewinds it.
const char* NextScriptDebugText() {
  if (g_ScriptDebugList.cursor) g_ScriptDebugList.cursor = g_ScriptDebugList.cursor->next;
  return g_ScriptDebugList.cursor ? g_ScriptDebugList.cursor->text : nullptr;
}

void SetScriptCurrentLine(int line) { g_ScriptCurrentLine = line; }

void ReportScriptError(const char* message, const char* text) {
  if (!text) text = "";
  if (g_ScriptDebugMode == 1) {
    if (!s_DebugPath[0]) return;
    FILE* f = OpenLogFile(s_DebugPath, false);
    if (!f) return;
    fprintf(f, "In line %d, %c%s%c\n", g_ScriptCurrentLine, '"', text, '"');
    fprintf(f, "%s\n", message);
    fclose(f);
  } else if (g_ScriptDebugMode == 2) {
    ScriptDebugText* const t = new ScriptDebugText;
    snprintf(t->text, sizeof t->text, "In line %d, %c%s%c %s %s", g_ScriptCurrentLine, '"', text, '"', "->",
             message);
    // Tabs become blanks; CR and LF are dropped.
    char* out = t->text;
    // Compacts in place: out never overtakes in, since each character read writes at most one.
    for (const char* in = t->text; *in; ++in) {
      if (*in == '\r' || *in == '\n') continue;
      *out++ = *in == '\t' ? ' ' : *in;
    }
    *out = 0;
    t->next = nullptr;
    if (g_ScriptDebugList.last)
      g_ScriptDebugList.last->next = t;
    else
      g_ScriptDebugList.first = t;
    g_ScriptDebugList.last = t;
    g_ScriptDebugList.count++;
  }
}

void AddScriptErrorLine(const char* text) {
  char entry[SCRIPT_ERROR_LOG_SIZE];
  // n is the full length the entry needs, even if snprintf had to cut it, so a cut entry fails the
  // test below. With 5000 bytes used, n = 119 still fits beside its terminator, while n = 120 is
  // dropped.
  const int n = snprintf(entry, sizeof entry, "%s::%s\r\n", g_ScriptErrorFunctionName,
                         text ? text : "");
  const size_t used = strlen(g_ScriptErrorLog);
  if (n < 0 || used + (size_t)n >= sizeof g_ScriptErrorLog) return;
  memcpy(g_ScriptErrorLog + used, entry, (size_t)n + 1);
}

void AddScriptErrorLinef(const char* format, ...) {
  char text[SCRIPT_ERROR_LOG_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  AddScriptErrorLine(text);
}

void PrintSourceLine(const char* source, const char* format, va_list args) {
  if (source && source[0]) fprintf(stderr, "%s: ", source);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
}

void PrintScriptLine(const char* source, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintSourceLine(source, format, args);
  va_end(args);
}
