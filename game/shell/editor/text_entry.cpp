/*
 * Collects a typed name in g_EditorFileName, at most one key per call. g_EditorNameCursor is the
 * name's length during typing and becomes -1 when Enter accepts it, so callers poll for -1 and
 * must reset or set the field before typing starts again.
 */
#include "game/shell/editor/text_entry.h"

#include <cstdio>
#include <cstring>

#include "screens2d/input_state.h"

char g_EditorFileName[EDITOR_NAME_SIZE];
int g_EditorNameCursor = 0;

void ResetEditorTextEntry()
{
    g_EditorNameCursor = 0;
    memset(g_EditorFileName, 0, sizeof g_EditorFileName);
}

void SetEditorTextEntry(const char* name)
{
    memset(g_EditorFileName, 0, sizeof g_EditorFileName);
    snprintf(g_EditorFileName, sizeof g_EditorFileName, "%s", name ? name : "");
    g_EditorNameCursor = (int)strlen(g_EditorFileName);
}

void EditorTextEntry()
{
    if (g_Input.keyTyped != 1)
        return;
    g_Input.keyTyped = 0;
    // A finished name (cursor -1) is not written into: the cursor would index before the buffer.
    if (g_EditorNameCursor < 0 || g_EditorNameCursor >= EDITOR_NAME_SIZE)
        return;
    int c = g_Input.lastKey & 0xFF;
    // Letters are stored in upper case: 'a' (97) becomes 'A' (65).
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    if (c == 13) {
        // Enter on an empty name is ignored, so an accepted name has at least one character.
        if (g_EditorNameCursor > 0)
            g_EditorNameCursor = -1;
        return;
    }
    if (c == 8) {
        g_EditorFileName[g_EditorNameCursor] = 0;
        if (g_EditorNameCursor > 0) {
            g_EditorNameCursor--;
            g_EditorFileName[g_EditorNameCursor] = 0;
        }
        return;
    }
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    if (!allowed || g_EditorNameCursor >= EDITOR_NAME_TYPED_MAX)
        return;
    g_EditorFileName[g_EditorNameCursor] = (char)c;
    g_EditorNameCursor++;
    g_EditorFileName[g_EditorNameCursor] = 0;
}
