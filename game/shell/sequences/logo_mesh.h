// The intro's logo: a built-in table of 2D strokes turned into one mesh of 8-sided tubes.
// Closed strokes wrap around; open strokes get a flat start cap and a pointed end cap. Face tags
// split the mesh into the pentagon (1), the lettering (0) and the arcs (2).
#pragma once

#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"

struct CObject3D;

constexpr int LOGO_MESH_CAPACITY = 10000;
constexpr int LOGO_TUBE_SEGMENTS = 8;
// Points closer than this are the same point.
constexpr float LOGO_SAME_POINT = 0.00001f;

// (x, y, z) triples; a triple with z below -0.5 ends a stroke, two in a row end the table.
extern const float g_LogoPointTable[];

// Appends the table's strokes to g_LogoStrokes and marks the closed ones.
void ReadLogoStrokes();
// Empties the stroke list header (the strokes themselves are not released).
void InitLogoStrokes();
// Tubes of the given radius along every stroke of g_LogoStrokes, which are emptied afterwards.
// A stroke without two distinct points, or one that would overflow LOGO_MESH_CAPACITY, is
// skipped with one stderr line. The caller frees the mesh (Free, then delete).
CObject3D* BuildLogoMesh(float radius);
// Ring frames: rows X, (0, 0, 1), T and the ring centre.
Matrix4x4 MakeJointFrame(Vector3 previous, Vector3 current, Vector3 next);
Matrix4x4 MakeEndFrame(Vector3 from, Vector3 to, Vector3 position);
// Centres the strokes on the closed strokes' centroid and appends three arcs around them at
// the largest closed-stroke radius.
void BuildLogoArcs();
