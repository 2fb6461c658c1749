#include "mesh/planar_frames.h"

#include "foundation/memory_streams.h"
#include "foundation/vector3.h"
#include "mesh/edge_list.h"

#include <algorithm>
#include <cmath>

namespace {

// Region numbers live in 16-bit tags and must never come back to 0.
constexpr int MAX_REGIONS = 32767;

} // namespace

void FreeRegionFrames(void* frames, int mode)
{
    if (mode == 0) delete[] (RegionFrame*)frames;
    else delete[] (RegionFrameUV*)frames;
}

std::vector<std::vector<int>> TagPlanarRegions(CObject3D& o)
{
    int r = 1;
    for (int s = 0; s < o.faceCount && r <= MAX_REGIONS; s++) {
        if (o.faces[s].tag != 0) continue;
        o.FloodTagByNormal(s, s, (int16_t)r);
        // The start face is tagged even when the fill did not take it, so the count moves on.
        o.faces[s].tag = (int16_t)r;
        r++;
    }
    std::vector<std::vector<int>> regions((size_t)(r - 1));
    for (int f = 0; f < o.faceCount; f++) {
        const int t = o.faces[f].tag;
        if (t >= 1 && t < r) regions[(size_t)(t - 1)].push_back(f);
    }
    return regions;
}

bool FitRegion(const CObject3D& o, const std::vector<int>& faces, bool bestCorner, FittedRegion& out)
{
    if (faces.empty()) return false;
    Vector3 n = o.faces[faces[0]].normal;
    for (const int f : faces) {
        const Vector3 fn = o.faces[f].normal;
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
    s = r.extentU > 0.0f ? r.u.Dot(d) / r.extentU : 0.0f;
    t = r.extentV > 0.0f ? r.v.Dot(d) / r.extentV : 0.0f;
}

void* BuildPlanarRegionFrames(CObject3D& o, int mode, std::vector<char>& framed)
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
    const float scale = (N - 0.5f) / N - inset;
    for (int r = 1; r <= R; r++) {
        const std::vector<int>& faces = regions[(size_t)(r - 1)];
        FittedRegion fit;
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
    return mode == 0 ? (void*)frames : (void*)framesUV;
}

void* CObject3D::BuildPlanarRegionMapping(int mode)
{
    std::vector<char> framed;
    return BuildPlanarRegionFrames(*this, mode, framed);
}

void* CObject3D::BuildPlanarRegionLightmapMapping() { return BuildPlanarRegionMapping(0); }
