/*
 * Checks characters against the list that the image font sources give for g_FontMenu0, and strips
 * from a name whatever fails.
 */
#include "game/shell/files/name_characters.h"

#include <algorithm>
#include <cstring>

#include "screens2d/image_font.h"

bool NameCharacterDrawable(char c)
{
    // strchr also finds the terminator, so without this test zero would count as drawable.
    if (c == 0)
        return false;
    if (c == ' ')
        return true;
    for (const ImageFontSource& source : g_ImageFontSources) {
        if (source.font == &g_FontMenu0)
            return strchr(source.characters, c) != nullptr;
    }
    return false;
}

int DropUndrawableNameCharacters(std::string* name)
{
    const size_t before = name->size();
    name->erase(std::remove_if(name->begin(), name->end(), [](char c) { return !NameCharacterDrawable(c); }),
        name->end());
    return (int)(before - name->size());
}
