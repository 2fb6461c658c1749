// The editor's state, its resources, the empty level and opening a level file.
#include "game/shell/editor/level_editor_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/image.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_grid.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/game_textures.h"
#include "game/level/level_file.h"
#include "game/level/level_generators.h"
#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/level/undefined_bricks.h"
#include "game/shell/editor/file_list.h"
#include "game/shell/files/player_files.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"
#include "scripts/definition_file.h"

float g_EditorScrollSpeed = 0.0f;
int g_EditorBrick = 0;
int g_EditorFolder = 0;
int g_EditorGenerator = 0;
int g_EditorEnemyType = 0;
int g_EditorBoss = 0;
// 0 when idle, 1 while waiting for the click that sets the position, 2 while the direction is
// being aimed.
int g_EditorPlacing = 0;
int g_EditorClickHold = 0;
int g_EditorOpenDialog = 0;
int g_EditorSaveDialog = 0;
int g_EditorOverwritePrompt = 0;
int g_EditorListFirst = 0;
// Filled by FinishSave and kept until the prompt is answered. The panel still works under the
// prompt, so rebuilding the path then could point to another folder than the one that was checked.
char g_EditorSavePath[EDITOR_PATH_SIZE];

namespace {

constexpr int TEXTURE_CREATION = 7;
// Texture creation settings stay in force until changed, so each ON around a load is paired with
// its OFF, or later textures would inherit it.
constexpr int MIP_ON = 15, MIP_OFF = 16, CLAMP_ON = 8, CLAMP_OFF = 9;
bool s_Loaded = false;
// The tile count at entry. UnloadEditorResources needs it because another backdrop may since have
// replaced g_BackdropTileCount with a smaller number.
int s_BackdropTilesLoaded = 0;

// Both ends are included, and slots holding no texture are skipped, so a range may cover slots
// that were never filled.
void FreeSlots(int first, int last)
{
    for (int slot = first; slot <= last; slot++) {
        if (g_RenderContext.IsTextureValid(slot))
            g_RenderContext.FreeTexture(slot);
    }
}

// Unlike EditorNewLevel, this also wipes the generator records and the boss number, and leaves the
// shadow alone, since it runs before the shadow map is created.
void EmptyLevel()
{
    for (BrickCell& cell : g_Level.cells) {
        cell.idAndType = EMPTY_CELL;
        cell.value = 0;
    }
    memset(g_Level.generators, 0, sizeof g_Level.generators);
    g_Level.generatorCount = 0;
    g_Level.bossNumber = 0;
    g_NextBrickId = 1;
}

} // namespace

// The corner lies 128 pixels left of and above the middle of the screen: at 1024 x 768 it is (384,
// 256). The scale goes along separately for the box's inner coordinates.
EditorBox EditorDialogBox()
{
    return EditorBox { (float)(g_RenderContext.width / 2 - 128), (float)(g_RenderContext.height / 2 - 128), g_UiScaleX };
}

// Gives 0..3 for negative numbers too: 6 gives 2, and -1 gives (-1 + 4) % 4 = 3. The drawing code
// multiplies it by 5 to find the image slot, so a negative result would pick a wrong texture.
int EditorColourSet()
{
    return ((g_EditorBackdrop % 4) + 4) % 4;
}

// Replaces whatever dirty area was collected with a fixed one, so changes to the shadow reach the
// texture without being tracked one by one.
void EditorUploadWholeShadow()
{
    if (g_ShadowMap == nullptr)
        return;
    g_ShadowDirtyMinX = 0;
    g_ShadowDirtyMinY = 0;
    g_ShadowDirtyMaxX = 122;
    g_ShadowDirtyMaxY = 240;
    UploadShadowMapRows();
}

// A g_EditorBoss above 0 stands for a loaded definition, so the old boss is unloaded before the
// number changes. Passing 0 just unloads. The level's own bossNumber is not touched; FinishSave
// copies it over when saving.
void EditorChangeBoss(int number)
{
    if (g_EditorBoss > 0)
        UnloadBoss();
    g_EditorBoss = number;
    if (g_EditorBoss > 0) {
        char path[1024];
        snprintf(path, sizeof path, "%s%d.txt", g_MainScript.bossPrefix ? g_MainScript.bossPrefix : "", g_EditorBoss);
        LoadBossDefinition(path);
    }
}

// Limits the top end alone. An empty list gives -1, which users of the index must test for before
// reading the array.
void EditorLimitGenerator()
{
    if (g_EditorGenerator > g_Level.generatorCount - 1)
        g_EditorGenerator = g_Level.generatorCount - 1;
}

bool EditorResourcesLoaded()
{
    return s_Loaded;
}

void LoadEditorResources()
{
    // 1.
    // The chosen brick, enemy type, generator and placing state are the player's and survive leaving.
    g_EditorOpenDialog = g_EditorSaveDialog = g_EditorOverwritePrompt = 0;
    g_EditorBackdrop = 1;
    g_EditorBoss = 0;
    g_Scroll = -0.05f;
    // 2. Every type with the flat image set.
    for (SpriteFrame& sprite : g_BrickSprites)
        sprite.slot = 0;
    LoadBrickTypes(1);
    // 3.
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.SetVirtualSize(1.0f, 1.0f);
    // 4.
    EmptyLevel();
    // 5. The editor's own backdrop.
    FreeBackdropTileNames();
    // Zeroed before reading, so a file that sets no count leaves no tiles instead of the previous
    // backdrop's number.
    g_BackdropTileCount = 0;
    ReadDefinitionFile(g_BackdropKeywords, "data/scripts/FONDS/FOND0.TXT");
    if (g_BackdropTileCount > BACKDROP_TILES_MAX || g_BackdropTileCount < 0) {
        fprintf(stderr, "backdrop FOND0.TXT: %d tiles, %d used\n", g_BackdropTileCount, BACKDROP_TILES_MAX);
        g_BackdropTileCount = g_BackdropTileCount < 0 ? 0 : BACKDROP_TILES_MAX;
    }
    const int tiles = g_BackdropTileCount;
    g_RenderContext.SetState(TEXTURE_CREATION, MIP_ON);
    for (int i = 0; i < tiles; i++)
        LoadTextureSquare(BACKDROP_FIRST_SLOT + i, g_BackdropTileFiles[i] ? g_BackdropTileFiles[i] : "", 64, 0, 0);
    g_RenderContext.SetState(TEXTURE_CREATION, MIP_OFF);
    FreeBackdropTileNames();
    s_BackdropTilesLoaded = tiles;
    for (int c = 0; c < EDITOR_TILE_COLUMNS; c++) {
        // Each cell of the backdrop gets a random tile. Without tiles the modulo would divide by
        // zero, so all cells then take the first slot.
        for (int r = 0; r < EDITOR_TILE_ROWS; r++)
            g_BackdropTiles[c][r] = BACKDROP_FIRST_SLOT + (tiles > 0 ? GameRand() % tiles : 0);
    }
    // 6.
    g_RenderContext.SetState(TEXTURE_CREATION, CLAMP_ON);
    g_ImageOpaqueAlpha = 128;
    LoadTextureSquare(8, "data/gfx/divers/reflet.png", 64, 2, 1);
    // The threshold is a global that image loading reads, so it goes back to 255 before other
    // pictures are loaded.
    g_ImageOpaqueAlpha = 255;
    g_RenderContext.SetState(TEXTURE_CREATION, CLAMP_OFF);
    // 7.
    g_RenderContext.SetState(TEXTURE_CREATION, CLAMP_ON);
    CreateShadowMap();
    // Cleared before the texture is made from it, so the first shadow drawn is an empty one.
    ClearShadowMap();
    FreeSlots(SHADOW_TEXTURE_SLOT, SHADOW_TEXTURE_SLOT);
    g_RenderContext.CreateSquareTextureInSlot(SHADOW_TEXTURE_SLOT, SHADOW_MAP_SIZE, g_ShadowMap, SHADOW_MAP_SIZE, 1);
    g_RenderContext.SetState(TEXTURE_CREATION, CLAMP_OFF);
    // 8.
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    LoadTextureSquare(104, "data/gfx/divers/BORDS_NIVEAU0.PNG", 256, 1, 1);
    g_EditorFolder = 0;
    // Set whether or not each picture was found, so a missing file does not make every pass load
    // everything again.
    s_Loaded = true;
}

// Does nothing unless the resources are loaded, so a second call is harmless.
void UnloadEditorResources()
{
    if (!s_Loaded)
        return;
    FreeSlots(7, 7);
    FreeSlots(20, 21);
    FreeSlots(8, 8);
    // LoadLevelBackdrop may have changed the tile count since entry.
    const int tiles = g_BackdropTileCount > s_BackdropTilesLoaded ? g_BackdropTileCount : s_BackdropTilesLoaded;
    if (tiles > 0)
        FreeSlots(BACKDROP_FIRST_SLOT, BACKDROP_FIRST_SLOT + tiles - 1);
    FreeSlots(5, 5);
    FreeSlots(200, 207);
    FreeSlots(104, 104);
    FreeShadowMap();
    if (g_EditorBoss > 0)
        UnloadBoss();
    // Without this, the next EditorChangeBoss would unload the same boss a second time.
    g_EditorBoss = 0;
    s_Loaded = false;
}

// Keeps the boss, the backdrop and the folder. The generator records stay in memory but are out of
// reach once the count is 0.
void EditorNewLevel()
{
    for (BrickCell& cell : g_Level.cells) {
        cell.idAndType = EMPTY_CELL;
        cell.value = 0;
    }
    if (g_ShadowMap != nullptr)
        ClearShadowMap();
    g_Level.generatorCount = 0;
    g_EditorEnemyType = 0;
    g_EditorGenerator = 0;
    g_NextBrickId = 1;
    EditorUploadWholeShadow();
}

// Adds the .niv ending itself, so the name must come without it. On false a line has been printed
// and `out` must not be used, as it may be unset or cut short.
bool EditorLevelPath(const char* name, char* out, int size)
{
    if (!IsSafeFileName(name)) {
        fprintf(stderr, "level editor: \"%s\" is not a usable file name\n", name ? name : "");
        return false;
    }
    const int folder = g_EditorFolder >= 0 && g_EditorFolder <= 2 ? g_EditorFolder : 0;
    const int n = snprintf(out, (size_t)size, "%s%s.niv", g_PersonalFolders[folder], name);
    if (n < 0 || n >= size) {
        fprintf(stderr, "level editor: the path of \"%s\" is too long\n", name);
        return false;
    }
    return true;
}

// With a prefix "level", "level12.niv" gives 12, while "level300.niv", "levelx.niv" and
// "other5.niv" keep the current number. The prefix must match in letter case, and whatever follows
// the digits is ignored.
int EditorBackdropFromName(const char* name, const char* prefix, int current)
{
    const size_t length = strlen(prefix);
    if (strncmp(name, prefix, length) != 0)
        return current;
    const char* digits = name + length;
    // Checked first because strtol would also accept leading spaces and a sign.
    if (*digits < '0' || *digits > '9')
        return current;
    errno = 0;
    const long number = strtol(digits, nullptr, 10);
    // errno catches numbers too large for a long.
    if (errno != 0 || number < 1 || number > 299)
        return current;
    return (int)number;
}

// Returns 1 once the level is shown, else 0. A bad name, a path too long or a file that does not
// open leaves the current level alone; a file that fails while being read leaves an empty one.
int EditorOpenLevel(const char* listedName)
{
    if (!IsSafeFileName(listedName)) {
        fprintf(stderr, "level editor: \"%s\" is not a usable file name\n", listedName ? listedName : "");
        return 0;
    }
    const int folder = g_EditorFolder >= 0 && g_EditorFolder <= 2 ? g_EditorFolder : 0;
    char path[EDITOR_PATH_SIZE];
    // Listed names still carry their extension, so none is added here, unlike in EditorLevelPath.
    const int n = snprintf(path, sizeof path, "%s%s", g_PersonalFolders[folder], listedName);
    if (n < 0 || n >= (int)sizeof path)
        return 0;
    FILE* file = OpenPlayerFileOrSay(path, "the editor keeps the level it shows");
    if (file == nullptr)
        return 0;
    // LoadLevelFile prints why a damaged file is refused; the editor then shows an empty level.
    const int read = LoadLevelFile(&g_Level, file, path);
    if (read == 0) {
        EditorNewLevel();
        // EditorNewLevel leaves the boss alone, so both the level's number and the loaded
        // definition are reset here.
        g_Level.bossNumber = 0;
        EditorChangeBoss(0);
        return 0;
    }
    CheckLevelGenerators(&g_Level, path, DefinedEnemyTypes());
    // Bricks of types the brick-type file lacks stay, so that saving the level keeps them.
    SayKeptUndefinedBricks(&g_Level, path);
    // The backdrop is loaded again even when the number stays: its tiles are drawn anew.
    g_EditorBackdrop = EditorBackdropFromName(listedName, g_EditorFilePrefix, g_EditorBackdrop);
    LoadLevelBackdrop();
    if (g_ShadowMap != nullptr)
        ClearShadowMap();
    // Neighbouring cells with the same idAndType are drawn as one brick, so new bricks must not
    // reuse an id found in the loaded cells.
    RecountNextBrickId(g_Level.cells);
    int boss = g_Level.bossNumber;
    const int bossCount = g_MainScript.bossCount;
    if (boss < 0 || boss > bossCount) {
        fprintf(stderr, "level editor: %s names boss %d, which the main script does not have\n", path, boss);
        boss = 0;
        g_Level.bossNumber = 0;
    }
    EditorChangeBoss(boss);
    // One past the last index; the next Panel limits it to the last generator, or to -1 if there
    // are none.
    g_EditorGenerator = g_Level.generatorCount;
    EditorUploadWholeShadow();
    return 1;
}

// The level is not saved here: the next entry empties it, so unsaved changes are lost.
void LeaveLevelEditor()
{
    UnloadEditorResources();
    g_GameState = GAME_STATE_MAIN_MENU;
}
