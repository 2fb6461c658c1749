// Player names are drawn in the menu font: which characters a name may hold.
#pragma once

#include <string>

// Whether the menu font has the character; the blank counts, the terminator does not.
bool NameCharacterDrawable(char c);
// Leaves out of the name every character the menu font lacks; returns how many went.
int DropUndrawableNameCharacters(std::string* name);
