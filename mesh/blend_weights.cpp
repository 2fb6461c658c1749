#include "mesh/object3d.h"

#include "mesh/mesh_math.h"

#include <cmath>

void CObject3D::SetAllMaterials(int16_t material) { SetMaterial(material); }

void CObject3D::SetAllSecondMaterials(int16_t material)
{
    for (int f = 0; f < faceCount; f++) faces[f].secondMaterial = material;
}

// Weight = where the vertex lies between the smallest and largest value along the axis (R: the
// distance from the origin). When every vertex has the same value the weight is 0.
void CObject3D::SetBlendWeightByAxis(int slot, char axis)
{
    int which;
    switch (axis) {
    case 'R': which = 0; break;
    case 'X': which = 1; break;
    case 'Y': which = 2; break;
    case 'Z': which = 3; break;
    default: return;
    }
    // Only entries 0 to 3 exist; another slot would write over the fields after blendWeights.
    if (slot < 0 || slot > 3) return;
    auto measure = [which](Vector3 p) {
        const float values[4] = {(float)std::sqrt((double)(p.x * p.x + p.y * p.y + p.z * p.z)), p.x, p.y, p.z};
        return values[which];
    };
    float lo = 10000.0f, hi = -10000.0f;
    for (int v = 0; v < vertexCount; v++) {
        const float m = measure(vertices[v].position);
        if (m < lo) lo = m;
        if (m > hi) hi = m;
    }
    const float range = hi - lo;
    for (int v = 0; v < vertexCount; v++) {
        const float m = measure(vertices[v].position);
        vertices[v].blendWeights[slot] = range > 0.0f ? (m - lo) / range : 0.0f;
    }
}

void CObject3D::BlendTwoTransforms(int, Matrix4x4 a, Matrix4x4 b)
{
    for (int v = 0; v < vertexCount; v++) {
        const float w = vertices[v].blendWeights[0];
        const Vector3 p = vertices[v].position;
        vertices[v].position = MulRow(p, a) * w + MulRow(p, b) * (1.0f - w);
    }
}

// Rotation, then translation, baked into positions and key positions; normals are rotated.
void CObject3D::BakePose()
{
    Matrix4x4 r;
    r.RotateDegrees(rotation.x, rotation.y, rotation.z);
    Matrix4x4 m = r;
    m.Translate(position.x, position.y, position.z);
    for (int v = 0; v < vertexCount; v++) {
        vertices[v].position = MulRow(vertices[v].position, m);
        vertices[v].normal = MulRow(vertices[v].normal, r);
    }
    for (int k = 0; k < morphKeyCount; k++)
        for (int v = 0; v < vertexCount; v++) {
            morphKeys[k][v].position = MulRow(morphKeys[k][v].position, m);
            morphKeys[k][v].normal = MulRow(morphKeys[k][v].normal, r);
        }
    for (int f = 0; f < faceCount; f++) faces[f].normal = MulRow(faces[f].normal, r);
    modified = 1;
}
