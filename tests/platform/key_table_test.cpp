/*
 * Checks the table that turns SDL scancodes into Windows virtual key codes, by sample keys from
 * each group and by values outside the table.
 */
#include "platform/key_table.h"
#include "platform/win32_types.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

TEST(KeyTable, ScancodesGiveTheVirtualKeysTheGameReads)
{
    // Letters and digits use their ASCII codes. SDL puts 0 after 9, on the main row and on the
    // keypad, while the virtual keys put it before 1, so both ends are tested. Left and right
    // Shift or Ctrl share one code, as do both Enter keys; a key without a counterpart gives 0.
    const struct {
        SDL_Scancode scancode;
        int virtualKey;
    } cases[] = {
        { SDL_SCANCODE_A, 'A' }, { SDL_SCANCODE_P, 'P' }, { SDL_SCANCODE_Z, 'Z' },
        { SDL_SCANCODE_1, '1' }, { SDL_SCANCODE_9, '9' }, { SDL_SCANCODE_0, '0' },
        { SDL_SCANCODE_KP_0, 0x60 }, { SDL_SCANCODE_KP_9, 0x69 }, { SDL_SCANCODE_KP_PLUS, 0x6B },
        { SDL_SCANCODE_RETURN, 13 }, { SDL_SCANCODE_KP_ENTER, 13 }, { SDL_SCANCODE_BACKSPACE, 8 },
        { SDL_SCANCODE_SPACE, 32 }, { SDL_SCANCODE_ESCAPE, 0x1B }, { SDL_SCANCODE_PAGEUP, 0x21 },
        { SDL_SCANCODE_PAGEDOWN, 0x22 }, { SDL_SCANCODE_LEFT, 0x25 }, { SDL_SCANCODE_UP, 0x26 },
        { SDL_SCANCODE_RIGHT, 0x27 }, { SDL_SCANCODE_DOWN, 0x28 }, { SDL_SCANCODE_DELETE, 0x2E },
        { SDL_SCANCODE_F1, 0x70 }, { SDL_SCANCODE_F9, 0x78 }, { SDL_SCANCODE_F12, 0x7B },
        { SDL_SCANCODE_F13, 0x7C }, { SDL_SCANCODE_F24, 0x87 }, { SDL_SCANCODE_LSHIFT, 0x10 },
        { SDL_SCANCODE_RSHIFT, 0x10 }, { SDL_SCANCODE_LCTRL, 0x11 }, { SDL_SCANCODE_RCTRL, 0x11 },
        { SDL_SCANCODE_LALT, 0x12 }, { SDL_SCANCODE_UNKNOWN, 0 }, { SDL_SCANCODE_MUTE, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
    }
    // One below the first scancode and one past the last must give 0 instead of reading outside
    // the table.
    EXPECT_EQ(VirtualKeyFromScancode(-1), 0);
    EXPECT_EQ(VirtualKeyFromScancode(SDL_NUM_SCANCODES), 0);
}
