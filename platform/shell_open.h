// Opening a document with the desktop's viewer. The document must be an existing local file
// with an .html or .htm name; it is handed to "xdg-open" as one argument, by its absolute
// path, with no shell in between. Opening is off unless switched on (tests leave it off).
#pragma once

#include "platform/win32_types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Returns a value above 32 when the viewer was started, an SE_ERR_ code otherwise. Only the
// "open" operation (or null) is known; `parameters` are not passed on; `directory`, when
// given, is where a relative `file` is looked for.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
    INT showCommand);

void SetShellOpenEnabled(int enabled);
// The program started to open documents ("xdg-open"); found on PATH when it has no slash.
void SetShellOpenProgram(const char* program);
