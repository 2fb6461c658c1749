// The editor's name entry fed with key messages through the window procedure.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "game/shell/editor/text_entry.h"
#include "game/shell/window/window_input.h"

namespace {

// The entry runs after each key-down because the input holds a single last key; a second message
// before it would replace the first.
void Type(const std::vector<int>& keys)
{
    for (int key : keys) {
        WindowProc(nullptr, WM_KEYDOWN, (WPARAM)key, 0);
        EditorTextEntry();
        WindowProc(nullptr, WM_KEYUP, (WPARAM)key, 0);
    }
}

// Gives virtual-key codes only for capitals, digits and blanks, where they equal the character
// codes.
std::vector<int> Keys(const char* text)
{
    std::vector<int> keys;
    for (const char* p = text; *p; p++)
        keys.push_back((unsigned char)*p);
    return keys;
}

// A cursor of -1 means the name is finished; otherwise it is the number of characters typed so
// far.
struct EntryCase {
    const char* what;
    std::vector<int> keys;
    const char* name;
    int cursor;
};

TEST(EditorTextEntry, KeysGiveTheNameAndCursor)
{
    const std::vector<EntryCase> cases = {
        { "letters digits and blanks", Keys("AB 12"), "AB 12", 5 },
        { "the eleventh character ignored", Keys("ABCDEFGHIJK"), "ABCDEFGHIJ", 10 },
        { "others ignored", { '.', '/', '-', VK_F1, VK_LEFT, VK_SHIFT, 'A' }, "A", 1 },
        { "keypad digits", { VK_NUMPAD7, VK_NUMPAD0 }, "70", 2 },
        { "backspace", { 'A', 'B', VK_BACK }, "A", 1 },
        { "backspace on empty", { VK_BACK, VK_BACK }, "", 0 },
        { "enter on empty", { VK_RETURN }, "", 0 },
        { "enter finishes", { 'A', VK_RETURN }, "A", -1 },
        { "a finished name takes no keys", { 'A', VK_RETURN, VK_BACK, 'B', VK_RETURN }, "A", -1 },
        { "backspace then type again", { 'A', 'B', VK_BACK, VK_BACK, 'C' }, "C", 1 },
    };
    for (const EntryCase& c : cases) {
        // Without this, a case after a finished name would have its keys ignored.
        ResetEditorTextEntry();
        Type(c.keys);
        EXPECT_STREQ(g_EditorFileName, c.name) << c.what;
        EXPECT_EQ(g_EditorNameCursor, c.cursor) << c.what;
    }
}

TEST(EditorTextEntry, AKeyIsTakenOnce)
{
    ResetEditorTextEntry();
    // One key-down and two entry calls: the first call clears keyTyped, so the second adds
    // nothing.
    WindowProc(nullptr, WM_KEYDOWN, 'A', 0);
    EditorTextEntry();
    EditorTextEntry();
    EXPECT_STREQ(g_EditorFileName, "A");
    EXPECT_EQ(g_Input.keyTyped, 0);
    // A lower-case character code is raised.
    g_Input.lastKey = 'b';
    // The input is set directly because 'b' (0x62) sent as a key message would be VK_NUMPAD2.
    g_Input.keyTyped = 1;
    EditorTextEntry();
    EXPECT_STREQ(g_EditorFileName, "AB");
}

TEST(EditorTextEntry, ASetNameIsCutAndEditableFromItsEnd)
{
    // Longer than the name buffer, so the cut must leave room for the ending zero.
    const std::string longName(300, 'X');
    SetEditorTextEntry(longName.c_str());
    EXPECT_EQ(strlen(g_EditorFileName), (size_t)EDITOR_NAME_SIZE - 1);
    EXPECT_EQ(g_EditorNameCursor, EDITOR_NAME_SIZE - 1);
    // Longer than ten: typing adds nothing, Backspace shortens it.
    Type({ 'A', VK_BACK });
    EXPECT_EQ(strlen(g_EditorFileName), (size_t)EDITOR_NAME_SIZE - 2);
    SetEditorTextEntry("LEVEL");
    // Five characters are below the limit of ten, so the 2 is added at the end before Return
    // finishes the name.
    Type({ '2', VK_RETURN });
    EXPECT_STREQ(g_EditorFileName, "LEVEL2");
    EXPECT_EQ(g_EditorNameCursor, -1);
}

} // namespace
