// Reading a boss: every setting is cleared first, so a missing file leaves no live boss; the
// script is linked against the boss bindings; meshes and textures are loaded; g_Boss starts.
#include "game/level/boss_definition.h"

#include "game/level/owned_objects.h"

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/matrix4x4.h"
#include "foundation/tools.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_textures.h"
#include "game/level/play_records.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "scripts/definition_file.h"
#include "scripts/definition_numbers.h"
#include "scripts/script_program.h"

// Script time step, bound to the boss script as DELTA_T through the first row of g_BossBindings.
extern float g_ScriptDeltaT;

CScriptProgram g_BossScript;
int g_BossScriptReady = 0;
// LoadGroup fills each row from slot 0 without holes, and g_BossGroupFrameCounts holds how many
// slots of that row are in use; the slots after them stay null.
CObject3D* g_BossGroupMeshes[BOSS_GROUPS][BOSS_GROUP_FRAMES];
int g_BossGroupFrameCounts[BOSS_GROUPS];
CObject3D* g_BossBodyMeshes[2];
CObject3D* g_BossSat1Meshes[2];
CObject3D* g_BossSat2Meshes[2];
// The drawable for the body is built over the first mesh of the body pair, or over the first WALK
// frame when the boss has animation groups. A null object means there is nothing loaded to draw
// for that part.
CRenderObject* g_BossBodyObject = nullptr;
CRenderObject* g_BossSat1Object = nullptr;
CRenderObject* g_BossSat2Object = nullptr;
int g_BossStartEnergy = 1;

// The bindings take the address of an int, so the script constants WALK, FIRE, LEFT and RIGHT need
// storage. Their values are the group indices used by g_GroupModels and g_BossGroupMeshes, so the
// order of all three has to stay the same.
static int g_AnimConstants[4] = { 0, 1, 2, 3 };

// Reads a parameter the script declared as float. A native declared with an int parameter, such as
// DOANIM, has to read intValue instead.
static float Arg(ScriptVariable* params, int i) { return params[i].floatValue; }

// Two lists in one table, each closed by its own SCRIPT_BIND_END: first the variables and
// constants, then the natives with their script signatures. A new row belongs before the end
// marker of its own list. The captureless lambdas unpack the parameters and forward to the
// BossNative functions.
ScriptBinding g_BossBindings[] = {
    { SCRIPT_BIND_FLOAT, "DELTA_T", nullptr, &g_ScriptDeltaT, nullptr, nullptr },
    { SCRIPT_BIND_FLOAT, "RAQUETTE.x", nullptr, &g_Paddle.x, nullptr, nullptr },
    { SCRIPT_BIND_FLOAT, "RAQUETTE.y", nullptr, &g_Paddle.y, nullptr, nullptr },
    { SCRIPT_BIND_INT, "WALK", &g_AnimConstants[0], nullptr, nullptr, nullptr },
    { SCRIPT_BIND_INT, "FIRE", &g_AnimConstants[1], nullptr, nullptr, nullptr },
    { SCRIPT_BIND_INT, "LEFT", &g_AnimConstants[2], nullptr, nullptr, nullptr },
    { SCRIPT_BIND_INT, "RIGHT", &g_AnimConstants[3], nullptr, nullptr, nullptr },
    { SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr },
    { SCRIPT_BIND_NATIVE, "int DOANIM(int n)", nullptr, nullptr,
        [](ScriptVariable* p) { return BossNativeDoAnim(p[0].intValue); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int ENDANIM()", nullptr, nullptr, [](ScriptVariable*) { return BossNativeEndAnim(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int ANIM()", nullptr, nullptr, [](ScriptVariable*) { return BossNativeAnim(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int GOTORANDOM(float x,float y)", nullptr, nullptr,
        [](ScriptVariable* p) { return BossNativeGotoRandom(Arg(p, 0), Arg(p, 1)); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int ORIENTATIONDEST()", nullptr, nullptr,
        [](ScriptVariable*) { return BossNativeOrientationDest(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int ORIENTATION()", nullptr, nullptr, [](ScriptVariable*) { return BossNativeOrientation(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int LOOKAT(float x,float y)", nullptr, nullptr,
        [](ScriptVariable* p) { return BossNativeLookAt(Arg(p, 0), Arg(p, 1)); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int LOOKATRANDOM()", nullptr, nullptr, [](ScriptVariable*) { return BossNativeLookAtRandom(); }, nullptr },
    { SCRIPT_BIND_NATIVE, "int LOOKAT90(float x,float y)", nullptr, nullptr,
        [](ScriptVariable* p) { return BossNativeLookAt90(Arg(p, 0), Arg(p, 1)); }, nullptr },
    { SCRIPT_BIND_END, nullptr, nullptr, nullptr, nullptr, nullptr },
};

// Owns the text of the field names, because g_BossThisFields keeps only c_str() pointers into
// these strings. They must not be changed once the table is built. The 70 names leave one place in
// the 71 fields for the end marker.
static std::string g_BossThisNames[70];
ScriptThisField g_BossThisFields[71];

// Builds the list of boss members a script reaches as THIS.name, with kind 1 for the int members
// and 2 for the float ones. The names come to 8 + 1 + 5 + 1 + 7 + 1 + 32 + 1 + 5 + 5 + 4 = 70,
// which fills g_BossThisNames exactly; adding a member means enlarging both arrays.
static int BuildBossThisFields()
{
    std::vector<std::pair<int, std::string>> f;
    for (const char* n : { "x", "y", "rx", "ry", "rz", "irx", "iry", "irz" }) f.push_back({ 2, n });
    f.push_back({ 1, "status" });
    for (const char* n : { "xdest", "ydest", "xsrc", "ysrc", "t" }) f.push_back({ 2, n });
    f.push_back({ 1, "indexliste" });
    for (const char* n : { "SAT1.x", "SAT1.y", "SAT2.x", "SAT2.y", "SAT1.w", "SAT2.w", "zoom" }) f.push_back({ 2, n });
    f.push_back({ 1, "Tir" });
    // Eight shots of four floats each give 32 names, from tir1.x to tir8.decal.
    for (int k = 1; k <= 8; ++k)
        for (const char* n : { "x", "y", "size", "decal" }) f.push_back({ 2, "tir" + std::to_string(k) + "." + n });
    f.push_back({ 1, "tir_active" });
    for (int k = 1; k <= 5; ++k) f.push_back({ 1, "entier" + std::to_string(k) });
    for (int k = 1; k <= 5; ++k) f.push_back({ 2, "flottant" + std::to_string(k) });
    for (const char* n : { "NBSATS", "NRJ", "NRJSAT1", "NRJSAT2" }) f.push_back({ 1, n });
    for (size_t i = 0; i < f.size(); ++i) {
        // The string is stored in the static array before its pointer is taken, since the local
        // list and its strings are gone when the function returns.
        g_BossThisNames[i] = "THIS." + f[i].second;
        g_BossThisFields[i] = ScriptThisField{ f[i].first, g_BossThisNames[i].c_str() };
    }
    // Kind -1 with a null name closes the list.
    g_BossThisFields[f.size()] = ScriptThisField{ -1, nullptr };
    return (int)f.size();
}
// Initialising this constant is what runs the builder, before any boss is loaded. Statics of one
// file are initialised from top to bottom, so this line has to stay below the two arrays it fills.
static const int g_BossThisCount = BuildBossThisFields();

// Settings of the boss file.
static int g_RadiusBody, g_RadiusSat1, g_RadiusSat2, g_Scale, g_SatCount, g_EnergyBody, g_EnergySat1, g_EnergySat2;
static int g_GenType, g_GenX, g_GenY, g_GenFrequency, g_Shot, g_TurnAngle;
// In the order bonus, malus, thunder, gigablitz, which the keyword table and the copy into g_Boss
// both follow.
static int g_Frequencies[4];
// Model paths by animation group; like the other text pointers here they are filled by the
// definition reader and freed by DropBossDefinitionTexts. The load tests them for null to see
// which keys the file gave, so none may survive from an earlier boss.
static char* g_GroupModels[BOSS_GROUPS];
static char *g_Body0, *g_Body1, *g_Sat10, *g_Sat11, *g_Sat20, *g_Sat21;
// In the order body, satellite 1, satellite 2, matching the consecutive texture slots that start
// at BOSS_TEXTURE.
static char* g_Textures[3];

// Each number of the boss file and what it is when absent. Two are checked, with one line
// naming the file and the key: the satellite count is brought to the nearest count a boss has
// (0..2), and an enemy type the game does not hold gives the boss no enemies to release. The rest
// are taken as the file gives them.
struct BossNumber {
    const char* key;
    int* value;
    // Both ends of the range belong to it. The absent value has two uses: it is set before the
    // file is read, and it replaces an out-of-range number in a row that is not clamped.
    int low, high, absent;
    bool clamped = false; // brought to the nearest end of its range instead of its default
};
// The whole int range, so a row that uses both ends accepts whatever int the file holds.
static constexpr int ANY_LOW = INT_MIN, ANY_HIGH = INT_MAX;
// With these rows an NBRESATS of 5 becomes 2 and one of -3 becomes 0, while a GENTYPEBUIBUI equal
// to MAX_ENEMY_TYPES becomes -1 and not the last type.
static const BossNumber BOSS_NUMBERS[] = {
    { "RAYONBOSS", &g_RadiusBody, ANY_LOW, ANY_HIGH, 0 }, // hundredths of the field's width
    { "RAYONSAT1", &g_RadiusSat1, ANY_LOW, ANY_HIGH, 0 },
    { "RAYONSAT2", &g_RadiusSat2, ANY_LOW, ANY_HIGH, 0 },
    { "SCALE", &g_Scale, ANY_LOW, ANY_HIGH, 1000 }, // thousandths
    { "NBRESATS", &g_SatCount, 0, 2, 0, true },
    { "NRJBOSS", &g_EnergyBody, ANY_LOW, ANY_HIGH, 0 },
    { "NRJSAT1", &g_EnergySat1, ANY_LOW, ANY_HIGH, 0 },
    { "NRJSAT2", &g_EnergySat2, ANY_LOW, ANY_HIGH, 0 },
    { "GENTYPEBUIBUI", &g_GenType, -1, MAX_ENEMY_TYPES - 1, -1 },
    { "XGENBUIBUI", &g_GenX, ANY_LOW, ANY_HIGH, 0 },
    { "YGENBUIBUI", &g_GenY, ANY_LOW, ANY_HIGH, 0 },
    { "FREQUENCEGEN", &g_GenFrequency, ANY_LOW, ANY_HIGH, 0 }, // chances in 5000 a frame
    { "FREQUENCEBONUS", &g_Frequencies[0], ANY_LOW, ANY_HIGH, 0 }, // in 100 a hit
    { "FREQUENCEMALUS", &g_Frequencies[1], ANY_LOW, ANY_HIGH, 0 },
    { "FREQUENCETHUNDER", &g_Frequencies[2], ANY_LOW, ANY_HIGH, 0 },
    { "FREQUENCEGIGABLITZ", &g_Frequencies[3], ANY_LOW, ANY_HIGH, 0 },
    { "ANGLEROTATION", &g_TurnAngle, ANY_LOW, ANY_HIGH, 0 }, // degrees
    { "TIR", &g_Shot, ANY_LOW, ANY_HIGH, 0 },                // chances in 1000 a frame
};

// Has to run before each read: a key the file leaves out writes nothing, so its variable would
// otherwise keep the previous boss's number. After a failed open these defaults are also what the
// rest of the load works with.
static void ResetBossNumbers()
{
    for (const BossNumber& n : BOSS_NUMBERS) *n.value = n.absent;
}

// Runs after a successful read and writes each checked value back over the raw one, so the code
// that fills g_Boss needs no range checks of its own. The path is passed for the message.
static void CheckBossNumbers(const char* path)
{
    for (const BossNumber& n : BOSS_NUMBERS) {
        *n.value = n.clamped ? KeyValueClamped(path, n.key, *n.value, n.low, n.high)
                             : KeyValueInRange(path, n.key, *n.value, n.low, n.high, n.absent);
    }
}

// Each row gives a kind, a name and one destination, either text or int; the three remaining
// members stay null.
#define KEY(kind, name, s, i) { kind, name, s, i, nullptr, nullptr, nullptr }
// The file's layout: a BOSSDEF block with the settings, then the PROG script outside it. An int
// key added here also needs a row in BOSS_NUMBERS, or it is neither reset between bosses nor
// checked.
const DefinitionKeyword g_BossDefKeywords[] = {
    KEY(DEFKEY_BLOCK, "BOSSDEF", nullptr, nullptr),
    KEY(DEFKEY_INT, "RAYONBOSS", nullptr, &g_RadiusBody),
    KEY(DEFKEY_INT, "RAYONSAT1", nullptr, &g_RadiusSat1),
    KEY(DEFKEY_INT, "RAYONSAT2", nullptr, &g_RadiusSat2),
    KEY(DEFKEY_INT, "SCALE", nullptr, &g_Scale),
    KEY(DEFKEY_INT, "NBRESATS", nullptr, &g_SatCount),
    KEY(DEFKEY_INT, "NRJBOSS", nullptr, &g_EnergyBody),
    KEY(DEFKEY_INT, "NRJSAT1", nullptr, &g_EnergySat1),
    KEY(DEFKEY_INT, "NRJSAT2", nullptr, &g_EnergySat2),
    KEY(DEFKEY_INT, "GENTYPEBUIBUI", nullptr, &g_GenType),
    KEY(DEFKEY_INT, "XGENBUIBUI", nullptr, &g_GenX),
    KEY(DEFKEY_INT, "YGENBUIBUI", nullptr, &g_GenY),
    KEY(DEFKEY_INT, "FREQUENCEGEN", nullptr, &g_GenFrequency),
    KEY(DEFKEY_INT, "FREQUENCEBONUS", nullptr, &g_Frequencies[0]),
    KEY(DEFKEY_INT, "FREQUENCEMALUS", nullptr, &g_Frequencies[1]),
    KEY(DEFKEY_INT, "FREQUENCETHUNDER", nullptr, &g_Frequencies[2]),
    KEY(DEFKEY_INT, "FREQUENCEGIGABLITZ", nullptr, &g_Frequencies[3]),
    KEY(DEFKEY_INT, "ANGLEROTATION", nullptr, &g_TurnAngle),
    KEY(DEFKEY_STRING, "BOSS_MECHA_WALK", &g_GroupModels[0], nullptr),
    KEY(DEFKEY_STRING, "BOSS_MECHA_FIRE", &g_GroupModels[1], nullptr),
    KEY(DEFKEY_STRING, "BOSS_MECHA_LEFT", &g_GroupModels[2], nullptr),
    KEY(DEFKEY_STRING, "BOSS_MECHA_RIGHT", &g_GroupModels[3], nullptr),
    KEY(DEFKEY_STRING, "BOSS_CORPS_0", &g_Body0, nullptr),
    KEY(DEFKEY_STRING, "BOSS_CORPS_1", &g_Body1, nullptr),
    KEY(DEFKEY_STRING, "BOSS_SAT1_0", &g_Sat10, nullptr),
    KEY(DEFKEY_STRING, "BOSS_SAT1_1", &g_Sat11, nullptr),
    KEY(DEFKEY_STRING, "BOSS_SAT2_0", &g_Sat20, nullptr),
    KEY(DEFKEY_STRING, "BOSS_SAT2_1", &g_Sat21, nullptr),
    KEY(DEFKEY_STRING, "TEXTUREBOSS", &g_Textures[0], nullptr),
    KEY(DEFKEY_STRING, "TEXTURESAT1", &g_Textures[1], nullptr),
    KEY(DEFKEY_STRING, "TEXTURESAT2", &g_Textures[2], nullptr),
    KEY(DEFKEY_INT, "TIR", nullptr, &g_Shot),
    KEY(DEFKEY_BLOCK_END, "BOSSDEF", nullptr, nullptr),
    KEY(DEFKEY_SCRIPT, "PROG", nullptr, nullptr),
    KEY(DEFKEY_END, nullptr, nullptr, nullptr),
};
#undef KEY

// The loops pass the pointer variables themselves and not copies, so that DropText works on the
// globals. The load relies on finding them null afterwards where the next file names nothing.
void DropBossDefinitionTexts()
{
    for (char*& t : g_GroupModels) DropText(t);
    for (char** t : { &g_Body0, &g_Body1, &g_Sat10, &g_Sat11, &g_Sat20, &g_Sat21 }) DropText(*t);
    for (char*& t : g_Textures) DropText(t);
}

// Gives null for a missing path, a failed load or a mesh without vertices, so callers have one
// test to make. This counts on DropMesh clearing the pointer it is given, since that same pointer
// is returned.
static CObject3D* LoadMesh(const char* path)
{
    if (path == nullptr) return nullptr;
    CObject3D* mesh = LoadSimpleMesh(NormalizePath(path));
    if (mesh != nullptr && mesh->vertexCount <= 0) DropMesh(mesh);
    return mesh;
}

// Passes a missing mesh on as a missing object, which lets the load call it for satellites that do
// not exist. The caller owns the new object, and UnloadBoss releases it through DropObject.
static CRenderObject* EnvMapped(CObject3D* mesh)
{
    if (mesh == nullptr) return nullptr;
    CRenderObject* object = new CRenderObject;
    object->CreateEnvMapped(mesh);
    return object;
}

// A pair of small meshes with the same vertex count, or neither.
static bool LoadMeshPair(const char* first, const char* second, CObject3D** pair, const char* what, const char* path)
{
    pair[0] = LoadMesh(first);
    pair[1] = LoadMesh(second);
    // Two meshes of 120 and 118 vertices are refused, just like a pair with one file missing.
    if (pair[0] && pair[1] && pair[0]->vertexCount == pair[1]->vertexCount) return true;
    // Stays silent when neither path was given, because then the boss simply has no such part.
    if (first || second) fprintf(stderr, "boss: the %s meshes of %s are missing or differ; not used\n", what, path);
    DropMesh(pair[0]);
    DropMesh(pair[1]);
    return false;
}

// One animation group: up to 16 meshes of the model, scaled.
static int LoadGroup(const char* path, float scale, CObject3D** slots)
{
    // The model is only a temporary source: it is loaded, its meshes are copied, and it is freed
    // before returning.
    CModel3D model;
    model.Load(NormalizePath(path));
    model.AttachRenderContext();
    model.LoadTextures("ZOV3D_GROUP_0", "data/");
    Matrix4x4 scaling;
    scaling.Scale(scale, scale, scale);
    int kept = 0;
    // Objects without vertices are skipped without using a slot, so the kept frames are
    // contiguous. A model with 20 usable objects gives its first 16.
    for (CModelObject* o = model.objects.first; o != nullptr && kept < BOSS_GROUP_FRAMES; o = o->next) {
        if (o->mesh == nullptr || o->mesh->vertexCount <= 0) continue;
        // Cloned because model.Free() ends the model's life here while the frames must last until
        // UnloadBoss. The scale is baked into the copy, leaving the model's own mesh as it was.
        CObject3D* copy = o->mesh->Clone();
        copy->BakeMatrices(scaling, Matrix4x4());
        slots[kept++] = copy;
    }
    model.FreeTextures();
    model.Free();
    return kept;
}

// Releases what a load created but leaves g_Boss and the numeric settings alone; the next load
// resets those. It also runs before the very first load, so each step has to cope with empty
// slots.
void UnloadBoss()
{
    g_BossScript.Unload();
    // Cleared together with the script, so the flag never says ready for a program that has been
    // unloaded.
    g_BossScriptReady = 0;
    for (CObject3D** pair : { g_BossBodyMeshes, g_BossSat1Meshes, g_BossSat2Meshes }) {
        DropMesh(pair[0]);
        DropMesh(pair[1]);
    }
    DropObject(g_BossBodyObject);
    DropObject(g_BossSat1Object);
    DropObject(g_BossSat2Object);
    for (int slot : { BOSS_TEXTURE, BOSS_SAT1_TEXTURE, BOSS_SAT2_TEXTURE }) g_RenderContext.FreeTexture(slot);
    for (int g = 0; g < BOSS_GROUPS; ++g) {
        // Goes over all 16 slots and not just the counted ones. The count is zeroed with them, so
        // it does not describe frames that are gone.
        for (CObject3D*& mesh : g_BossGroupMeshes[g]) DropMesh(mesh);
        g_BossGroupFrameCounts[g] = 0;
    }
    DropBossDefinitionTexts();
}

void LoadBossDefinition(const char* path, const char* level)
{
    // The boss loaded before (the editor loads one after another) goes first, or its script,
    // meshes and objects would leak.
    UnloadBoss();
    // Comes before the read, so that the file overwrites the defaults and not the other way round.
    ResetBossNumbers();
    // The PROG row has no destination of its own, so this global names the program that receives
    // the script. It is set for this read alone and cleared straight after, which keeps a later
    // definition file from writing into the boss's program.
    g_CurrentScriptProgram = &g_BossScript;
    const bool read = ReadDefinitionFile(g_BossDefKeywords, path);
    g_CurrentScriptProgram = nullptr;
    if (read)
        CheckBossNumbers(path);
    else if (level)
        fprintf(stderr, "%s: its boss file %s does not open; the level has no boss\n", level, path);
    else
        fprintf(stderr, "boss: %s does not open; the level has no boss\n", path);
    // Link is tried only after a successful read. A script that fails to link does not cancel the
    // boss: meshes, radii and energies are still set up below.
    g_BossScriptReady = read && g_BossScript.Link(g_BossBindings, g_BossThisFields) ? 1 : 0;
    if (read && !g_BossScriptReady) {
        fprintf(stderr, "boss: the script of %s %s; the boss stands still\n", path,
            g_BossScript.compileFailed ? "did not compile" : "has no LOOP");
    }

    // Texture i goes to slot BOSS_TEXTURE + i, so satellite 2 lands in 152. A key left out loads
    // nothing, and UnloadBoss has already emptied its slot.
    for (int i = 0; i < 3; ++i) {
        if (g_Textures[i]) LoadTextureSquareOfWidth(BOSS_TEXTURE + i, NormalizePath(g_Textures[i]), 0, 0);
    }
    // The whole record starts from zero: the members set below leave the shots' places and their
    // active mask, the satellites' places and the hit flashes alone, which would carry the
    // previous boss's fight into this one.
    memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.animFrame = 0;
    // A boss drawn from the two body meshes is marked by animFrame -2. The group branch below
    // overwrites that mark, so animation groups win when a file gives both.
    if (g_Body0 && LoadMeshPair(g_Body0, g_Body1, g_BossBodyMeshes, "body", path)) {
        g_BossBodyObject = EnvMapped(g_BossBodyMeshes[0]);
        g_Boss.animFrame = -2;
    }
    g_Boss.Tir = 1;
    // The WALK model decides whether the boss is animated by groups: without it the FIRE, LEFT and
    // RIGHT models are not loaded, even if they are named.
    if (g_GroupModels[0]) {
        // A SCALE of 1500 enlarges the frames to 1.5 times their size, and the default of 1000
        // keeps it.
        const float scale = (float)g_Scale / 1000.0f;
        for (int g = 0; g < BOSS_GROUPS; ++g) {
            g_BossGroupFrameCounts[g] = g_GroupModels[g] ? LoadGroup(g_GroupModels[g], scale, g_BossGroupMeshes[g]) : 0;
        }
        if (g_BossGroupMeshes[0][0]) {
            // The body pair may already have produced an object, which would leak if the pointer
            // were simply replaced.
            DropObject(g_BossBodyObject);
            g_BossBodyObject = EnvMapped(g_BossGroupMeshes[0][0]);
        } else {
            fprintf(stderr, "boss: the WALK model of %s holds no mesh\n", path);
        }
        g_Boss.animFrame = 0;
        g_Boss.nextAnimFrame = 0;
        g_Boss.Tir = 0;
    }
    // Satellites count only when their meshes loaded: one without meshes would be hit and drawn
    // with nothing there.
    const bool sat1 = g_Sat10 && LoadMeshPair(g_Sat10, g_Sat11, g_BossSat1Meshes, "satellite 1", path);
    const bool sat2 = g_Sat20 && LoadMeshPair(g_Sat20, g_Sat21, g_BossSat2Meshes, "satellite 2", path);
    // Satellites count in order, so a second one without the first gives 0. The file's number can
    // only lower the result: NBRESATS 2 with only the first pair loaded gives 1, and NBRESATS 1
    // with both loaded also gives 1.
    const int loaded = sat1 ? (sat2 ? 2 : 1) : 0;
    const int satellites = g_SatCount < loaded ? g_SatCount : loaded;
    // Made from whatever meshes loaded, whatever the satellite count; a refused pair leaves a null
    // mesh and so a null object.
    g_BossSat1Object = EnvMapped(g_BossSat1Meshes[0]);
    g_BossSat2Object = EnvMapped(g_BossSat2Meshes[0]);

    // The middle of the field, whose coordinates run from 0 to 1.
    g_Boss.x = g_Boss.y = 0.5f;
    g_Boss.zoom = 1.0f;
    g_Boss.NBSATS = satellites;
    // Zero energy is what leaves no live boss after a failed read; a satellite beyond the count
    // gets zero in the same way.
    g_Boss.NRJ = read ? g_EnergyBody : 0;
    g_Boss.NRJSAT1 = satellites >= 1 ? g_EnergySat1 : 0;
    g_Boss.NRJSAT2 = satellites >= 2 ? g_EnergySat2 : 0;
    // Radii and the generator's place are hundredths in the file, so 12 becomes 0.12.
    g_Boss.bodyRadius = (float)g_RadiusBody / 100.0f;
    g_Boss.sat1Radius = (float)g_RadiusSat1 / 100.0f;
    g_Boss.sat2Radius = (float)g_RadiusSat2 / 100.0f;
    g_Boss.genX = (float)g_GenX / 100.0f;
    g_Boss.genY = (float)g_GenY / 100.0f;
    g_Boss.shot = g_Shot;
    g_Boss.genFrequency = g_GenFrequency;
    g_Boss.genType = g_GenType;
    g_Boss.animSpeed = 0.1f;
    g_Boss.bonusFrequency = g_Frequencies[0];
    g_Boss.malusFrequency = g_Frequencies[1];
    g_Boss.thunderFrequency = g_Frequencies[2];
    g_Boss.gigablitzFrequency = g_Frequencies[3];
    // No group has been started yet, which the script sees as ANIM() returning -1, distinct from 0
    // for WALK. With a frame count of 0, ENDANIM() already gives 1 for a group boss (0 >= -1), but
    // 0 for a body-pair boss (-2 >= -1 fails).
    g_Boss.animGroup = -1;
    g_Boss.animFrameCount = 0;
    g_Boss.previousAnimGroup = -1;
    g_Boss.turnAngle = g_TurnAngle;
    // The start energy divides the boss bar and the smoke draw (rand() % it): a file energy of 0
    // would divide by zero, and a negative one would turn the bar's share around.
    g_BossStartEnergy = g_EnergyBody > 1 ? g_EnergyBody : 1;
}
