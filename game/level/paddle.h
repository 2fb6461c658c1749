// The paddle: its five-part model with the ice cover, its flat sprites and the play state its
// drawing and contact tests read.
#pragma once

#include "game/level/play_records.h"
#include "scripts/sprite_frame.h"

struct CObject3D;
struct CRenderObject;

constexpr int PADDLE_PARTS = 5;
constexpr int PADDLE_TEXTURE_FIRST = 1000;
constexpr int PADDLE_TEXTURE_COUNT = 9;
constexpr int PADDLE_SPRITE_COUNT = 256;
constexpr int BALL_SPRITE_COUNT = 64;

// Parts "c_d", "cote_g", "centre", "cote_d", "c_g" in this order, and "glace".
extern CObject3D* g_PaddlePartMeshes[PADDLE_PARTS];
extern CObject3D* g_PaddleGlassMesh;
extern CRenderObject* g_PaddlePartObjects[PADDLE_PARTS];
extern CRenderObject* g_PaddleGlassObject;
extern SpriteFrame g_PaddleStripSprites[5];
extern SpriteFrame g_PaddleSprites[PADDLE_SPRITE_COUNT];
extern SpriteFrame g_BallSprites[BALL_SPRITE_COUNT];

// Play state the drawing and contact tests read.
extern int g_GunLevel;
extern float g_PaddleLookBlend;
extern float g_ViewSpan;
extern int g_FreezeTimer;
extern int g_ReverseTimer;
extern float g_SubStepLength;

void LoadPaddleModel();
void UnloadPaddleModel();
void PreparePaddlePart(CObject3D* mesh);
void ComputeMeshBounds(CObject3D* mesh);
