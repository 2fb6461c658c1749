#pragma once

// Helpers shared by the clipping, classifying and boolean operations of the solid modeller.

#include "solid/csg_context.h"

inline float NodeValue(const SolidTreeNode* node, Vector3 p)
{
    return node->a * p.x + node->b * p.y + node->c * p.z + node->d;
}

inline Vector3 Lerp(Vector3 a, Vector3 b, float t)
{
    return Vector3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

inline Vector3 Centroid3(Vector3 a, Vector3 b, Vector3 c)
{
    return Vector3{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
}

inline Vector3 ClipTriangleCentroid(const ClipTriangle& t)
{
    return Centroid3(t.vertex[0]->transformedPosition, t.vertex[1]->transformedPosition,
                     t.vertex[2]->transformedPosition);
}

// How a triangle's corners lie about a plane: the number strictly above the threshold and, for
// 1 or 2, the corner alone on its side and the cut parameters from it towards the next and the
// previous corner.
struct Straddle {
    int inFront;
    int lone;
    float t1;
    float t2;
};
Straddle ClassifyCorners(const float p[3], float e);

// Points the triangle's indices and corner pointers at three vertices of an array.
void SetCorners(ClipTriangle& t, Vertex3D* vertices, const int corners[3]);

// The walk state depth × 2 + side lives in a 16-bit field; false (one line on stderr) when a
// tree is too deep for it.
bool StateDepthFits(int depth);
