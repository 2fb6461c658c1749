/*
 * Pictures are found by base name, checked to be at least as high as wide, and uploaded into a
 * numbered slot of g_RenderContext in place of the texture there. The pointer takes the same path
 * but falls back to an arrow painted in memory. Fonts load from their g_ImageFontSources entry.
 */
#include "game/shell/program/texture_slots.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/picture_file.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"

void LoadTextureSlot(int slot, const char* path, int size, int alphaMode, int flags)
{
    // Zeroed so that a load that fills nothing leaves null pixels and returns below, with the
    // slot's old texture untouched.
    Image image = {};
    if (!LoadImageByBaseName(path, &image, (char)alphaMode))
        SayPictureMissing(path);
    if (!image.pixels)
        return;
    // The texture is cut from a width x width square of the picture.
    if (image.height < image.width) {
        fprintf(stderr, "%s is %d x %d, lower than it is wide; not loaded\n", path, image.width, image.height);
        free(image.pixels);
        return;
    }
    if (g_RenderContext.IsTextureValid(slot))
        g_RenderContext.FreeTexture(slot);
    // With size 0, a 256 x 300 picture gives a 256 x 256 texture and its remaining 44 rows go
    // unused.
    g_RenderContext.CreateSquareTextureInSlot(slot, size > 0 ? size : image.width, image.pixels, image.width, flags);
    free(image.pixels);
}

namespace {

constexpr int POINTER_SIDE = 32;

// An arrow pointing up and left from the corner (the pointer's hot spot): a white triangle with a
// black edge and a short stem, clear around it.
void DrawArrow(uint8_t* pixels)
{
    memset(pixels, 0, POINTER_SIDE * POINTER_SIDE * 4);
    auto set = [pixels](int x, int y, uint8_t grey) {
        uint8_t* p = pixels + (y * POINTER_SIDE + x) * 4;
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
    };
    const int head = 20;
    for (int y = 0; y < head; y++) {
        // The head widens by two pixels every three rows: row 0 is 1 wide, row 9 is 7, row 19 is
        // 13.
        const int width = y * 2 / 3 + 1;
        for (int x = 0; x < width; x++)
            set(x, y, x == 0 || x == width - 1 || y == head - 1 ? 0 : 255);
    }
    // The stem starts six rows inside the head and is drawn after it, so its white middle breaks
    // the head's black base and the two join.
    for (int y = head - 6; y < head + 8; y++)
        for (int x = 5; x < 10; x++)
            set(x, y, x == 5 || x == 9 || y == head + 7 ? 0 : 255);
}

} // namespace

void LoadPointerTexture(int slot)
{
    LoadTextureSlot(slot, "data/gfx/divers/mouse.png", POINTER_SIDE, 1, 1);
    // The load returns no result, so the slot itself is asked; a texture already there survives a
    // failed load and also counts.
    if (g_RenderContext.IsTextureValid(slot))
        return;
    static uint8_t arrow[POINTER_SIDE * POINTER_SIDE * 4];
    DrawArrow(arrow);
    g_RenderContext.CreateSquareTextureInSlot(slot, POINTER_SIDE, arrow, POINTER_SIDE, 1);
}

void LoadFont(int index)
{
    const ImageFontSource& source = g_ImageFontSources[index];
    source.font->SetContext(&g_RenderContext);
    source.font->Load(source.path, source.characters, source.firstSlot);
}
