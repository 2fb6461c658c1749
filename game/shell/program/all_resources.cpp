/*
 * Takes down and rebuilds the run's shared resources while the render context stays in place.
 * ReleaseAllResources has each owner let go of its own objects before the texture group is freed.
 * ReloadAllResources then repeats the loading part of GameStartup, without the settings, sounds
 * and intro. It frees nothing itself, so the release has to come first.
 */
#include "game/shell/program/all_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "game/level/brick_instances.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_resources.h"
#include "game/level/paddle.h"
#include "game/play/lightning_bolts.h"
#include "game/shell/program/texture_slots.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/texture_manager.h"
#include "scripts/script_codegen.h"
#include "screens2d/image_font.h"

namespace {

const int WHITE_TEXTURE = 1010;

} // namespace

void ReleaseAllResources()
{
    UnloadGameResources();
    // The font table is walked from 2 to 5 only; g_FontFile and g_FontMain are released separately
    // below.
    for (int font = 2; font < 6; font++)
        g_ImageFontSources[font].font->Release();
    FreeBrickInstances();
    PoolFree();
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
    // From the white texture to phong.png, the loads and the values of state 7 between them follow
    // GameStartup's order; a change in one belongs in the other.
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
    LoadPointerTexture(0);
    LoadTextureSlot(2, "data/gfx/divers/dialog1.png", 256, 1, 0);
    LoadTextureSlot(3, "data/gfx/divers/dialog2.png", 256, 1, 0);
    g_RenderContext.SetState(7, 9);
    LoadTextureSlot(1011, "data/gfx/divers/up.png", 0, 1, 1);
    g_RenderContext.SetState(7, 15);
    BuildEffectMeshes();
    InitEffectTables();
    // Globals that keep their value between loads, so they are set here whatever ran before.
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    g_RenderContext.SetState(7, 11);
    LoadTextureSlot(511, "data/gfx/logo/titlemap.png", 0, 0, 1);
    g_RenderContext.SetState(7, 12);
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    LoadTextureSlot(103, "data/gfx/divers/phong.png", 256, 2, 0);
    // Zeroing releases nothing: the instances must already have gone through FreeBrickInstances.
    memset(g_BrickInstances, 0, sizeof g_BrickInstances);
    LoadMenuBackdrop();
    LoadGameResources();
}
