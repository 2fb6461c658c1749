#include "mesh/object3d.h"

bool PositionsCoincide(Vector3 a, Vector3 b) { return (a - b).Length() < 0.001f; }

namespace {

// The first other face running the edge from corner s to corner e of face f the other way,
// edges compared by position, so faces whose vertices are split along a seam still meet.
int FindAcrossByPosition(const CObject3D& o, int f, int s, int e)
{
    if (o.faceCount <= 0) return -1;
    const Vector3 S = o.faces[f].vertex[s]->position;
    const Vector3 E = o.faces[f].vertex[e]->position;
    for (int i = 0; i < o.faceCount; i++) {
        if (i == f) continue;
        const Face3D& face = o.faces[i];
        for (int k = 0; k < 3; k++)
            if (PositionsCoincide(face.vertex[k]->position, E) &&
                PositionsCoincide(face.vertex[(k + 1) % 3]->position, S))
                return i;
    }
    return -1;
}

} // namespace

int CObject3D::FindFaceAcrossEdge01ByPosition(int face) const { return FindAcrossByPosition(*this, face, 0, 1); }
int CObject3D::FindFaceAcrossEdge12ByPosition(int face) const { return FindAcrossByPosition(*this, face, 1, 2); }
int CObject3D::FindFaceAcrossEdge20ByPosition(int face) const { return FindAcrossByPosition(*this, face, 2, 0); }

// A vertex with a zero normal has no direction and stays where it is.
void CObject3D::OffsetAlongNormals(float distance)
{
    for (int v = 0; v < vertexCount; v++) {
        Vector3 n = vertices[v].normal;
        const float len = n.Length();
        if (len > 0.0f) n = n * (1.0f / len);
        vertices[v].position = vertices[v].position + n * distance;
    }
}

int CObject3D::ClearFaceTags(int)
{
    for (int f = 0; f < faceCount; f++) faces[f].tag = 0;
    return 0;
}
