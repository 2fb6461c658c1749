/*
 * Flattens every face's directed edges into one array sorted by edge, with a hash map giving each
 * edge its slice. Lookups read that snapshot, so Build must run first, and again once face indices
 * change.
 */
#include "mesh/edge_index.h"

#include <algorithm>
#include <utility>

void EdgeIndex::Build(const CObject3D& o)
{
    std::vector<std::pair<uint64_t, int>> keyed;
    keyed.reserve((size_t)std::max(o.faceCount, 0) * 3);
    for (int f = 0; f < o.faceCount; f++) {
        const Face3D& face = o.faces[f];
        for (int k = 0; k < 3; k++) keyed.push_back({Key(face.index[k], face.index[(k + 1) % 3]), f});
    }
    // Pairs order by key, then face, so equal edges become adjacent and FirstOther meets faces in
    // ascending order.
    std::sort(keyed.begin(), keyed.end());
    faces_.resize(keyed.size());
    edges_.clear();
    edges_.reserve(keyed.size());
    size_t start = 0;
    for (size_t n = 0; n < keyed.size(); n++) {
        faces_[n] = keyed[n].second;
        // A run ends here: keys A, A, B give ranges [0, 2) and [2, 3).
        if (n + 1 == keyed.size() || keyed[n + 1].first != keyed[n].first) {
            edges_[keyed[n].first] = Range{(int)start, (int)n + 1};
            start = n + 1;
        }
    }
}

int EdgeIndex::FirstOther(int a, int b, int face) const
{
    const auto it = edges_.find(Key(a, b));
    if (it == edges_.end()) return -1;
    for (int i = it->second.begin; i < it->second.end; i++)
        if (faces_[(size_t)i] != face) return faces_[(size_t)i];
    return -1;
}

void EdgeIndex::Across(const CObject3D& o, int face, int out[3]) const
{
    const Face3D& f = o.faces[face];
    // Corners go in reversed, since a consistently wound neighbour runs the shared edge backwards:
    // edge 0-1 is sought as 1 -> 0.
    for (int k = 0; k < 3; k++) out[k] = FirstOther(f.index[(k + 1) % 3], f.index[k], face);
}
