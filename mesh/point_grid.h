#pragma once

// A uniform grid over a set of points, for finding every point within a small distance of a
// query point without a pass over all of them. Each cell lists its points in increasing index
// order. A query looks only at the cells that the box around the query point touches: with cells
// much larger than the distance, that is one cell for nearly every point.

#include "foundation/vector3.h"

#include <cstdint>
#include <vector>

class PointGrid {
public:
    // cellSize must be at least the largest distance that queries will ask for. Points that are
    // not finite are left out (they are within no distance of anything). indices names each
    // point (null: its position in the array); a cell lists its points in the order given.
    void Build(const Vector3* points, const int* indices, int count, float cellSize);

    // Calls visit(index) once for every listed point in the cells that the box of half-size
    // radius around p touches (and perhaps for a few farther points); the caller tests the
    // distance itself. radius must not exceed the cell size.
    template <typename Visit>
    void ForEachNear(Vector3 p, float radius, Visit visit) const
    {
        ForEachNearSlot(p, radius, [&](int slot) { visit(sorted_[(size_t)slot]); });
    }

    // The same walk, naming each point by its slot: slots of one cell are consecutive, so data
    // laid out by slot (see IndexAt) is read in order.
    template <typename Visit>
    void ForEachNearSlot(Vector3 p, float radius, Visit visit) const
    {
        int64_t lo[3], hi[3];
        if (!CellOf(Vector3{p.x - radius, p.y - radius, p.z - radius}, lo)) return;
        if (!CellOf(Vector3{p.x + radius, p.y + radius, p.z + radius}, hi)) return;
        // Distinct cells may share a key; each key's points are visited once.
        uint64_t seen[27];
        int seenCount = 0;
        for (int64_t z = lo[2]; z <= hi[2] && z <= lo[2] + 2; z++)
            for (int64_t y = lo[1]; y <= hi[1] && y <= lo[1] + 2; y++)
                for (int64_t x = lo[0]; x <= hi[0] && x <= lo[0] + 2; x++) {
                    const uint64_t key = Key(x, y, z);
                    bool repeated = false;
                    for (int s = 0; s < seenCount; s++) repeated |= seen[s] == key;
                    if (repeated) continue;
                    seen[seenCount++] = key;
                    const Range* r = Find(key);
                    if (r == nullptr) continue;
                    for (int i = r->begin; i < r->end; i++) visit(i);
                }
    }

    int SlotCount() const { return (int)sorted_.size(); }
    int IndexAt(int slot) const { return sorted_[(size_t)slot]; }

    // A cell size for queries up to distance: eight times the distance, or more where the
    // coordinates are so large that finer cells could not be numbered.
    static float SuggestCellSize(const Vector3* points, int count, float distance);

private:
    struct Range {
        int begin, end;
    };
    bool CellOf(Vector3 p, int64_t out[3]) const;
    static uint64_t Key(int64_t x, int64_t y, int64_t z);
    // The cells sit in an open-addressed table (linear probing, power-of-two size, at most half
    // full), each slot naming its cell's range of points.
    const Range* Find(uint64_t key) const
    {
        for (size_t i = (size_t)(key >> 7) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.cell < 0) return nullptr;
            if (s.key == key) return &cells_[(size_t)s.cell];
        }
    }
    int FindOrAdd(uint64_t key);

    struct Slot {
        uint64_t key;
        int cell; // -1: empty
    };
    float inverseCell_ = 1.0f;
    std::vector<int> sorted_;
    std::vector<Slot> slots_;
    std::vector<Range> cells_;
    size_t mask_ = 0;
};
