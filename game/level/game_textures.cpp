#include "game/level/game_textures.h"

#include <cstdlib>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/png_reader.h"
#include "renderer/render_context.h"

// The picture's own height goes with its width: taken as a square of its width, a picture shorter
// than it is wide would be read past its end.
void LoadTextureSquareOfWidth(int slot, const char* path, int alphaMode, int withAlpha, bool byBaseName)
{
    Image image = {};
    if (byBaseName) LoadImageByBaseName(path, &image, (char)alphaMode);
    else LoadPngFile(path, &image, (char)alphaMode);
    g_RenderContext.FreeTexture(slot);
    const int side = image.pixels ? image.width : 64;
    g_RenderContext.CreateTextureInSlot(slot, side, side, image.pixels, image.pixels ? image.width : side,
        image.pixels ? image.height : side, withAlpha);
    free(image.pixels);
}

void LoadTextureSquare(int slot, const char* path, int side, int alphaMode, int withAlpha)
{
    Image image = {};
    LoadImageByBaseName(path, &image, (char)alphaMode);
    g_RenderContext.FreeTexture(slot);
    g_RenderContext.CreateTextureInSlot(slot, side, side, image.pixels, image.pixels ? image.width : side,
        image.pixels ? image.height : side, withAlpha);
    free(image.pixels);
}
