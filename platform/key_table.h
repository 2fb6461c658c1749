// Keyboard keys to Windows virtual-key codes, by a fixed table over the physical key (SDL
// scancode), so a key gives the same code whatever the keyboard layout or Shift state.
#pragma once

// The virtual-key code of a scancode, 0 for keys without one.
int VirtualKeyFromScancode(int scancode);
