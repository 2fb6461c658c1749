#include "mesh/object3d.h"

#include "mesh/edge_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// Inside out in place: the winding turns, the links follow, the normals change sign.
void CObject3D::FlipFaces()
{
    for (int f = 0; f < faceCount; f++) std::swap(faces[f].index[1], faces[f].index[2]);
    LinkFaceVertices();
    for (int f = 0; f < faceCount; f++) {
        const Vector3 n = faces[f].normal;
        faces[f].normal = Vector3{-n.x, -n.y, -n.z};
    }
    for (int v = 0; v < vertexCount; v++) {
        const Vector3 n = vertices[v].normal;
        vertices[v].normal = Vector3{-n.x, -n.y, -n.z};
    }
}

void FlipFaces(CObject3D& object) { object.FlipFaces(); }

int FindIntIndex(int count, const int* values, int key)
{
    for (int i = 0; i < count; i++)
        if (values[i] == key) return i;
    return -1;
}

// Vertices ordered by the group of the last face that uses them (groups numbered by the first
// appearance of their material), then by index; vertices no face uses go last. Groups and
// indices are compared as whole integers, so any number of materials and vertices is served.
CObject3D* CObject3D::CreateCopyGroupedByMaterial()
{
    const int nv = std::max(vertexCount, 0);
    std::vector<int> materials;
    std::vector<int> group((size_t)nv, -1);
    for (int f = 0; f < faceCount; f++) {
        const int m = faces[f].material;
        int g = FindIntIndex((int)materials.size(), materials.data(), m);
        if (g < 0) {
            g = (int)materials.size();
            materials.push_back(m);
        }
        for (int k = 0; k < 3; k++) {
            vertices[faces[f].index[k]].mark = g;
            group[(size_t)faces[f].index[k]] = g;
        }
    }
    std::vector<std::pair<long long, int>> keys((size_t)nv);
    for (int v = 0; v < nv; v++) {
        const long long g = group[(size_t)v] >= 0 ? group[(size_t)v] : (long long)materials.size();
        keys[(size_t)v] = {g, v};
    }
    std::sort(keys.begin(), keys.end());
    CObject3D* out = new CObject3D();
    memset(out->name, 0, sizeof(out->name));
    out->Allocate(nv, faceCount);
    std::vector<int> inverse((size_t)nv);
    for (int k = 0; k < nv; k++) {
        out->vertices[k] = vertices[keys[(size_t)k].second];
        inverse[(size_t)keys[(size_t)k].second] = k;
    }
    for (int f = 0; f < faceCount; f++) {
        out->faces[f] = faces[f];
        for (int k = 0; k < 3; k++) out->faces[f].index[k] = inverse[(size_t)faces[f].index[k]];
    }
    out->LinkFaceVertices();
    out->ComputeNormals(-1);
    return out;
}

namespace {

// Weights that express x in terms of the corners p[0..2], from the inverse of the matrix of the
// corner positions. When the face's plane passes (nearly) through the origin that matrix is
// singular; the barycentric coordinates of x in the face's plane serve instead. False when the
// face itself is degenerate.
bool CornerWeights(const Vector3 p[3], Vector3 x, float w[3])
{
    Matrix4x4 c;
    for (int r = 0; r < 3; r++) {
        const float row[3] = {p[r].x, p[r].y, p[r].z};
        for (int k = 0; k < 3; k++) c.m[r][k] = row[k];
    }
    const double det = (double)p[0].Dot(p[1].Cross(p[2]));
    const double scale = (double)p[0].Length() * (double)p[1].Length() * (double)p[2].Length();
    if (std::fabs(det) > 1e-4 * scale) {
        Matrix4x4 t;
        t.SetTranspose(c);
        Matrix4x4 m;
        m.SetNormalMatrix(t);
        for (int k = 0; k < 3; k++) w[k] = x.x * m.m[0][k] + x.y * m.m[1][k] + x.z * m.m[2][k];
        return true;
    }
    const Vector3 e0 = p[1] - p[0], e1 = p[2] - p[0], v = x - p[0];
    const double d00 = e0.Dot(e0), d01 = e0.Dot(e1), d11 = e1.Dot(e1), d20 = v.Dot(e0), d21 = v.Dot(e1);
    const double denom = d00 * d11 - d01 * d01;
    if (!(std::fabs(denom) > 0.0)) return false;
    w[1] = (float)((d11 * d20 - d01 * d21) / denom);
    w[2] = (float)((d00 * d21 - d01 * d20) / denom);
    w[0] = 1.0f - w[1] - w[2];
    return true;
}

// The corner of n opposite its edge shared with a, or -1 (the last of the three tests decides).
int OppositeCorner(const CObject3D& o, const EdgeIndex& index, int n, int a)
{
    int across[3];
    index.Across(o, n, across);
    int corner = -1;
    if (across[0] == a) corner = 2;
    if (across[1] == a) corner = 0;
    if (across[2] == a) corner = 1;
    return corner;
}

// Does the texture mapping of face a, extended over neighbour n, meet n's far corner?
bool MappingContinues(const CObject3D& o, const EdgeIndex& index, int a, int n)
{
    const int corner = OppositeCorner(o, index, n, a);
    if (corner < 0) return false;
    const Face3D& fa = o.faces[a];
    const Vector3 p[3] = {o.vertices[fa.index[0]].position, o.vertices[fa.index[1]].position,
                          o.vertices[fa.index[2]].position};
    const Vertex3D& far = o.vertices[o.faces[n].index[corner]];
    float w[3];
    if (!CornerWeights(p, far.position, w)) return false;
    const float sum = w[0] + w[1] + w[2];
    float predicted[2];
    for (int k = 0; k < 2; k++) {
        float acc = 0.0f;
        for (int c = 0; c < 3; c++) acc += w[c] * o.vertices[fa.index[c]].uv0[k];
        predicted[k] = acc / sum;
    }
    const float du = predicted[0] - far.uv0[0], dv = predicted[1] - far.uv0[1];
    return (float)std::sqrt((double)(du * du + dv * dv)) < 0.01f;
}

// Grows region t from face start: faces in the reference face's plane (or degenerate) whose
// mapping continues from the face that reached them. Visits faces in the order of the recursive
// form (neighbours across edges 0-1, 1-2, then 2-0, each region part fully before the next)
// with an explicit stack. region mirrors the face tags as whole integers.
void GrowUVRegion(CObject3D& o, const EdgeIndex& index, int start, int reference, int t, std::vector<int>& region)
{
    const Vector3 nr = o.faces[reference].normal;
    std::vector<int> stack{start};
    while (!stack.empty()) {
        const int a = stack.back();
        stack.pop_back();
        if (region[(size_t)a] != 0) continue;
        const Vector3 na = o.faces[a].normal;
        if (!(na.Dot(nr) > 0.99999f) && !(na.Length() < 0.1f)) continue;
        region[(size_t)a] = t;
        o.faces[a].tag = (int16_t)t;
        int across[3];
        index.Across(o, a, across);
        for (int k = 2; k >= 0; k--)
            if (across[k] >= 0 && MappingContinues(o, index, a, across[k])) stack.push_back(across[k]);
    }
}

} // namespace

void CObject3D::TagUVRegion(int face, int referenceFace, int16_t regionTag)
{
    if (faces[face].tag != 0) return;
    EdgeIndex index;
    index.Build(*this);
    std::vector<int> region((size_t)faceCount);
    for (int f = 0; f < faceCount; f++) region[(size_t)f] = faces[f].tag;
    GrowUVRegion(*this, index, face, referenceFace, regionTag, region);
}

// Regions are numbered from 1 as whole integers (the face tags keep their low 16 bits), and the
// copy's vertex indices are whole integers too, so no count of regions or vertices overflows.
CObject3D* CObject3D::CreateCopySplitByUVRegions()
{
    const int nf = std::max(faceCount, 0), nv = std::max(vertexCount, 0);
    for (int f = 0; f < nf; f++) faces[f].tag = 0;
    EdgeIndex index;
    index.Build(*this);
    // Regions are numbered in ints beside the 16-bit tag, which repeats its values past 32,767
    // regions (and reaches 0, "untagged", at 65,536): the copy would mix those regions or never
    // finish. Result indices likewise go through an int table, not the 16-bit useMark, which
    // turns indices past 32,767 negative.
    std::vector<int> region((size_t)nf, 0);
    int regions = 0;
    for (int f = 0; f < nf; f++) {
        if (region[(size_t)f] != 0) continue;
        regions++;
        GrowUVRegion(*this, index, f, f, regions, region);
        region[(size_t)f] = regions;
        faces[f].tag = (int16_t)regions;
    }
    // Faces by region, in face order within each.
    std::vector<std::vector<int>> members((size_t)regions + 1);
    for (int f = 0; f < nf; f++) members[(size_t)region[(size_t)f]].push_back(f);
    std::vector<int> stamp((size_t)nv, 0), newIndex((size_t)nv, -1);
    std::vector<std::vector<int>> used((size_t)regions + 1);
    long long total = 0;
    for (int j = 1; j <= regions; j++) {
        for (const int f : members[(size_t)j])
            for (int k = 0; k < 3; k++) {
                const int v = faces[f].index[k];
                if (stamp[(size_t)v] == j) continue;
                stamp[(size_t)v] = j;
                used[(size_t)j].push_back(v);
            }
        std::sort(used[(size_t)j].begin(), used[(size_t)j].end());
        total += (long long)used[(size_t)j].size();
    }
    CObject3D* out = new CObject3D();
    memset(out->name, 0, sizeof(out->name));
    out->Allocate((int)total, nf);
    for (int v = 0; v < nv; v++) vertices[v].mark = 0;
    int wv = 0, wf = 0;
    for (int j = 1; j <= regions; j++) {
        for (const int v : used[(size_t)j]) {
            out->vertices[wv] = vertices[v];
            newIndex[(size_t)v] = wv;
            vertices[v].useMark = (int16_t)wv;
            wv++;
        }
        for (const int f : members[(size_t)j]) {
            Face3D& t = out->faces[wf++];
            t = faces[f];
            for (int k = 0; k < 3; k++) t.index[k] = newIndex[(size_t)faces[f].index[k]];
        }
    }
    out->LinkFaceVertices();
    out->ComputeNormals(-1);
    const uint8_t flag = out->userFlag;
    out->CopySettingsFrom(*this);
    out->userFlag = flag;
    return out;
}
