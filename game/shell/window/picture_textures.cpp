/*
 * Reads a picture by its base name and makes a square texture of it in g_RenderContext, in a slot
 * the caller names or one the context picks. Both routes read into a local Image, check that it
 * holds pixels, pass them on and then free them.
 */
#include "game/shell/window/picture_textures.h"

#include <cstdlib>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "renderer/render_context.h"

namespace {
constexpr int EMPTY_SIDE = 32;
}

void LoadPictureTexture(int number, const char* baseName, int mode, int flags, int side)
{
    Image image = {};
    LoadImageByBaseName(baseName, &image, (char)mode);
    const bool read = image.pixels != nullptr && image.width > 0 && image.height > 0;
    if (side <= 0)
        side = read ? image.width : EMPTY_SIDE;
    if (g_RenderContext.IsTextureValid(number))
        g_RenderContext.FreeTexture(number);
    g_RenderContext.CreateTextureInSlot(number, side, side, read ? image.pixels : nullptr, read ? image.width : side,
        read ? image.height : side, flags);
    // The pixels must stay allocated until the texture call has returned. After a failed read the
    // pointer may be null, which free accepts.
    free(image.pixels);
}

int LoadPictureTextureFree(const char* baseName, int mode, int flags)
{
    Image image = {};
    LoadImageByBaseName(baseName, &image, (char)mode);
    const bool read = image.pixels != nullptr && image.width > 0 && image.height > 0;
    const int side = read ? image.width : EMPTY_SIDE;
    const int number = g_RenderContext.CreateTextureRect(side, side, read ? image.pixels : nullptr,
        read ? image.width : side, read ? image.height : side, flags);
    free(image.pixels);
    return number;
}
