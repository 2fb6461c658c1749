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

void PointGrid::Build(const Vector3* points, const int* indices, int count, float cellSize)
{
    inverseCell_ = 1.0f / cellSize;
    sorted_.clear();
    cells_.clear();
    std::vector<std::pair<uint64_t, int>> keyed;
    keyed.reserve(count > 0 ? (size_t)count : 0);
    for (int n = 0; n < count; n++) {
        const int i = indices != nullptr ? indices[n] : n;
        int64_t c[3];
        if (!CellOf(points[n], c)) continue;
        keyed.push_back({Key(c[0], c[1], c[2]), i});
    }
    std::sort(keyed.begin(), keyed.end());
    sorted_.resize(keyed.size());
    cells_.reserve(keyed.size());
    size_t start = 0;
    for (size_t n = 0; n < keyed.size(); n++) {
        sorted_[n] = keyed[n].second;
        if (n + 1 == keyed.size() || keyed[n + 1].first != keyed[n].first) {
            cells_[keyed[n].first] = Range{(int)start, (int)n + 1};
            start = n + 1;
        }
    }
}

float PointGrid::SuggestCellSize(const Vector3* points, int count, float distance)
{
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int n = 0; n < count; n++) {
        const double v[3] = {points[n].x, points[n].y, points[n].z};
        for (int k = 0; k < 3; k++) {
            if (!std::isfinite(v[k])) continue;
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    double diagonal = 0;
    for (int k = 0; k < 3; k++)
        if (hi[k] >= lo[k]) diagonal += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    diagonal = std::sqrt(diagonal);
    const double spread = count > 0 ? diagonal / std::cbrt((double)count) / 4.0 : 0.0;
    const double cell = std::max(8.0 * (double)distance, std::min(spread, 1e30));
    return (float)cell;
}
