// What every screen shares, loaded once at start: ship and turret models, menu pictures, the
// on-screen keyboard, the effects of the 3D bricks; the menu backdrop's soft tiles; and the
// loading bar drawn while the game starts.
#pragma once

#include <cstdint>

struct CRenderObject;

constexpr int FILE_LIST_CAPACITY = 1024;
constexpr int FILE_NAME_SIZE = 128;
constexpr int INTRO_SHIPS = 5;

extern CRenderObject* g_EffectObject;
extern CRenderObject* g_IntroShipObjects[INTRO_SHIPS];
extern CRenderObject* g_TurretObject;
extern int g_LevelIntroShips[20];
extern float g_KeyboardAspect;
// The shared table of file names (the file listing fills it; the ship names go there at start).
extern char g_FileList[FILE_LIST_CAPACITY][FILE_NAME_SIZE];
extern int g_FileCount;
extern int g_MenuBackdropTiles[16][96];
extern int g_MenuBackdropTileCount;

void LoadGameResources();
void UnloadGameResources();
void LoadMenuBackdrop();
// One softening pass over the alpha bytes of a w x h RGBA picture, in place, column by column from
// the left and top to bottom in each: each alpha becomes the integer average of itself and its
// right, lower and lower-right neighbours; at the last column or row a missing neighbour repeats
// the value last read for it.
void SoftenAlpha(uint8_t* pixels, int w, int h);
void UnloadMenuBackdrop();
void DrawLoadingScreen(float progress);
