#include "game/level/brick_types.h"

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <algorithm>
#include <string>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "game/level/brick_size.h"
#include "game/level/game_config.h"
#include "game/level/main_script.h"
#include "mesh/object3d.h"
#include "platform/file_paths.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "scripts/definition_file.h"
#include "scripts/definition_numbers.h"

SpriteFrame g_BrickSprites[BRICK_TYPE_COUNT];
int g_BrickTypeList[BRICK_TYPE_LIST_SIZE];
CObject3D* g_BrickBoxMeshes[BRICK_TYPE_COUNT];
CRenderObject* g_BrickBoxObjects[BRICK_TYPE_COUNT];
uint8_t g_BrickBoxesBuilt = 0;
CRenderObject* g_BrickEffectWide = nullptr;
CRenderObject* g_BrickEffectTall = nullptr;
BrickImageSet g_BrickImagesFlat = { nullptr, 0, 0 };
BrickImageSet g_BrickImages3D = { nullptr, 0, 0 };
int g_BrickThemesLoaded = 0;

extern char* g_BrickTypeTextureName;

static const char* const BRICK_TYPE_FILE = "data/scripts/briques.txt";
static constexpr int BRICK_IMAGE_SIZE = 256;
static constexpr int RENDER_STATE_TEXTURE_CREATION = 7;
static constexpr int MIP_CHAIN_ON = 15;
static constexpr int MIP_CHAIN_OFF = 16;
static constexpr int BOX_FLAGS_TEKNO = 0x200087;
static constexpr int BOX_FLAGS_SHARED_EFFECT = 0x20008D;

// A picture made square for a square texture: a non-square one is placed in the top-left corner
// of a transparent square of its larger side, so that the upload never reads past it.
static void MakeSquare(Image* image)
{
    if (image->pixels == nullptr || image->width == image->height) return;
    const int side = std::max(image->width, image->height);
    uint8_t* square = (uint8_t*)calloc((size_t)side * side * 4, 1);
    if (square == nullptr) return;
    for (int y = 0; y < image->height; ++y) {
        memcpy(square + (size_t)y * side * 4, image->pixels + (size_t)y * image->width * 4, (size_t)image->width * 4);
    }
    free(image->pixels);
    image->pixels = square;
    image->width = image->height = side;
}

static void LoadBrickImages(const BrickImageSet& set)
{
    // Beyond the themes the slots hold, as many as they hold are loaded.
    const char* key = &set == &g_BrickImagesFlat ? "BRIQUES NBRETHEMES" : "BRIQUES3D NBRETHEMES";
    const int themes = KeyValueClamped(MAIN_SCRIPT_PATH, key, set.themeCount, 0, BRICK_THEMES_MAX);
    g_BrickThemesLoaded = themes;
    for (int t = 0; t < themes; ++t) {
        for (int s = 0; s < BRICK_WEAR_STAGES; ++s) {
            char name[600];
            snprintf(name, sizeof name, "%s%d_%d.png", set.imagePrefix ? set.imagePrefix : "", t + 1, s);
            Image image = {};
            LoadImageByBaseName(name, &image, 0);
            MakeSquare(&image);
            const int slot = BRICK_IMAGE_FIRST_SLOT + BRICK_WEAR_STAGES * t + s;
            g_RenderContext.FreeTexture(slot);
            g_RenderContext.SetState(RENDER_STATE_TEXTURE_CREATION, MIP_CHAIN_OFF);
            g_RenderContext.CreateSquareTextureInSlot(slot, BRICK_IMAGE_SIZE, image.pixels,
                image.pixels ? image.width : BRICK_IMAGE_SIZE, 0);
            g_RenderContext.SetState(RENDER_STATE_TEXTURE_CREATION, MIP_CHAIN_ON);
            free(image.pixels);
        }
    }
}

static void BuildBrickBoxes()
{
    g_BrickBoxesBuilt = 1;
    BrickSize carry = { 0, 0 };
    for (int type = 0; type < BRICK_TYPE_COUNT; ++type) {
        if (g_BrickSprites[type].slot <= 0) continue;
        const SpriteFrame& sprite = g_BrickSprites[type];
        const BrickSize size = BrickTypeSize(type, BRICK_SIZE_BOX, &carry);
        g_BrickBoxRect[0] = sprite.u0;
        g_BrickBoxRect[1] = sprite.v0;
        g_BrickBoxRect[2] = sprite.u1;
        g_BrickBoxRect[3] = sprite.v1;
        g_BrickBoxMeshes[type] = BuildBrickBoxMesh(size.widthCells * 0.025f, size.heightCells / 30.0f, 0.025f);
        CRenderObject* object = new CRenderObject;
        if (g_Config.tekno != 0) {
            object->CreateFromMesh(g_BrickBoxMeshes[type], BOX_FLAGS_TEKNO);
        } else {
            object->CreateFromMesh(g_BrickBoxMeshes[type], BOX_FLAGS_SHARED_EFFECT);
            object->BorrowShader(size.widthCells < size.heightCells ? g_BrickEffectTall : g_BrickEffectWide);
        }
        g_BrickBoxObjects[type] = object;
    }
}

void BeginBrickTypeRead()
{
    for (SpriteFrame& sprite : g_BrickSprites) sprite.slot = 0;
    g_DefRectScale = 255.0f;
    g_DefRectEndOffsetX = 1;
    g_DefRectEndOffsetY = 1;
}

void EndBrickTypeRead()
{
    // The sprite scripts read next convert their rectangles with these settings.
    g_DefRectEndOffsetX = 0;
    g_DefRectEndOffsetY = 1;
    free(g_BrickTypeTextureName);
    g_BrickTypeTextureName = nullptr;
}

void FillBrickTypeList()
{
    int listed = 0;
    for (int& entry : g_BrickTypeList) entry = -1;
    for (int type = 0; type < BRICK_TYPE_COUNT; ++type) {
        if (g_BrickSprites[type].slot == 1) {
            g_BrickTypeList[listed++] = type;
            g_BrickSprites[type].slot = BRICK_TYPE_DEFINED_SLOT;
        } else {
            // An undefined type keeps no box from an earlier read: its bricks are sized by the
            // level's own cells, as for a type never defined.
            SpriteFrame& sprite = g_BrickSprites[type];
            sprite.slot = -1;
            sprite.u0 = sprite.v0 = sprite.u1 = sprite.v1 = 0.0f;
        }
    }
}

// A box of some width and height whose edges lie on the brick image, give or take one of the
// file's pixels (its coordinates are divided by 255).
static bool BoxOnTheImage(const SpriteFrame& box)
{
    const float pixel = 1.0f / 255.0f, low = -pixel, high = 1.0f + pixel;
    for (const float edge : { box.u0, box.v0, box.u1, box.v1 }) {
        if (!(edge >= low && edge <= high)) return false;
    }
    return box.u1 > box.u0 && box.v1 > box.v0;
}

int CheckBrickTypes(const char* path)
{
    std::string unusable;
    int defined = 0, usable = 0, odd = 0;
    for (int type = 0; type < BRICK_TYPE_COUNT; ++type) {
        const SpriteFrame& sprite = g_BrickSprites[type];
        if (sprite.slot != 1) continue;
        ++defined;
        if (BoxOnTheImage(sprite)) {
            ++usable;
            continue;
        }
        // The type stays defined: an empty box sizes its bricks to nothing, so they draw nothing,
        // and one off the image only shows the image repeated (it is drawn, never read, by its box).
        unusable += (odd++ == 0 ? "" : ", ") + std::to_string(type);
    }
    if (defined == 0) {
        fprintf(stderr, "brick types: %s defines no brick type with a usable box; no brick is drawn\n", path);
    } else if (!unusable.empty()) {
        fprintf(stderr, "brick types: %s: %s %s %s no usable box (empty, or not within the image)\n", path,
            odd == 1 ? "type" : "types", unusable.c_str(), odd == 1 ? "has" : "have");
    }
    return usable;
}

void LoadBrickTypes(int loadAll)
{
    BeginBrickTypeRead();
    // The lines about the file name it as found on disk (the name is matched without regard to
    // case); a file that does not open is reported by the reader.
    char path[4096];
    if (ResolveDataPath(BRICK_TYPE_FILE, path, sizeof path) < 0) snprintf(path, sizeof path, "%s", BRICK_TYPE_FILE);
    if (ReadDefinitionFile(g_BrickTypeKeywords, path)) CheckBrickTypes(path);
    EndBrickTypeRead();
    LoadBrickImages(g_Config.flatDisplay != 0 || loadAll != 0 ? g_BrickImagesFlat : g_BrickImages3D);
    FillBrickTypeList();
    if (g_BrickBoxesBuilt == 0) BuildBrickBoxes();
}

void UnloadBrickTypes()
{
    if (g_BrickBoxesBuilt == 0) return;
    // Every box that exists is freed, whatever the types' current slots say: a type that a later
    // read of the file no longer defines has slot -1 but keeps the box built for it, which going by
    // the slots would leak.
    for (int type = 0; type < BRICK_TYPE_COUNT; ++type) {
        if (g_BrickBoxObjects[type] != nullptr) {
            g_BrickBoxObjects[type]->Release();
            delete g_BrickBoxObjects[type];
            g_BrickBoxObjects[type] = nullptr;
        }
        if (g_BrickBoxMeshes[type] != nullptr) {
            g_BrickBoxMeshes[type]->Free();
            delete g_BrickBoxMeshes[type];
            g_BrickBoxMeshes[type] = nullptr;
        }
    }
    g_BrickBoxesBuilt = 0;
}
