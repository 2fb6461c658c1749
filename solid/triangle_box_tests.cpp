#include "solid/csg_context.h"

#include "mesh/object3d.h"

#include <cmath>

namespace {

// True when the point lies on the inner side of every edge of the face, each side taken from the
// normalised cross product of the corner-to-point and edge vectors against the face normal. A
// point on the line of an edge gives a cross product without direction and fails that edge.
bool PointInFace(Vector3 p, const Vector3 corners[3], Vector3 normal)
{
    for (int k = 0; k < 3; k++) {
        const Vector3 from = corners[k];
        const Vector3 to = corners[(k + 1) % 3];
        const Vector3 side = (p - from).Cross(to - from);
        const float length = side.Length();
        if (!(length > 0.0f)) return false;
        if (!(side.Dot(normal) / length > -1e-5f)) return false;
    }
    return true;
}

} // namespace

bool FaceEdgeCrossesFace(Face3D* a, Face3D* b)
{
    const Vector3 n = b->transformedNormal;
    Vector3 bc[3];
    Vector3 ac[3];
    for (int k = 0; k < 3; k++) {
        bc[k] = b->vertex[k]->transformedPosition;
        ac[k] = a->vertex[k]->transformedPosition;
    }
    const float d = -n.Dot(bc[0]);
    float p[3];
    for (int k = 0; k < 3; k++) p[k] = n.Dot(ac[k]) + d;

    // Parallel faces touch when a corner of one lies in the plane of the other.
    const Vector3 na = a->transformedNormal;
    if (std::fabs(na.Dot(n)) > 0.99999f) {
        for (int k = 0; k < 3; k++) {
            if (std::fabs(p[k]) < 1e-5f) return true;
        }
    }

    // An edge parallel to the plane has no crossing parameter and is passed over.
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const float denominator = p[i] - p[j];
        if (denominator == 0.0f) continue;
        const float t = p[i] / denominator;
        if (!(t > -1e-5f && t < 1.00001f)) continue;
        const Vector3 crossing = ac[i] + (ac[j] - ac[i]) * t;
        if (PointInFace(crossing, bc, n)) return true;
    }
    return false;
}

void GetFaceBounds(Face3D* face, Vector3* minimum, Vector3* maximum)
{
    // The box starts at plus and minus 10000, the range faces are expected within: a face
    // beyond it on an axis keeps that start there.
    Vector3 lo{10000.0f, 10000.0f, 10000.0f};
    Vector3 hi{-10000.0f, -10000.0f, -10000.0f};
    for (int k = 0; k < 3; k++) {
        const Vector3 p = face->vertex[k]->transformedPosition;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    *minimum = lo;
    *maximum = hi;
}

bool BoxesOverlap(float minX, float minY, float minZ, float maxX, float maxY, float maxZ, float px,
                  float py, float pz, float qx, float qy, float qz)
{
    if (px > maxX && qx > maxX) return false;
    if (py > maxY && qy > maxY) return false;
    if (pz > maxZ && qz > maxZ) return false;
    if (px < minX && qx < minX) return false;
    if (py < minY && qy < minY) return false;
    if (pz < minZ && qz < minZ) return false;
    return true;
}
