#include "mesh/edge_index.h"

#include <algorithm>

// Edges naming a vertex outside the array are left out: no face is found across them.
void EdgeIndex::Build(const CObject3D& o)
{
    const int nv = std::max(o.vertexCount, 0);
    vertexCount_ = nv;
    start_.assign((size_t)nv + 1, 0);
    auto valid = [nv](int a, int b) { return a >= 0 && a < nv && b >= 0 && b < nv; };
    for (int f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const int a = o.faces[f].index[k], b = o.faces[f].index[(k + 1) % 3];
            if (valid(a, b)) start_[(size_t)a + 1]++;
        }
    for (int v = 0; v < nv; v++) start_[(size_t)v + 1] += start_[(size_t)v];
    edges_.resize((size_t)start_[(size_t)nv]);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const int a = o.faces[f].index[k], b = o.faces[f].index[(k + 1) % 3];
            if (valid(a, b)) edges_[(size_t)fill[(size_t)a]++] = Edge{b, f};
        }
}

int EdgeIndex::FirstOther(int a, int b, int face) const
{
    if (a < 0 || a >= vertexCount_) return -1;
    for (int i = start_[(size_t)a]; i < start_[(size_t)a + 1]; i++) {
        const Edge& e = edges_[(size_t)i];
        if (e.end == b && e.face != face) return e.face;
    }
    return -1;
}

void EdgeIndex::Across(const CObject3D& o, int face, int out[3]) const
{
    const Face3D& f = o.faces[face];
    for (int k = 0; k < 3; k++) out[k] = FirstOther(f.index[(k + 1) % 3], f.index[k], face);
}
