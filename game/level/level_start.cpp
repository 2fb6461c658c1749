#include "game/level/level_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/picture_file.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/game_textures.h"
#include "game/level/level_file.h"
#include "game/level/level_generators.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/shadow_map.h"
#include "game/level/undefined_bricks.h"
#include "mesh/object3d.h"
#include "models/simple_mesh.h"
#include "platform/file_paths.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "renderer/texture_manager.h"
#include "screens2d/layer2d.h"
#include "scripts/definition_file.h"
#include "scripts/definition_numbers.h"

int g_BackdropTiles[BACKDROP_ROWS][BACKDROP_COLUMNS];
int g_BackdropTileCount = 0;
char* g_BackdropTileFiles[BACKDROP_TILES_MAX];
float g_BallBaseSpeed = 0.01f;
float g_BallMaxSpeed = 0.015f;
int g_BrickTheme = 0;
int g_BorderNumber = 0;
int g_BackdropNumber = 1;
int g_FirstPlayFrame = 1;
int g_HitSoundCounter = 0;
int g_EditorBackdrop = 1;
char g_LevelFolderCopy[1024];
CObject3D* g_GemsMesh = nullptr;
CObject3D* g_BonusMesh = nullptr;
CObject3D* g_MalusMesh = nullptr;
CRenderObject* g_GemsObject = nullptr;
CRenderObject* g_BonusObject = nullptr;
CRenderObject* g_MalusObject = nullptr;

static int g_BackdropTileCapacity = BACKDROP_TILES_MAX;

#define KEY(kind, name, s, i, sp) { kind, name, s, i, sp, nullptr, nullptr }
const DefinitionKeyword g_BackdropKeywords[] = {
    KEY(DEFKEY_BLOCK, "FOND", nullptr, nullptr, nullptr),
    KEY(DEFKEY_INT, "NBRE", nullptr, &g_BackdropTileCount, nullptr),
    KEY(DEFKEY_SUBBLOCK, "TEXTURE", nullptr, &g_BackdropTileCapacity, nullptr),
    KEY(DEFKEY_STRING, "FICHIER", g_BackdropTileFiles, nullptr, nullptr),
    KEY(DEFKEY_SUBBLOCK_END, "TEXTURE", nullptr, nullptr, nullptr),
    KEY(DEFKEY_BLOCK_END, "FOND", nullptr, nullptr, nullptr),
    KEY(DEFKEY_END, nullptr, nullptr, nullptr, nullptr),
};

static const int TEXTURE_CREATION = 7;
static const int MIP_ON = 15, MIP_OFF = 16, CLAMP_ON = 8, CLAMP_OFF = 9;
static const int TILE = 64, MOSAIC = 256;

void FreeBackdropTileNames()
{
    for (char*& name : g_BackdropTileFiles) {
        free(name);
        name = nullptr;
    }
}

int ReadBackdropScript(int number, bool* read)
{
    FreeBackdropTileNames();
    g_BackdropTileCount = 0;
    char path[1100];
    snprintf(path, sizeof path, "%s%d.txt", g_MainScript.backdropPrefix ? g_MainScript.backdropPrefix : "", number);
    const bool opened = ReadDefinitionFile(g_BackdropKeywords, path);
    if (read != nullptr)
        *read = opened;
    // Beyond the tiles the slots hold, as many as they hold are used.
    g_BackdropTileCount = KeyValueClamped(path, "NBRE", g_BackdropTileCount, 0, BACKDROP_TILES_MAX);
    return g_BackdropTileCount;
}

static void LoadBackdropMosaics()
{
    g_RenderContext.SetState(TEXTURE_CREATION, MIP_ON);
    const int count = ReadBackdropScript(g_BackdropNumber);
    Image tiles[BACKDROP_TILES_MAX] = {};
    for (int i = 0; i < count; ++i) {
        if (g_BackdropTileFiles[i] && !LoadImageByBaseName(g_BackdropTileFiles[i], &tiles[i], 0))
            SayPictureMissing(g_BackdropTileFiles[i]);
    }
    uint8_t* mosaic = (uint8_t*)calloc((size_t)MOSAIC * MOSAIC * 4, 1);
    for (int i = 0; i < count; ++i) {
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 4; ++bx) {
                const Image& tile = tiles[GameRand() % count];
                for (int y = 0; y < TILE; ++y) {
                    for (int x = 0; x < TILE; ++x) {
                        uint8_t* out = mosaic + ((size_t)(by * TILE + y) * MOSAIC + bx * TILE + x) * 4;
                        // A tile of another size is read within its own pixels.
                        if (tile.pixels && x < tile.width && y < tile.height) {
                            const uint8_t* in = tile.pixels + ((size_t)y * tile.width + x) * 4;
                            out[0] = in[0], out[1] = in[1], out[2] = in[2];
                        } else {
                            out[0] = out[1] = out[2] = 0;
                        }
                    }
                }
            }
        }
        g_RenderContext.FreeTexture(BACKDROP_FIRST_SLOT + i);
        g_RenderContext.CreateSquareTextureInSlot(BACKDROP_FIRST_SLOT + i, MOSAIC, mosaic, MOSAIC, 0);
    }
    free(mosaic);
    for (int i = 0; i < count; ++i) free(tiles[i].pixels);
    FreeBackdropTileNames();
    g_RenderContext.SetState(TEXTURE_CREATION, MIP_OFF);
}

// Tile slots for the map; from row and column 2 on a tile differs from the one above and the one
// to its left, given enough tiles (and a bounded number of draws).
static void FillBackdropTiles(bool neighbourRule)
{
    const int count = g_BackdropTileCount;
    for (int r = 0; r < BACKDROP_ROWS; ++r) {
        for (int c = 0; c < BACKDROP_COLUMNS; ++c) {
            if (count <= 0) {
                g_BackdropTiles[r][c] = BACKDROP_FIRST_SLOT;
                continue;
            }
            int value = GameRand() % count + BACKDROP_FIRST_SLOT;
            if (neighbourRule && r >= 2 && c >= 2) {
                for (int tries = 0; tries < 64 && (value == g_BackdropTiles[r - 1][c] || value == g_BackdropTiles[r][c - 1]); ++tries) {
                    value = GameRand() % count + BACKDROP_FIRST_SLOT;
                }
            }
            g_BackdropTiles[r][c] = value;
        }
    }
}

// A sprite script names its picture and a box (and colour) per sprite.
static void LoadSpriteSheet(const char* script, int slot, int shadowSlot, int alphaMode, SpriteFrame* sprites,
    int count)
{
    char* sheetName = nullptr;
    int capacity = count;
    const DefinitionKeyword table[] = {
        KEY(DEFKEY_BLOCK, "DEFSPRITE", nullptr, nullptr, nullptr),
        KEY(DEFKEY_STRING, "TEXTURE", &sheetName, nullptr, nullptr),
        KEY(DEFKEY_SUBBLOCK, "BOX", nullptr, &capacity, nullptr),
        KEY(DEFKEY_RECT, "DEF", nullptr, nullptr, sprites),
        KEY(DEFKEY_COLOR, "COLOR", nullptr, nullptr, sprites),
        KEY(DEFKEY_SUBBLOCK_END, "BOX", nullptr, nullptr, nullptr),
        KEY(DEFKEY_BLOCK_END, "DEFSPRITE", nullptr, nullptr, nullptr),
        KEY(DEFKEY_END, nullptr, nullptr, nullptr, nullptr),
    };
    ReadDefinitionFile(table, script);
    Image image = {};
    if (sheetName) LoadImageByBaseName(sheetName, &image, (char)alphaMode);
    free(sheetName);
    // The sheet goes up at its own width and height: taken as a square of its width, a sheet
    // shorter than it is wide would be read past its end.
    const int w = image.pixels ? image.width : MOSAIC, h = image.pixels ? image.height : MOSAIC;
    g_RenderContext.FreeTexture(slot);
    g_RenderContext.CreateTextureInSlot(slot, MOSAIC, MOSAIC, image.pixels, w, h, 1);
    uint8_t* blurred = image.pixels ? BlurAlphaForShadow(image.pixels, w, h) : nullptr;
    g_RenderContext.FreeTexture(shadowSlot);
    g_RenderContext.CreateTextureInSlot(shadowSlot, MOSAIC, MOSAIC, blurred, w, h, 1);
    free(blurred);
    free(image.pixels);
    for (int i = 0; i < count; ++i) {
        if (sprites[i].slot == 1) sprites[i].slot = slot;
    }
}
#undef KEY

static void LoadCapsule(const char* path, CObject3D*& mesh, CRenderObject*& object)
{
    mesh = LoadSimpleMesh(path);
    if (mesh == nullptr) return;
    object = new CRenderObject;
    object->CreateEnvMapped(mesh);
}

static void DropCapsule(CObject3D*& mesh, CRenderObject*& object)
{
    if (object) {
        object->Release();
        delete object;
        object = nullptr;
    }
    if (mesh) {
        mesh->Free();
        delete mesh;
        mesh = nullptr;
    }
}

static void FreeRange(int first, int last)
{
    for (int slot = first; slot <= last; ++slot) g_RenderContext.FreeTexture(slot);
}

// The brick images the brick types loaded.
static void FreeBrickImages()
{
    FreeRange(BRICK_IMAGE_FIRST_SLOT, BRICK_IMAGE_FIRST_SLOT + BRICK_WEAR_STAGES * g_BrickThemesLoaded - 1);
}

// Reads the level file into g_Level (its bricks sized by the brick types just loaded); false,
// with one line, when it cannot be opened or is refused.
static bool ReadStageLevel(const char* path)
{
    DataFileFound found;
    FILE* file = OpenDataFileFound(path, &found);
    if (file == nullptr) {
        // A device, FIFO or socket was said by the opener, once for the file; anything else is
        // said here with its reason and what it costs, as the game goes on without the level.
        if (found.outcome != RegularFileOpen::NOT_REGULAR)
            fprintf(stderr, "level: %s: %s; stage %d is not played from it\n", found.path,
                DataFileProblem(found).c_str(), g_ShownStage);
        return false;
    }
    // LoadLevelFile closes the file and says why one is refused.
    return LoadLevelFile(&g_Level, file, path) != 0;
}

int StartLevel(const char* name)
{
    // 1. Counters.
    g_EnemyRespawnCount = 0;
    g_PendingScore = 0;
    g_DyingBrickFadeLength = 1;
    g_FirstPlayFrame = 1;
    g_BallCount = 0;
    g_HitSoundCounter = 0;
    g_Paddle.x = 0.5f;
    g_Paddle.y = 3.9666667f;
    g_Paddle.vx = 0.0f;
    // 2, 3, 4.
    LoadBrickTypes(0);
    // The level file is read as soon as its bricks can be sized: a level that cannot be played
    // loads nothing more, and the brick images go again. Going on would play the previous level's
    // record again (or one half read from a damaged file) under this stage's name.
    char levelPath[2200];
    snprintf(levelPath, sizeof levelPath, "%s%s", g_LevelFolder, name);
    if (!ReadStageLevel(levelPath)) {
        FreeBrickImages();
        return 0;
    }
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.width = g_Layer2D.height = 1.0f;
    // The device is always opened at the desktop size, so the display mode is the desktop's:
    // its width across and its height down.
    g_Layer2D.scaleX = (float)g_RenderContext.width;
    g_Layer2D.scaleY = (float)g_RenderContext.height;
    snprintf(g_LevelFolderCopy, sizeof g_LevelFolderCopy, "%s", g_LevelFolder);
    // 5. Stage values; one backdrop script only is used as backdrop 1.
    const int stage = g_ShownStage;
    g_LevelStage = stage;
    g_BorderNumber = ((stage - 1) % BorderCount() + BorderCount()) % BorderCount();
    const int scripts = BackdropCount() - 1;
    g_BackdropNumber = scripts > 0 ? ((stage - 1) % scripts + scripts) % scripts + 1 : 1;
    g_BallBaseSpeed = (float)stage * 0.000035f + 0.01f;
    g_BallMaxSpeed = g_BallBaseSpeed + 0.005f + (float)stage * 0.000025f;
    g_BrickTheme = g_BackdropNumber % 4;
    // 6, 7.
    LoadBackdropMosaics();
    FillBackdropTiles(true);
    // 8. The reflection, white with half alpha.
    g_RenderContext.SetState(TEXTURE_CREATION, CLAMP_ON);
    g_ImageFillColorOn = 1;
    g_ImageFillRed = g_ImageFillGreen = g_ImageFillBlue = 255;
    g_ImageOpaqueAlpha = 128;
    LoadTextureSquare(8, "data/gfx/divers/reflet.png", 64, 2, 1);
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    g_ImageFillRed = g_ImageFillGreen = g_ImageFillBlue = 0;
    // 9. The shadow map.
    CreateShadowMap();
    g_RenderContext.FreeTexture(SHADOW_TEXTURE_SLOT);
    g_RenderContext.CreateSquareTextureInSlot(SHADOW_TEXTURE_SLOT, SHADOW_MAP_SIZE, g_ShadowMap, SHADOW_MAP_SIZE, 1);
    g_RenderContext.SetState(TEXTURE_CREATION, CLAMP_OFF);
    // 10. The level read above and its reference copy, with what play cannot use left out.
    CheckLevelGenerators(&g_Level, levelPath, DefinedEnemyTypes());
    LeaveOutUndefinedBricks(&g_Level, levelPath);
    g_LevelReference = g_Level;
    // 11.
    ClearShadowMap();
    if (CTexture* texture = g_RenderContext.textureObjects[SHADOW_TEXTURE_SLOT])
        texture->UpdateRows(texture, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, g_ShadowMap);
    // 12, 13. Sprite sheets.
    for (SpriteFrame& sprite : g_PaddleSprites) sprite.slot = 0;
    LoadSpriteSheet("data/scripts/spriteraquette.txt", 6, 250, 7, g_PaddleSprites, PADDLE_SPRITE_COUNT);
    for (SpriteFrame& sprite : g_BallSprites) sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 0 };
    LoadSpriteSheet("data/scripts/ballesetmissiles.txt", 9, 251, 0, g_BallSprites, BALL_SPRITE_COUNT);
    // 14. Effect pictures.
    char path[2200];
    static const struct { const char* name; int slot; } EFFECTS[] = { { "fire", 63 }, { "fireball", 62 },
        { "halo", 252 }, { "thunder", 253 }, { "fireball2", 299 }, { "fumee", 64 } };
    for (const auto& e : EFFECTS) {
        snprintf(path, sizeof path, "data/gfx/divers/%s.png", e.name);
        LoadTextureSquareOfWidth(e.slot, path, 2, 1);
    }
    // 15. Capsule models; those of a level that was never unloaded go first, or they would leak.
    DropCapsule(g_GemsMesh, g_GemsObject);
    DropCapsule(g_BonusMesh, g_BonusObject);
    DropCapsule(g_MalusMesh, g_MalusObject);
    LoadCapsule("data/3d/gems.3d", g_GemsMesh, g_GemsObject);
    LoadCapsule("data/3d/bonus.3d", g_BonusMesh, g_BonusObject);
    LoadCapsule("data/3d/malus.3d", g_MalusMesh, g_MalusObject);
    // 16. Bonus, malus and gem pictures.
    for (int n = 1; n <= 18; ++n) {
        snprintf(path, sizeof path, "data/gfx/bonus/bonus%d.png", n);
        LoadTextureSquare(279 + n, path, 64, 0, 0);
        snprintf(path, sizeof path, "data/gfx/iconesbonus/bonus%d.png", n);
        LoadTextureSquare(399 + n, path, 64, 0, 0);
    }
    for (int n = 1; n <= 13; ++n) {
        snprintf(path, sizeof path, "data/gfx/malus/malus%d.png", n);
        LoadTextureSquare(85 + n, path, 64, 0, 0);
    }
    for (int n = 1; n <= 5; ++n) {
        snprintf(path, sizeof path, "data/gfx/gems/gems%d.png", n);
        LoadTextureSquare(64 + n, path, 64, 0, 0);
    }
    // 17. Enemies.
    g_EnemyCount = 0;
    for (int g = 0; g < g_Level.generatorCount && g_EnemyCount < MAX_ENEMIES; ++g) SpawnEnemyAtGenerator(g);
    // 18.
    LoadTextureSquare(101, "data/gfx/divers/barre.png", 256, 2, 1);
    LoadTextureSquare(102, "data/gfx/divers/debris.png", 256, 2, 1);
    LoadTextureSquare(103, "data/gfx/divers/phong.png", 256, 2, 0);
    snprintf(path, sizeof path, "data/gfx/divers/bords_niveau%d.png", g_BorderNumber);
    LoadTextureSquare(104, path, 256, 1, 1);
    for (int n = 2; n <= 5; ++n) {
        snprintf(path, sizeof path, "data/gfx/mult/multx%d.png", n);
        LoadTextureSquare(103 + n, path, 128, 1, 1);
    }
    // 19. The boss.
    if (g_Level.bossNumber != 0) {
        snprintf(path, sizeof path, "%s%d.txt", g_MainScript.bossPrefix ? g_MainScript.bossPrefix : "", g_Level.bossNumber);
        LoadBossDefinition(path, levelPath);
    }
    // 20.
    FreeBrickInstances();
    BuildBrickInstances();
    return 1;
}

void UnloadLevel()
{
    FreeBrickInstances();
    FreeShadowMap();
    FreeRange(5, 5);
    FreeRange(200, 207);
    FreeRange(6, 9);
    FreeRange(62, 69);
    FreeRange(101, 108);
    FreeRange(250, 251);
    FreeRange(280, 297);
    FreeBrickImages();
    FreeRange(400, 417);
    FreeRange(86, 98);
    FreeRange(10, 25);
    DropCapsule(g_BonusMesh, g_BonusObject);
    DropCapsule(g_GemsMesh, g_GemsObject);
    DropCapsule(g_MalusMesh, g_MalusObject);
    if (g_Level.bossNumber != 0) UnloadBoss();
    ReleaseDiamondFan();
}

void LoadLevelBackdrop()
{
    FreeRange(BACKDROP_FIRST_SLOT, BACKDROP_FIRST_SLOT + g_BackdropTileCount - 1);
    const int count = ReadBackdropScript(((g_EditorBackdrop % BackdropCount()) + BackdropCount()) % BackdropCount());
    for (int i = 0; i < count; ++i) {
        LoadTextureSquare(BACKDROP_FIRST_SLOT + i, g_BackdropTileFiles[i] ? g_BackdropTileFiles[i] : "", TILE, 0, 0);
    }
    FreeBackdropTileNames();
    char path[128];
    snprintf(path, sizeof path, "data/gfx/divers/bords_niveau%d.png",
        (((g_EditorBackdrop - 1) % BorderCount()) + BorderCount()) % BorderCount());
    LoadTextureSquare(104, path, 256, 1, 1);
    FillBackdropTiles(false);
}
