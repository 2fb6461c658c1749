#include "game/shell/program/texture_slots.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"

void LoadTextureSlot(int slot, const char* path, int size, int alphaMode, int flags)
{
    Image image = {};
    LoadImageByBaseName(path, &image, (char)alphaMode);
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
    g_RenderContext.CreateSquareTextureInSlot(slot, size > 0 ? size : image.width, image.pixels, image.width, flags);
    free(image.pixels);
}

void LoadFont(int index)
{
    const ImageFontSource& source = g_ImageFontSources[index];
    source.font->SetContext(&g_RenderContext);
    source.font->Load(source.path, source.characters, source.firstSlot);
}
