// The boss of a level: its definition file, meshes, textures, behaviour script and the natives
// that script calls, with the unload.
#pragma once

struct CObject3D;
struct CRenderObject;
struct CScriptProgram;
struct ScriptBinding;
struct ScriptThisField;
struct DefinitionKeyword;

constexpr int BOSS_GROUPS = 4;
constexpr int BOSS_GROUP_FRAMES = 16;
constexpr int BOSS_TEXTURE = 150;
constexpr int BOSS_SAT1_TEXTURE = 151;
constexpr int BOSS_SAT2_TEXTURE = 152;

extern CScriptProgram g_BossScript;
// 1 while the boss script linked and can run.
extern int g_BossScriptReady;
extern CObject3D* g_BossGroupMeshes[BOSS_GROUPS][BOSS_GROUP_FRAMES];
extern int g_BossGroupFrameCounts[BOSS_GROUPS];
extern CObject3D* g_BossBodyMeshes[2];
extern CObject3D* g_BossSat1Meshes[2];
extern CObject3D* g_BossSat2Meshes[2];
extern CRenderObject* g_BossBodyObject;
extern CRenderObject* g_BossSat1Object;
extern CRenderObject* g_BossSat2Object;
extern int g_BossStartEnergy;

extern ScriptBinding g_BossBindings[];
extern ScriptThisField g_BossThisFields[];
extern const DefinitionKeyword g_BossDefKeywords[];

// Reads the boss file and starts g_Boss from it. A number outside what its key allows gets one
// line on stderr naming the file and the key, and the key's value when absent. A file that does
// not open gets one line naming it and, when given, the level that asks for that boss.
void LoadBossDefinition(const char* path, const char* level = nullptr);
void UnloadBoss();
// Frees the file names the last boss file read left.
void DropBossDefinitionTexts();

int BossNativeDoAnim(int n);
int BossNativeEndAnim();
int BossNativeAnim();
int BossNativeGotoRandom(float x, float y);
int BossNativeOrientationDest();
int BossNativeOrientation();
int BossNativeLookAt(float x, float y);
int BossNativeLookAtRandom();
int BossNativeLookAt90(float x, float y);
