// The paddle: its five-part model with the ice cover, the strip layouts of its flat sprites, the
// drawing calls of the play scene, and the contact tests of balls against its swept outline.
#pragma once

#include "game/play_records.h"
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

// Length of each stretch piece for a paddle of width factor w.
float PaddleStretchLength(float w);
void SetPaddleStripLayoutA(const SpriteFrame& sprite);
void SetPaddleStripLayoutB(const SpriteFrame& sprite);
void SetPaddleStripLayoutC(const SpriteFrame& sprite);

void DrawPaddleMiddle(int look, float alpha, float w);
void DrawPaddleEnds(int state, float alpha, float w);
void DrawPaddleGuns(float alpha, float w);
void DrawPaddleShadow(int sprite, float w);
void DrawPaddleEndsShadow(int sprite, float alpha, float w);
void DrawSecondPaddle(float alpha, float w);
void DrawSecondPaddleEnds(int sprite, float alpha, float w);
void DrawSecondPaddleShadow(float alpha, float w);
void DrawSecondPaddleEndsShadow(float alpha, float w);
void DrawLifeIcon(float x, float y, float alpha);

bool SegmentCrossesPaddleEdge(const Paddle& paddle, int edge, float x0, float y0, float x1, float y1);
bool SegmentCrossesRoundPaddleEdge(const Paddle& paddle, int edge, float x0, float y0, float x1, float y1);
bool PointInsidePaddle(const Paddle& paddle, float x, float y);
bool PointInsideGrownPaddle(const Paddle& paddle, float margin, float x, float y);
// 0 no contact, 1 the path crosses the outline, 2 the path's midpoint lies inside it.
int BallHitsPaddle(Paddle& paddle, float x0, float y0, float x1, float y1);
bool BallNearPaddle(const Paddle& paddle, float x, float y);
