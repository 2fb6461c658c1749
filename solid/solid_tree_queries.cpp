// Walking a point down a solid tree: the point, face and triangle queries.

#include "solid/csg_context.h"

namespace {

// The leaf kind a point reaches from a node, going front when its plane value is above the
// threshold; 0 for a null node.
int LeafOf(const SolidTreeNode* node, Vector3 p, float threshold)
{
    while (node && node->kind == SOLID_SPLIT) {
        const float value = node->a * p.x + node->b * p.y + node->c * p.z + node->d;
        // The comparison is strict, so a value equal to the threshold goes back. A point on the
        // plane (value 0) goes front at -1e-5, but back at 0 or 1e-5.
        node = value > threshold ? node->front : node->back;
    }
    return node ? node->kind : 0;
}

Vector3 Centroid(Vector3 a, Vector3 b, Vector3 c)
{
    return Vector3{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
}

Vector3 FaceCentroid(const Face3D* face)
{
    return Centroid(face->vertex[0]->transformedPosition, face->vertex[1]->transformedPosition,
                    face->vertex[2]->transformedPosition);
}

Vector3 TriangleCentroid(const ClipTriangle* t)
{
    return Centroid(t->vertex[0]->transformedPosition, t->vertex[1]->transformedPosition,
                    t->vertex[2]->transformedPosition);
}

} // namespace

bool CCSGContext::IsPointInside(float x, float y, float z)
{
    return root && LeafOf(root, Vector3{x, y, z}, -1e-5f) == SOLID_INSIDE;
}

// While root is set this is the exact complement of IsPointInside; without a root both return
// false.
bool CCSGContext::IsPointOutside(float x, float y, float z)
{
    return root && LeafOf(root, Vector3{x, y, z}, -1e-5f) != SOLID_INSIDE;
}

// Only the centroid is walked, so a face that straddles a plane gets one answer for its whole
// area. With sign 1 a face lying in a plane goes back, with sign -1 front.
bool CCSGContext::IsFaceInside(float sign, SolidTreeNode* node, Face3D* face)
{
    return node && face && LeafOf(node, FaceCentroid(face), sign * 1e-5f) == SOLID_INSIDE;
}

// Not the negation of IsFaceInside: a null node or face makes both false.
bool CCSGContext::IsFaceOutside(float sign, SolidTreeNode* node, Face3D* face)
{
    return node && face && LeafOf(node, FaceCentroid(face), sign * 1e-5f) == SOLID_OUTSIDE;
}

// The zero threshold sends a centroid exactly on a plane to the back.
bool CCSGContext::IsTriangleInside(SolidTreeNode* node, ClipTriangle* triangle)
{
    return node && triangle && LeafOf(node, TriangleCentroid(triangle), 0.0f) == SOLID_INSIDE;
}

bool CCSGContext::IsTriangleOutside(SolidTreeNode* node, ClipTriangle* triangle)
{
    return node && triangle && LeafOf(node, TriangleCentroid(triangle), 0.0f) == SOLID_OUTSIDE;
}
