#include "mesh/edge_list.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

// Every chosen face becomes thirteen: an inset copy pushed a tenth of a unit against the face
// normal, a strip along each edge and two triangles at each corner. Each face reads the five
// vertices of its own three edge entries, so a mesh that runs one directed edge in two faces
// still gets one consistent set of points per face.
CObject3D* CObject3D::CreateBevelledCopy()
{
    const int n = std::max(vertexCount, 0), F = std::max(faceCount, 0);

    // Boundary edges: directed edges that no other face runs the other way.
    CEdgeList boundary(3 * F);
    for (int f = 0; f < F; f++)
        for (int k = 0; k < 3; k++) boundary.Add(faces[f].index[k], faces[f].index[(k + 1) % 3]);
    const auto key = [](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
    std::unordered_set<uint64_t> open;
    for (int i = 0; i < boundary.count; i++) open.insert(key(boundary.items[i].a, boundary.items[i].b));

    bool anyTagged = false;
    for (int f = 0; f < F; f++) anyTagged |= faces[f].tag == 1;
    if (!anyTagged)
        for (int f = 0; f < F; f++) faces[f].tag = 1;
    int bevelled = 0;
    for (int f = 0; f < F; f++) bevelled += faces[f].tag == 1;

    CObject3D* out = new CObject3D;
    memcpy(out->name, name, sizeof out->name);
    out->Allocate(n + 15 * F, 13 * bevelled + (F - bevelled));
    memset((void*)out->vertices, 0, sizeof(Vertex3D) * (size_t)out->vertexCount);
    memset((void*)out->faces, 0, sizeof(Face3D) * (size_t)out->faceCount);
    for (int v = 0; v < n; v++) out->vertices[v] = vertices[v];

    for (int f = 0; f < F; f++) {
        const int32_t* x = faces[f].index;
        const Vector3 nf = faces[f].normal;
        for (int k = 0; k < 3; k++) {
            const int S = x[k], B = x[(k + 1) % 3], O = x[(k + 2) % 3];
            const Vector3 pS = vertices[S].position, pB = vertices[B].position, pO = vertices[O].position;
            const Vector3 d = pB - pS;
            const bool onBoundary = open.count(key(S, B)) != 0;
            const Vector3 nS = onBoundary ? Vector3{0, 0, 0} : vertices[S].normal * 0.1f;
            const Vector3 nB = onBoundary ? Vector3{0, 0, 0} : vertices[B].normal * 0.1f;
            Vertex3D* w = out->vertices + n + 5 * (3 * f + k);
            w[0].position = pS + d * 0.05f - nS;
            w[1].position = pB - d * 0.05f - nB;
            w[2].position = pO * 0.9f + pS * 0.05f + pB * 0.05f - nf * 0.1f;
            w[3].position = pS;
            w[4].position = pB;
        }
    }

    int slot = 0;
    for (int f = 0; f < F; f++) {
        if (faces[f].tag != 1) {
            out->faces[slot++].SetIndices(faces[f].index[0], faces[f].index[1], faces[f].index[2]);
            continue;
        }
        const int H = n + 5 * (3 * f), J = n + 5 * (3 * f + 1), L = n + 5 * (3 * f + 2);
        const int pieces[13][3] = {
            {H + 2, J + 2, L + 2}, {H, H + 1, J + 2},     {H + 1, L + 2, J + 2}, {J, J + 1, L + 2}, {J + 1, H + 2, L + 2},
            {L, L + 1, H + 2},     {L + 1, J + 2, H + 2}, {J + 3, J, L + 2},     {H + 1, H + 4, L + 2},
            {H + 3, H, J + 2},     {L + 1, L + 4, J + 2}, {L + 3, L, H + 2},     {J + 1, J + 4, H + 2},
        };
        for (const auto& p : pieces) out->faces[slot++].SetIndices(p[0], p[1], p[2]);
    }
    out->LinkFaceVertices();
    out->ComputeNormals(-1);
    out->CopySettingsFrom(*this);
    out->ResetFaceAttributes();
    out->MapPlanarRegions();
    return out;
}

CObject3D CObject3D::CreateBevelledCopyByValue()
{
    CObject3D* copy = CreateBevelledCopy();
    CObject3D result = *copy;
    delete copy;
    return result;
}
