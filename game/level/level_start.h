// Starting a level: counters, brick types, the 2D layer, stage values, the backdrop mosaic and
// its tile map, the shadow map, the level file, sprite sheets, effect pictures, capsule models,
// bonus pictures, the enemies, the boss and the brick instances; and the unload.
#pragma once

#include "scripts/sprite_frame.h"

struct CObject3D;
struct CRenderObject;
struct DefinitionKeyword;

constexpr int BACKDROP_ROWS = 16;
constexpr int BACKDROP_COLUMNS = 96;
constexpr int BACKDROP_TILES_MAX = 16;
constexpr int BACKDROP_FIRST_SLOT = 10;

extern int g_BackdropTiles[BACKDROP_ROWS][BACKDROP_COLUMNS];
extern int g_BackdropTileCount;
extern char* g_BackdropTileFiles[BACKDROP_TILES_MAX];
extern const DefinitionKeyword g_BackdropKeywords[];
extern float g_BallBaseSpeed;
extern float g_BallMaxSpeed;
extern int g_BrickTheme;
extern int g_BorderNumber;
extern int g_BackdropNumber;
extern int g_FirstPlayFrame;
extern int g_HitSoundCounter;
extern int g_EditorBackdrop;
extern char g_LevelFolderCopy[1024];
extern CObject3D* g_GemsMesh;
extern CObject3D* g_BonusMesh;
extern CObject3D* g_MalusMesh;
extern CRenderObject* g_GemsObject;
extern CRenderObject* g_BonusObject;
extern CRenderObject* g_MalusObject;

// Reads backdrop script `number` (FONDS prefix); the tile count is cut to 0..16. Returns it;
// *read (when given) is false when the file could not be read, which the reader said.
int ReadBackdropScript(int number, bool* read = nullptr);
void FreeBackdropTileNames();

// Starts the level file `name` of g_LevelFolder. 0 when the file cannot be read or is refused
// (the level reader says so in one line): nothing of the level is loaded then, g_Level keeps
// what it held, and the caller passes over the stage. 1 when started.
int StartLevel(const char* name);
void UnloadLevel();
void LoadLevelBackdrop();
