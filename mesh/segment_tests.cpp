#include "mesh/object3d.h"

#include "mesh/mesh_math.h"

namespace {

// Inside test: for each edge (A, B) of the triangle, n · ((P − A) × (B − A)) must reach the
// tolerance; positive values lie inside for faces oriented as the normals are.
bool InsideTriangle(Vector3 p, const Vector3 t[3], Vector3 n, float tolerance)
{
    for (int k = 0; k < 3; k++) {
        const Vector3 a = t[k];
        const Vector3 b = t[(k + 1) % 3];
        if (n.Dot((p - a).Cross(b - a)) < tolerance) return false;
    }
    return true;
}

struct Hit {
    Vector3 point;
    float parameter;
};

// The segment S-E must cross the triangle's plane strictly (its ends on opposite sides) at a
// point inside the triangle.
bool SegmentHitsTriangle(Vector3 s, Vector3 e, const Vector3 t[3], Vector3 n, float tolerance,
                         Hit& hit)
{
    const float d = -n.Dot(t[0]);
    const float s0 = n.Dot(s) + d;
    const float s1 = n.Dot(e) + d;
    if (!(s0 * s1 < 0.0f)) return false;
    const float param = -s0 / (s1 - s0);
    const Vector3 p = s + (e - s) * param;
    if (!InsideTriangle(p, t, n, tolerance)) return false;
    hit.point = p;
    hit.parameter = param;
    return true;
}

bool TestFace(CObject3D& o, Vector3 s, Vector3 e, const Face3D& face, float tolerance)
{
    const Vector3 t[3] = {face.vertex[0]->transformedPosition, face.vertex[1]->transformedPosition,
                          face.vertex[2]->transformedPosition};
    const Vector3 n = face.transformedNormal;
    Hit hit;
    if (!SegmentHitsTriangle(s, e, t, n, tolerance, hit)) return false;
    o.hitPoint = hit.point;
    o.hitParameter = hit.parameter;
    o.hitNormal = n;
    return true;
}

// Faces in array order; every face hit becomes hitFace, and the search stops at the first hit
// farther from the start than the reference point.
bool Search(CObject3D& o, Vector3 s, Vector3 e, Vector3 r, float tolerance)
{
    const float reference = (r - s).Length();
    for (int f = 0; f < o.faceCount; f++) {
        if (!TestFace(o, s, e, o.faces[f], tolerance)) continue;
        o.hitFace = f;
        const Vector3 p = o.hitPoint;
        if ((p - s).Length() > reference) return true;
    }
    return false;
}

} // namespace

bool IsPointInTransformedFace(float x, float y, float z, const Face3D& face)
{
    const Vector3 t[3] = {face.vertex[0]->transformedPosition, face.vertex[1]->transformedPosition,
                          face.vertex[2]->transformedPosition};
    return InsideTriangle(Vector3{x, y, z}, t, face.transformedNormal, -0.001f);
}

bool CObject3D::IntersectSegmentWithFace(float sx, float sy, float sz, float ex, float ey, float ez,
                                         const Face3D& face)
{
    return TestFace(*this, Vector3{sx, sy, sz}, Vector3{ex, ey, ez}, face, -0.001f);
}

bool CObject3D::IntersectSegmentWithFaceStrict(float sx, float sy, float sz, float ex, float ey,
                                               float ez, const Face3D& face)
{
    return TestFace(*this, Vector3{sx, sy, sz}, Vector3{ex, ey, ez}, face, 0.0f);
}

// The triangle of the corners' saved positions, with the face normal taken through the matrix.
bool CObject3D::IntersectSegmentWithMatrixFace(float sx, float sy, float sz, float ex, float ey,
                                               float ez, const Face3D& face, Matrix4x4 matrix)
{
    const Vector3 t[3] = {face.vertex[0]->savedPosition, face.vertex[1]->savedPosition,
                          face.vertex[2]->savedPosition};
    const Vector3 n = MulRow(face.normal, matrix);
    Hit hit;
    if (!SegmentHitsTriangle(Vector3{sx, sy, sz}, Vector3{ex, ey, ez}, t, n, 0.0f, hit)) return false;
    hitPoint = hit.point;
    hitParameter = hit.parameter;
    hitNormal = n;
    return true;
}

bool CObject3D::FindHitBeyond(float sx, float sy, float sz, float ex, float ey, float ez, float rx,
                              float ry, float rz)
{
    return Search(*this, Vector3{sx, sy, sz}, Vector3{ex, ey, ez}, Vector3{rx, ry, rz}, -0.001f);
}

bool CObject3D::FindHitBeyondStrict(float sx, float sy, float sz, float ex, float ey, float ez,
                                    float rx, float ry, float rz)
{
    return Search(*this, Vector3{sx, sy, sz}, Vector3{ex, ey, ez}, Vector3{rx, ry, rz}, 0.0f);
}
