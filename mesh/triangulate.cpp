#include "mesh/triangulate.h"

#include "mesh/object3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Side tests use 1e-5; lengths, segment parameters and coincident points 0.001.
static constexpr float SIDE_EPS = 1e-5f;
static constexpr float LENGTH_EPS = 0.001f;

namespace {

// A loop held as arrays while it is worked on: the vertex indices and their positions.
struct Ring {
    std::vector<int> idx;
    std::vector<Vector3> pos;

    int Count() const { return (int)idx.size(); }
    void Load(CIntList& loop, const Vertex3D* vertices)
    {
        idx.clear();
        pos.clear();
        for (CIntList::Node* n = loop.first; n; n = n->next) {
            idx.push_back(n->value);
            pos.push_back(vertices[n->value].position);
        }
    }
    void Store(CIntList& loop) const
    {
        loop.Clear();
        for (const int i : idx) loop.Append(i);
    }
    void Erase(int i)
    {
        idx.erase(idx.begin() + i);
        pos.erase(pos.begin() + i);
    }
};

struct Output {
    Vertex3D* vertices;
    ClipTriangle* triangles;
    int* vertexCount;
    int* triangleCount;
    int vertexCapacity;
    int triangleCapacity;
    int material;
    int attribute;
    uint8_t drawFlags;
    int16_t tag;
    bool full;

    // Writes one triangle at the counter; false (once reported) when the array is full.
    void Triangle(int a, int b, int c)
    {
        if (*triangleCount >= triangleCapacity) {
            if (!full) std::fprintf(stderr, "triangulation: output triangle array full (%d)\n", triangleCapacity);
            full = true;
            return;
        }
        ClipTriangle& t = triangles[(*triangleCount)++];
        t.index[0] = a;
        t.index[1] = b;
        t.index[2] = c;
        t.material = material;
        t.attribute = attribute;
        t.drawFlags = drawFlags;
        t.state = tag;
    }
};

Vector3 Normalised(Vector3 v)
{
    return v / v.Length();
}

bool HasBeyond(const Ring& r, Vector3 m, float offset, int e0, int e1)
{
    const int n = r.Count();
    for (int k = 0; k < n; ++k) {
        if (m.Dot(r.pos[k]) + offset > SIDE_EPS && r.idx[k] != e0 && r.idx[k] != e1) return true;
    }
    return false;
}

enum CrossingTest {
    CROSS_PROPER,  // only a proper crossing blocks (ear diagonals)
    CROSS_STRICT,  // touching or running along the segment blocks (first bridge pass)
    CROSS_THROUGH, // a crossing or a touch inside the segment blocks, also through an edge's end
};

// Whether the segment from pa to pb is blocked by an edge of the ring that does not end at a
// or b.
bool SegmentBlocked(const Ring& r, Vector3 n, int a, int b, Vector3 pa, Vector3 pb, CrossingTest test)
{
    const bool strict = test == CROSS_STRICT;
    const Vector3 d = pb - pa;
    const Vector3 m = Normalised(n.Cross(d));
    const float sb = m.Dot(pb);
    const Vector3 dh = Normalised(d);
    const int count = r.Count();
    for (int i = 0; i < count; ++i) {
        const int j = i + 1 == count ? 0 : i + 1;
        const Vector3 p0 = r.pos[i];
        const Vector3 p1 = r.pos[j];
        const float s0 = m.Dot(p0) - sb;
        const float s1 = m.Dot(p1) - sb;
        if (test == CROSS_PROPER && !(s0 * s1 < 0.0f)) continue;
        if (test == CROSS_THROUGH && (s0 * s1 > 0.0f || (s0 == 0.0f && s1 == 0.0f))) continue;
        const int e0 = r.idx[i];
        const int e1 = r.idx[j];
        if (e0 == a || e0 == b || e1 == a || e1 == b) continue;
        const Vector3 e = p1 - p0;
        const float le = e.Length();
        if (le <= LENGTH_EPS) continue;
        if (strict) {
            const Vector3 eh = e / le;
            if (std::fabs(dh.Dot(eh)) >= 0.999f) {
                // Parallel: blocks when the edge lies on the segment's line.
                const float q0 = dh.Dot(p0 - pb);
                const float q1 = dh.Dot(p1 - pb);
                const float t = q0 / (q0 - q1);
                if ((p0 + e * t - pb).Length() < LENGTH_EPS) return true;
                continue;
            }
            const float t = s0 / (s0 - s1);
            if (!(t >= -SIDE_EPS && t <= 1.0f + SIDE_EPS)) continue;
            const Vector3 w = Normalised(n.Cross(e));
            const float ra = w.Dot(pa) - w.Dot(p1);
            const float rb = w.Dot(pb) - w.Dot(p1);
            const float u = ra / (ra - rb);
            if (u >= -SIDE_EPS && u <= 1.0f + SIDE_EPS) return true;
        } else if (test == CROSS_THROUGH) {
            // The edge meets the line of the segment (possibly at its own end): it blocks when
            // the meeting point lies inside the segment, away from both bridge ends.
            const Vector3 w = Normalised(n.Cross(e));
            const float ra = w.Dot(pa) - w.Dot(p1);
            const float rb = w.Dot(pb) - w.Dot(p1);
            const float u = ra / (ra - rb);
            if (u >= LENGTH_EPS && u <= 1.0f - LENGTH_EPS) return true;
        } else {
            const float t = s0 / (s0 - s1);
            if (t < LENGTH_EPS || t > 1.0f - LENGTH_EPS) continue;
            const Vector3 w = Normalised(n.Cross(e));
            const float ra = w.Dot(pa) - w.Dot(p1);
            const float rb = w.Dot(pb) - w.Dot(p1);
            if (!(ra * rb < 0.0f)) continue;
            const float u = ra / (ra - rb);
            if (u >= LENGTH_EPS && u <= 1.0f - LENGTH_EPS) return true;
        }
    }
    return false;
}

bool VertexInTriangle(const Ring& r, Vector3 n, int a, int b, int c, Vector3 pa, Vector3 pb, Vector3 pc)
{
    if (a == b || b == c || a == c) return false;
    if ((pb - pa).Length() <= LENGTH_EPS || (pc - pb).Length() <= LENGTH_EPS || (pa - pc).Length() <= LENGTH_EPS)
        return false;
    const Vector3 mab = Normalised(n.Cross(pb - pa));
    const Vector3 mbc = Normalised(n.Cross(pc - pb));
    const Vector3 mca = Normalised(n.Cross(pa - pc));
    const float oab = -mab.Dot(pa);
    const float obc = -mbc.Dot(pb);
    const float oca = -mca.Dot(pc);
    const int count = r.Count();
    for (int k = 0; k < count; ++k) {
        const Vector3 p = r.pos[k];
        if (mab.Dot(p) + oab > 0.0f || mbc.Dot(p) + obc > 0.0f || mca.Dot(p) + oca > 0.0f) continue;
        const int v = r.idx[k];
        if (v == a || v == b || v == c) continue;
        if ((p - pa).Length() < LENGTH_EPS || (p - pb).Length() < LENGTH_EPS || (p - pc).Length() < LENGTH_EPS)
            continue;
        return true;
    }
    return false;
}

// Entries of the closed ring (first, ..., last, first) closer than 0.001 to p.
int CountCoincident(const Ring& r, Vector3 p)
{
    int n = 0;
    for (const Vector3& q : r.pos)
        if ((q - p).Length() < LENGTH_EPS) ++n;
    if (!r.pos.empty() && (r.pos[0] - p).Length() < LENGTH_EPS) ++n;
    return n;
}

float CornerCosine(Vector3 prev, Vector3 cur, Vector3 next)
{
    const Vector3 a = prev - cur;
    const Vector3 b = next - cur;
    return a.Dot(b) / (a.Length() * b.Length());
}

// Twice the signed area of the triangle a, b, c about n, in double precision: negative for a
// corner that turns the loop's way (convex).
double Orient(Vector3 n, Vector3 a, Vector3 b, Vector3 c)
{
    const double ux = (double)b.x - a.x, uy = (double)b.y - a.y, uz = (double)b.z - a.z;
    const double vx = (double)c.x - a.x, vy = (double)c.y - a.y, vz = (double)c.z - a.z;
    return n.x * (uy * vz - uz * vy) + n.y * (uz * vx - ux * vz) + n.z * (ux * vy - uy * vx);
}

// Twice the area enclosed by the ring about n: negative when it turns the outline's way.
double SignedArea(const Ring& r, Vector3 n)
{
    double sum = 0.0;
    const int count = r.Count();
    for (int i = 1; i + 1 < count; ++i) sum += Orient(n, r.pos[0], r.pos[i], r.pos[i + 1]);
    return sum;
}

bool SamePosition(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Ear clipping without tolerances for a ring the tolerant clipper stalled on: an ear is a convex
// corner whose triangle holds no other vertex, on its sides included (vertices at a corner's
// very position, the ends of bridges, do not count). When no such ear is left, a straight corner
// is cut as a flat triangle; when there is none either, the caller's fan takes the rest.
void ClipStalledRing(Ring& r, Vector3 n, const int* remap, Output& out)
{
    while (r.Count() > 3 && !out.full) {
        const int count = r.Count();
        int ear = -1;
        int flat = -1;
        for (int i = 0; i < count && ear < 0; ++i) {
            const int k = i == 0 ? count - 1 : i - 1;
            const int j = i + 1 == count ? 0 : i + 1;
            const Vector3 a = r.pos[k];
            const Vector3 b = r.pos[i];
            const Vector3 c = r.pos[j];
            const double o = Orient(n, a, b, c);
            if (o == 0.0 && flat < 0) flat = i;
            if (o >= 0.0) continue;
            bool blocked = false;
            for (int v = 0; v < count && !blocked; ++v) {
                if (v == k || v == i || v == j) continue;
                const Vector3 p = r.pos[v];
                if (SamePosition(p, a) || SamePosition(p, b) || SamePosition(p, c)) continue;
                blocked = Orient(n, a, b, p) <= 0.0 && Orient(n, b, c, p) <= 0.0 && Orient(n, c, a, p) <= 0.0;
            }
            if (!blocked) ear = i;
        }
        if (ear < 0) ear = flat;
        if (ear < 0) return;
        const int k = ear == 0 ? count - 1 : ear - 1;
        const int j = ear + 1 == count ? 0 : ear + 1;
        out.Triangle(remap[r.idx[k]], remap[r.idx[ear]], remap[r.idx[j]]);
        r.Erase(ear);
    }
}

// Ear clipping, then a fan over what is left. Returns false when a fan triangle turned the
// wrong way or the output was full.
bool ClipRing(Ring& r, Vector3 n, const int* remap, Output& out)
{
    int i = 0;
    int c = r.Count();
    bool failed = false;
    int steps = 0;
    while (c > 1 && steps < 2 * r.Count()) {
        const int count = r.Count();
        const int j = i + 1 == count ? 0 : i + 1;
        const Vector3 pcur = r.pos[i];
        const Vector3 pnxt = r.pos[j];
        const Vector3 m = Normalised(n.Cross(pnxt - pcur));
        const float offset = -m.Dot(pcur);
        if (!failed && !HasBeyond(r, m, offset, r.idx[i], r.idx[j])) {
            --c;
            ++i;
        } else {
            const int k = i == 0 ? count - 1 : i - 1;
            const Vector3 pprv = r.pos[k];
            const int prv = r.idx[k];
            const int cur = r.idx[i];
            const int nxt = r.idx[j];
            const bool accepted = m.Dot(pprv) - m.Dot(pcur) <= 0.0f &&
                                  !SegmentBlocked(r, n, prv, nxt, pprv, pnxt, CROSS_PROPER) &&
                                  !VertexInTriangle(r, n, prv, cur, nxt, pprv, pcur, pnxt);
            if (accepted) {
                out.Triangle(remap[prv], remap[cur], remap[nxt]);
                r.Erase(i);
                c = r.Count();
                failed = false;
                steps = 0;
                i = i == 0 ? r.Count() - 1 : i - 1;
            } else {
                c = count;
                failed = true;
                ++i;
            }
        }
        ++steps;
        if (i >= r.Count()) i = 0;
    }

    // Stalled with corners still turning the wrong way: the tolerant tests found no ear, and a
    // fan would fold over. Finish with exact tests before fanning what is left.
    if (c > 1 && r.Count() > 3) ClipStalledRing(r, n, remap, out);

    bool ok = true;
    const int count = r.Count();
    if (count > 2) {
        const Vector3 p0 = r.pos[0];
        for (int j = 1; j <= count - 2; ++j) {
            out.Triangle(remap[r.idx[0]], remap[r.idx[j]], remap[r.idx[j + 1]]);
            const Vector3 q = (r.pos[j + 1] - p0).Cross(r.pos[j] - p0);
            if (q.Length() > LENGTH_EPS && q.Dot(n) < 0.0f) ok = false;
        }
    }
    return ok && !out.full;
}

bool TriangulateRing(Ring& r, Vector3 n, const Vertex3D* vertices, Output& out)
{
    if (r.Count() < 3) return true;
    // Every input vertex the loop names is copied once, in the order the loop first meets it.
    int largest = 0;
    for (const int v : r.idx) largest = std::max(largest, v);
    std::vector<int> remap(largest + 1, -1);
    for (const int v : r.idx) {
        if (remap[v] >= 0) continue;
        if (*out.vertexCount >= out.vertexCapacity) {
            std::fprintf(stderr, "triangulation: output vertex array full (%d)\n", out.vertexCapacity);
            return false;
        }
        const int o = (*out.vertexCount)++;
        remap[v] = o;
        Vertex3D& dst = out.vertices[o];
        const Vertex3D& src = vertices[v];
        dst.position = src.position;
        dst.transformedPosition = src.transformedPosition;
        dst.normal = src.normal;
        dst.uv0[0] = src.uv0[0];
        dst.uv0[1] = src.uv0[1];
        dst.uv1[0] = src.uv1[0];
        dst.uv1[1] = src.uv1[1];
    }
    return ClipRing(r, n, remap.data(), out);
}

// A pair of an outline position and a hole position, ordered by distance, then scanning order.
struct BridgeCandidate {
    float distance;
    int outer;
    int hole;
};

bool Later(const BridgeCandidate& x, const BridgeCandidate& y)
{
    if (x.distance != y.distance) return x.distance > y.distance;
    if (x.outer != y.outer) return x.outer > y.outer;
    return x.hole > y.hole;
}

// The shortest bridge from the working outline to the hole that no loop blocks, the earlier
// pair in scanning order on equal lengths. The outcome is that of testing every pair in order;
// the pairs are only tried nearest first so that the search stops at the first that passes.
bool FindBridge(const Ring& w, const Ring& h, const std::vector<Ring*>& others, Vector3 n, CrossingTest test,
                int& bestOuter, int& bestHole)
{
    const int wn = w.Count();
    const int hn = h.Count();
    std::vector<char> outerOk(wn);
    for (int i = 0; i < wn; ++i) {
        const Vector3 p = w.pos[i];
        outerOk[i] = CountCoincident(w, p) < 2 && CountCoincident(h, p) < 2 &&
                     CornerCosine(w.pos[(i - 1 + wn) % wn], p, w.pos[(i + 1) % wn]) <= 0.999f;
    }
    std::vector<char> holeOk(hn);
    for (int j = 0; j < hn; ++j) {
        const Vector3 p = h.pos[j];
        holeOk[j] = CountCoincident(w, p) < 2 && CountCoincident(h, p) < 2 &&
                    CornerCosine(h.pos[(j - 1 + hn) % hn], p, h.pos[(j + 1) % hn]) <= 0.999f;
    }
    std::vector<BridgeCandidate> heap;
    for (int i = 0; i < wn; ++i) {
        if (!outerOk[i]) continue;
        for (int j = 0; j < hn; ++j)
            if (holeOk[j]) heap.push_back(BridgeCandidate{(h.pos[j] - w.pos[i]).Length(), i, j});
    }
    std::make_heap(heap.begin(), heap.end(), Later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), Later);
        const BridgeCandidate cand = heap.back();
        heap.pop_back();
        if (!(cand.distance < 10000000.0f)) return false;
        const int a = w.idx[cand.outer];
        const int b = h.idx[cand.hole];
        const Vector3 pa = w.pos[cand.outer];
        const Vector3 pb = h.pos[cand.hole];
        bool blocked = SegmentBlocked(w, n, a, b, pa, pb, test);
        for (size_t k = 0; !blocked && k < others.size(); ++k)
            blocked = SegmentBlocked(*others[k], n, a, b, pa, pb, test);
        if (!blocked) {
            bestOuter = cand.outer;
            bestHole = cand.hole;
            return true;
        }
    }
    return false;
}

// The bridged loop: ..., a, hole[h], ..., hole[last], hole[0], ..., hole[h], a, ...
void Splice(Ring& w, const Ring& h, int at, int from)
{
    Ring joined;
    const int wn = w.Count();
    const int hn = h.Count();
    joined.idx.reserve(wn + hn + 2);
    joined.pos.reserve(wn + hn + 2);
    auto push = [&joined](int v, Vector3 p) {
        joined.idx.push_back(v);
        joined.pos.push_back(p);
    };
    for (int i = 0; i <= at; ++i) push(w.idx[i], w.pos[i]);
    for (int j = from; j < hn; ++j) push(h.idx[j], h.pos[j]);
    for (int j = 0; j <= from; ++j) push(h.idx[j], h.pos[j]);
    push(w.idx[at], w.pos[at]);
    for (int i = at + 1; i < wn; ++i) push(w.idx[i], w.pos[i]);
    w.idx.swap(joined.idx);
    w.pos.swap(joined.pos);
}

// Whether some two vertices of the ring lie further apart than the limit in some axis
// direction: a hole smaller than that in every direction is a speck and is dropped.
bool ExtentAbove(const Ring& r, float limit)
{
    if (r.pos.empty()) return false;
    Vector3 lo = r.pos[0];
    Vector3 hi = r.pos[0];
    for (const Vector3& p : r.pos) {
        lo = Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return (hi - lo).Length() > limit;
}

} // namespace

bool TriangulatePolygon(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                        int* vertexCount, int* triangleCount, int material, int attribute, uint8_t drawFlags,
                        int16_t tag, Vertex3D* vertices, CIntList& loop, int vertexCapacity, int triangleCapacity)
{
    if (loop.count < 3) return true;
    Output out{outVertices, outTriangles, vertexCount, triangleCount, vertexCapacity, triangleCapacity,
               material,    attribute,    drawFlags,   tag,           false};
    Ring r;
    r.Load(loop, vertices);
    const bool ok = TriangulateRing(r, Vector3{nx, ny, nz}, vertices, out);
    r.Store(loop);
    return ok;
}

bool TriangulatePolygon(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                        int* vertexCount, int* triangleCount, int material, int attribute, int, uint8_t drawFlags,
                        int16_t tag, Vertex3D* vertices, CIntList& loop)
{
    return TriangulatePolygon(nx, ny, nz, outVertices, outTriangles, vertexCount, triangleCount, material,
                              attribute, drawFlags, tag, vertices, loop);
}

bool TriangulatePolygon(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                        int* vertexCount, int* triangleCount, int material, int attribute, int, uint8_t drawFlags,
                        Vertex3D* vertices, CIntList& loop)
{
    return TriangulatePolygon(nx, ny, nz, outVertices, outTriangles, vertexCount, triangleCount, material,
                              attribute, drawFlags, 0, vertices, loop);
}

bool TriangulatePolygonsWithHoles(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                                  int* vertexCount, int* triangleCount, int material, int attribute,
                                  uint8_t drawFlags, int16_t tag, Vertex3D* vertices, CPolygonList& polygons,
                                  int vertexCapacity, int triangleCapacity)
{
    const Vector3 n{nx, ny, nz};
    Output out{outVertices, outTriangles, vertexCount, triangleCount, vertexCapacity, triangleCapacity,
               material,    attribute,    drawFlags,   tag,           false};
    if (polygons.count == 0) return true;
    if (polygons.count == 1) {
        Ring r;
        r.Load(polygons.first->value.loop, vertices);
        const bool ok = TriangulateRing(r, n, vertices, out);
        polygons.Clear();
        return ok;
    }

    // The polygons are worked on as arrays, in list order; the list is emptied at the end.
    std::vector<Ring> rings(polygons.count);
    int k = 0;
    for (CPolygonList::Node* p = polygons.first; p; p = p->next) rings[k++].Load(p->value.loop, vertices);
    polygons.Clear();

    // The outline holds the longest edge, the first polygon winning ties. Only polygons that turn
    // the outline's way compete: a hole with a long edge must not become the outline. When none
    // turns that way, all compete.
    std::vector<char> turnsRight(rings.size());
    bool anyTurnsRight = false;
    for (size_t p = 0; p < rings.size(); ++p) {
        turnsRight[p] = SignedArea(rings[p], n) < 0.0;
        anyTurnsRight = anyTurnsRight || turnsRight[p];
    }
    int outline = -1;
    float longest = 0.0f;
    for (int p = 0; p < (int)rings.size(); ++p) {
        if (anyTurnsRight && !turnsRight[p]) continue;
        const Ring& r = rings[p];
        const int c = r.Count();
        for (int i = 0; i < c; ++i) {
            const float len = (r.pos[(i + 1) % c] - r.pos[i]).Length();
            if (len > longest) {
                longest = len;
                outline = p;
            }
        }
    }
    // No polygon has an edge of any length: nothing to triangulate.
    if (outline < 0) return true;

    Ring w = std::move(rings[outline]);
    std::vector<Ring*> left;
    for (int p = 0; p < (int)rings.size(); ++p)
        if (p != outline) left.push_back(&rings[p]);

    // Sweeps over the holes still unbridged; a hole that no bridge reaches yet may become
    // reachable once others have joined the outline.
    int sweeps = 0;
    while (!left.empty() && sweeps < 2 * (int)left.size()) {
        ++sweeps;
        for (size_t hi = 0; hi < left.size();) {
            Ring& h = *left[hi];
            if (!ExtentAbove(h, 0.01f)) {
                left.erase(left.begin() + hi);
                continue;
            }
            int bestOuter = -1;
            int bestHole = -1;
            bool found = false;
            for (int pass = 0; pass < 2 && !found; ++pass)
                found = FindBridge(w, h, left, n, pass == 0 ? CROSS_STRICT : CROSS_THROUGH, bestOuter, bestHole);
            if (found) {
                Splice(w, h, bestOuter, bestHole);
                left.erase(left.begin() + hi);
                sweeps = 0;
            } else {
                ++hi;
            }
        }
    }
    // Holes never bridged leave no triangles.
    return TriangulateRing(w, n, vertices, out);
}

bool TriangulatePolygonsWithHoles(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                                  int* vertexCount, int* triangleCount, int material, int attribute,
                                  uint8_t drawFlags, Vertex3D* vertices, CPolygonList& polygons)
{
    return TriangulatePolygonsWithHoles(nx, ny, nz, outVertices, outTriangles, vertexCount, triangleCount, material,
                                        attribute, drawFlags, 0, vertices, polygons);
}

bool TriangulatePolygonsWithHoles(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                                  int* vertexCount, int* triangleCount, int material, int attribute, int,
                                  uint8_t drawFlags, int16_t tag, Vertex3D* vertices, CPolygonList& polygons)
{
    return TriangulatePolygonsWithHoles(nx, ny, nz, outVertices, outTriangles, vertexCount, triangleCount, material,
                                        attribute, drawFlags, tag, vertices, polygons);
}

void TriangulatePolygonIndices(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, ClipTriangle* out,
                               int, int* triangleCount, int triangleCapacity)
{
    const Vector3 n{nx, ny, nz};
    Ring r;
    r.Load(loop, vertices);
    auto write = [&](int a, int b, int c) {
        if (*triangleCount >= triangleCapacity) return false;
        ClipTriangle& t = out[(*triangleCount)++];
        t.index[0] = a;
        t.index[1] = b;
        t.index[2] = c;
        return true;
    };
    // The clipping runs until it stalls (a full round of positions twice without an ear), not
    // for a fixed number of steps, so a long loop is not left to the fan half-clipped.
    int i = 0;
    int c = r.Count();
    bool failed = false;
    int steps = 0;
    bool room = true;
    while (room && c > 0 && r.Count() >= 3 && steps < 2 * r.Count()) {
        const int count = r.Count();
        const int j = i + 1 == count ? 0 : i + 1;
        const Vector3 pcur = r.pos[i];
        const Vector3 pnxt = r.pos[j];
        Vector3 e = pnxt - pcur;
        const float le = e.Length();
        if (le > 0.0f) e = e / le;
        Vector3 m = n.Cross(e);
        const float lm = m.Length();
        if (lm > 0.0f) m = m / lm;
        const float offset = -m.Dot(pcur);
        if (!failed && !HasBeyond(r, m, offset, r.idx[i], r.idx[j])) {
            --c;
            ++i;
        } else {
            const int k = i == 0 ? count - 1 : i - 1;
            const Vector3 pprv = r.pos[k];
            if (m.Dot(pprv) - m.Dot(pcur) <= 0.0f && !SegmentBlocked(r, n, r.idx[k], r.idx[j], pprv, pnxt, CROSS_PROPER)) {
                room = write(r.idx[k], r.idx[i], r.idx[j]);
                r.Erase(i);
                c = r.Count();
                failed = false;
                steps = 0;
                i = i == 0 ? r.Count() - 1 : i - 1;
            } else {
                c = count;
                failed = true;
                ++i;
            }
        }
        ++steps;
        if (i >= r.Count()) i = 0;
    }
    for (int j = 1; room && j + 1 < r.Count(); ++j) room = write(r.idx[0], r.idx[j], r.idx[j + 1]);
    if (!room) std::fprintf(stderr, "triangulation: output triangle array full (%d)\n", triangleCapacity);
    r.Store(loop);
}

// Public forms of the loop tests, over a CIntList.
bool HasVertexBeyondEdge(Vertex3D* vertices, CIntList& loop, float a, float b, float c, float d, int e0, int e1)
{
    for (CIntList::Node* n = loop.first; n; n = n->next) {
        if (n->value == e0 || n->value == e1) continue;
        const Vector3 p = vertices[n->value].position;
        if (a * p.x + b * p.y + c * p.z + d > SIDE_EPS) return true;
    }
    return false;
}

bool SegmentCrossesLoop(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, int a, int b, bool strict)
{
    Ring r;
    r.Load(loop, vertices);
    return SegmentBlocked(r, Vector3{nx, ny, nz}, a, b, vertices[a].position, vertices[b].position,
                          strict ? CROSS_STRICT : CROSS_PROPER);
}

bool LoopVertexInTriangle(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, int a, int b, int c)
{
    Ring r;
    r.Load(loop, vertices);
    return VertexInTriangle(r, Vector3{nx, ny, nz}, a, b, c, vertices[a].position, vertices[b].position,
                            vertices[c].position);
}

int CountCoincidentVertices(CIntList& loop, Vertex3D* vertices, int v)
{
    Ring r;
    r.Load(loop, vertices);
    return CountCoincident(r, vertices[v].position);
}

bool IsPoorBridgeEnd(Vertex3D* vertices, CIntList& loop, int v, int previous, int next)
{
    return CountCoincidentVertices(loop, vertices, v) >= 2 ||
           CornerCosine(vertices[previous].position, vertices[v].position, vertices[next].position) > 0.999f;
}
