// The one-line name entry of the editor screens: typed keys of g_Input go into g_EditorFileName.
#pragma once

constexpr int EDITOR_NAME_SIZE = 128;
// Characters the keyboard may type into a name (a name set from a list may be longer).
constexpr int EDITOR_NAME_TYPED_MAX = 10;

// The name being typed.
extern char g_EditorFileName[EDITOR_NAME_SIZE];
// Characters typed so far, or -1 once Enter finished a non-empty name.
extern int g_EditorNameCursor;

// Empties the name and puts the cursor at its start.
void ResetEditorTextEntry();
// Puts a copy of `name` (cut to fit) into the entry with the cursor at its end.
void SetEditorTextEntry(const char* name);
// Takes one typed key: Enter finishes a non-empty name, Backspace clears the last character,
// A-Z (lower case raised), 0-9 and the blank are added while fewer than ten are typed. A finished
// name takes no further keys until the entry is reset or set again.
void EditorTextEntry();
