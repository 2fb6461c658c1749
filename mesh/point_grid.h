#pragma once

// A uniform grid over a set of points, for finding every point within a small distance of a
// query point without a pass over all of them. Each cell lists its points in increasing index
// order. Any two points closer than the cell size lie in the same or in neighbouring cells, so a
// query over the 27 cells around a point sees every candidate within that distance.

#include "foundation/vector3.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class PointGrid {
public:
    // cellSize must be at least the largest distance that queries will ask for. Points that are
    // not finite are left out (they are within no distance of anything).
    void Build(const Vector3* points, const int* indices, int count, float cellSize);

    // Calls visit(index) once for every listed point in the 27 cells around p, cell by cell
    // (and perhaps for a few farther points); the caller tests the distance itself.
    template <typename Visit>
    void ForEachNear(Vector3 p, Visit visit) const
    {
        int64_t c[3];
        if (!CellOf(p, c)) return;
        // Distinct cells may share a key; each key's points are visited once.
        uint64_t seen[27];
        int seenCount = 0;
        for (int64_t dz = -1; dz <= 1; dz++)
            for (int64_t dy = -1; dy <= 1; dy++)
                for (int64_t dx = -1; dx <= 1; dx++) {
                    const uint64_t key = Key(c[0] + dx, c[1] + dy, c[2] + dz);
                    bool repeated = false;
                    for (int s = 0; s < seenCount; s++) repeated |= seen[s] == key;
                    if (repeated) continue;
                    seen[seenCount++] = key;
                    const auto it = cells_.find(key);
                    if (it == cells_.end()) continue;
                    const Range r = it->second;
                    for (int i = r.begin; i < r.end; i++) visit(sorted_[i]);
                }
    }

private:
    struct Range {
        int begin, end;
    };
    bool CellOf(Vector3 p, int64_t out[3]) const;
    static uint64_t Key(int64_t x, int64_t y, int64_t z);

    float inverseCell_ = 1.0f;
    std::vector<int> sorted_;
    std::unordered_map<uint64_t, Range> cells_;
};
