#include "game/shell/all_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "game/brick_instances.h"
#include "game/effect_meshes.h"
#include "game/enemy_definitions.h"
#include "game/game_resources.h"
#include "game/lightning_bolts.h"
#include "game/paddle.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/texture_manager.h"
#include "screens2d/image_font.h"

namespace {

const int WHITE_TEXTURE = 1010;

void LoadSlot(int slot, const char* path, int size, int alphaMode, int flags)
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

} // namespace

void ReleaseAllResources()
{
    UnloadGameResources();
    for (int font = 2; font < 6; font++)
        g_ImageFontSources[font].font->Release();
    FreeBrickInstances();
    g_FontFile.Release();
    UnloadEnemyDefinitions();
    g_FontMain.Release();
    // What the reload builds again: the paddle and the effect meshes.
    UnloadPaddleModel();
    ReleaseEffectMeshes();
    if (g_RenderContext.textures)
        g_RenderContext.textures->FreeGroup();
}

void ReloadAllResources()
{
    LoadFont(0);
    LoadEnemyDefinitions();
    LoadPaddleModel();
    static uint8_t white[32 * 32 * 4];
    memset(white, 255, sizeof white);
    g_RenderContext.CreateSquareTextureInSlot(WHITE_TEXTURE, 32, white, 32, 0);
    g_RenderContext.SetState(7, 9);
    for (int font = 1; font < 6; font++)
        LoadFont(font);
    g_RenderContext.SetState(7, 8);
    g_RenderContext.SetState(7, 16);
    LoadSlot(0, "data/gfx/divers/mouse.png", 32, 1, 1);
    LoadSlot(2, "data/gfx/divers/dialog1.png", 256, 1, 0);
    LoadSlot(3, "data/gfx/divers/dialog2.png", 256, 1, 0);
    g_RenderContext.SetState(7, 9);
    LoadSlot(1011, "data/gfx/divers/up.png", 0, 1, 1);
    g_RenderContext.SetState(7, 15);
    BuildEffectMeshes();
    InitEffectTables();
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    g_RenderContext.SetState(7, 11);
    LoadSlot(511, "data/gfx/logo/titlemap.png", 0, 0, 1);
    g_RenderContext.SetState(7, 12);
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    LoadSlot(103, "data/gfx/divers/phong.png", 256, 2, 0);
    memset(g_BrickInstances, 0, sizeof g_BrickInstances);
    LoadMenuBackdrop();
    LoadGameResources();
}
