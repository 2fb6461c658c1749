// Reading the enemy types: the main script names their files; each type's file gives its life,
// shot setting, looks and behaviour script. A type that cannot be played (no LOOP, missing or
// mismatched meshes, an empty model) is left out with one line on stderr.
#include "game/level/enemy_definitions.h"
#include "game/level/owned_objects.h"

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tools.h"
#include "game/level/game_resources.h"
#include "game/level/game_textures.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "scripts/definition_file.h"
#include "scripts/definition_numbers.h"
#include "scripts/script_program.h"

// The tables below are indexed by the type number, the same number that ends the type's file name.
// A type that was left out keeps its slot with its usable flag at 0, so the numbers of the other
// types do not shift.
CScriptProgram g_EnemyScripts[MAX_ENEMY_TYPES];
int g_EnemyTypeUsable[MAX_ENEMY_TYPES];
int g_EnemyTypeLoadedCount = 0;
int g_EnemyTypeLife[MAX_ENEMY_TYPES];
int g_EnemyTypeShot[MAX_ENEMY_TYPES];
int g_EnemyTypeGroups[MAX_ENEMY_TYPES];
int g_EnemyTypeGroupsPlay[MAX_ENEMY_TYPES];
CObject3D* g_EnemyTypeMeshes[MAX_ENEMY_TYPES][MAX_ENEMY_MESHES];
CRenderObject* g_EnemyRenderObjects[MAX_ENEMY_TYPES];
float g_ScriptDeltaT = 1.0f;
// Holds the finding of the latest COLLISION call, which clears it first and sets it to 1 when a
// probed y is less than g_Scroll - 0.1. A script has to call COLLISION before COLLISION_HAUT_ECRAN
// says anything about its own enemy.
int g_CollisionTopOfScreen = 0;
// EnemyNativeCollision cuts y to 3.7 before it compares with this floor, so at 4.0 the floor code
// 8 is not returned; that takes a floor below 3.7.
float g_EnemyFloor = 4.0f;
void (*g_LoadingProgress)(float progress) = DrawLoadingScreen;

// Two lists in one array, each closed by its own SCRIPT_BIND_END: first the variables, bound by
// address, then the natives. The natives ignore their argument and work on
// g_Enemies[g_CurrentEnemy], so that index has to be set before a script runs.
ScriptBinding g_EnemyBindings[] = {
    { SCRIPT_BIND_FLOAT, "DELTA_T", nullptr, &g_ScriptDeltaT, nullptr, nullptr },
    { SCRIPT_BIND_FLOAT, "RAQUETTE.x", nullptr, &g_Paddle.x, nullptr, nullptr },
    { SCRIPT_BIND_FLOAT, "RAQUETTE.y", nullptr, &g_Paddle.y, nullptr, nullptr },
    { SCRIPT_BIND_INT, "COLLISION_HAUT_ECRAN", &g_CollisionTopOfScreen, nullptr, nullptr, nullptr },
    { SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr },
    { SCRIPT_BIND_NATIVE, "int COLLISION()", nullptr, nullptr, [](ScriptVariable*) { return EnemyNativeCollision(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int DESTINATION()", nullptr, nullptr, [](ScriptVariable*) { return EnemyNativeDestination(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int SUIVANTE()", nullptr, nullptr, [](ScriptVariable*) { return EnemyNativeNext(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int NEWTARGET()", nullptr, nullptr, [](ScriptVariable*) { return EnemyNativeNewTarget(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int ORIENTATIONDESTINATION()", nullptr, nullptr,
        [](ScriptVariable*) { return EnemyNativeOrientationDestination(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int ORIENTATIONRAQUETTE()", nullptr, nullptr,
        [](ScriptVariable*) { return EnemyNativeOrientationPaddle(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int DESTINATIONRAQUETTE()", nullptr, nullptr,
        [](ScriptVariable*) { return EnemyNativeDestinationPaddle(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int DESTINATIONBALLE()", nullptr, nullptr,
        [](ScriptVariable*) { return EnemyNativeDestinationBall(); }, nullptr },
    { SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr },
};

// The 52 THIS members of an enemy in record order (f float, i int).
static std::string g_EnemyThisNames[52];
// One entry more than there are names, for the closing entry of kind -1.
ScriptThisField g_EnemyThisFields[53];

// The order of the pushes is the record order, so a field added or moved here has to match the
// enemy record. Kind 2 is a float and 1 an int. The count is 7 + 1 + 5 + 2 + 1 + 24 + 1 + 10 + 1 =
// 52, which fills g_EnemyThisNames exactly; one more would run past both arrays.
static int BuildEnemyThisFields()
{
    std::vector<std::pair<int, std::string>> fields;
    for (const char* n : { "x", "y", "vx", "vy", "rx", "ry", "rz" }) fields.push_back({ 2, n });
    fields.push_back({ 1, "status" });
    for (const char* n : { "xdest", "ydest", "xsrc", "ysrc", "t" }) fields.push_back({ 2, n });
    fields.push_back({ 1, "indexliste" });
    fields.push_back({ 1, "Tir" });
    fields.push_back({ 2, "zoom" });
    for (int k = 1; k <= 8; ++k)
        for (const char* n : { "x", "y", "size" }) fields.push_back({ 2, "tir" + std::to_string(k) + "." + n });
    fields.push_back({ 1, "tir_active" });
    for (int k = 1; k <= 5; ++k) fields.push_back({ 1, "entier" + std::to_string(k) });
    for (int k = 1; k <= 5; ++k) fields.push_back({ 2, "flottant" + std::to_string(k) });
    fields.push_back({ 1, "pointsdevie" });
    for (size_t i = 0; i < fields.size(); ++i) {
        g_EnemyThisNames[i] = "THIS." + fields[i].second;
        // The entry points into the string kept in g_EnemyThisNames, so that text must not change
        // afterwards.
        g_EnemyThisFields[i] = ScriptThisField{ fields[i].first, g_EnemyThisNames[i].c_str() };
    }
    g_EnemyThisFields[fields.size()] = ScriptThisField{ -1, nullptr };
    return (int)fields.size();
}
// Runs the builder during static initialisation. It has to stay below both arrays: objects of one
// source file are initialised in the order of their definitions, and the strings must exist before
// they are assigned.
static const int g_EnemyThisCount = BuildEnemyThisFields();

// Settings of the type file being read.
static int g_DefLife, g_DefShot, g_DefFlip;
// Null means that the file did not give the key. LoadEnemyType chooses by it between a model and
// two meshes, and between one texture and two.
static char *g_DefModel, *g_DefMesh0, *g_DefMesh1, *g_DefTexture, *g_DefTexture2;

#define KEY(kind, name, s, i) { kind, name, s, i, nullptr, nullptr, nullptr }
// PROG names no target here: LoadEnemyType points g_CurrentScriptProgram at the type's program
// while the file is read.
const DefinitionKeyword g_EnemyDefKeywords[] = {
    KEY(DEFKEY_BLOCK, "BUIBUIDEF", nullptr, nullptr),
    KEY(DEFKEY_INT, "VIE", nullptr, &g_DefLife),
    KEY(DEFKEY_INT, "TIR", nullptr, &g_DefShot),
    KEY(DEFKEY_STRING, "MECHA", &g_DefModel, nullptr),
    KEY(DEFKEY_STRING, "OBJET3D_0", &g_DefMesh0, nullptr),
    KEY(DEFKEY_STRING, "OBJET3D_1", &g_DefMesh1, nullptr),
    KEY(DEFKEY_STRING, "TEXTURE2", &g_DefTexture2, nullptr),
    KEY(DEFKEY_STRING, "TEXTURE", &g_DefTexture, nullptr),
    KEY(DEFKEY_INT, "FLIP", nullptr, &g_DefFlip),
    KEY(DEFKEY_BLOCK_END, "BUIBUIDEF", nullptr, nullptr),
    KEY(DEFKEY_SCRIPT, "PROG", nullptr, nullptr),
    KEY(DEFKEY_END, nullptr, nullptr, nullptr),
};
#undef KEY

void DropEnemyDefinitionTexts()
{
    DropText(g_DefModel);
    DropText(g_DefMesh0);
    DropText(g_DefMesh1);
    DropText(g_DefTexture);
    DropText(g_DefTexture2);
}

// t has to be within 0 to 31; it is not checked. Textures go from slots 110 + t and 256 + t, so
// type 3 gives back 113 and 259. Life, shot and group count keep their values; the cleared usable
// flag is what stops spawning.
void UnloadEnemyType(int t)
{
    g_EnemyScripts[t].Unload();
    g_RenderContext.FreeTexture(ENEMY_TEXTURE_FIRST + t);
    g_RenderContext.FreeTexture(ENEMY_TEXTURE2_FIRST + t);
    for (CObject3D*& mesh : g_EnemyTypeMeshes[t]) DropMesh(mesh);
    if (g_EnemyRenderObjects[t]) {
        g_EnemyRenderObjects[t]->Release();
        delete g_EnemyRenderObjects[t];
        g_EnemyRenderObjects[t] = nullptr;
    }
    g_EnemyTypeUsable[t] = 0;
}

// The model's meshes (at most 16, objects without a mesh skipped) as clones; the model and its
// texture group are freed. Returns the number kept.
static int LoadModelMeshes(const char* path, int texture, CObject3D** slots)
{
    CModel3D model;
    model.Load(NormalizePath(path));
    model.AttachRenderContext();
    model.LoadTextures("ZOV3D_GROUP_0", "data/");
    int kept = 0;
    for (CModelObject* object = model.objects.first; object != nullptr && kept < MAX_ENEMY_MESHES;
         object = object->next) {
        if (object->mesh == nullptr || object->mesh->vertexCount <= 0) continue;
        // The clone is what remains after model.Free below; its slot owns it until UnloadEnemyType
        // drops it.
        CObject3D* copy = object->mesh->Clone();
        copy->SetMaterial((int16_t)texture);
        slots[kept++] = copy;
    }
    model.FreeTextures();
    model.Free();
    return kept;
}

// A null result makes LoadEnemyType report a missing mesh; a key that was left out gives it
// without any file being opened.
static CObject3D* LoadMesh(const char* path)
{
    if (path == nullptr) return nullptr;
    CObject3D* mesh = LoadSimpleMesh(NormalizePath(path));
    if (mesh != nullptr && mesh->vertexCount <= 0) DropMesh(mesh);
    return mesh;
}

// Works as a chain: the first fault is kept and the later stages are skipped. UnloadEnemyType at
// the end then gives back whatever the finished stages made, so a type left out holds no meshes or
// textures.
int LoadEnemyType(int t, const char* path)
{
    UnloadEnemyType(t);
    // Each type's file stands alone: a key it leaves out would otherwise take what the previous
    // type's file gave (its life, its meshes or picture), so that a type's looks and strength
    // would hang on the order of the files.
    DropEnemyDefinitionTexts();
    g_DefLife = g_DefShot = g_DefFlip = 0;
    g_CurrentScriptProgram = &g_EnemyScripts[t];
    const bool read = ReadDefinitionFile(g_EnemyDefKeywords, path);
    g_CurrentScriptProgram = nullptr;
    g_EnemyTypeShot[t] = g_DefShot;
    g_EnemyTypeLife[t] = g_DefLife;
    const char* fault = nullptr;
    if (!read) fault = "its file does not open";
    else if (!g_EnemyScripts[t].Link(g_EnemyBindings, g_EnemyThisFields))
        fault = g_EnemyScripts[t].compileFailed ? "its script did not compile" : "its script has no LOOP";

    const int texture = ENEMY_TEXTURE_FIRST + t;
    if (fault == nullptr) {
        LoadTextureSquareOfWidth(texture, g_DefTexture ? NormalizePath(g_DefTexture) : "", 0, 0);
        if (g_DefTexture2) LoadTextureSquareOfWidth(ENEMY_TEXTURE2_FIRST + t, NormalizePath(g_DefTexture2), 0, 0);
        CObject3D** meshes = g_EnemyTypeMeshes[t];
        if (g_DefModel) {
            const int kept = LoadModelMeshes(g_DefModel, texture, meshes);
            g_EnemyTypeGroups[t] = kept;
            // With a single mesh kept, the second bound stops the loop before the unfilled slot 1.
            for (int i = 0; i < 2 && i < kept; ++i) meshes[i]->textureSlot = texture;
            if (kept == 0) fault = "its model holds no mesh";
        } else {
            // -1 marks a two-mesh type. StartEnemy goes by the sign: such an enemy animates at a
            // rate of 0.02, one with a model at 0.1.
            g_EnemyTypeGroups[t] = -1;
            meshes[0] = LoadMesh(g_DefMesh0);
            meshes[1] = LoadMesh(g_DefMesh1);
            // Null is ruled out first because the next test reads both vertex counts.
            if (meshes[0] == nullptr || meshes[1] == nullptr) {
                fault = "a mesh is missing";
            } else if (meshes[0]->vertexCount != meshes[1]->vertexCount) {
                fault = "its two meshes differ in vertex count";
            } else {
                meshes[0]->textureSlot = texture;
                meshes[0]->flipMode = g_DefFlip;
                // Without a TEXTURE2 the second mesh shares the first one's picture.
                meshes[1]->textureSlot = g_DefTexture2 ? ENEMY_TEXTURE2_FIRST + t : texture;
            }
        }
        // Asked again because the mesh stage may have set a fault; only past this test is
        // meshes[0] sure to exist.
        if (fault == nullptr) {
            g_EnemyRenderObjects[t] = new CRenderObject;
            g_EnemyRenderObjects[t]->CreateEnvMapped(meshes[0]);
        }
    }
    g_EnemyTypeGroupsPlay[t] = g_EnemyTypeGroups[t];
    if (fault) {
        fprintf(stderr, "enemy type %d (%s) left out: %s\n", t, path, fault);
        UnloadEnemyType(t);
        return 0;
    }
    g_EnemyTypeUsable[t] = 1;
    return 1;
}

// Clamps without a message and reads nothing itself, so ReadMainScript has to have run. A count of
// -3 gives 0 and one of 40 gives 32.
int DefinedEnemyTypes()
{
    const int count = g_MainScript.enemyTypeCount;
    return count < 0 ? 0 : (count > MAX_ENEMY_TYPES ? MAX_ENEMY_TYPES : count);
}

void LoadEnemyDefinitions()
{
    ReadMainScript();
    int count = g_MainScript.enemyTypeCount;
    // Beyond the types the game holds, as many as it holds are read.
    count = KeyValueClamped(MAIN_SCRIPT_PATH, "BUIBUI NBRE", count, 0, MAX_ENEMY_TYPES);
    // Counts the types tried, those left out included; g_EnemyTypeUsable tells them apart.
    g_EnemyTypeLoadedCount = count;
    for (int t = 0; t < count; ++t) {
        char path[1100];
        snprintf(path, sizeof path, "%s%d.txt", g_MainScript.enemyPrefix ? g_MainScript.enemyPrefix : "", t);
        LoadEnemyType(t, path);
        // Called for a type left out as well, so the bar still reaches the end. Four types give
        // 0.25, 0.5, 0.75 and 1; with none the loop does not run and nothing is divided by zero.
        if (g_LoadingProgress) g_LoadingProgress((float)(t + 1) / (float)count);
    }
    DropEnemyDefinitionTexts();
}

// Goes over all 32 slots and not just the loaded count, so it also empties slots above the latest
// count.
void UnloadEnemyDefinitions()
{
    for (int t = 0; t < MAX_ENEMY_TYPES; ++t) UnloadEnemyType(t);
    g_EnemyTypeLoadedCount = 0;
}
