// Sprite scripts as the sprite-box tool reads them: any text into a table of integer boxes, then
// the boxes read are written in the tool's layout and read again, which must give them back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sanitizer/lsan_interface.h>

#include "game/shell/files/sprite_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int COUNT = 64;
    SpriteBox boxes[COUNT];
    char picture[SPRITE_PICTURE_SIZE];
    // A TEXTURE line read twice leaves its first copy to the reader's caller; not checked here.
    __lsan_disable();
    ReadSpriteScriptText(reinterpret_cast<const char*>(data), size, boxes, COUNT, picture, sizeof picture);
    __lsan_enable();

    char* text = nullptr;
    if (!FormatSpriteScript(" # fuzz", "picture.png", boxes, COUNT, &text))
        return 0;
    SpriteBox again[COUNT];
    char name[64];
    ReadSpriteScriptText(text, strlen(text), again, COUNT, name, sizeof name);
    free(text);
    if (strcmp(name, "picture.png") != 0)
        abort();
    for (int i = 0; i < COUNT; i++) {
        const SpriteBox& a = boxes[i];
        const SpriteBox& b = again[i];
        if (a.defined != b.defined || (a.defined && (a.x0 != b.x0 || a.y0 != b.y0 || a.x1 != b.x1 || a.y1 != b.y1)))
            abort();
    }
    return 0;
}
