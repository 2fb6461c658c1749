#include "mesh/lightmap_atlas.h"

#include "mesh/object3d.h"
#include "mesh/planar_frames.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Only a block's first cell is tested: the atlas places each block at multiples of its own size
// and marks all its cells, so a block whose first cell is free finds the rest free too.
// Positions are kept to those where the whole block lies inside the grid: a 4 x 4 block found at
// column 4 of a 6-wide grid would spill into the next rows' cells (two regions sharing texels,
// coordinates past the page) and, found on the last rows, be marked past the end of the grid.
int FindFreeAtlasCell(const uint8_t* grid, int stepX, int stepY, int side)
{
    if (stepX <= 0 || stepY <= 0) return -1; // a step of 0 would never leave its first position
    for (int row = 0; row + stepY <= side; row += stepY)
        for (int column = 0; column + stepX <= side; column += stepX)
            if (grid[row * side + column] == 0) return (row << 16) + column;
    return -1;
}

void MarkAtlasCells(int column, uint8_t* grid, int row, int size, int stride)
{
    if (size != 1 && size != 2 && size != 4) return;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++) {
            const int r = row + i, c = column + j;
            // Cells outside the grid are not marked: they would be bytes past its end.
            if (r < 0 || c < 0 || r >= stride || c >= stride) continue;
            grid[r * stride + c] = 1;
        }
}

namespace {

// Side of the grid for N cells: floor(sqrt(N)) + 1, made even, in single precision as the mesh
// format has always computed it (N = 0 gives 2).
int GridSide(int N)
{
    if (N <= 0) return 2;
    const float q = 1.0f / (float)N;
    const float s = std::sqrt(q);
    const float t = -1.0f / s;
    int d = (int)(1.0f - t);
    if (d % 2) d++;
    return d;
}

} // namespace

void CObject3D::PackLightmapAtlas()
{
    textureSlot = 1;
    LinkFaceVertices();
    std::vector<char> framed;
    std::vector<std::vector<int>> regions;
    RegionFrameUV* frames = (RegionFrameUV*)BuildPlanarRegionFrames(*this, 1, framed, &regions);
    // Regions are taken from the list, not from the 16-bit tags, which repeat past 32,767.
    const int R = (int)regions.size();

    // Sizes and classes of the regions that have a frame; the others are left out: the record
    // of a region that got no frame is never written, and its size would be whatever the
    // allocation left there.
    std::vector<float> size((size_t)R + 1, 0.0f);
    float sum = 0.0f;
    int sized = 0;
    for (int r = 1; r <= R; r++) {
        if ((size_t)r >= framed.size() || !framed[(size_t)r]) continue;
        const RegionFrame& fr = frames[r].frame;
        size[(size_t)r] = ((fr.uEnd - fr.origin).Length() + (fr.vEnd - fr.origin).Length()) * 0.5f;
        sum += size[(size_t)r];
        sized++;
    }
    const float avg = sized ? sum / (float)sized : 0.0f;
    std::vector<int> block((size_t)R + 1, 0);
    int N = 0;
    for (int r = 1; r <= R; r++) {
        if ((size_t)r >= framed.size() || !framed[(size_t)r]) continue;
        const float s = size[(size_t)r];
        block[(size_t)r] = s > 2.0f * avg ? 4 : s > avg ? 2 : 1;
        N += block[(size_t)r] * block[(size_t)r];
    }

    // Place the blocks in region order; when one finds no room the grid grows and all start over
    // (a position of -1 would otherwise be read as row -1, column 65535).
    int d = GridSide(N);
    std::vector<int> where((size_t)R + 1, -1);
    for (;;) {
        std::vector<uint8_t> grid((size_t)d * (size_t)d, 0);
        bool placed = true;
        for (int r = 1; r <= R && placed; r++) {
            const int s = block[(size_t)r];
            if (s == 0) continue;
            const int at = FindFreeAtlasCell(grid.data(), s, s, d);
            if (at < 0) {
                placed = false;
                break;
            }
            MarkAtlasCells(at & 0xFFFF, grid.data(), at >> 16, s, d);
            where[(size_t)r] = at;
        }
        if (placed) break;
        d += 2;
    }

    const float cell = 1.0f / (float)d;
    for (int v = 0; v < vertexCount; v++) vertices[v].mark = 0;
    std::vector<int> marked;
    for (int r = 1; r <= R; r++) {
        if (where[(size_t)r] < 0) continue;
        const float scale = (float)block[(size_t)r] * cell;
        const float uOffset = (float)(where[(size_t)r] & 0xFFFF) * cell;
        const float vOffset = (float)(where[(size_t)r] >> 16) * cell;
        for (const int v : marked) vertices[v].mark = 0;
        marked.clear();
        for (const int f : regions[(size_t)(r - 1)]) {
            for (int k = 0; k < 3; k++) {
                Vertex3D& v = vertices[faces[f].index[k]];
                if (v.mark == 1) continue;
                v.mark = 1;
                marked.push_back(faces[f].index[k]);
                v.uv0[0] = v.uv1[0] * scale + uOffset;
                v.uv0[1] = v.uv1[1] * scale + vOffset;
            }
        }
    }
    FreeRegionFrames(frames, 1);
    for (int f = 0; f < faceCount; f++) {
        faces[f].tag = 0;
        faces[f].tag2 = 0;
    }
    for (int v = 0; v < vertexCount; v++) {
        vertices[v].mark = 0;
        vertices[v].select = 0;
    }
}
