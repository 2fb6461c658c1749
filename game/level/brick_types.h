// Brick types 0..63: each a rectangle on the 256 x 256 brick image and a colour, read from
// data/scripts/briques.txt; the brick images in themes of five wear stages; one box mesh and
// render object per defined type for 3D drawing, built once and shared by all its bricks.
#pragma once

#include <cstdint>

#include "scripts/sprite_frame.h"

struct CObject3D;
struct CRenderObject;

constexpr int BRICK_TYPE_COUNT = 64;
constexpr int BRICK_TYPE_LIST_SIZE = 128;
constexpr int BRICK_IMAGE_FIRST_SLOT = 300;
constexpr int BRICK_WEAR_STAGES = 5;
// Themes take slots 300 + 5t .. 300 + 5t + 4; 20 themes end below the bonus icons at 400.
constexpr int BRICK_THEMES_MAX = 20;
// Slot field of a type the file defines, once LoadBrickTypes has run.
constexpr int BRICK_TYPE_DEFINED_SLOT = 5;

// Slot field: 5 for a type the file defines, -1 for the others.
extern SpriteFrame g_BrickSprites[BRICK_TYPE_COUNT];
// The defined types in increasing order, then -1.
extern int g_BrickTypeList[BRICK_TYPE_LIST_SIZE];
extern CObject3D* g_BrickBoxMeshes[BRICK_TYPE_COUNT];
extern CRenderObject* g_BrickBoxObjects[BRICK_TYPE_COUNT];
extern uint8_t g_BrickBoxesBuilt;
// Render objects whose compiled effects the box objects borrow (made with the shared resources).
extern CRenderObject* g_BrickEffectWide;
extern CRenderObject* g_BrickEffectTall;

// A brick image set of the main script ("BRIQUES" flat, "BRIQUES3D"): the file-name prefix of
// its images and its theme count.
struct BrickImageSet {
    char* imagePrefix;
    int themeCount;
    int maxCount;
};
extern BrickImageSet g_BrickImagesFlat;
extern BrickImageSet g_BrickImages3D;
// Themes of the set the last LoadBrickTypes loaded (the level unload frees their slots).
extern int g_BrickThemesLoaded;

// The keyword table of briques.txt.
extern const struct DefinitionKeyword g_BrickTypeKeywords[];

// Reads briques.txt, loads the brick images of the flat set (flat display or loadAll) or the 3D
// set, fills the type list and builds the box meshes and objects once.
void LoadBrickTypes(int loadAll);
// The steps of LoadBrickTypes around reading the file: the reader's rectangle settings before
// and after it, and the type list with each type's slot field once it is read.
void BeginBrickTypeRead();
void EndBrickTypeRead();
void FillBrickTypeList();
// Between the read and the type list: a defined type whose box is not a rectangle of some width
// and height on the brick image (zero, negative, or reaching beyond the image by more than a
// pixel) is said in one line on stderr naming `path`, and stays defined; so is a file that
// defines no type. Returns the number of types with a usable box.
int CheckBrickTypes(const char* path);
// Releases the box objects and meshes when they were built.
void UnloadBrickTypes();
// A box of the given size: 24 vertices, 12 faces, every side showing the texture rectangle of
// the type being built (g_BrickBoxRect).
CObject3D* BuildBrickBoxMesh(float width, float height, float depth);
void SetBrickBoxQuad(CObject3D* mesh, int firstFace, int a, int b, int c, int d);
// The texture rectangle BuildBrickBoxMesh maps onto each side.
extern float g_BrickBoxRect[4];

// A 256 x 256 RGBA shadow picture from the alpha of a picture: blurred twenty times and
// darkened. The picture is read within its own width and height (what lies outside counts as
// transparent); no pixels give an empty shadow. The caller frees the result.
uint8_t* BlurAlphaForShadow(const uint8_t* pixels, int width, int height);
