#include "solid/csg_context.h"

#include "mesh/object3d.h"

#include <cmath>

namespace {

// Plane values of the face's three transformed corners against one plane.
void FacePlaneValues(const Face3D* face, const Vector4& plane, float values[3])
{
    for (int k = 0; k < 3; k++) values[k] = plane.DistanceTo(face->vertex[k]->transformedPosition);
}

bool IsWhollyInFront(const float values[3]) { return values[0] > 0.0f && values[1] > 0.0f && values[2] > 0.0f; }

} // namespace

// Pre-order, front subtree first. Each node's plane is normalised in place, so the tree and the
// list agree on plane values. A plane and its opposite count as one entry, which keeps the
// orientation met first. The planes compared go to the work count; beyond the limit the
// collection stops.
void CCSGContext::CollectTreePlanes(SolidTreeNode* node)
{
    while (node && node->kind == SOLID_SPLIT && SpendWork((planes.count + 1) * PLANE_COMPARE_WORK)) {
        Vector4 plane{node->a, node->b, node->c, node->d};
        plane.NormalizePlane();
        node->a = plane.x;
        node->b = plane.y;
        node->c = plane.z;
        node->d = plane.w;
        bool found = false;
        for (CList<Vector4>::Node* n = planes.first; n && !found; n = n->next) {
            const Vector4& stored = n->value;
            const float dot = stored.x * plane.x + stored.y * plane.y + stored.z * plane.z;
            if (dot > 0.99999f && std::fabs(plane.w - stored.w) < 1e-5f) found = true;
            else if (dot < -0.99999f && std::fabs(plane.w + stored.w) < 1e-5f) found = true;
        }
        if (!found) planes.Append(plane);
        CollectTreePlanes(node->front);
        node = node->back;
    }
}

bool CCSGContext::IsFaceBehindNoPlane(int enable, Face3D* face)
{
    if (enable == 0) return true;
    for (CList<Vector4>::Node* n = planes.first; n; n = n->next) {
        float values[3];
        FacePlaneValues(face, n->value, values);
        if (!(values[0] > 0.0f || values[1] > 0.0f || values[2] > 0.0f)) return false;
    }
    return true;
}

int CCSGContext::TestFaceAgainstPlanes(float sign, Face3D* face)
{
    bool someInFront = false;
    bool someNotInFront = false;
    for (CList<Vector4>::Node* n = planes.first; n; n = n->next) {
        float values[3];
        FacePlaneValues(face, n->value, values);
        if (IsWhollyInFront(values)) someInFront = true;
        else someNotInFront = true;
    }
    if (sign < 0.0f) return someNotInFront ? -1 : 0;
    return someInFront ? 1 : 0;
}
