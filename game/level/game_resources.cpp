/*
 * Loads pictures, effect shaders and ship models into fixed texture slots and global render
 * objects, builds the menu backdrop's tiles and draws the loading bar. A slot or object is given
 * back just before it is made anew, so the loaders can run again. The effect object has to exist
 * before the ships, which borrow its shader. The backdrop's load and unload share the tile count.
 * Both loaders draw from GameRand, so a call to either moves a seeded run's sequence on.
 */
#include "game/level/game_resources.h"
#include "game/level/owned_objects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/picture_file.h"
#include "foundation/png_reader.h"
#include "game/level/brick_types.h"
#include "game/level/game_random.h"
#include "game/level/level_start.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/image_font.h"
#include "shaderscript/game_shader_scripts.h"

CRenderObject* g_EffectObject = nullptr;
CRenderObject* g_IntroShipObjects[INTRO_SHIPS];
CRenderObject* g_TurretObject = nullptr;
int g_LevelIntroShips[20];
float g_KeyboardAspect = 0.5f;
char g_FileList[FILE_LIST_CAPACITY][FILE_NAME_SIZE];
int g_FileCount = 0;
int g_MenuBackdropTiles[16][96];
int g_MenuBackdropTileCount = 0;

static const int MESH_FORMAT = 141;
static const int EFFECT_FORMAT = 135;

// A picture at its own size (PNG read directly, or by base name), or the given size.
static void LoadPicture(int slot, const char* path, bool byBaseName, int withAlpha, int width = 0, int height = 0,
    float* aspect = nullptr)
{
    // A picture that does not load still gets its slot, 32 x 32 unless a size was given, created
    // with null pixels. The aspect comes from the picture's own size, not the slot's, and keeps
    // its former value on failure: a 1000 x 400 picture in a 1024 x 512 slot gives 0.4.
    Image image = {};
    if (!(byBaseName ? LoadImageByBaseName(path, &image, 0) : LoadPngFile(path, &image, 0))) SayPictureMissing(path);
    const int w = width > 0 ? width : (image.pixels ? image.width : 32);
    const int h = height > 0 ? height : (image.pixels ? image.height : 32);
    if (aspect && image.pixels && image.width > 0) *aspect = (float)image.height / (float)image.width;
    g_RenderContext.FreeTexture(slot);
    g_RenderContext.CreateTextureInSlot(slot, w, h, image.pixels, image.pixels ? image.width : w,
        image.pixels ? image.height : h, withAlpha);
    free(image.pixels);
}

// The box only serves to make a render object that can carry the shader. AttachShader returns a
// buffer that the caller has to free.
static CRenderObject* MakeEffect(const char* script)
{
    CObject3D box;
    box.MakeBox(1, 1, 1);
    CRenderObject* object = new CRenderObject;
    object->CreateFromMesh(&box, EFFECT_FORMAT);
    free(object->AttachShader(script));
    box.Free();
    return object;
}

// The mesh of the model's first object fitted to the unit sphere (optionally mirrored in z) as a
// render object sharing the common effect; null, with one line, when that mesh has no vertices
// (its radius would divide by zero).
static CRenderObject* LoadShip(const char* path, int texture, bool mirror)
{
    CModel3D model;
    model.Load(path);
    CObject3D* mesh = model.objects.first ? model.objects.first->mesh : nullptr;
    if (mesh && mesh->vertexCount <= 0) mesh = nullptr;
    CRenderObject* object = nullptr;
    float radius = 0.0f;
    if (mesh) {
        // The farthest vertex sets the scale: with a radius of 5, a vertex at (0, 3, 4) lands at
        // (0, 0.6, 0.8).
        for (int i = 0; i < mesh->vertexCount; ++i) radius = fmaxf(radius, mesh->vertices[i].position.Length());
    }
    // Also refuses a mesh whose vertices all lie at the origin, since its radius is 0 too.
    if (mesh && radius > 0.0f) {
        for (int i = 0; i < mesh->vertexCount; ++i) {
            Vector3& p = mesh->vertices[i].position;
            p = p / radius;
            if (mirror) p.z = -p.z;
        }
        // Negating z reverses the winding of the triangles, so the faces are flipped to keep their
        // front on the same side.
        if (mirror) mesh->FlipFaces();
        mesh->SetMaterial((int16_t)texture);
        object = new CRenderObject;
        object->CreateFromMesh(mesh, MESH_FORMAT);
        if (g_EffectObject) object->BorrowShader(g_EffectObject);
    } else {
        fprintf(stderr, "game resources: %s has no vertices; not drawn\n", path);
    }
    model.Free();
    return object;
}

void LoadGameResources()
{
    // Takes 20 draws of 0 to 3 ahead of all loading; moving or resizing this shifts every later
    // draw of a seeded run.
    for (int& ship : g_LevelIntroShips) ship = GameRand() % 4;
    char path[256];
    // Ship pictures take the slots from 1500 up and the clouds take 1505, so more than five ships
    // would clash with them.
    for (int i = 0; i < INTRO_SHIPS; ++i) {
        snprintf(path, sizeof path, "data/vais/v%02d.png", i + 1);
        LoadPicture(1500 + i, path, false, 0);
    }
    LoadPicture(1510, "data/vais/phong.png", false, 0);
    LoadPicture(1505, "data/gfx/divers/clouds.png", false, 0);
    LoadPicture(1601, "data/gfx/background-game.jp2", true, 0);
    LoadPicture(1602, "data/gfx/logo.png", false, 1, 1024, 256);
    LoadPicture(1603, "data/gfx/cadres.png", false, 1, 256, 256);
    LoadPicture(1610, "data/gfx/keyboard_on.png", true, 1, 1024, 512, &g_KeyboardAspect);
    LoadPicture(1611, "data/gfx/keyboard_off.png", true, 1, 1024, 512);
    LoadPicture(1512, "data/gfx/fontes/200.png", false, 1);
    LoadPicture(1513, "data/gfx/fontes/500.png", false, 1);

    // The reload of all resources comes here again: what the last load made goes first, or it leaks.
    DropObject(g_EffectObject);
    DropObject(g_BrickEffectWide);
    DropObject(g_BrickEffectTall);
    // Has to precede the LoadShip calls below: a ship made while this is null gets no shader.
    g_EffectObject = MakeEffect(EFFECT_SCRIPT);
    g_BrickEffectWide = MakeEffect(EFFECTBRIKS_SCRIPT);
    g_BrickEffectTall = MakeEffect(EFFECTBRIKS2_SCRIPT);

    // Takes over the global file list: the names it held are replaced by vais01.3d and so on.
    g_FileCount = INTRO_SHIPS;
    for (int i = 0; i < INTRO_SHIPS; ++i) {
        snprintf(g_FileList[i], FILE_NAME_SIZE, "vais%02d.3d", i + 1);
        snprintf(path, sizeof path, "data/vais/%s", g_FileList[i]);
        DropObject(g_IntroShipObjects[i]);
        g_IntroShipObjects[i] = LoadShip(path, 1500 + i, true);
    }
    LoadPicture(1511, "data/3d/tourelle/tourelle.png", false, 0);
    DropObject(g_TurretObject);
    g_TurretObject = LoadShip("data/3d/tourelle/tourelle.3d", 1511, false);

    uint8_t white[32 * 32 * 4];
    memset(white, 255, sizeof white);
    g_RenderContext.FreeTexture(1023);
    g_RenderContext.CreateTextureInSlot(1023, 32, 32, white, 32, 32, 1);
}

// The pictures in the 1500 and 1600 slots stay, and LoadPicture frees each when it loads again.
// Slot 1010, which DrawLoadingScreen binds, is among those freed here.
void UnloadGameResources()
{
    for (int slot = 1000; slot <= 1010; ++slot) g_RenderContext.FreeTexture(slot);
    for (CRenderObject*& ship : g_IntroShipObjects) DropObject(ship);
    DropObject(g_TurretObject);
}

// Averages each alpha with its right, lower and lower right neighbours: 100, 200, 60 and 40 give
// 100. It can work in place because those neighbours come later in the scan and still hold their
// old values. On the bottom row the value kept from the step before stands in for the missing
// lower one.
void SoftenAlpha(uint8_t* pixels, int w, int h)
{
    const auto alpha = [&](int x, int y) -> uint8_t& { return pixels[((size_t)y * w + x) * 4 + 3]; };
    int right = 0, below = 0, belowRight = 0;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (x + 1 < w) right = alpha(x + 1, y);
            if (y + 1 < h) below = alpha(x, y + 1);
            if (x + 1 < w && y + 1 < h) belowRight = alpha(x + 1, y + 1);
            alpha(x, y) = (uint8_t)((alpha(x, y) + right + below + belowRight) / 4);
        }
    }
}

void UnloadMenuBackdrop()
{
    for (int i = 0; i < g_MenuBackdropTileCount; ++i) {
        g_RenderContext.FreeTexture(400 + i);
        g_RenderContext.FreeTexture(1700 + i);
    }
}

void LoadMenuBackdrop()
{
    // Has to run before the count is replaced, or a shorter new set would leave the old set's last
    // tiles in their slots.
    for (int i = 0; i < g_MenuBackdropTileCount; ++i) g_RenderContext.FreeTexture(400 + i);
    const int count = ReadBackdropScript(12);
    g_MenuBackdropTileCount = count;
    for (int i = 0; i < count; ++i) {
        Image image = {};
        if (g_BackdropTileFiles[i] && !LoadImageByBaseName(g_BackdropTileFiles[i], &image, 0))
            SayPictureMissing(g_BackdropTileFiles[i]);
        // A tile that did not load is a blank 64 x 64 tile: the vignette writes into its pixels.
        if (image.pixels == nullptr) {
            image.width = image.height = 64;
            image.pixels = (uint8_t*)calloc(64 * 64 * 4, 1);
        }
        const int w = image.width, h = image.height;
        const float diagonal = sqrtf((float)(w * w + h * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float d = hypotf((float)(x - w / 2), (float)(y - h / 2));
                const float v = 2.0f * d / diagonal;
                const float wv = fminf(1.0f, fmaxf(0.0f, 1.0f - v));
                // The picture's own alpha is replaced by one that grows from the centre. There v =
                // 0 and b = 255, giving alpha 0; in a corner v = 1 and b = 76, giving 255 - 25 =
                // 230. At v = 0.5 b is 165, so alpha jumps from 90 to 200, an edge that the
                // softening below blurs.
                int b = (int)(((float)(int)(wv * 255.0f) / 255.0f * 0.7f + 0.3f) * 255.0f);
                b = b < 0 ? 0 : (b > 255 ? 255 : b);
                image.pixels[((size_t)y * w + x) * 4 + 3] = (uint8_t)(v > 0.5f ? 255 - b / 3 : 255 - b);
            }
        }
        SoftenAlpha(image.pixels, w, h);
        SoftenAlpha(image.pixels, w, h);
        g_RenderContext.FreeTexture(400 + i);
        g_RenderContext.CreateTextureInSlot(400 + i, 64, 64, image.pixels, w, h, 1);
        // The same buffer is softened a third time, so the tile at 1700 + i is a blurrier twin of
        // the one at 400 + i. The order of these steps therefore matters.
        SoftenAlpha(image.pixels, w, h);
        g_RenderContext.FreeTexture(1700 + i);
        g_RenderContext.CreateTextureInSlot(1700 + i, 64, 64, image.pixels, w, h, 1);
        free(image.pixels);
    }
    FreeBackdropTileNames();
    // Without tiles every entry is the first slot (a draw modulo 0 would divide by zero).
    for (auto& row : g_MenuBackdropTiles) {
        // Entries are texture slots, not tile indices: with 12 tiles they run from 400 to 411.
        // Only the first 49 of the 96 columns are filled.
        for (int c = 0; c < 49; ++c) row[c] = count > 0 ? GameRand() % count + 400 : 400;
    }
}

// Runs a whole frame of its own, from clear to present, so it must not be called while another
// frame is open. When BeginFrame refuses, only the drawing is skipped.
void DrawLoadingScreen(float progress)
{
    CRenderContext& context = g_RenderContext;
    const int W = g_Screen.desktopWidth, H = g_Screen.desktopHeight;
    const float h = 20.0f * g_UiScaleX;
    const float y = 2.0f * h + (float)H / 2.0f;
    const float x = (float)(W / 3);
    const float width = (float)(W / 3);
    context.ClearFrame();
    if (context.BeginFrame()) {
        const char* text = g_MenuTexts[62] ? g_MenuTexts[62] : "";
        // Half the scaled text width is taken from the middle of the screen and the result cut to
        // a whole pixel: 200 wide at scale 1 on 1920 starts at 860.
        g_FontMain.DrawText((float)(int)((float)W / 2.0f - (float)g_FontMain.GetTextWidth(text) * g_UiScaleX * 0.5f),
            (float)H / 2.0f, text, g_UiScaleX, 1, 1, 1);
        context.SetState(6, 0);
        context.SetState(4, 5);
        context.BindTexture(1010);
        context.DrawQuad2D(x, y, width, h, 0, 0, 1, 1, 0.9f, 0.9f, 0.9f);
        // The 2 and 4 leave a border of 2 pixels around the fill. On a 1920 wide screen the bar is
        // 640 wide, so half progress fills 316 and full progress 636.
        context.DrawQuad2D(x + 2, y + 2, width * progress - 4, h - 4, 0, 0, 1, 1, 0.1f, 0.1f, 0.1f);
    }
    context.EndFrame();
    context.PresentFrame();
}
