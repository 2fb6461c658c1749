// Lists of file names for the editor screens: the files of a folder that match a wildcard go
// into the shared g_FileList, sorted by name, bounded in count and name length.
#pragma once

// Whether a name from a list or typed by the player may be joined to a folder path: not empty,
// no '/', '\\' or ':', no "..", no control characters.
bool IsSafeFileName(const char* name);

// Fills g_FileList and g_FileCount with the regular files of `folder` (a path ending in '/', or
// "" for the current folder) whose names match `pattern` ("*.niv"; letter case ignored). Names
// longer than 127 bytes are cut, unsafe names left out, and the list stops at its capacity with
// one line on stderr. Returns the count; a folder without matches gives 0.
int ListFiles(const char* folder, const char* pattern);

// ListFiles("*.niv") in personal folder 0, 1 or 2 of the user tree.
int ListLevelFiles(int personalFolder);

// The first row shown after moving a list of `count` names, `shown` rows high, by `step`:
// never past the last full page and never below 0.
int ScrollFileList(int first, int step, int shown, int count);

// A listed name as shown: cut at its last '.'.
void ShownFileName(const char* name, char* out, int size);
