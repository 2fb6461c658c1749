// Lightning bolts of play: jagged strips between two points, shaped by the random table so that
// a bolt keeps its shape from frame to frame, with a halo at each end.
#pragma once

#include "foundation/vector3.h"

struct CObject3D;

constexpr int BOLT_POINTS = 34;
constexpr int BOLT_STRIP_VERTICES = 64;
constexpr int BOLT_STRIP_FACES = 124;

// The points of the bolt being built and its strip: vertices 2k and 2k + 1 are cross-section k.
extern Vector3 g_BoltPoints[BOLT_POINTS];
extern CObject3D* g_BoltStripMesh;

// Fills the random table, sets the up vector and builds the strip mesh (once; a second call
// rebuilds the mesh in place).
void InitEffectTables();
// Appends a bolt with the random cursor as it stands; refused when 512 bolts exist.
void AddLightningBolt(float x0, float y0, float z0, float x1, float y1, float z1);
void RemoveLightningBolt(int index);
// The next value of the random table; the cursor advances and wraps.
int NextRandom();
// Midpoint displacement of points a..b between s and e; reads two table values per step.
void BuildBoltPoints(int a, int b, Vector3 s, Vector3 e);
// The same over any table of RANDOM_TABLE_SIZE values, its cursor (which wraps) and point array.
void SubdivideBoltPath(const int* table, int* cursor, Vector3* points, int a, int b, Vector3 s, Vector3 e);
// (Re)allocates a strip mesh: 32 cross-sections of two vertices sampling the texture's row at
// v = 0.125, each segment two quads of opposite windings.
void BuildBoltStripMesh(CObject3D* mesh);
// The points and strip of one bolt from s to e.
void BuildBoltStrip(Vector3 s, Vector3 e);
// Draws every bolt: strip in additive blending with the thunder texture, halo sprites at its ends.
void DrawLightningBolts();
