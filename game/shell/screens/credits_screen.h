// The credits screen: the menu texts from line 96 to the closing "END", and a back item.
#pragma once

constexpr int CREDITS_FIRST_LINE = 96;

void CreditsScreen();
// The y of the back item, shared with the tests.
float CreditsBackY();
