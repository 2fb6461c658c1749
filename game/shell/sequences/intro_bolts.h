// Lightning of the logo intro: short bolts between points of the turning logo, or shooting out
// of it, each drawn as a jagged strip shaped by its own position in a table of random numbers,
// with a glow at both ends. Separate from the play scene's bolts, with the same bolt record.
#pragma once

#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"
#include "game/level/play_records.h"
#include "mesh/object3d.h"

struct CObject3D;
struct CRenderObject;

constexpr int INTRO_BOLT_CAPACITY = 512;
// The intro adds a bolt only while fewer than this many live.
constexpr int INTRO_BOLT_LIMIT = 15;
constexpr int INTRO_BOLT_POINTS = 34;

extern int g_IntroRandomTable[RANDOM_TABLE_SIZE];
extern int g_IntroRandomCursor;
extern LightningBolt g_IntroBolts[INTRO_BOLT_CAPACITY];
extern int g_IntroBoltCount;
extern Vector3 g_IntroBoltPoints[INTRO_BOLT_POINTS];
extern CObject3D g_IntroBoltStrip;

// What the intro's set-up provides: the logo mesh the bolts start from (g_LogoMesh, declared with
// the mesh record), the glow disc drawn at their ends and the lightning texture.
extern CRenderObject* g_GlowDisc;

// Draws the object at the world matrix already set, added onto what is drawn, without depth
// writes; the blend state is put back afterwards.
void DrawObjectAdded(CRenderObject* object);
extern int g_IntroThunderTexture;

// Fills the random table from the game's generator and builds the strip mesh.
void InitIntroBoltTables();
int NextIntroRandom();
void SubdivideIntroBolt(int first, int last, Vector3 start, Vector3 end);
// The path of one bolt from the current cursor and its strip, faces coloured (1, 1, 1, alpha).
void BuildIntroBoltStrip(Vector3 start, Vector3 end, float alpha);
void PushIntroBolt(Vector3 start, Vector3 end);
void RemoveIntroBolt(int index);
// Ages the bolts by dt (removing the dead ones) and adds at most one from the logo turned by
// rotation while fewer than INTRO_BOLT_LIMIT live.
void UpdateIntroBolts(float dt, const Matrix4x4& rotation);
void DrawIntroBolts();
