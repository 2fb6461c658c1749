/*
 * Splits a mesh into connected regions of nearly coplanar faces, fits a rectangle to each and
 * writes the vertices' places in it to uv1. BuildPlanarRegionFrames drives the work: tags are
 * cleared and normals computed first, because the flood fill reads both, then each region is
 * fitted and mapped. Region numbers start at 1, so region r has its faces at regions[r - 1] and
 * its frame at frames[r]. The caller owns the returned array and releases it with the same mode.
 */
#include "mesh/planar_frames.h"

#include "foundation/memory_streams.h"
#include "foundation/vector3.h"
#include "mesh/edge_index.h"
#include "mesh/edge_list.h"

#include <algorithm>
#include <cmath>


void FreeRegionFrames(void* frames, int mode)
{
    // The pointer carries no type, and the two element types differ in size, so mode must match
    // the allocation.
    if (mode == 0) delete[] (RegionFrame*)frames;
    else delete[] (RegionFrameUV*)frames;
}

// The fill of FloodTagByNormal (faces reached across common edges whose normal agrees with the
// start face's above 0.999, or is degenerate), with the regions counted in ints: the 16-bit tag
// repeats its values past 32,767 regions and reaches 0, "untagged", at 65,536, so numbering
// by the tag alone would stop there and leave the remaining faces without coordinates. The tag
// still receives the number as its 16 bits hold it, passing over 0.
std::vector<std::vector<int>> TagPlanarRegions(CObject3D& o)
{
    const int F = std::max(o.faceCount, 0);
    std::vector<int> regionOf((size_t)F, 0);
    for (int f = 0; f < F; f++)
        if (o.faces[f].tag != 0) regionOf[(size_t)f] = -1;
    EdgeIndex index;
    index.Build(o);
    std::vector<std::vector<int>> regions;
    std::vector<int> stack;
    for (int s = 0; s < F; s++) {
        if (regionOf[(size_t)s] != 0) continue;
        const int r = (int)regions.size() + 1;
        // Region 65535 gets 65535, stored as -1 in 16 bits, and region 65536 starts again at 1.
        const int16_t value = (int16_t)((r - 1) % 65535 + 1);
        regions.emplace_back();
        std::vector<int>& members = regions.back();
        const Vector3 seed = o.faces[s].normal;
        const auto accept = [&seed](const Face3D& f) {
            const Vector3 n = f.normal;
            // Comparing with the start face, not the neighbour, stops a gentle curve from drifting
            // into one region; for unit normals 0.999 allows about 2.5 degrees. Degenerate faces
            // let the fill pass through.
            return seed.Dot(n) > 0.999f || n.Length() < 0.1f;
        };
        stack.assign(1, s);
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            // A face can be on the stack several times, so it is tested when popped. One refused
            // for its normal stays free for a later region.
            if (regionOf[(size_t)f] != 0 || !accept(o.faces[f])) continue;
            regionOf[(size_t)f] = r;
            members.push_back(f);
            int across[3];
            index.Across(o, f, across);
            for (const int a : across)
                if (a >= 0) stack.push_back(a);
        }
        // The start face belongs to its region even when the fill did not take it.
        if (regionOf[(size_t)s] == 0) {
            // Reached when the start normal fails its own test, for instance at length 0.5.
            // Without this the region would be empty and the face untagged.
            regionOf[(size_t)s] = r;
            members.push_back(s);
        }
        std::sort(members.begin(), members.end());
        for (const int f : members) o.faces[f].tag = value;
    }
    return regions;
}

bool FitRegion(const CObject3D& o, const std::vector<int>& faces, bool bestCorner, FittedRegion& out)
{
    if (faces.empty()) return false;
    Vector3 n = o.faces[faces[0]].normal;
    for (const int f : faces) {
        const Vector3 fn = o.faces[f].normal;
        // The last face with a usable normal decides; the first face's normal is only the
        // fallback.
        if (fn.Length() > 0.5f) n = fn;
    }
    CEdgeList outline(3 * ((int)faces.size() + 1));
    for (const int f : faces)
        for (int k = 0; k < 3; k++) outline.Add(o.faces[f].index[k], o.faces[f].index[(k + 1) % 3]);
    const int count = outline.count;
    if (count <= 2) return false;
    const EdgeItem* e = outline.items;
    const auto pos = [&](int v) { return o.vertices[v].position; };

    int win = -1, winAfter = -1;
    float best = 0.0f;
    for (int i = 0; i < count; i++) {
        const int from = e[i].a, to = e[i].b;
        int succ = -1;
        for (int j = 0; j < count; j++)
            if (j != i && e[j].a == to) {
                succ = j;
                break;
            }
        // An outline that does not close here offers no corner.
        if (succ < 0) continue;
        const int after = e[succ].b;
        const Vector3 pf = pos(from);
        // P lies in the plane, square to the edge. An edge qualifies only if no outline vertex
        // beyond the three exempt ones lies on P's side, which rules out edges whose line cuts
        // through the region.
        const Vector3 P = Normalized(n.Cross(pos(to) - pf));
        bool rejected = false;
        for (int j = 0; j < count && !rejected; j++)
            for (const int v : {e[j].a, e[j].b}) {
                if (v == from || v == to || v == after) continue;
                if (P.Dot(pos(v) - pf) > 1e-5f) {
                    rejected = true;
                    break;
                }
            }
        if (rejected) continue;
        if (!bestCorner) {
            win = i;
            winAfter = after;
            break;
        }
        // Edge length plus the distance from its start to the end of the next edge. In a 2 by 1
        // rectangle a long side scores 2 + 2.24 and a short one 1 + 2.24, so a long side wins; the
        // first wins a tie.
        const float score = (pos(to) - pf).Length() + (pos(after) - pf).Length();
        if (score > best) {
            best = score;
            win = i;
            winAfter = after;
        }
    }
    if (win < 0) return false;

    const Vector3 C = pos(e[win].b);
    const Vector3 U = Normalized(pos(e[win].a) - C);
    const Vector3 V = Normalized(n.Cross(U));
    // Both start at 0 and can only fall, so the corner stays inside. If the outline reaches 2
    // units behind the corner along U, a is -2 and the origin moves back by 2.
    float a = 0.0f, b = 0.0f;
    for (int j = 0; j < count; j++)
        for (const int v : {e[j].a, e[j].b}) {
            a = std::min(a, U.Dot(pos(v) - C));
            b = std::min(b, V.Dot(pos(v) - C));
        }
    const Vector3 O = C + U * a + V * b;
    float kU = 0.0f, kV = 0.0f;
    for (int j = 0; j < count; j++)
        for (const int v : {e[j].a, e[j].b}) {
            kU = std::max(kU, std::fabs(U.Dot(pos(v) - O)));
            kV = std::max(kV, std::fabs(V.Dot(pos(v) - O)));
        }
    out = FittedRegion{O, U, V, n, kU, kV, e[win].a, e[win].b, winAfter};
    return true;
}

void RegionCoordinates(const FittedRegion& r, Vector3 p, float& s, float& t)
{
    const Vector3 d = p - r.origin;
    // Only the part of d along the side counts: 3 units along an extent of 4 gives 0.75.
    s = r.extentU > 0.0f ? r.u.Dot(d) / r.extentU : 0.0f;
    t = r.extentV > 0.0f ? r.v.Dot(d) / r.extentV : 0.0f;
}

void* BuildPlanarRegionFrames(CObject3D& o, int mode, std::vector<char>& framed,
                              std::vector<std::vector<int>>* regionsOut)
{
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
    const std::vector<std::vector<int>> regions = TagPlanarRegions(o);
    const int R = (int)regions.size();
    RegionFrame* frames = nullptr;
    RegionFrameUV* framesUV = nullptr;
    if (mode == 0) frames = new RegionFrame[(size_t)R + 2]();
    else framesUV = new RegionFrameUV[(size_t)R + 2]();
    framed.assign((size_t)R + 2, 0);

    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].mark = 0;
    std::vector<int> marked;
    const float N = (float)g_LightmapCellSize;
    const float inset = 0.5f / N;
    // Maps 0 to 1 onto the span between the centres of the first and last cells: with N = 32 it
    // runs from 0.015625 to 0.984375.
    const float scale = (N - 0.5f) / N - inset;
    for (int r = 1; r <= R; r++) {
        const std::vector<int>& faces = regions[(size_t)(r - 1)];
        FittedRegion fit;
        // A region without a usable outline keeps its zeroed frame and a framed entry of 0, and
        // its vertices are not written for it.
        if (!FitRegion(o, faces, true, fit)) continue;
        framed[(size_t)r] = 1;
        RegionFrame& rf = mode == 0 ? frames[r] : framesUV[r].frame;
        rf.origin = fit.origin;
        rf.uEnd = fit.origin + fit.u * fit.extentU;
        rf.vEnd = fit.origin + fit.v * fit.extentV;
        rf.normal = fit.normal;
        if (mode != 0) {
            const Vertex3D& c = o.vertices[fit.to];
            const Vertex3D& prev = o.vertices[fit.from];
            const Vertex3D& after = o.vertices[fit.after];
            framesUV[r].uvToPrevious = Vector3{prev.uv0[0] - c.uv0[0], prev.uv0[1] - c.uv0[1], 0.0f};
            framesUV[r].uvToAfterNext = Vector3{after.uv0[0] - c.uv0[0], after.uv0[1] - c.uv0[1], 0.0f};
        }
        // Only the previous region's marks are reset, which saves a pass over all vertices. A
        // vertex shared by two regions is thus mapped twice and keeps the later region's uv1.
        for (const int v : marked) o.vertices[v].mark = 0;
        marked.clear();
        for (const int f : faces)
            for (int k = 0; k < 3; k++) {
                Vertex3D& v = *o.faces[f].vertex[k];
                if (v.mark == 1) continue;
                v.mark = 1;
                marked.push_back(o.faces[f].index[k]);
                float s, t;
                RegionCoordinates(fit, v.position, s, t);
                if (mode == 0) {
                    v.uv1[0] = s * scale + inset;
                    v.uv1[1] = t * scale + inset;
                } else {
                    v.uv1[0] = s;
                    v.uv1[1] = t;
                }
            }
    }
    if (regionsOut) *regionsOut = regions;
    return mode == 0 ? (void*)frames : (void*)framesUV;
}

void* CObject3D::BuildPlanarRegionMapping(int mode)
{
    std::vector<char> framed;
    return BuildPlanarRegionFrames(*this, mode, framed);
}

void* CObject3D::BuildPlanarRegionLightmapMapping() { return BuildPlanarRegionMapping(0); }
