/*
 * Builds the play scene that drawing tests render, by writing the game's global state directly
 * instead of running the game. A test first resets the state, then prepares the device, which
 * makes the textures, meshes and brick boxes, and may add models or the big font on top. The
 * scripted scene fills that state with bricks, balls, enemies and effects, and a step function
 * moves it on from the frame number alone, so two runs over the same frames stay alike. After
 * drawing, tests read pixels back from the back buffer or compare a digest of the play state. Two
 * flags remember what was built, so that teardown can undo it and the next preparation starts
 * afresh.
 */
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "game/level/play_view.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_random.h"
#include "game/level/game_resources.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_effects.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_inputs.h"
#include "game/scene/scene_state.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "play_fixture.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"

// Starts from the general play reset and then overrides what the drawing reads, so no test
// inherits a timer, look or scroll from the one before. State that a new test changes and that
// ResetPlayState does not cover has to be added here.
void ResetSceneState()
{
    ResetPlayState(1);
    ClearLevel(&g_LevelReference);
    ForgetBrickTypes();
    DefineBrickType(1, 16, 16); // 1 x 1
    DefineBrickType(2, 32, 16); // 2 x 1
    FreeBrickInstances();
    g_BrickInstanceEnd = 0;
    g_Config.flatDisplay = 1;
    g_PlayFlatDisplay = 1;
    g_Config.tekno = 1;
    g_ShowBricks = 1;
    g_ShowBackdropTiles = 1;
    g_Layer2D.tilt = 0;
    g_LevelKind = 0;
    g_Scroll = 0.0f;
    g_ViewDepth = 1.0f;
    g_ViewSpan = 1.0f;
    g_BrickTheme = 0;
    g_BrickShinePhase = 0.0f;
    g_PaddleEnergy = 0;
    g_LaserCharge = 0.0f;
    g_SafeTimer = 0;
    g_ShieldTimer = g_ShieldFade = 0;
    g_BlinkCounter = 0;
    g_DeathTimer = g_DeathRingLength = 0;
    g_ExplosionRingTimer = g_ExplosionRingLength = 0;
    g_ShockwaveTimer = 0.0f;
    g_ShockwaveLength = 0;
    g_MultiplierShowTimer = g_MultiplierShowLength = 0;
    g_LightningBoltCount = 0;
    g_RandomCursor = 0;
    g_StageTitleTimer = 0;
    g_StageTitleBlink = 0.0f;
    g_StageTitle[0] = '\0';
    g_LevelStartTimer = g_LevelEndTimer = g_LevelEndRequested = 0;
    g_TurretsAwake = 0;
    g_RayTimer = 0;
    g_GigablitzTimer = g_GigablitzFalling = 0;
    g_Lives = 0;
    g_Score = 0;
    g_BallHeld = 0;
    g_LaserActive = 0;
    g_GunLevel = 0;
    g_PaddleLook = 0;
    g_PreviousPaddleLook = -1;
    g_LevelIntroBand = 0.0f;
    g_LevelIntroTimer = 0.0f;
    g_SceneFrameCounter = 0;
    g_PaddleLookBlend = g_PaddleLookBlend2 = 1.0f;
    g_ReverseLevel = g_FreezeLevel = g_IceLook = 0.0f;
    g_IcePaddle = g_FireHeld = g_WallTimer = g_PaddleVerticalMove = g_LaserWidthLevel = 0;
    g_MagnetEnergy = 0.0f;
    g_BallPulsePhase = 0.0f;
    for (int& gem : g_GemFlags) gem = 0;
    for (float& angle : g_HudGemAngles) angle = 0.0f;
    g_UiScaleX = 1.0f;
    g_Layer2D.originX = g_Layer2D.originY = 0.0f;
    g_Layer2D.width = g_Layer2D.height = 1.0f;
    g_Layer2D.tiltAngle = 25.0f;
    g_StageTitleX = g_StageTitleY = g_LevelCodeX = g_LevelCodeY = 0.0f;
    g_StageTitleScale = g_LevelCodeScale = 1.0f;
    CreateShadowMap();
}

// Frees the slot before creating the new texture, so a test can call this again on a slot that
// FillSceneTextures already filled and get its own colour.
void SolidTexture(int slot, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = a;
    g_RenderContext.FreeTexture(slot);
    g_RenderContext.CreateSquareTextureInSlot(slot, 16, pixels.data(), 16, 1);
}

void FillSceneTextures()
{
    // One colour per slot. Tests that recolour a listed slot can call FillSceneTextures again to
    // restore it, as the bolt test does for 252 and 253. Slots outside this table, such as 150 or
    // 160, are left to the test that needs them.
    const struct {
        int slot;
        uint8_t r, g, b, a;
    } textures[] = {
        { 1601, 20, 30, 60, 255 }, { 10, 40, 40, 90, 128 }, { 11, 60, 40, 90, 128 }, { 12, 40, 60, 90, 128 },
        { 13, 40, 40, 120, 128 }, { 104, 150, 150, 150, 255 }, { 300, 200, 60, 60, 255 }, { 301, 60, 200, 60, 255 },
        { 302, 60, 60, 200, 255 }, { 303, 200, 200, 60, 255 }, { 304, 200, 60, 200, 255 }, { 9, 255, 255, 0, 255 },
        { 6, 0, 200, 255, 255 }, { 62, 255, 128, 0, 255 }, { 63, 255, 60, 0, 255 }, { 64, 128, 128, 128, 255 },
        { 102, 100, 80, 60, 255 }, { 299, 255, 255, 255, 255 }, { 8, 255, 255, 255, 128 }, { 101, 0, 255, 0, 255 },
        { 1603, 90, 90, 90, 255 }, { 252, 255, 230, 180, 255 }, { 253, 180, 180, 255, 255 }, { 250, 0, 0, 0, 128 },
        { 251, 0, 0, 0, 128 }, { 103, 128, 128, 128, 255 }, { 1023, 255, 255, 255, 255 }, { 105, 255, 0, 255, 200 },
        { 106, 255, 0, 255, 200 }, { 107, 255, 0, 255, 200 }, { 108, 255, 0, 255, 200 }, { 1505, 128, 128, 160, 255 },
        { 1512, 255, 255, 255, 255 }, { 1513, 255, 255, 255, 255 },
    };
    for (const auto& t : textures) SolidTexture(t.slot, t.r, t.g, t.b, t.a);
    // The shadow map's texture holds the whole 256 x 256 map.
    std::vector<uint8_t> clear((size_t)256 * 256 * 4, 0);
    g_RenderContext.FreeTexture(SHADOW_TEXTURE_SLOT);
    g_RenderContext.CreateSquareTextureInSlot(SHADOW_TEXTURE_SLOT, 256, clear.data(), 256, 1);
}

namespace {
// Set by PrepareSceneDevice and cleared by ReleaseSceneDevice, so textures, effect meshes and
// effect tables are built once between two releases, however often the scene is prepared.
bool g_ScenePrepared = false;
// Whether LoadSceneBigFont filled g_FontBig.
bool g_BigFontCut = false;

// The boxes this fixture builds go the way the game's own are unloaded.
void FreeBoxes()
{
    // PrepareSceneDevice fills the box tables by hand and does not set this flag, so it is raised
    // here before the unload.
    g_BrickBoxesBuilt = 1;
    UnloadBrickTypes();
}
} // namespace

namespace {
// The normals are overwritten after MakeBox, because only then do the vertices and their count
// exist, and before any render object is made from the mesh. The caller owns the returned mesh.
CObject3D* FlatGreyBox(float size, int textureSlot, int flip)
{
    CObject3D* mesh = new CObject3D;
    mesh->MakeBox(size, size, size);
    for (int i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].normal = Vector3{ 0.0f, 0.0f, 0.0f };
    mesh->textureSlot = textureSlot;
    mesh->flipMode = flip;
    return mesh;
}

// The mesh stays with the caller: the fixture keeps it in its own global and frees it separately
// from the object.
CRenderObject* EnvMapped(CObject3D* mesh)
{
    CRenderObject* object = new CRenderObject;
    object->CreateEnvMapped(mesh);
    return object;
}

// Takes the pointer by reference so that the caller's global becomes null. A second call on the
// same global then returns at once instead of freeing twice.
void FreeMesh(CObject3D*& mesh)
{
    if (mesh == nullptr) return;
    mesh->Free();
    delete mesh;
    mesh = nullptr;
}

void FreeObject(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}
} // namespace

// Releases the earlier models first, so a test may call this repeatedly, for instance with another
// flip mode, without leaking. Each global set here needs a matching line in ReleaseSceneModels.
void PrepareSceneModels(int enemyFlip)
{
    ReleaseSceneModels();
    g_EnemyTypeGroups[0] = -1;
    g_EnemyTypeMeshes[0][0] = FlatGreyBox(1.0f, 160, enemyFlip);
    g_EnemyTypeMeshes[0][1] = FlatGreyBox(1.0f, 161, enemyFlip);
    // Enemy type 0 gets one render object, made from its first mesh. The second box has the same
    // shape and differs in its texture slot, 161 instead of 160.
    g_EnemyRenderObjects[0] = EnvMapped(g_EnemyTypeMeshes[0][0]);
    g_BossBodyMeshes[0] = FlatGreyBox(1.0f, 150, 0);
    g_BossBodyMeshes[1] = FlatGreyBox(1.0f, 150, 0);
    g_BossBodyObject = EnvMapped(g_BossBodyMeshes[0]);
    g_MalusMesh = FlatGreyBox(0.05f, 0, 0);
    g_MalusObject = EnvMapped(g_MalusMesh);
    // One box serves as the source for the turret and the ships. It is freed at the end while
    // those objects live on, so their drawing must not depend on it.
    CObject3D* box = FlatGreyBox(1.0f, 0, 0);
    g_TurretObject = new CRenderObject;
    g_TurretObject->CreateFromMesh(box, 0x87);
    for (CRenderObject*& ship : g_IntroShipObjects) {
        ship = new CRenderObject;
        ship->CreateFromMesh(box, 0x87);
    }
    FreeMesh(box);
}

// Frees each render object before the meshes it was made from. Null pointers are skipped, so this
// also works when no models were prepared, as in the first call from PrepareSceneModels.
void ReleaseSceneModels()
{
    FreeObject(g_EnemyRenderObjects[0]);
    FreeMesh(g_EnemyTypeMeshes[0][0]);
    FreeMesh(g_EnemyTypeMeshes[0][1]);
    FreeObject(g_BossBodyObject);
    FreeMesh(g_BossBodyMeshes[0]);
    FreeMesh(g_BossBodyMeshes[1]);
    FreeObject(g_MalusObject);
    FreeMesh(g_MalusMesh);
    FreeObject(g_TurretObject);
    for (CRenderObject*& ship : g_IntroShipObjects) FreeObject(ship);
}

// Finds the font's character set and first slot in the game's own table, so the strip follows that
// table. If the font has no entry, the assertion ends this function but not the calling test.
void LoadSceneBigFont()
{
    const ImageFontSource* source = nullptr;
    for (const ImageFontSource& s : g_ImageFontSources) {
        if (s.font == &g_FontBig) source = &s;
    }
    ASSERT_NE(source, nullptr);
    const int count = (int)std::strlen(source->characters), height = 16;
    // Each glyph takes 7 columns: 6 white and 1 left clear by calloc as the gap. Character 2, for
    // example, covers columns 14 to 19, and column 20 is its gap.
    const int width = count * 7;
    uint8_t* strip = (uint8_t*)std::calloc((size_t)width * height, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x % 7 != 6) std::memset(strip + ((size_t)y * width + x) * 4, 255, 4);
        }
    }
    g_FontBig.Release();
    g_FontBig.SetContext(&g_RenderContext);
    g_FontBig.LoadFromPixels(strip, width, height, source->characters, source->firstSlot);
    g_BigFontCut = true;
}

// Each part copes with not having been built: models and bolt strip by null checks, the font by
// its flag. Clearing g_ScenePrepared at the end makes the next PrepareSceneDevice build the shared
// pieces again.
void ReleaseSceneDevice()
{
    ReleaseSceneModels();
    FreeBoxes();
    ReleaseEffectMeshes();
    if (g_BoltStripMesh != nullptr) {
        g_BoltStripMesh->Free();
        delete g_BoltStripMesh;
        g_BoltStripMesh = nullptr;
    }
    if (g_BigFontCut) {
        // As a run that never loaded the big font has it: no context, so it draws nothing.
        g_FontBig.Release();
        g_FontBig.SetContext(nullptr);
        g_FontBig.lastPage = -1;
        g_FontBig.imageWidth = g_FontBig.imageHeight = 0;
        std::fill(std::begin(g_FontBig.glyphs), std::end(g_FontBig.glyphs), ImageFontGlyph{});
        std::fill(std::begin(g_FontBig.characterMap), std::end(g_FontBig.characterMap), 0);
        g_BigFontCut = false;
    }
    g_ScenePrepared = false;
}

// Works in two parts. Textures, effect meshes and tables are made on the first call after a
// release; the layer's context, the brick boxes and the sprite frames are set on each call.
void PrepareSceneDevice()
{
    OpenGameDevice();
    // A reference, so setting it below changes g_ScenePrepared itself.
    bool& prepared = g_ScenePrepared;
    if (!prepared) {
        prepared = true;
        FillSceneTextures();
        BuildEffectMeshes();
        // The bolts' random table as a fresh run makes it, whatever other tests drew before.
        SeedGameRand(1);
        InitEffectTables();
    }
    g_Layer2D.context = &g_RenderContext;
    // Must come before the loop, which overwrites the table pointers and would otherwise lose the
    // boxes of an earlier call.
    FreeBoxes();
    for (int type : { 1, 2 }) {
        // A cell is 0.025 wide (40 columns across one unit) and 1/30 high. The type number doubles
        // as the width in cells: type 1 gives 0.025 and type 2 gives 0.05. A type whose number is
        // not its width would need another formula.
        g_BrickBoxMeshes[type] = BuildBrickBoxMesh(0.025f * (float)type, 1.0f / 30.0f, 0.025f);
        CRenderObject* object = new CRenderObject;
        object->CreateFromMesh(g_BrickBoxMeshes[type], 0x200087);
        g_BrickBoxObjects[type] = object;
    }
    // Frames within a set are identical, so the picture does not depend on which paddle or ball
    // frame the drawing picks.
    for (SpriteFrame& sprite : g_PaddleSprites) sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 6 };
    for (SpriteFrame& sprite : g_BallSprites) sprite = SpriteFrame{ 1, 1, 1, 1, 0, 0, 1, 1, 9 };
}

// Width and height are the back buffer's size in level units: 320 x 240 pixels at 320 per unit
// give 1.0 x 0.75. The scale must not be zero. Both view matrices are reset, so a view left by
// earlier drawing does not shift the layer.
void FlatLayer(float top, float pixelsPerUnit)
{
    g_Layer2D.context = &g_RenderContext;
    g_Layer2D.tilt = 0;
    g_Layer2D.originX = 0.0f;
    g_Layer2D.originY = top;
    g_Layer2D.scaleX = g_Layer2D.scaleY = pixelsPerUnit;
    g_Layer2D.width = (float)g_RenderContext.width / pixelsPerUnit;
    g_Layer2D.height = (float)g_RenderContext.height / pixelsPerUnit;
    g_RenderContext.SetViewPreMatrix(Matrix4x4());
    g_RenderContext.SetViewMatrix(Matrix4x4());
}

// If there is no surface or the lock fails, the test is marked as failed and an empty vector comes
// back, so callers must check for that before indexing.
std::vector<uint32_t> SceneBackBuffer()
{
    std::vector<uint32_t> pixels;
    D3DLOCKED_RECT locked;
    IDirect3DSurface9* surface = g_RenderContext.backBuffer;
    if (surface == nullptr || surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "back buffer not readable";
        return pixels;
    }
    const int w = g_RenderContext.width, h = g_RenderContext.height;
    pixels.resize((size_t)w * h);
    for (int y = 0; y < h; ++y) {
        // Pitch counts bytes and may be larger than width x 4, so the row is found through a byte
        // pointer. The mask then drops the top byte, so comparisons see colour without alpha.
        const uint32_t* row = (const uint32_t*)((const uint8_t*)locked.pBits + y * locked.Pitch);
        for (int x = 0; x < w; ++x) pixels[(size_t)y * w + x] = row[x] & 0xFFFFFF;
    }
    surface->UnlockRect();
    return pixels;
}

// Copies the whole back buffer for one pixel, so a test that reads many should call
// SceneBackBuffer once. The point must lie inside the buffer. A failed read returns 0, the same as
// black, but the failure is already recorded.
uint32_t ScenePixel(int x, int y)
{
    const std::vector<uint32_t> pixels = SceneBackBuffer();
    if (pixels.empty()) return 0;
    return pixels[(size_t)y * g_RenderContext.width + x];
}

void SetupScriptedScene()
{
    ResetSceneState();
    // Fills even columns 0 to 38 in rows 2 to 13. Ids run from 1 to 479 without repeats and stay
    // clear of the 900 used below. Values cycle through 1 to 3: r = 1, c = 4 gives 1 + 3 % 3 = 1.
    // The reference level holds one more.
    for (int c = 0; c < 40; c += 2) {
        for (int r = 0; r < 12; ++r) {
            const int id = 1 + r * 40 + c;
            const int value = 1 + (r + c / 2) % 3;
            PutBrick(&g_Level, c, 2 + r, 1, 1, 1, value, id);
            PutBrick(&g_LevelReference, c, 2 + r, 1, 1, 1, value + 1, id);
        }
    }
    // Row 20 lies below the rows where StepScriptedScene kills bricks, so this one stays for the
    // whole script.
    PutBrick(&g_Level, 1, 20, 2, 1, 2, 6000, 900);
    PutBrick(&g_LevelReference, 1, 20, 2, 1, 2, 6000, 900);
    // Comes after both grids are filled, since the instances are built from the bricks placed so
    // far.
    BuildBrickInstances();
    g_DyingBrickFadeLength = 20;
    g_Paddle.y = 1.6f;
    g_PaddleEnergy = 60;
    g_LaserCharge = 40.0f;
    g_Lives = 3;
    g_Score = 12345;
    g_BlinkCounter = 0;
    g_ShieldTimer = 260;
    g_Shield.y = 1.7f;
    g_SafeTimer = 90;
    AddTestBall(0.3f, 0.9f, 0.004f, -0.006f);
    AddTestBall(0.6f, 1.2f, -0.003f, 0.005f).kind = 2;
    AddTestBall(0.5f, 1.5f, 0.0f, 0.0f).stickState = 300;
    for (int i = 0; i < 40; ++i) {
        FallingItem& item = g_FallingItems[g_FallingItemCount++];
        item = FallingItem{};
        item.kind = i % 8;
        // The last item lands at 0.05 + 0.022 x 39 = 0.908, so the row of forty stays inside the
        // field's width of 1.
        item.x = 0.05f + 0.022f * (float)i;
        item.y = 0.6f + 0.01f * (float)(i % 7);
        item.size = 0.5f + 0.1f * (float)(i % 5);
        item.flag = (uint8_t)(i % 2);
    }
    g_FallingCapsules[0] = FallingCapsule{ 0.4f, 1.1f, 0.01f, 3, 10.0f };
    // A malus is stored as the complement of its number, so ~7 is -8 and the sign tells it from an
    // ordinary capsule such as the 3 above.
    g_FallingCapsules[1] = FallingCapsule{ 0.7f, 1.0f, 0.01f, (int16_t)~7, 20.0f };
    g_FallingCapsuleCount = 2;
    g_BrickImpacts[0] = BrickImpact{ 0.1f, 0.1f, 1, 1, 40.0f, 1 };
    g_BrickImpactCount = 1;
    g_PaddleShots[0] = PaddleShot{ 0.45f, 1.3f, 1 };
    g_PaddleShotCount = 1;
    g_ScoreMarkers[0] = ScoreMarker{ 100, 0.5f, 0.8f, 50.0f };
    g_ScoreMarkerCount = 1;
    g_RandomCursor = 40;
    AddLightningBolt(0.2f, 0.5f, 2.5f, 0.8f, 0.7f, 2.5f);
    g_ShockwaveTimer = 30.0f;
    g_ShockwaveLength = 0;
    g_ShockwaveX = 0.5f, g_ShockwaveY = 1.0f;
    g_ScoreMultiplier = 3;
    g_MultiplierShowTimer = 60;
    g_MultiplierShowLength = 600;
    std::strcpy(g_StageTitle, "STAGE 1!");
    g_StageTitleTimer = 40;
    g_StageTitleBlink = 100.0f;
    g_Scroll = 0.5f;
    g_EnemyCount = 2;
    for (int i = 0; i < 2; ++i) {
        EnemyInstance& e = g_Enemies[i];
        std::memset(&e, 0, sizeof e);
        e.x = 0.3f + 0.4f * (float)i, e.y = 0.8f, e.zoom = 1.0f, e.hitFlash = 30 * i;
    }
    g_Level.bossNumber = 1;
    std::memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.x = 0.5f, g_Boss.y = 0.7f, g_Boss.zoom = 1.0f, g_Boss.bodyRadius = 0.08f;
    g_Boss.NRJ = 50, g_Boss.NBSATS = 1, g_Boss.NRJSAT1 = 5, g_Boss.sat1Radius = 0.03f;
    g_Boss.sat1X = 0.1f, g_Boss.bodyFlash = 20, g_Boss.sat1Flash = 10;
    g_BossStartEnergy = 100;
    for (int j = 0; j < 4; ++j) {
        // Gives slots 10 to 13, which FillSceneTextures fills: j = 1, i = 2 gives 13.
        for (int i = 0; i < 13; ++i) g_BackdropTiles[j][i] = 10 + (i + j) % 4;
    }
}

// Takes its events from the frame number and no random draw of its own, so a sequence can be
// replayed exactly. It expects SetupScriptedScene to have run. Frame 0 triggers each of the "% n
// == 0" events at once.
void StepScriptedScene(int frame)
{
    // Runs 0 to 20, which takes it through both sides of the shield's blink limit of 10.
    g_BlinkCounter = (g_BlinkCounter + 1) % 21;
    for (int i = 0; i < g_BallCount; ++i) {
        GameBall& b = g_Balls[i];
        b.x += b.vx, b.y += b.vy;
        // The ball is not moved back, only turned, and its constant speed brings it inside on the
        // next step: the first ball passes 0.1 at about 0.096, turns, and is at about 0.102 a step
        // later.
        if (b.x < 0.02f || b.x > 0.98f) b.vx = -b.vx;
        if (b.y < 0.1f || b.y > 1.6f) b.vy = -b.vy;
    }
    for (int i = 0; i < g_FallingItemCount; ++i) {
        g_FallingItems[i].y += 0.002f;
        if (g_FallingItems[i].y > 1.6f) g_FallingItems[i].y = 0.6f;
    }
    if (g_SafeTimer > 0) --g_SafeTimer;
    if (g_ShockwaveTimer > 0.0f) g_ShockwaveTimer -= 1.0f;
    if (g_MultiplierShowTimer > 0) --g_MultiplierShowTimer;
    if (g_StageTitleTimer > 0) --g_StageTitleTimer;
    if (g_StageTitleBlink > 0.0f) g_StageTitleBlink -= 0.5f;
    // Every so often a brick dies, an enemy or the boss is hit, a ring or a bolt starts.
    if (frame % 37 == 0) {
        // Walks diagonally over even columns and rows 2 to 13: frame 74 gives n = 2, so column 4,
        // row 4. Column and row repeat together after 60 kills. The check below skips cells that
        // are empty or already dying.
        const int c = (frame / 37 * 2) % 40, r = 2 + (frame / 37) % 12;
        BrickCell* cell = GridCell(g_Level.cells, c, r);
        if (cell->idAndType != EMPTY_CELL && cell->value > 0) cell->value = -g_DyingBrickFadeLength;
    }
    for (BrickCell& cell : g_Level.cells) {
        // Counts a dying brick up towards zero and then empties its cell. A brick killed above is
        // counted in the same step, so -20 becomes -19 at once and the cell is empty 19 frames
        // later.
        if (cell.idAndType != EMPTY_CELL && cell.value < 0 && ++cell.value == 0) cell.idAndType = EMPTY_CELL;
    }
    // Alternates between the two enemies: frame 53 hits enemy 1, frame 106 enemy 0. The flash is
    // only started here, because DrawEnemies lowers it.
    if (frame % 53 == 0) g_Enemies[frame / 53 % 2].hitFlash = 25;
    if (frame % 71 == 0) g_Boss.bodyFlash = 12, g_Boss.sat1Flash = 8;
    if (frame % 97 == 0) g_ShockwaveTimer = 40.0f, g_ShockwaveLength = 0;
    // DrawShieldStep lowers this timer for each frame it draws, so the script just restarts it.
    if (frame % 131 == 0) g_ShieldTimer = 230, g_ShieldFade = 12;
    if (frame % 89 == 0) g_ExplosionRingTimer = 30, g_ExplosionRingLength = 0;
    if (g_ExplosionRingTimer > 0) --g_ExplosionRingTimer;
    if (frame % 113 == 0) g_DeathTimer = 50, g_DeathRingLength = 0;
    if (g_DeathTimer > 0) --g_DeathTimer;
    if (frame % 61 == 0) {
        // Drops the previous bolt first, so the scene holds one scripted bolt at a time.
        g_LightningBoltCount = 0;
        AddLightningBolt(0.1f, 0.4f, 2.5f, 0.9f, 0.6f, 2.5f);
    }
    if (frame % 400 == 0) g_StageTitleTimer = 60, g_StageTitleBlink = 120.0f;
    if (frame % 150 == 149) g_MultiplierShowTimer = 80, g_MultiplierShowLength = 0; // a full-screen badge that shrinks
    // Swings between 0.2 and 0.8, with one full swing in about 126 frames.
    g_Paddle.x = 0.5f + 0.3f * std::sin((float)frame * 0.05f);
}

namespace {
// A running hash in which order counts: the same data added in another order gives another value.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    // Eight bytes a step, so that hashing the grid and the shadow map every frame stays cheap.
    void Add(const void* data, size_t size)
    {
        const uint8_t* bytes = (const uint8_t*)data;
        size_t i = 0;
        // Twenty bytes, for example, go in as two words and then four single bytes. memcpy reads
        // each word without requiring the data to be aligned.
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            value = (value ^ word) * 1099511628211ull;
            // Multiplication carries changes only towards the higher bits; this folds them back
            // into the low ones.
            value ^= value >> 29;
        }
        for (; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // Hashes the object's raw bytes, so padding counts, and a pointer member counts by its
    // address.
    template <typename T> void Add(const T& v) { Add(&v, sizeof v); }
};
} // namespace

// Arrays are hashed up to their live count, so leftovers behind it do not matter. Comparing a
// digest from before a draw with one from after shows whether the draw changed any of this state.
uint64_t ScenePlayStateDigest()
{
    Digest d;
    d.Add(g_Level);
    d.Add(g_Balls, sizeof(GameBall) * (size_t)g_BallCount);
    d.Add(g_Paddle);
    d.Add(g_Enemies, sizeof(EnemyInstance) * (size_t)g_EnemyCount);
    d.Add(g_Boss);
    d.Add(g_FallingItems, sizeof(FallingItem) * (size_t)g_FallingItemCount);
    d.Add(g_FallingCapsules, sizeof(FallingCapsule) * (size_t)g_FallingCapsuleCount);
    d.Add(g_ShieldTimer), d.Add(g_ShieldFade), d.Add(g_SceneFrameCounter), d.Add(g_RandomCursor);
    d.Add(g_ShockwaveLength), d.Add(g_ExplosionRingLength), d.Add(g_DeathRingLength), d.Add(g_MultiplierShowLength);
    d.Add(g_DyingBrickFadeLength), d.Add(g_BossStartEnergy), d.Add(g_Scroll);
    d.Add(g_StageTitleX), d.Add(g_StageTitleY), d.Add(g_StageTitleScale);
    d.Add(g_LevelCodeX), d.Add(g_LevelCodeY), d.Add(g_LevelCodeScale);
    d.Add(g_ShadowDirtyMinX), d.Add(g_ShadowDirtyMaxX), d.Add(g_ShadowDirtyMinY), d.Add(g_ShadowDirtyMaxY);
    d.Add(g_ShadowRebuilt), d.Add(g_ShadowRowMin), d.Add(g_ShadowRowMax);
    d.Add(g_BrickSprites);
    d.Add(g_FrameUpVector);
    if (g_ShadowMap != nullptr) d.Add(g_ShadowMap, (size_t)SHADOW_MAP_SIZE * SHADOW_MAP_SIZE * 4);
    for (int i = 0; i < g_BrickInstanceEnd; ++i) {
        // Hashes what the pointer refers to, not the pointer, whose value can differ between runs.
        if (g_BrickInstances[i] != nullptr) d.Add(*g_BrickInstances[i]);
    }
    return d.value;
}

// The instances are built while both bricks are live, and the cells are set to dying afterwards.
// That difference is what calls for a shadow rebuild; building the instances last would remove it.
// With rows 0 and 4 the read-back test sees shadow rows 0 to 13 sent.
void BreakBricksAtRows(int firstRow, int lastRow)
{
    ClearLevel(&g_Level);
    PutBrick(&g_Level, 3, firstRow, 1, 1, 1, 2, 1);
    PutBrick(&g_Level, 5, lastRow, 1, 1, 1, 2, 2);
    FreeBrickInstances();
    BuildBrickInstances();
    GridCell(g_Level.cells, 3, firstRow)->value = -2;
    GridCell(g_Level.cells, 5, lastRow)->value = -2;
}
