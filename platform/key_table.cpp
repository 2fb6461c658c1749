// The scancode to virtual-key table. Both Shift and both Control keys give the generic codes
// (VK_SHIFT, VK_CONTROL), as key messages do; the numeric keypad gives its own digit codes.
#include "platform/key_table.h"

#include <SDL2/SDL_scancode.h>

#include "platform/win32_types.h"

namespace {

// Turns a physical key into a virtual-key code with one array read. KeyTable's constructor fills
// the array once, first by arithmetic over the runs where both numberings climb together, then
// from the KEY_ENTRIES pairs for keys outside those runs. VirtualKeyFromScancode checks the range
// and reads the finished table, where 0 stands for no code.
struct KeyEntry {
    SDL_Scancode scancode;
    unsigned char virtualKey;
};

// Two scancodes may share a code, as Return and keypad Enter do, so the mapping can't be run
// backwards. Order matters only if a scancode is listed twice: the later pair would win.
const KeyEntry KEY_ENTRIES[] = {
    { SDL_SCANCODE_RETURN, VK_RETURN },
    { SDL_SCANCODE_ESCAPE, VK_ESCAPE },
    { SDL_SCANCODE_BACKSPACE, VK_BACK },
    { SDL_SCANCODE_TAB, VK_TAB },
    { SDL_SCANCODE_SPACE, VK_SPACE },
    { SDL_SCANCODE_MINUS, VK_OEM_MINUS },
    { SDL_SCANCODE_EQUALS, VK_OEM_PLUS },
    { SDL_SCANCODE_LEFTBRACKET, VK_OEM_4 },
    { SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6 },
    { SDL_SCANCODE_BACKSLASH, VK_OEM_5 },
    { SDL_SCANCODE_NONUSHASH, VK_OEM_5 },
    { SDL_SCANCODE_SEMICOLON, VK_OEM_1 },
    { SDL_SCANCODE_APOSTROPHE, VK_OEM_7 },
    { SDL_SCANCODE_GRAVE, VK_OEM_3 },
    { SDL_SCANCODE_COMMA, VK_OEM_COMMA },
    { SDL_SCANCODE_PERIOD, VK_OEM_PERIOD },
    { SDL_SCANCODE_SLASH, VK_OEM_2 },
    { SDL_SCANCODE_CAPSLOCK, VK_CAPITAL },
    { SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT },
    { SDL_SCANCODE_SCROLLLOCK, VK_SCROLL },
    { SDL_SCANCODE_PAUSE, VK_PAUSE },
    { SDL_SCANCODE_INSERT, VK_INSERT },
    { SDL_SCANCODE_HOME, VK_HOME },
    { SDL_SCANCODE_PAGEUP, VK_PRIOR },
    { SDL_SCANCODE_DELETE, VK_DELETE },
    { SDL_SCANCODE_END, VK_END },
    { SDL_SCANCODE_PAGEDOWN, VK_NEXT },
    { SDL_SCANCODE_RIGHT, VK_RIGHT },
    { SDL_SCANCODE_LEFT, VK_LEFT },
    { SDL_SCANCODE_DOWN, VK_DOWN },
    { SDL_SCANCODE_UP, VK_UP },
    { SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK },
    { SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE },
    { SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY },
    { SDL_SCANCODE_KP_MINUS, VK_SUBTRACT },
    { SDL_SCANCODE_KP_PLUS, VK_ADD },
    { SDL_SCANCODE_KP_ENTER, VK_RETURN },
    { SDL_SCANCODE_KP_0, VK_NUMPAD0 },
    { SDL_SCANCODE_KP_1, VK_NUMPAD1 },
    { SDL_SCANCODE_KP_2, VK_NUMPAD2 },
    { SDL_SCANCODE_KP_3, VK_NUMPAD3 },
    { SDL_SCANCODE_KP_4, VK_NUMPAD4 },
    { SDL_SCANCODE_KP_5, VK_NUMPAD5 },
    { SDL_SCANCODE_KP_6, VK_NUMPAD6 },
    { SDL_SCANCODE_KP_7, VK_NUMPAD7 },
    { SDL_SCANCODE_KP_8, VK_NUMPAD8 },
    { SDL_SCANCODE_KP_9, VK_NUMPAD9 },
    { SDL_SCANCODE_KP_PERIOD, VK_DECIMAL },
    { SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102 },
    { SDL_SCANCODE_APPLICATION, VK_APPS },
    { SDL_SCANCODE_LCTRL, VK_CONTROL },
    { SDL_SCANCODE_RCTRL, VK_CONTROL },
    { SDL_SCANCODE_LSHIFT, VK_SHIFT },
    { SDL_SCANCODE_RSHIFT, VK_SHIFT },
    { SDL_SCANCODE_LALT, VK_MENU },
    { SDL_SCANCODE_RALT, VK_MENU },
    { SDL_SCANCODE_LGUI, VK_LWIN },
    { SDL_SCANCODE_RGUI, VK_RWIN },
};

// The full table, filled once from the runs (letters, digits, function keys) and the list above.
struct KeyTable {
    // Zeroed first, so a scancode that no step of the constructor writes reads as 0, the answer
    // for a key without a code.
    unsigned char codes[SDL_NUM_SCANCODES] = {};

    KeyTable()
    {
        // Letter codes are the ASCII capitals: i = 2 stores 'C' at SDL_SCANCODE_C.
        for (int i = 0; i < 26; i++) {
            codes[SDL_SCANCODE_A + i] = (unsigned char)('A' + i);
        }
        for (int i = 0; i < 9; i++) {
            codes[SDL_SCANCODE_1 + i] = (unsigned char)('1' + i);
        }
        // SDL numbers the digit row 1 to 9 and then 0, while the character codes start at '0', so
        // 0 can't join the loop.
        codes[SDL_SCANCODE_0] = '0';
        // SDL's F13 doesn't directly follow F12, so the two runs of twelve are filled side by
        // side: i = 11 sets F12 and F24.
        for (int i = 0; i < 12; i++) {
            codes[SDL_SCANCODE_F1 + i] = (unsigned char)(VK_F1 + i);
            codes[SDL_SCANCODE_F13 + i] = (unsigned char)(VK_F13 + i);
        }
        // Runs last, so a pair in the list would override a run's code for the same scancode.
        for (const KeyEntry& entry : KEY_ENTRIES) {
            codes[entry.scancode] = entry.virtualKey;
        }
    }
};

const KeyTable KEY_TABLE;

} // namespace

int VirtualKeyFromScancode(int scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    // The unsigned char widens without a sign: VK_OEM_1, 0xBA, comes back as 186.
    return KEY_TABLE.codes[scancode];
}
