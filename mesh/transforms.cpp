/*
 * Applies matrices to a mesh, measures it and recentres it. The Transform methods write only the
 * transformed fields and can be repeated from the same source, while BakeMatrices and the centring
 * methods change the stored positions, so their effects add up, and set modified. Measurements are
 * taken afresh on each call; ComputeBoundingSphere also stores its box in the object.
 */
#include "mesh/object3d.h"

#include "mesh/mesh_math.h"

#include <cmath>

void CObject3D::TransformByMatrices(const Matrix4x4& positionMatrix, const Matrix4x4& normalMatrix)
{
    // Local copies, so writing to the object cannot alter a matrix midway even if a reference
    // points into it.
    const Matrix4x4 m = positionMatrix;
    const Matrix4x4 n = normalMatrix;
    for (int v = 0; v < vertexCount; v++) {
        Vertex3D& vert = vertices[v];
        vert.transformedPosition = MulRow(vert.position, m);
        vert.transformedNormal = MulRow(vert.normal, n);
    }
    for (int f = 0; f < faceCount; f++) faces[f].transformedNormal = MulRow(faces[f].normal, n);
}

// Points are rotated by the Euler angles, then moved by position; normals are rotated only.
void CObject3D::TransformByPose()
{
    Matrix4x4 r;
    r.RotateDegrees(rotation.x, rotation.y, rotation.z);
    // Copied before Translate, so r stays a pure rotation for the normals.
    Matrix4x4 m = r;
    m.Translate(position.x, position.y, position.z);
    TransformByMatrices(m, r);
}

void CObject3D::BakeMatrices(Matrix4x4 m, Matrix4x4 n)
{
    for (int v = 0; v < vertexCount; v++) {
        Vertex3D& vert = vertices[v];
        vert.position = MulRow(vert.position, m);
        vert.normal = MulRow(vert.normal, n);
    }
    // Morph keys hold positions and normals of their own and would stay in the old space if left
    // out.
    for (int k = 0; k < morphKeyCount; k++) {
        MorphKeyVertex* key = morphKeys[k];
        for (int v = 0; v < vertexCount; v++) {
            key[v].position = MulRow(key[v].position, m);
            key[v].normal = MulRow(key[v].normal, n);
        }
    }
    for (int f = 0; f < faceCount; f++) faces[f].normal = MulRow(faces[f].normal, n);
    modified = 1;
}

namespace {

// Axis-aligned box of the vertex positions; comparisons are strict, so a coordinate equal to a
// running extreme leaves it as it is.
void PositionBox(const CObject3D& o, float start, Vector3& lo, Vector3& hi)
{
    // start must exceed the size of every coordinate, or a start value can remain as a bound.
    // Without vertices, lo stays at start and hi at -start.
    lo = Vector3{start, start, start};
    hi = Vector3{-start, -start, -start};
    for (int v = 0; v < o.vertexCount; v++) {
        const Vector3 p = o.vertices[v].position;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
}

// Moves every vertex and every morph-key position by -offset.
void MoveBy(CObject3D& o, Vector3 offset)
{
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].position = o.vertices[v].position - offset;
    for (int k = 0; k < o.morphKeyCount; k++)
        for (int v = 0; v < o.vertexCount; v++)
            o.morphKeys[k][v].position = o.morphKeys[k][v].position - offset;
    o.modified = 1;
}

} // namespace

Vector3& CObject3D::GetBoundingBoxCentre(Vector3& out) const
{
    if (vertexCount <= 0) {
        out = Vector3{0.0f, 0.0f, 0.0f};
        return out;
    }
    Vector3 lo, hi;
    PositionBox(*this, 100000.0f, lo, hi);
    out = (lo + hi) * 0.5f;
    return out;
}

float CObject3D::GetExtent(int axis) const
{
    if (axis < 0 || axis > 2) return -1.0f;
    Vector3 lo, hi;
    PositionBox(*this, 100000.0f, lo, hi);
    const float l[3] = {lo.x, lo.y, lo.z};
    const float h[3] = {hi.x, hi.y, hi.z};
    return h[axis] - l[axis];
}

void CObject3D::CenterOnBoundingBox()
{
    Vector3 c;
    GetBoundingBoxCentre(c);
    MoveBy(*this, c);
}

void CObject3D::CenterOnBoundingBoxKeepPlace()
{
    Vector3 c;
    GetBoundingBoxCentre(c);
    // Vertices from x = 2 to 6 become -2 to 2 with position.x = 4, so an unrotated TransformByPose
    // gives 2 to 6 again. The earlier position is replaced, not added to.
    position = c;
    MoveBy(*this, c);
}

// The centroid of an object without vertices is the origin.
Vector3& CObject3D::GetCentroid(Vector3& out) const
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (int v = 0; v < vertexCount; v++) sum += vertices[v].position;
    out = vertexCount > 0 ? sum / (float)vertexCount : sum;
    return out;
}

Vector3& CObject3D::GetTransformedCentroid(Vector3& out) const
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    // Reads what the last transform wrote, so TransformByPose or TransformByMatrices must come
    // first.
    for (int v = 0; v < vertexCount; v++) sum += vertices[v].transformedPosition;
    out = vertexCount > 0 ? sum / (float)vertexCount : sum;
    return out;
}

void CObject3D::CenterOnCentroid()
{
    Vector3 c;
    GetCentroid(c);
    MoveBy(*this, c);
}

// Measures from the object's origin, not its centre, to the farthest vertex; squares are compared
// and a single root is taken at the end.
float CObject3D::GetRadius() const
{
    float best = 0.0f;
    for (int v = 0; v < vertexCount; v++) {
        const Vector3 p = vertices[v].position;
        const float d = p.LengthSquared();
        if (d > best) best = d;
    }
    return (float)std::sqrt((double)best);
}

float CObject3D::ComputeBoundingSphere()
{
    Vector3 lo, hi;
    PositionBox(*this, 10000.0f, lo, hi);
    boxMin = lo;
    boxMax = hi;
    const Vector3 c = (lo + hi) * 0.5f;
    boxCentre = c;
    // Half the box diagonal: extents 2, 4, 4 give halves 1, 2, 2 and radius 3. The sphere need not
    // be the smallest one around the vertices.
    return (hi - c).Length();
}

float CObject3D::GetBoxVolume() const
{
    Vector3 lo, hi;
    PositionBox(*this, 1000000.0f, lo, hi);
    return (hi.y - lo.y) * (hi.x - lo.x) * (hi.z - lo.z);
}

float CObject3D::GetMinFacePlaneDistance() const
{
    // Returned as it is when there are no faces.
    float best = 16777216.0f;
    for (int f = 0; f < faceCount; f++) {
        const Vector3 n = faces[f].normal;
        const Vector3 p0 = vertices[faces[f].index[0]].position;
        // For a unit normal this is the distance from the origin to the face's plane, whichever
        // corner is taken.
        const float d = std::fabs(n.Dot(p0));
        if (d < best) best = d;
    }
    return best;
}
