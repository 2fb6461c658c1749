// Enemy types: their definition files, meshes, textures and behaviour scripts, the tables the
// scripts are linked against, the natives they call, and the spawning, respawning and removal
// of enemies in play.
#pragma once

struct CObject3D;
struct CRenderObject;
struct CScriptProgram;
struct ScriptBinding;
struct ScriptThisField;
struct DefinitionKeyword;

constexpr int MAX_ENEMY_TYPES = 32;
constexpr int MAX_ENEMY_MESHES = 16;
constexpr int ENEMY_TEXTURE_FIRST = 110;
constexpr int ENEMY_TEXTURE2_FIRST = 256;
constexpr int ENEMY_WAYPOINTS = 20;

extern CScriptProgram g_EnemyScripts[MAX_ENEMY_TYPES];
// 1 for a type that loaded whole (script linked, meshes present): only these spawn.
extern int g_EnemyTypeUsable[MAX_ENEMY_TYPES];
extern int g_EnemyTypeLoadedCount;
// The enemy types the main script defines (BUIBUI NBRE), within 0..MAX_ENEMY_TYPES.
int DefinedEnemyTypes();
extern int g_EnemyTypeLife[MAX_ENEMY_TYPES];
extern int g_EnemyTypeShot[MAX_ENEMY_TYPES];
// Meshes kept of a model type (at most 16), or -1 for a two-mesh type; the second array is the
// play update's copy.
extern int g_EnemyTypeGroups[MAX_ENEMY_TYPES];
extern int g_EnemyTypeGroupsPlay[MAX_ENEMY_TYPES];
extern CObject3D* g_EnemyTypeMeshes[MAX_ENEMY_TYPES][MAX_ENEMY_MESHES];
extern CRenderObject* g_EnemyRenderObjects[MAX_ENEMY_TYPES];

extern ScriptBinding g_EnemyBindings[];
extern ScriptThisField g_EnemyThisFields[];
extern const DefinitionKeyword g_EnemyDefKeywords[];

// The frame's time factor the scripts read as DELTA_T (1.0 before the first frame).
extern float g_ScriptDeltaT;
extern int g_CollisionTopOfScreen;
// The lowest y enemies may reach.
extern float g_EnemyFloor;

void LoadEnemyDefinitions();
void UnloadEnemyDefinitions();
// Loads type t from its definition file; 1 when the type can spawn. A life (VIE) or shot setting
// (TIR) outside 0..1000 gets one line on stderr naming the file and the key, and 0.
int LoadEnemyType(int t, const char* path);
void UnloadEnemyType(int t);
// Frees the file names the last type file read left.
void DropEnemyDefinitionTexts();

void SpawnEnemyAtGenerator(int generator);
void SpawnEnemyAt(int type, float x, float y);
void RemoveEnemy(int index);
int FindBallHeldByEnemy(int index);
void ClearEnemyRespawnQueue();
void PushEnemyRespawn(int generator);
int PopEnemyRespawn();
int RespawnNextEnemy(float lineY);

// The natives, on g_Enemies[g_CurrentEnemy].
int EnemyNativeCollision();
int EnemyNativeDestination();
int EnemyNativeNext();
int EnemyNativeNewTarget();
int EnemyNativeOrientationDestination();
int EnemyNativeOrientationPaddle();
int EnemyNativeDestinationPaddle();
int EnemyNativeDestinationBall();

// Called after each enemy type is read: the loading bar (null draws nothing).
extern void (*g_LoadingProgress)(float progress);
