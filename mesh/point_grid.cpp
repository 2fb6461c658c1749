#include "mesh/point_grid.h"

#include <algorithm>
#include <cmath>

// Cell coordinates are clamped far beyond any real mesh so that the conversion stays defined;
// points clamped together merely share a cell.
bool PointGrid::CellOf(Vector3 p, int64_t out[3]) const
{
    const float v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++) {
        if (!std::isfinite(v[k])) return false;
        double c = std::floor((double)v[k] * (double)inverseCell_);
        c = std::clamp(c, -4.0e18, 4.0e18);
        out[k] = (int64_t)c;
    }
    return true;
}

uint64_t PointGrid::Key(int64_t x, int64_t y, int64_t z)
{
    uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t)y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= (uint64_t)z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

// The cell of key, added (with no points yet) when new; the table doubles before it is half full.
int PointGrid::FindOrAdd(uint64_t key)
{
    if (2 * (cells_.size() + 1) > slots_.size()) {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{0, -1});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.cell < 0) continue;
            size_t i = (size_t)(s.key >> 7) & mask_;
            while (slots_[i].cell >= 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    size_t i = (size_t)(key >> 7) & mask_;
    while (slots_[i].cell >= 0 && slots_[i].key != key) i = (i + 1) & mask_;
    if (slots_[i].cell < 0) {
        slots_[i] = Slot{key, (int)cells_.size()};
        cells_.push_back(Range{0, 0});
    }
    return slots_[i].cell;
}

// Two passes without a sort: the first gives every point its cell and counts the cells' points,
// the second lists them, in input order, cell by cell.
void PointGrid::Build(const Vector3* points, const int* indices, int count, float cellSize)
{
    inverseCell_ = 1.0f / cellSize;
    const size_t n = count > 0 ? (size_t)count : 0;
    slots_.assign(64, Slot{0, -1});
    mask_ = slots_.size() - 1;
    cells_.clear();
    std::vector<int> cellOf(n, -1);
    for (size_t k = 0; k < n; k++) {
        int64_t c[3];
        if (!CellOf(points[k], c)) continue;
        const int cell = FindOrAdd(Key(c[0], c[1], c[2]));
        cells_[(size_t)cell].end++; // a count until the offsets are laid out
        cellOf[k] = cell;
    }
    int offset = 0;
    for (Range& cell : cells_) {
        const int size = cell.end;
        cell = Range{offset, offset};
        offset += size;
    }
    sorted_.assign((size_t)offset, 0);
    for (size_t k = 0; k < n; k++) {
        if (cellOf[k] < 0) continue;
        sorted_[(size_t)cells_[(size_t)cellOf[k]].end++] = indices != nullptr ? indices[k] : (int)k;
    }
}

// Cells of eight times the distance: a query then touches one or two cells a side, and a cell
// holds only points near each other however the whole set is spread (a size drawn from the set's
// box put most points into one cell once a few lay far away). Cells stay wide enough, against
// the largest coordinate, for every cell coordinate to fit its integer unclamped.
float PointGrid::SuggestCellSize(const Vector3* points, int count, float distance)
{
    double largest = 0;
    for (int n = 0; n < count; n++) {
        const double v[3] = {points[n].x, points[n].y, points[n].z};
        for (double c : v)
            if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
    }
    const double cell = std::max({8.0 * (double)distance, largest * 0x1p-40, 1e-30});
    return (float)cell;
}
