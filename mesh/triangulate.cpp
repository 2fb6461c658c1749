#include "mesh/triangulate.h"

#include "mesh/object3d.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Side tests use 1e-5; lengths, segment parameters and coincident points 0.001.
static constexpr float SIDE_EPS = 1e-5f;
static constexpr float LENGTH_EPS = 0.001f;

// Whether v.Length() is at most, or below, 0.001. The squared length settles it without a
// square root unless it lies within a percent of the limit's square.
[[gnu::always_inline]] static inline bool LengthAtMostEps(Vector3 v)
{
    const float s = v.LengthSquared();
    if (s > 1.01e-6f) return false;
    if (s < 0.99e-6f) return true;
    return v.Length() <= LENGTH_EPS;
}
[[gnu::always_inline]] static inline bool LengthBelowEps(Vector3 v)
{
    const float s = v.LengthSquared();
    if (s > 1.01e-6f) return false;
    if (s < 0.99e-6f) return true;
    return v.Length() < LENGTH_EPS;
}

namespace {

// A loop held as arrays while it is worked on: the vertex indices and their positions.
struct Ring {
    std::vector<int> idx;
    std::vector<Vector3> pos;

    int Count() const { return (int)idx.size(); }
    void Load(CIntList& loop, const Vertex3D* vertices)
    {
        idx.resize(loop.count > 0 ? loop.count : 0);
        pos.resize(idx.size());
        size_t k = 0;
        // Loops mostly name their vertices in order, and the vertices are large and seldom in
        // the cache yet: both cache lines that the triangulation reads of the one 48 places on
        // (its position here, the fields it copies later) are asked for early, far enough
        // ahead to cover a trip to memory. (A prefetch never faults, and its address is made as
        // an integer, so it may lie past the array.)
        const uintptr_t base = reinterpret_cast<uintptr_t>(vertices);
        // The ones before that are asked for at once, all together.
        if (loop.first) {
            const uintptr_t from = base + (uintptr_t)loop.first->value * sizeof(Vertex3D);
            const uintptr_t to = from + std::min<size_t>(idx.size(), 48) * sizeof(Vertex3D);
            for (uintptr_t a = from; a < to; a += 64) __builtin_prefetch(reinterpret_cast<const void*>(a));
        }
        for (CIntList::Node* n = loop.first; n && k < idx.size(); n = n->next, ++k) {
            const uintptr_t ahead = base + ((uintptr_t)n->value + 48) * sizeof(Vertex3D);
            __builtin_prefetch(reinterpret_cast<const void*>(ahead));
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
            idx[k] = n->value;
            pos[k] = vertices[n->value].position;
        }
        idx.resize(k);
        pos.resize(k);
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

[[gnu::always_inline]] inline Vector3 Normalised(Vector3 v)
{
    return v / v.Length();
}

// Whether some entry other than e0 and e1 lies more than 1e-5 in front of the plane. The scan
// starts at a given position and wraps: vertices beyond an edge usually sit near it.
bool HasBeyond(const Ring& r, Vector3 m, float offset, int e0, int e1, int start)
{
    const int n = r.Count();
    for (int k = start; k < n; ++k)
        if (m.Dot(r.pos[k]) + offset > SIDE_EPS && r.idx[k] != e0 && r.idx[k] != e1) return true;
    for (int k = 0; k < start && k < n; ++k)
        if (m.Dot(r.pos[k]) + offset > SIDE_EPS && r.idx[k] != e0 && r.idx[k] != e1) return true;
    return false;
}

// Whether an edge from p1 - e to p1, whose ends lie at s0 and s1 from the line of the segment
// pa-pb, crosses the segment properly: both meet inside, away from all four ends.
inline bool ProperCrossing(Vector3 n, Vector3 pa, Vector3 pb, Vector3 p1, Vector3 e, float s0, float s1)
{
    const float t = s0 / (s0 - s1);
    if (t < LENGTH_EPS || t > 1.0f - LENGTH_EPS) return false;
    const Vector3 w = Normalised(n.Cross(e));
    const float ra = w.Dot(pa) - w.Dot(p1);
    const float rb = w.Dot(pb) - w.Dot(p1);
    if (!(ra * rb < 0.0f)) return false;
    const float u = ra / (ra - rb);
    return u >= LENGTH_EPS && u <= 1.0f - LENGTH_EPS;
}

enum CrossingTest {
    CROSS_PROPER,  // only a proper crossing blocks (ear diagonals)
    CROSS_STRICT,  // touching or running along the segment blocks (first bridge pass)
    CROSS_THROUGH, // a crossing or a touch inside the segment blocks, also through an edge's end
};

// Whether the strict test below surely passes over the edge from p0 to p1, whose ends lie at s0
// and s1 from the segment's line (direction dh), before any square root or division: the edge
// turns from the segment by clearly more than the parallel test allows (a squared cosine below
// 0.99 where that test asks for a cosine of 0.999), and both ends lie on one side with the
// nearer at least 1e-4 of the further's distance away, which puts the crossing parameter
// s0 / (s0 - s1) outside [-1e-5, 1 + 1e-5]. NaN, infinite and vanishing values never pass.
[[gnu::always_inline]] inline bool SurelyMissesStrictly(Vector3 dh, Vector3 p0, Vector3 p1, float s0, float s1)
{
    if (!(s0 * s1 > 0.0f)) return false;
    const float a0 = std::fabs(s0), a1 = std::fabs(s1);
    if (!(std::min(a0, a1) >= 1e-4f * std::max(a0, a1))) return false;
    const Vector3 e = p1 - p0;
    const float along = dh.Dot(e);
    return along * along < 0.99f * e.LengthSquared();
}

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
    // Whether the edge from entry i, whose ends lie at s0 and s1 from the segment's line,
    // blocks it. Edges that SurelyMissesStrictly passes over in the strict test never come here.
    auto edgeBlocks = [&](int i, float s0, float s1) {
        const int j = i + 1 == count ? 0 : i + 1;
        const Vector3 p0 = r.pos[i];
        const Vector3 p1 = r.pos[j];
        if (test == CROSS_PROPER && !(s0 * s1 < 0.0f)) return false;
        if (test == CROSS_THROUGH && (s0 * s1 > 0.0f || (s0 == 0.0f && s1 == 0.0f))) return false;
        const int e0 = r.idx[i];
        const int e1 = r.idx[j];
        if (e0 == a || e0 == b || e1 == a || e1 == b) return false;
        const Vector3 e = p1 - p0;
        const float le = e.Length();
        if (le <= LENGTH_EPS) return false;
        if (strict) {
            const Vector3 eh = e / le;
            if (std::fabs(dh.Dot(eh)) >= 0.999f) {
                // Parallel: blocks when the edge lies on the segment's line.
                const float q0 = dh.Dot(p0 - pb);
                const float q1 = dh.Dot(p1 - pb);
                const float t = q0 / (q0 - q1);
                return (p0 + e * t - pb).Length() < LENGTH_EPS;
            }
            const float t = s0 / (s0 - s1);
            if (!(t >= -SIDE_EPS && t <= 1.0f + SIDE_EPS)) return false;
            const Vector3 w = Normalised(n.Cross(e));
            const float ra = w.Dot(pa) - w.Dot(p1);
            const float rb = w.Dot(pb) - w.Dot(p1);
            const float u = ra / (ra - rb);
            return u >= -SIDE_EPS && u <= 1.0f + SIDE_EPS;
        }
        if (test == CROSS_THROUGH) {
            // The edge meets the line of the segment (possibly at its own end): it blocks when
            // the meeting point lies inside the segment, away from both bridge ends.
            const Vector3 w = Normalised(n.Cross(e));
            const float ra = w.Dot(pa) - w.Dot(p1);
            const float rb = w.Dot(pb) - w.Dot(p1);
            const float u = ra / (ra - rb);
            return u >= LENGTH_EPS && u <= 1.0f - LENGTH_EPS;
        }
        return ProperCrossing(n, pa, pb, p1, e, s0, s1);
    };
#if defined(__SSE2__)
    if (strict && count > 0) {
        // Four edges at a time over the ring laid out flat (the first entry again after the
        // last): the lanes SurelyMissesStrictly passes over, from the same numbers, are left
        // out, and the rest take the full test.
        static thread_local std::vector<float> flatX, flatY, flatZ;
        const int padded = (count + 4) / 4 * 4 + 4;
        for (std::vector<float>* v : {&flatX, &flatY, &flatZ}) v->resize(padded);
        float* x = flatX.data();
        float* y = flatY.data();
        float* z = flatZ.data();
        for (int k = 0; k < count; ++k) {
            x[k] = r.pos[k].x;
            y[k] = r.pos[k].y;
            z[k] = r.pos[k].z;
        }
        for (int k = count; k < padded; ++k) {
            x[k] = r.pos[0].x;
            y[k] = r.pos[0].y;
            z[k] = r.pos[0].z;
        }
        const __m128 mx = _mm_set1_ps(m.x), my = _mm_set1_ps(m.y), mz = _mm_set1_ps(m.z), wsb = _mm_set1_ps(sb);
        const __m128 dx = _mm_set1_ps(dh.x), dy = _mm_set1_ps(dh.y), dz = _mm_set1_ps(dh.z);
        const __m128 zero = _mm_setzero_ps();
        const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        auto side = [&](int k) {
            return _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, _mm_loadu_ps(x + k)), _mm_mul_ps(my, _mm_loadu_ps(y + k))),
                                         _mm_mul_ps(mz, _mm_loadu_ps(z + k))),
                              wsb);
        };
        alignas(16) float s0s[4], s1s[4];
        for (int i = 0; i < count; i += 4) {
            const __m128 s0 = side(i), s1 = side(i + 1);
            const __m128 a0 = _mm_and_ps(s0, sign), a1 = _mm_and_ps(s1, sign);
            const __m128 oneSide = _mm_cmpgt_ps(_mm_mul_ps(s0, s1), zero);
            const __m128 ratio =
                _mm_cmpge_ps(_mm_min_ps(a0, a1), _mm_mul_ps(_mm_set1_ps(1e-4f), _mm_max_ps(a0, a1)));
            const __m128 ex = _mm_sub_ps(_mm_loadu_ps(x + i + 1), _mm_loadu_ps(x + i));
            const __m128 ey = _mm_sub_ps(_mm_loadu_ps(y + i + 1), _mm_loadu_ps(y + i));
            const __m128 ez = _mm_sub_ps(_mm_loadu_ps(z + i + 1), _mm_loadu_ps(z + i));
            const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, ex), _mm_mul_ps(dy, ey)), _mm_mul_ps(dz, ez));
            const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
            const __m128 turns = _mm_cmplt_ps(_mm_mul_ps(along, along), _mm_mul_ps(_mm_set1_ps(0.99f), squared));
            int left = ~_mm_movemask_ps(_mm_and_ps(_mm_and_ps(oneSide, ratio), turns)) & 15;
            if (count - i < 4) left &= (1 << (count - i)) - 1;
            if (!left) continue;
            _mm_store_ps(s0s, s0);
            _mm_store_ps(s1s, s1);
            for (; left; left &= left - 1) {
                const int lane = std::countr_zero((unsigned)left);
                if (edgeBlocks(i + lane, s0s[lane], s1s[lane])) return true;
            }
        }
        return false;
    }
#endif
    float sNext = count ? m.Dot(r.pos[0]) - sb : 0.0f;
    for (int i = 0; i < count; ++i) {
        const float s0 = sNext;
        const float s1 = m.Dot(r.pos[i + 1 == count ? 0 : i + 1]) - sb;
        sNext = s1;
        if (strict && SurelyMissesStrictly(dh, r.pos[i], r.pos[i + 1 == count ? 0 : i + 1], s0, s1)) continue;
        if (edgeBlocks(i, s0, s1)) return true;
    }
    return false;
}

// Whether some edge of the ring lies along the segment from pa to pb for a length: both its ends
// within 0.001 of the segment's line, and the stretch between them overlapping the segment by
// more than 0.001. The crossing tests pass over an edge that ends where the segment ends, so
// they do not see a bridge laid over such an edge: where two holes touch at a corner, the
// bridge from the far end of one hole's side to that corner is the side itself.
bool RunsAlongEdge(const Ring& r, Vector3 n, Vector3 pa, Vector3 pb)
{
    const Vector3 d = pb - pa;
    const float length = d.Length();
    if (!(length > LENGTH_EPS)) return false;
    const Vector3 dh = d / length;
    const Vector3 m = Normalised(n.Cross(d));
    const int count = r.Count();
    for (int i = 0; i < count; ++i) {
        const Vector3 p0 = r.pos[i] - pa;
        const Vector3 p1 = r.pos[i + 1 == count ? 0 : i + 1] - pa;
        if (!(std::fabs(m.Dot(p0)) < LENGTH_EPS && std::fabs(m.Dot(p1)) < LENGTH_EPS)) continue;
        const float t0 = dh.Dot(p0);
        const float t1 = dh.Dot(p1);
        if (std::min(std::max(t0, t1), length) - std::max(std::min(t0, t1), 0.0f) > LENGTH_EPS) return true;
    }
    return false;
}

// The triangle test of the clipper: a vertex blocks an ear when it lies inside or on the
// triangle, is none of its corners and lies 0.001 or further from each of them.
// "On" a side takes in a point up to a millionth of the corners' size beyond it. A vertex
// exactly on a side (a merged grid's diagonal through a corner of the grid) gets a plane value
// of 0 only in exact arithmetic; rounded, it may come out a little above 0, the ear would be
// cut with the vertex on its diagonal, and the ring left behind turns some of its later
// triangles over. Each plane's offset is moved out by that amount, so every form of the test
// (the exact one and the block passes before it) compares the same numbers with 0.
float SideSlack(float size)
{
    // A NaN or infinite size gets none: the plane values are meaningless there anyway, and an
    // infinite slack would put every point inside.
    return size <= FLT_MAX ? 1e-6f * size : 0.0f;
}

struct TriangleTest {
    int a, b, c;
    Vector3 pa, pb, pc;
    Vector3 mab, mbc, mca;
    float oab, obc, oca; // the planes' offsets, moved out by SideSlack
    Vector3 lo, hi; // the triangle's box, widened well past the rounding of the plane tests
    bool degenerate;

    TriangleTest(Vector3 n, int ia, int ib, int ic, Vector3 qa, Vector3 qb, Vector3 qc)
        : TriangleTest(ia, ib, ic, qa, qb, qc, Normalised(n.Cross(qb - qa)), Normalised(n.Cross(qc - qb)),
                       Normalised(n.Cross(qa - qc)))
    {
    }

    // With the three edge planes' normals already at hand (as the constructor above makes them).
    TriangleTest(int ia, int ib, int ic, Vector3 qa, Vector3 qb, Vector3 qc, Vector3 nab, Vector3 nbc, Vector3 nca)
        : TriangleTest(ia, ib, ic, qa, qb, qc, nab, nbc, nca, Size(qa, qb, qc), -nab.Dot(qa), -nbc.Dot(qb),
                       LengthAtMostEps(qb - qa), LengthAtMostEps(qc - qb), LengthAtMostEps(qa - qc))
    {
    }

    // The largest coordinate size of the corners, folded pairwise from the left, which keeps
    // the first of equal values (as a search over the list does): NaN when pa.x is NaN, else
    // the largest of the coordinates that are not NaN.
    static float Size(Vector3 pa, Vector3 pb, Vector3 pc)
    {
        float size = std::fabs(pa.x);
        for (const float f : {pa.y, pa.z, pb.x, pb.y, pb.z, pc.x, pc.y, pc.z}) size = std::max(size, std::fabs(f));
        return size;
    }

    // With that size, the offsets of the planes through a-b and b-c, and whether each side is
    // 0.001 or shorter at hand too (the clipper keeps these per edge).
    TriangleTest(int ia, int ib, int ic, Vector3 qa, Vector3 qb, Vector3 qc, Vector3 nab, Vector3 nbc, Vector3 nca,
                 float size, float offsetAb, float offsetBc, bool shortAb, bool shortBc, bool shortCa)
        : a(ia), b(ib), c(ic), pa(qa), pb(qb), pc(qc), mab(nab), mbc(nbc), mca(nca)
    {
        degenerate = a == b || b == c || a == c || shortAb || shortBc || shortCa;
        const float slack = SideSlack(size);
        oab = offsetAb - slack;
        obc = offsetBc - slack;
        oca = -mca.Dot(pc) - slack;
        const float margin = LENGTH_EPS + 1e-5f * size;
        lo = Vector3{std::min(std::min(pa.x, pb.x), pc.x) - margin, std::min(std::min(pa.y, pb.y), pc.y) - margin,
                     std::min(std::min(pa.z, pb.z), pc.z) - margin};
        hi = Vector3{std::max(std::max(pa.x, pb.x), pc.x) + margin, std::max(std::max(pa.y, pb.y), pc.y) + margin,
                     std::max(std::max(pa.z, pb.z), pc.z) + margin};
    }

    bool Blocks(int v, Vector3 p) const
    {
        if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y || p.z < lo.z || p.z > hi.z) return false;
        if (mab.Dot(p) + oab > 0.0f || mbc.Dot(p) + obc > 0.0f || mca.Dot(p) + oca > 0.0f) return false;
        if (v == a || v == b || v == c) return false;
        return !(LengthBelowEps(p - pa) || LengthBelowEps(p - pb) || LengthBelowEps(p - pc));
    }
};

bool VertexInTriangle(const Ring& r, Vector3 n, int a, int b, int c, Vector3 pa, Vector3 pb, Vector3 pc)
{
    const TriangleTest test(n, a, b, c, pa, pb, pc);
    if (test.degenerate) return false;
    for (int k = 0; k < r.Count(); ++k)
        if (test.Blocks(r.idx[k], r.pos[k])) return true;
    return false;
}

// Entries of the closed ring (first, ..., last, first) closer than 0.001 to p.
int CountCoincident(const Ring& r, Vector3 p)
{
    int n = 0;
    for (const Vector3& q : r.pos) {
        // Further than 0.00101 in x puts the squared length above the limit LengthBelowEps
        // starts from, whatever the rounding: the common case, settled on one coordinate.
        if (std::fabs(q.x - p.x) > 0.00101f) continue;
        if (LengthBelowEps(q - p)) ++n;
    }
    if (!r.pos.empty() && LengthBelowEps(r.pos[0] - p)) ++n;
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
// A uniform grid over the ring's plane (the two axes other than the normal's largest), whose
// cells chain entries in one flat pool: vertices by their position, edges by their box.
struct PlaneGrid {
    int axisU, axisV;
    int size; // cells per side
    float u0, v0, scale;
    std::vector<int> head;                // first pool entry of each cell, -1 = none
    std::vector<std::pair<int, int>> pool; // (item, next pool entry)

    void Setup(Vector3 n, const std::vector<Vector3>& points, int cellsPerSide)
    {
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
        axisU = drop == 0 ? 1 : 0;
        axisV = drop == 2 ? 1 : 2;
        float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const float u = U(points[i]), v = V(points[i]);
            if (i == 0 || u < uMin) uMin = u;
            if (i == 0 || u > uMax) uMax = u;
            if (i == 0 || v < vMin) vMin = v;
            if (i == 0 || v > vMax) vMax = v;
        }
        size = std::max(1, cellsPerSide);
        u0 = uMin;
        v0 = vMin;
        const float extent = std::max(uMax - uMin, vMax - vMin);
        scale = extent > 0.0f ? (float)size / extent : 0.0f;
        head.assign((size_t)size * size, -1);
        pool.clear();
    }
    float U(Vector3 p) const { return (&p.x)[axisU]; }
    float V(Vector3 p) const { return (&p.x)[axisV]; }
    int Cell(float t, float origin) const
    {
        const float c = (t - origin) * scale;
        if (!(c > 0.0f)) return 0; // also catches NaN
        return c >= (float)size ? size - 1 : (int)c;
    }
    void Insert(int item, float uLo, float vLo, float uHi, float vHi)
    {
        const int cu0 = Cell(uLo, u0), cu1 = Cell(uHi, u0), cv0 = Cell(vLo, v0), cv1 = Cell(vHi, v0);
        for (int cv = cv0; cv <= cv1; ++cv)
            for (int cu = cu0; cu <= cu1; ++cu) {
                int& h = head[(size_t)cv * size + cu];
                pool.push_back({item, h});
                h = (int)pool.size() - 1;
            }
    }
    // Calls visit(item) for the items of every cell the box touches, until one returns true;
    // items for which stale(item) holds are unlinked from their cells on the way.
    template <typename Stale, typename Visit>
    bool AnyPruning(float uLo, float vLo, float uHi, float vHi, Stale stale, Visit visit)
    {
        const int cu0 = Cell(uLo, u0), cu1 = Cell(uHi, u0), cv0 = Cell(vLo, v0), cv1 = Cell(vHi, v0);
        for (int cv = cv0; cv <= cv1; ++cv)
            for (int cu = cu0; cu <= cu1; ++cu) {
                int* link = &head[(size_t)cv * size + cu];
                while (*link >= 0) {
                    std::pair<int, int>& entry = pool[*link];
                    if (stale(entry.first)) {
                        *link = entry.second;
                        continue;
                    }
                    if (visit(entry.first)) return true;
                    link = &entry.second;
                }
            }
        return false;
    }

    // Calls visit(item) for the items of every cell the box touches, until one returns true.
    template <typename Visit>
    bool Any(float uLo, float vLo, float uHi, float vHi, Visit visit) const
    {
        const int cu0 = Cell(uLo, u0), cu1 = Cell(uHi, u0), cv0 = Cell(vLo, v0), cv1 = Cell(vHi, v0);
        for (int cv = cv0; cv <= cv1; ++cv)
            for (int cu = cu0; cu <= cu1; ++cu)
                for (int e = head[(size_t)cv * size + cu]; e >= 0; e = pool[e].second)
                    if (visit(pool[e].first)) return true;
        return false;
    }
};

// The first pass over a block of the clipper's flat arrays: whether any of the Slots slots from i
// on may pass a test, before the exact test looks at them one by one. Each lane computes what
// the scalar form computes, operation for operation, so the answers are the same; NaN slots
// (removed entries, padding) pass no plane test.
// The Flat forms leave out the z term, for rings in the plane z = 0 tested against planes whose
// normal has z = 0: that term is then a zero, and adding a zero changes no comparison.
#if defined(__SSE2__)
struct Lanes {
    template <bool Flat>
    static __m128 Plane(Vector3 m, const float* x, const float* y, const float* z, int i)
    {
        const __m128 px = _mm_mul_ps(_mm_set1_ps(m.x), _mm_loadu_ps(x + i));
        const __m128 py = _mm_mul_ps(_mm_set1_ps(m.y), _mm_loadu_ps(y + i));
        if constexpr (Flat) return _mm_add_ps(px, py);
        const __m128 pz = _mm_mul_ps(_mm_set1_ps(m.z), _mm_loadu_ps(z + i));
        return _mm_add_ps(_mm_add_ps(px, py), pz);
    }
    // The same, with the plane's parts already broadcast.
    struct Wide {
        __m128 x, y, z;
        explicit Wide(Vector3 m) : x(_mm_set1_ps(m.x)), y(_mm_set1_ps(m.y)), z(_mm_set1_ps(m.z)) {}
    };
    template <bool Flat>
    static __m128 Plane(const Wide& m, const float* x, const float* y, const float* z, int i)
    {
        const __m128 px = _mm_mul_ps(m.x, _mm_loadu_ps(x + i));
        const __m128 py = _mm_mul_ps(m.y, _mm_loadu_ps(y + i));
        if constexpr (Flat) return _mm_add_ps(px, py);
        const __m128 pz = _mm_mul_ps(m.z, _mm_loadu_ps(z + i));
        return _mm_add_ps(_mm_add_ps(px, py), pz);
    }
    static __m128i Ids(const int* id, int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(id + i)); }
    static __m128i Is(__m128i ids, int v) { return _mm_cmpeq_epi32(ids, _mm_set1_epi32(v)); }
};

// Some slot more than SIDE_EPS in front of the plane m, offset, naming neither e0 nor e1.
template <bool Flat, int Slots>
inline bool BlockAnyBeyond(const float* x, const float* y, const float* z, const int* id, int i, Vector3 m,
                           float offset, int e0, int e1)
{
    __m128i any = _mm_setzero_si128();
    for (int h = i; h < i + Slots; h += 4) {
        const __m128 v = _mm_add_ps(Lanes::Plane<Flat>(m, x, y, z, h), _mm_set1_ps(offset));
        const __m128i ids = Lanes::Ids(id, h);
        const __m128i named = _mm_or_si128(Lanes::Is(ids, e0), Lanes::Is(ids, e1));
        any = _mm_or_si128(any, _mm_andnot_si128(named, _mm_castps_si128(_mm_cmpgt_ps(v, _mm_set1_ps(SIDE_EPS)))));
    }
    return _mm_movemask_epi8(any) != 0;
}

// Some slot on the inner side of all three planes, naming none of a, b, c.
template <bool Flat, int Slots>
inline bool BlockAnyInside(const float* x, const float* y, const float* z, const int* id, int i, Vector3 mab,
                           float oab, Vector3 mbc, float obc, Vector3 mca, float oca, int a, int b, int c)
{
    const __m128 zero = _mm_setzero_ps();
    __m128i any = _mm_setzero_si128();
    for (int h = i; h < i + Slots; h += 4) {
        const __m128 inAb = _mm_cmple_ps(_mm_add_ps(Lanes::Plane<Flat>(mab, x, y, z, h), _mm_set1_ps(oab)), zero);
        const __m128 inBc = _mm_cmple_ps(_mm_add_ps(Lanes::Plane<Flat>(mbc, x, y, z, h), _mm_set1_ps(obc)), zero);
        const __m128 inCa = _mm_cmple_ps(_mm_add_ps(Lanes::Plane<Flat>(mca, x, y, z, h), _mm_set1_ps(oca)), zero);
        const __m128i ids = Lanes::Ids(id, h);
        const __m128i named = _mm_or_si128(_mm_or_si128(Lanes::Is(ids, a), Lanes::Is(ids, b)), Lanes::Is(ids, c));
        const __m128i inside = _mm_castps_si128(_mm_and_ps(_mm_and_ps(inAb, inBc), inCa));
        any = _mm_or_si128(any, _mm_andnot_si128(named, inside));
    }
    return _mm_movemask_epi8(any) != 0;
}

// Some edge (from p to q) whose ends lie on both sides of the line m · p = sb and name neither
// a nor b.
template <bool Flat, int Slots>
inline bool BlockAnyStraddling(const float* px, const float* py, const float* pz, const int* pi, const float* qx,
                               const float* qy, const float* qz, const int* qi, int i, Vector3 m, float sb, int a,
                               int b)
{
    __m128i any = _mm_setzero_si128();
    for (int h = i; h < i + Slots; h += 4) {
        const __m128 s0 = _mm_sub_ps(Lanes::Plane<Flat>(m, px, py, pz, h), _mm_set1_ps(sb));
        const __m128 s1 = _mm_sub_ps(Lanes::Plane<Flat>(m, qx, qy, qz, h), _mm_set1_ps(sb));
        const __m128 across = _mm_cmplt_ps(_mm_mul_ps(s0, s1), _mm_setzero_ps());
        const __m128i ps = Lanes::Ids(pi, h);
        const __m128i qs = Lanes::Ids(qi, h);
        const __m128i named = _mm_or_si128(_mm_or_si128(Lanes::Is(ps, a), Lanes::Is(ps, b)),
                                           _mm_or_si128(Lanes::Is(qs, a), Lanes::Is(qs, b)));
        any = _mm_or_si128(any, _mm_andnot_si128(named, _mm_castps_si128(across)));
    }
    return _mm_movemask_epi8(any) != 0;
}
#else
template <bool, int Slots>
inline bool BlockAnyBeyond(const float* x, const float* y, const float* z, const int* id, int i, Vector3 m,
                           float offset, int e0, int e1)
{
    int any = 0;
    for (int k = i; k < i + Slots; ++k)
        any |= (int)((m.x * x[k] + m.y * y[k]) + m.z * z[k] + offset > SIDE_EPS) & (int)(id[k] != e0) &
               (int)(id[k] != e1);
    return any != 0;
}

template <bool, int Slots>
inline bool BlockAnyInside(const float* x, const float* y, const float* z, const int* id, int i, Vector3 mab,
                           float oab, Vector3 mbc, float obc, Vector3 mca, float oca, int a, int b, int c)
{
    int any = 0;
    for (int k = i; k < i + Slots; ++k)
        any |= (int)((mab.x * x[k] + mab.y * y[k]) + mab.z * z[k] + oab <= 0.0f) &
               (int)((mbc.x * x[k] + mbc.y * y[k]) + mbc.z * z[k] + obc <= 0.0f) &
               (int)((mca.x * x[k] + mca.y * y[k]) + mca.z * z[k] + oca <= 0.0f) & (int)(id[k] != a) &
               (int)(id[k] != b) & (int)(id[k] != c);
    return any != 0;
}

template <bool, int Slots>
inline bool BlockAnyStraddling(const float* px, const float* py, const float* pz, const int* pi, const float* qx,
                               const float* qy, const float* qz, const int* qi, int i, Vector3 m, float sb, int a,
                               int b)
{
    int any = 0;
    for (int k = i; k < i + Slots; ++k) {
        const float s0 = (m.x * px[k] + m.y * py[k]) + m.z * pz[k] - sb;
        const float s1 = (m.x * qx[k] + m.y * qy[k]) + m.z * qz[k] - sb;
        any |= (int)(s0 * s1 < 0.0f) & (int)(pi[k] != a) & (int)(pi[k] != b) & (int)(qi[k] != a) & (int)(qi[k] != b);
    }
    return any != 0;
}
#endif

// An array kept between rings: Fit makes room for n elements, keeping nothing, and never
// shrinks, so setting up for a ring initialises no element that the setup writes anyway.
template <typename T>
struct WorkArray {
    std::unique_ptr<T[]> items;
    size_t capacity = 0;

    void Fit(size_t n)
    {
        if (n <= capacity) return;
        capacity = std::max(n, 2 * capacity);
        items = std::make_unique_for_overwrite<T[]>(capacity);
    }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    T* data() { return items.get(); }
    const T* data() const { return items.get(); }
};

// A box around positions.
struct Box {
    Vector3 lo, hi;
    void Add(Vector3 p)
    {
        lo = Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

// The blocks' boxes as flat arrays, so that one pass marks the blocks a scan must visit:
// one bit per block, set where the scan must look, so the scan steps from set bit to set
// bit. The arrays run to a multiple of 4 blocks; the bits past the last block stay clear.
struct BoxSet {
    WorkArray<float> lx, ly, lz, hx, hy, hz;
    WorkArray<uint64_t> live; // one bit per block that still holds an entry
    int count = 0;

    void Resize(int n)
    {
        count = n;
        // Every block's box is set after this; the padding past the last block is zeroed.
        const int padded = (n + 3) / 4 * 4;
        for (WorkArray<float>* v : {&lx, &ly, &lz, &hx, &hy, &hz}) {
            v->Fit(padded);
            std::fill(v->data() + n, v->data() + padded, 0.0f);
        }
        live.Fit(Words());
        for (int w = 0; w < Words(); ++w) live[w] = TailMask(w);
    }
    void Set(int b, const Box& box)
    {
        lx[b] = box.lo.x, ly[b] = box.lo.y, lz[b] = box.lo.z;
        hx[b] = box.hi.x, hy[b] = box.hi.y, hz[b] = box.hi.z;
    }
    void Add(int b, Vector3 p)
    {
        lx[b] = std::min(lx[b], p.x), ly[b] = std::min(ly[b], p.y), lz[b] = std::min(lz[b], p.z);
        hx[b] = std::max(hx[b], p.x), hy[b] = std::max(hy[b], p.y), hz[b] = std::max(hz[b], p.z);
    }
    int Words() const { return (count + 63) / 64; }
    // Bits of the blocks of word w that lie past the last block are cleared.
    uint64_t TailMask(int w) const
    {
        const int left = count - w * 64;
        return left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
    }
    // Bit b of mark = whether box b meets the box from lo to hi. Flat: every box lies in
    // z = 0 and the box from lo to hi reaches across it, so the z test passes and is left out.
    template <bool Flat>
    void MarkMeeting(Vector3 lo, Vector3 hi, uint64_t* mark) const
    {
        for (int w = 0; w < Words(); ++w) mark[w] = MeetingWord<Flat>(w, lo, hi);
    }
    // A box to meet, set up for the tests of MeetStep blocks at a time.
    struct Probe {
#if defined(__SSE2__)
        __m128 lox, loy, loz, hix, hiy, hiz;
        Probe(Vector3 lo, Vector3 hi)
            : lox(_mm_set1_ps(lo.x)), loy(_mm_set1_ps(lo.y)), loz(_mm_set1_ps(lo.z)), hix(_mm_set1_ps(hi.x)),
              hiy(_mm_set1_ps(hi.y)), hiz(_mm_set1_ps(hi.z))
        {
        }
#else
        Vector3 lo, hi;
        Probe(Vector3 l, Vector3 h) : lo(l), hi(h) {}
#endif
    };
#if defined(__SSE2__)
    static constexpr int MeetStep = 4;
#else
    static constexpr int MeetStep = 1;
#endif
    // Bit i: whether box b + i meets the probe, for the MeetStep boxes from b on. Finite: no
    // box or probe bound is NaN, so "not greater" may be asked as "at most", which compares in
    // the loaded register.
    template <bool Flat, bool Finite = false>
    [[gnu::always_inline]] int Meet(const Probe& p, int b) const
    {
#if defined(__SSE2__)
        // not-less and not-greater: true for NaN, as the negated comparisons are.
        auto notAbove = [](__m128 v, __m128 bound) { return Finite ? _mm_cmple_ps(v, bound) : _mm_cmpngt_ps(v, bound); };
        const __m128 x =
            _mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(&hx[b]), p.lox), notAbove(_mm_loadu_ps(&lx[b]), p.hix));
        const __m128 y =
            _mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(&hy[b]), p.loy), notAbove(_mm_loadu_ps(&ly[b]), p.hiy));
        if constexpr (Flat) return _mm_movemask_ps(_mm_and_ps(x, y));
        const __m128 z =
            _mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(&hz[b]), p.loz), notAbove(_mm_loadu_ps(&lz[b]), p.hiz));
        return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), z));
#else
        return (int)!(hx[b] < p.lo.x) & (int)!(lx[b] > p.hi.x) & (int)!(hy[b] < p.lo.y) & (int)!(ly[b] > p.hi.y) &
               (int)!(hz[b] < p.lo.z) & (int)!(lz[b] > p.hi.z);
#endif
    }
    // The bits of MarkMeeting for the blocks of word w.
    template <bool Flat>
    [[gnu::always_inline]] uint64_t MeetingWord(int w, Vector3 lo, Vector3 hi) const
    {
        return MeetingWord<Flat>(w, Probe(lo, hi));
    }
    template <bool Flat, bool Finite = false>
    [[gnu::always_inline]] uint64_t MeetingWord(int w, const Probe& probe) const
    {
        uint64_t bits = 0;
        const int end = std::min(count, w * 64 + 64);
        for (int b = w * 64; b < end; b += MeetStep) bits |= (uint64_t)Meet<Flat, Finite>(probe, b) << (b % 64);
        return bits & live[w];
    }
    // MeetingWord for two sets of boxes of the same blocks, in one pass.
    template <bool Flat>
    [[gnu::always_inline]] static void MeetingWords(int w, const BoxSet& first, const Probe& firstProbe,
                                                    const BoxSet& second, const Probe& secondProbe,
                                                    uint64_t& firstBits, uint64_t& secondBits)
    {
        uint64_t one = 0, two = 0;
        const int end = std::min(first.count, w * 64 + 64);
        for (int b = w * 64; b < end; b += MeetStep) {
            one |= (uint64_t)first.Meet<Flat>(firstProbe, b) << (b % 64);
            two |= (uint64_t)second.Meet<Flat>(secondProbe, b) << (b % 64);
        }
        firstBits = one & first.live[w];
        secondBits = two & second.live[w];
    }
    // Bit b of mark = whether the largest plane value m · p + offset over box b lies above
    // the level. Flat: as for the block tests, the z term is a zero and is left out. Finite:
    // every box is finite, so the larger product of a coordinate is the one with the bound on
    // the side its part of m points to (a zero or NaN part gives the same value either way).
    template <bool Flat, bool Finite>
    void MarkAbove(Vector3 m, float offset, float level, uint64_t* mark) const
    {
#if defined(__SSE2__)
        const __m128 mx = _mm_set1_ps(m.x), my = _mm_set1_ps(m.y), mz = _mm_set1_ps(m.z);
        (void)mz;
        const __m128 off = _mm_set1_ps(offset), lev = _mm_set1_ps(level);
        const float* farX = m.x >= 0.0f ? hx.data() : lx.data();
        const float* farY = m.y >= 0.0f ? hy.data() : ly.data();
        const float* farZ = m.z >= 0.0f ? hz.data() : lz.data();
#endif
        for (int w = 0; w < Words(); ++w) {
            uint64_t bits = 0;
            const int end = std::min(count, w * 64 + 64);
#if defined(__SSE2__)
            if constexpr (Finite) {
                for (int b = w * 64; b < end; b += 4) {
                    __m128 high = _mm_add_ps(_mm_mul_ps(mx, _mm_loadu_ps(farX + b)), _mm_mul_ps(my, _mm_loadu_ps(farY + b)));
                    if constexpr (!Flat) high = _mm_add_ps(high, _mm_mul_ps(mz, _mm_loadu_ps(farZ + b)));
                    bits |= (uint64_t)_mm_movemask_ps(_mm_cmpnle_ps(_mm_add_ps(high, off), lev)) << (b % 64);
                }
                mark[w] = bits & live[w];
                continue;
            }
            for (int b = w * 64; b < end; b += 4) {
                // max(q, p) gives p < q ? q : p, NaN and signed zeros alike.
                const __m128 x =
                    _mm_max_ps(_mm_mul_ps(mx, _mm_loadu_ps(&hx[b])), _mm_mul_ps(mx, _mm_loadu_ps(&lx[b])));
                const __m128 y =
                    _mm_max_ps(_mm_mul_ps(my, _mm_loadu_ps(&hy[b])), _mm_mul_ps(my, _mm_loadu_ps(&ly[b])));
                __m128 high = _mm_add_ps(x, y);
                if constexpr (!Flat) {
                    const __m128 z = _mm_max_ps(_mm_mul_ps(mz, _mm_loadu_ps(&hz[b])),
                                                _mm_mul_ps(mz, _mm_loadu_ps(&lz[b])));
                    high = _mm_add_ps(high, z);
                }
                bits |= (uint64_t)_mm_movemask_ps(_mm_cmpnle_ps(_mm_add_ps(high, off), lev)) << (b % 64);
            }
#else
            for (int b = w * 64; b < end; ++b) {
                const float ax = m.x * lx[b], bx = m.x * hx[b];
                const float ay = m.y * ly[b], by = m.y * hy[b];
                const float az = m.z * lz[b], bz = m.z * hz[b];
                const float high = ((ax < bx ? bx : ax) + (ay < by ? by : ay)) + (az < bz ? bz : az);
                bits |= (uint64_t)(int)!(high + offset <= level) << (b % 64);
            }
#endif
            mark[w] = bits & live[w];
        }
    }
};

// The ring under ear clipping: entries linked in loop order and removed by unlinking. The
// triangle and diagonal tests visit only what lies near the ear: through boxes around blocks of
// entries, or, for very long rings, where a pass over all the boxes would cost more, through
// grids of the entries and of the edges. Either way the tests give what a scan of the whole
// ring gives. The flat arrays are looked at in blocks of Block consecutive slots (see ClipRing
// for the choice). One of each size is kept per thread and reset for each ring, so its arrays
// are allocated once.
template <int Block>
struct LinkedRing {
    // Rings shorter than this are searched through block boxes, longer ones through grids.
    static constexpr int GRID_MIN_ENTRIES = 2048;

    const Ring* ring;
    Vector3 n;
    WorkArray<int> next, prev;
    WorkArray<char> alive;
    int head;
    int count;
    bool gridded;
    PlaneGrid points;
    PlaneGrid edges;
    std::vector<std::pair<int, int>> edgeEnds; // (first, second entry) of each edge ever made
    std::vector<int> edgeStamp;
    WorkArray<int> beyondNext, beyondWitness;
    WorkArray<int> planeNext; // the successor each entry's edge plane was made with, -1 = none
    // The plane through an edge, facing out of the ring: m and the offset that puts the edge's
    // first end at 0; and whether the edge is 0.001 or shorter.
    struct EdgeData {
        Vector3 m;
        float offset;
        bool isShort;
    };
    WorkArray<EdgeData> planes;
    WorkArray<float> extent; // the largest size of each entry's coordinates that are not NaN (0 if none)
    int lastWitness; // the entry last found beyond an edge, -1 = none
    // Why the ear at an entry was last refused, for the neighbours it had then: a corner that
    // turns the wrong way, an entry inside the triangle or an edge across the diagonal. The
    // refusal stands while that entry or edge remains.
    enum EarBlock { EAR_UNKNOWN, EAR_REFLEX, EAR_VERTEX, EAR_EDGE };
    struct EarMemo {
        int prev, next;
        EarBlock block;
        int k, j;
    };
    WorkArray<EarMemo> ears;
    Vector3 earDiagonal;   // the plane of the diagonal of the ear last accepted
    // How far the first corner of the ear last accepted lies beyond the plane of its second
    // edge (m . pv - m . pc with that edge's m): 0 within rounding when the ear is flat.
    float earCorner;
    bool earDiagonalShort; // and whether that diagonal is 0.001 or shorter
    int query;
    float margin; // past the rounding of the plane tests at this ring's size
    // The entries' positions and indices as flat arrays for the whole-ring scans, which run
    // over the slots in array order; a removed entry's position becomes NaN, which no plane
    // test passes. The slots are taken in blocks of consecutive entries, which lie near one
    // another along the ring: each block has a box around its entries' first positions and a
    // box around the edges starting at its entries (grown as diagonals are added), and a scan
    // passes over a block whose box rules it out.
    static constexpr int BLOCK = Block;
    WorkArray<float> px, py, pz;
    WorkArray<int> ix;
    int entries; // the ring's entries at the start, the slots in use
    // The same for the entry that follows each slot's entry: the far end of its edge.
    WorkArray<float> qx, qy, qz;
    WorkArray<int> qi;
    BoxSet pointBoxes, edgeBoxes;
    WorkArray<int> blockAlive; // entries left in each block
    mutable WorkArray<uint64_t> marks;
    float slack; // past the rounding of a plane value at this ring's size
    bool flat;   // every entry has z = 0, so scans against planes with no z part may leave z out

    void Reset(const Ring& r, Vector3 normal)
    {
        ring = &r;
        n = normal;
        head = 0;
        query = 0;
        // The loops below read the entry count from a local and write through local pointers,
        // so that nothing is reloaded between iterations and they become vector code.
        const int total = r.Count();
        count = total;
        entries = total;
        // The flat arrays run to a whole number of blocks; the slots past the last entry hold
        // NaN positions and no index, like removed entries, so a block's first pass is always
        // BLOCK slots long (which the compiler turns into vector code).
        const int slots = (total + BLOCK - 1) / BLOCK * BLOCK;
        for (WorkArray<int>* v : {&next, &prev, &beyondNext, &planeNext, &beyondWitness}) v->Fit(total);
        alive.Fit(total);
        planes.Fit(total);
        extent.Fit(slots);
        ears.Fit(total);
        for (WorkArray<float>* v : {&px, &py, &pz, &qx, &qy, &qz}) v->Fit(slots);
        ix.Fit(slots);
        qi.Fit(slots);
        const Vector3* pos = r.pos.data();
        const int* idx = r.idx.data();
        int* nextOf = next.data();
        int* prevOf = prev.data();
        for (int i = 0; i < total; ++i) nextOf[i] = i + 1;
        for (int i = 0; i < total; ++i) prevOf[i] = i - 1;
        if (total > 0) {
            nextOf[total - 1] = 0;
            prevOf[0] = total - 1;
        }
        std::fill(beyondNext.data(), beyondNext.data() + total, -1);
        std::fill(alive.data(), alive.data() + total, 1);
        // A memo whose neighbours are none matches no ear.
        EarMemo* memo = ears.data();
        for (int i = 0; i < total; ++i) memo[i].prev = -1;
        float* x = px.data();
        float* y = py.data();
        float* z = pz.data();
        for (int i = 0; i < total; ++i) {
            x[i] = pos[i].x;
            y[i] = pos[i].y;
            z[i] = pos[i].z;
        }
        for (int i = total; i < slots; ++i) x[i] = y[i] = z[i] = NAN;
        // Each entry's largest coordinate size (a NaN never compares above, so it is passed
        // over), the largest of those, and whether every z is 0.
        float* largest = extent.data();
        float size = 0.0f;
        bool inPlane = true;
#if defined(__SSE2__)
        {
            // maxps(a, b) gives a > b ? a : b: b when a is NaN. The padding slots give 0.
            const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            __m128 sizes = _mm_setzero_ps();
            __m128 off = _mm_setzero_ps();
            for (int i = 0; i < slots; i += 4) {
                __m128 e = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + i), sign), _mm_setzero_ps());
                e = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(y + i), sign), e);
                const __m128 zs = _mm_loadu_ps(z + i);
                e = _mm_max_ps(_mm_and_ps(zs, sign), e);
                _mm_storeu_ps(largest + i, e);
                sizes = _mm_max_ps(e, sizes);
                // Lanes past the last entry hold NaN, which is not 0: they are masked off.
                const __m128 real = _mm_castsi128_ps(
                    _mm_cmpgt_epi32(_mm_set1_epi32(total - i), _mm_setr_epi32(0, 1, 2, 3)));
                off = _mm_or_ps(off, _mm_and_ps(_mm_cmpneq_ps(zs, _mm_setzero_ps()), real));
            }
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, sizes);
            for (const float f : lanes) size = size < f ? f : size;
            inPlane = _mm_movemask_ps(off) == 0;
        }
#else
        for (int i = 0; i < total; ++i) {
            const float ax = std::fabs(x[i]), ay = std::fabs(y[i]), az = std::fabs(z[i]);
            float e = 0.0f < ax ? ax : 0.0f;
            e = e < ay ? ay : e;
            e = e < az ? az : e;
            largest[i] = e;
            size = size < e ? e : size;
            inPlane &= z[i] == 0.0f;
        }
#endif
        std::copy(idx, idx + total, ix.data());
        // The far end of each slot's edge: the next slot's, the first one's for the last.
        if (total > 0) {
            std::copy(x + 1, x + total, qx.data());
            std::copy(y + 1, y + total, qy.data());
            std::copy(z + 1, z + total, qz.data());
            std::copy(idx + 1, idx + total, qi.data());
            qx[total - 1] = x[0];
            qy[total - 1] = y[0];
            qz[total - 1] = z[0];
            qi[total - 1] = idx[0];
        }
        for (int i = total; i < slots; ++i) {
            qx[i] = qy[i] = qz[i] = NAN;
            ix[i] = qi[i] = -1;
        }
        MakeEdgePlanes(total);
        margin = LENGTH_EPS + 1e-5f * size;
        flat = inPlane;
        lastWitness = -1;
        slack = 2e-6f * size;
        const int blocks = (total + BLOCK - 1) / BLOCK;
        blockAlive.Fit(blocks);
        for (int b = 0; b < blocks; ++b) blockAlive[b] = std::min(BLOCK, total - b * BLOCK);
        pointBoxes.Resize(blocks);
        edgeBoxes.Resize(blocks);
        marks.Fit((size_t)(blocks + 63) / 64);
        int b = 0;
#if defined(__SSE2__)
        if constexpr (BLOCK == 4) {
            // Every position is finite here, so a block's least and greatest coordinates may be
            // taken in any order (the sign a zero bound gets compares the same). Four whole
            // blocks at a time: their sixteen values of a coordinate, transposed, give each
            // block's four in one lane.
            for (; (b + 4) * BLOCK <= total; b += 4) {
                const int i = b * BLOCK;
                const int after = i + 4 * BLOCK == total ? 0 : i + 4 * BLOCK;
                auto bounds = [&](const float* v, WorkArray<float>& lo, WorkArray<float>& hi, WorkArray<float>& edgeLo,
                                  WorkArray<float>& edgeHi) {
                    __m128 r0 = _mm_loadu_ps(v + i), r1 = _mm_loadu_ps(v + i + 4);
                    __m128 r2 = _mm_loadu_ps(v + i + 8), r3 = _mm_loadu_ps(v + i + 12);
                    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                    const __m128 least = _mm_min_ps(_mm_min_ps(r0, r1), _mm_min_ps(r2, r3));
                    const __m128 greatest = _mm_max_ps(_mm_max_ps(r0, r1), _mm_max_ps(r2, r3));
                    // The first entry of each following block, the ring's first after the last.
                    const __m128 following = _mm_setr_ps(v[i + 4], v[i + 8], v[i + 12], v[after]);
                    _mm_storeu_ps(&lo[b], least);
                    _mm_storeu_ps(&hi[b], greatest);
                    _mm_storeu_ps(&edgeLo[b], _mm_min_ps(least, following));
                    _mm_storeu_ps(&edgeHi[b], _mm_max_ps(greatest, following));
                };
                bounds(x, pointBoxes.lx, pointBoxes.hx, edgeBoxes.lx, edgeBoxes.hx);
                bounds(y, pointBoxes.ly, pointBoxes.hy, edgeBoxes.ly, edgeBoxes.hy);
                bounds(z, pointBoxes.lz, pointBoxes.hz, edgeBoxes.lz, edgeBoxes.hz);
            }
        }
#endif
        for (; b < blocks; ++b) {
            const int end = std::min(total, (b + 1) * BLOCK);
            Box box{pos[b * BLOCK], pos[b * BLOCK]};
            for (int i = b * BLOCK + 1; i < end; ++i) box.Add(pos[i]);
            pointBoxes.Set(b, box);
            box.Add(pos[end == total ? 0 : end]);
            edgeBoxes.Set(b, box);
        }
        gridded = count >= GRID_MIN_ENTRIES;
        if (!gridded) return;
        const int cells = (int)std::sqrt((float)count / 2.0f);
        points.Setup(n, r.pos, cells);
        edges.Setup(n, r.pos, cells);
        // Room for the first edges, the diagonals the ears add and a few cells each.
        points.pool.reserve(count);
        edges.pool.reserve(8 * (size_t)count);
        edgeEnds.clear();
        edgeStamp.clear();
        edgeEnds.reserve(2 * (size_t)count);
        edgeStamp.reserve(2 * (size_t)count);
        for (int i = 0; i < count; ++i) {
            const float u = points.U(r.pos[i]), v = points.V(r.pos[i]);
            points.Insert(i, u, v, u, v);
            AddEdge(i, next[i]);
        }
    }

    // Every edge's plane, made ahead for the whole ring (the walk asks for nearly all of them):
    // four edges at a time from the flat arrays, with the operations Edge makes one by one, in
    // the same order (a single-precision root is the root FloatSqrt gives).
    void MakeEdgePlanes(int total)
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128 nx = _mm_set1_ps(n.x), ny = _mm_set1_ps(n.y), nz = _mm_set1_ps(n.z);
        const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
        for (; i + 4 <= total; i += 4) {
            const __m128 ax = _mm_loadu_ps(&px[i]), ay = _mm_loadu_ps(&py[i]), az = _mm_loadu_ps(&pz[i]);
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&qx[i]), ax);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&qy[i]), ay);
            const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&qz[i]), az);
            // n x d, normalised by multiplying with the reciprocal of its length.
            const __m128 cx = _mm_sub_ps(_mm_mul_ps(ny, dz), _mm_mul_ps(nz, dy));
            const __m128 cy = _mm_sub_ps(_mm_mul_ps(nz, dx), _mm_mul_ps(nx, dz));
            const __m128 cz = _mm_sub_ps(_mm_mul_ps(nx, dy), _mm_mul_ps(ny, dx));
            const __m128 length =
                _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy)), _mm_mul_ps(cz, cz)));
            const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), length);
            __m128 mx = _mm_mul_ps(cx, reciprocal), my = _mm_mul_ps(cy, reciprocal), mz = _mm_mul_ps(cz, reciprocal);
            __m128 offset = _mm_xor_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, ax), _mm_mul_ps(my, ay)), _mm_mul_ps(mz, az)), signBit);
            // LengthAtMostEps of d.
            const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            const __m128 isShort = _mm_or_ps(
                _mm_cmplt_ps(squared, _mm_set1_ps(0.99e-6f)),
                _mm_andnot_ps(_mm_cmpgt_ps(squared, _mm_set1_ps(1.01e-6f)),
                              _mm_cmple_ps(_mm_sqrt_ps(squared), _mm_set1_ps(LENGTH_EPS))));
            const int shortBits = _mm_movemask_ps(isShort);
            _MM_TRANSPOSE4_PS(mx, my, mz, offset);
            alignas(16) float rows[4][4];
            _mm_store_ps(rows[0], mx);
            _mm_store_ps(rows[1], my);
            _mm_store_ps(rows[2], mz);
            _mm_store_ps(rows[3], offset);
            for (int l = 0; l < 4; ++l) {
                planes[i + l] = EdgeData{Vector3{rows[l][0], rows[l][1], rows[l][2]}, rows[l][3], ((shortBits >> l) & 1) != 0};
                planeNext[i + l] = next[i + l];
            }
        }
#endif
        for (; i < total; ++i) SetEdge(i, next[i], Normalised(n.Cross(ring->pos[next[i]] - ring->pos[i])));
    }

    void AddEdge(int k, int j)
    {
        const Vector3 a = ring->pos[k], b = ring->pos[j];
        const float ua = edges.U(a), ub = edges.U(b), va = edges.V(a), vb = edges.V(b);
        edgeEnds.push_back({k, j});
        edgeStamp.push_back(0);
        edges.Insert((int)edgeEnds.size() - 1, std::min(ua, ub), std::min(va, vb), std::max(ua, ub), std::max(va, vb));
    }

    // The plane through the edge from entry k to its successor, facing out of the ring: m and
    // the offset that puts points of the edge at 0.
    // Kept per entry for the successor it was made with: the edge before an ear was usually
    // looked at as the walk passed it.
    const EdgeData& Edge(int k)
    {
        const int j = next[k];
        EdgeData& edge = planes[k];
        if (planeNext[k] == j) return edge;
        const Vector3 d = ring->pos[j] - ring->pos[k];
        SetEdge(k, j, Normalised(n.Cross(d)));
        return edge;
    }
    // Records the plane m for the edge from entry k to entry j.
    void SetEdge(int k, int j, Vector3 m) { SetEdge(k, j, m, LengthAtMostEps(ring->pos[j] - ring->pos[k])); }
    // The same with the edge's shortness known.
    void SetEdge(int k, int j, Vector3 m, bool isShort)
    {
        planeNext[k] = j;
        planes[k] = EdgeData{m, -m.Dot(ring->pos[k]), isShort};
    }

    // An ear under test: its corners as entries, indices and positions, the planes of its two
    // ring edges and the plane of its diagonal (facing away from the ear).
    struct Ear {
        int pv, k, nx;
        int a, b, c;
        Vector3 pa, pb, pc;
        const EdgeData* ab;
        const EdgeData* bc;
        Vector3 diagonal;
    };
    // The ear at entry k between pv and nx, with the diagonal's plane given, as EarAccepted
    // makes it (the two edges' planes are the ones it made).
    Ear EarAt(int pv, int k, int nx, Vector3 diagonal) const
    {
        const Ring& r = *ring;
        return Ear{pv, k, nx, r.idx[pv], r.idx[k], r.idx[nx], r.pos[pv], r.pos[k], r.pos[nx], &planes[pv], &planes[k], diagonal};
    }
    // The exact triangle test of an ear over the slots from first to e: the first live entry it
    // finds inside goes to witness. Out of line: the first pass seldom lets a slot through.
    [[gnu::noinline]] bool VertexInEar(int pv, int k, int nx, Vector3 diagonal, int first, int e, int& witness) const
    {
        const TriangleTest test = TriangleOf(EarAt(pv, k, nx, diagonal));
        for (int slot = first; slot < e; ++slot)
            if (alive[slot] && test.Blocks(ring->idx[slot], ring->pos[slot])) {
                witness = slot;
                return true;
            }
        return false;
    }
    // The exact triangle test of an ear.
    TriangleTest TriangleOf(const Ear& e) const
    {
        return TriangleTest(e.a, e.b, e.c, e.pa, e.pb, e.pc, e.ab->m, e.bc->m,
                            Vector3{-e.diagonal.x, -e.diagonal.y, -e.diagonal.z}, EarSize(e), e.ab->offset,
                            e.bc->offset, e.ab->isShort, e.bc->isShort, LengthAtMostEps(e.pa - e.pc));
    }
    // TriangleTest::Size from the entries' own largest coordinates: the same value.
    float EarSize(const Ear& e) const
    {
        return std::isnan(e.pa.x) ? std::fabs(e.pa.x) : std::max(std::max(extent[e.pv], extent[e.k]), extent[e.nx]);
    }

    // Whether the ear at entry k, between its present neighbours, may be cut. A refusal that
    // still stands is answered from the memo, before any geometry is computed.
    bool EarAccepted(int k)
    {
        const Ring& r = *ring;
        const int pv = prev[k];
        const int nx = next[k];
        EarMemo& memo = ears[k];
        if (memo.prev == pv && memo.next == nx) {
            if (memo.block == EAR_REFLEX) return false;
            if (memo.block == EAR_VERTEX && alive[memo.k]) return false;
            if (memo.block == EAR_EDGE && alive[memo.k] && next[memo.k] == memo.j) return false;
        }
        memo = EarMemo{pv, nx, EAR_UNKNOWN, -1, -1};
        const Vector3 pprv = r.pos[pv];
        const Vector3 pcur = r.pos[k];
        const Vector3 pnxt = r.pos[nx];
        const EdgeData& bc = Edge(k);
        const Vector3 m = bc.m;
        // -offset is m · pcur, exactly.
        const float corner = m.Dot(pprv) + bc.offset;
        if (!(corner <= 0.0f)) {
            memo.block = EAR_REFLEX;
            return false;
        }
        earCorner = corner;
        int witness = -1;
        // The diagonal's plane, facing away from the ear; the triangle's third side faces the
        // other way (the same numbers negated).
        const Vector3 diagonal = Normalised(n.Cross(pnxt - pprv));
        const EdgeData& ab = Edge(pv);
        const Ear ear{pv, k, nx, r.idx[pv], r.idx[k], r.idx[nx], pprv, pcur, pnxt, &ab, &bc, diagonal};
        // Kept for the diagonal's edge data should the ear be cut (the same length either way).
        earDiagonalShort = LengthAtMostEps(pprv - pnxt);
        if (!gridded) {
            // One pass over the blocks answers both tests. Either test may refuse first: a
            // refusal is a refusal, and its reason is true while it is remembered.
            // TriangleTest::degenerate, from what the ring keeps per edge:
            const bool degenerate = ear.a == ear.b || ear.b == ear.c || ear.a == ear.c || ab.isShort || bc.isShort ||
                                    earDiagonalShort;
            const bool flatEar = flat && diagonal.z == 0.0f && (degenerate || (ab.m.z == 0.0f && m.z == 0.0f));
            const EarBlock block = flatEar ? EarBlockedInBlocks<true>(ear, degenerate, witness)
                                           : EarBlockedInBlocks<false>(ear, degenerate, witness);
            if (block == EAR_UNKNOWN) {
                earDiagonal = diagonal;
                return true;
            }
            memo.block = block;
            memo.k = witness;
            if (block == EAR_EDGE) memo.j = next[witness];
            return false;
        }
        const TriangleTest test = TriangleOf(ear);
        if (TriangleBlocked(test, witness)) {
            memo.block = EAR_VERTEX;
            memo.k = witness;
            return false;
        }
        if (DiagonalBlocked(r.idx[pv], r.idx[nx], pprv, pnxt, diagonal, witness)) {
            memo.block = EAR_EDGE;
            memo.k = witness;
            memo.j = next[witness];
            return false;
        }
        earDiagonal = diagonal;
        return true;
    }

    void Remove(int k)
    {
        const int pv = prev[k];
        const int nx = next[k];
        next[pv] = nx;
        prev[nx] = pv;
        alive[k] = 0;
        px[k] = py[k] = pz[k] = NAN;
        const Vector3 q = ring->pos[nx];
        qx[pv] = q.x;
        qy[pv] = q.y;
        qz[pv] = q.z;
        qi[pv] = ring->idx[nx];
        // A block left without entries drops out of every scan.
        // (Entries are never negative: the divisions by powers of two are shifts.)
        const unsigned b = (unsigned)k / BLOCK;
        // Without a branch: whether the block empties is hard to foresee.
        const uint64_t emptied = (uint64_t)(--blockAlive[b] == 0) << (b % 64);
        pointBoxes.live[b / 64] &= ~emptied;
        edgeBoxes.live[b / 64] &= ~emptied;
        edgeBoxes.Add((int)((unsigned)pv / BLOCK), q);
        head = k == head ? nx : head;
        --count;
        if (gridded) AddEdge(pv, nx);
    }

    // The first slot, in array order, of an entry other than e0 and e1 more than 1e-5 in front
    // of the plane m, offset; -1 when there is none. A block whose box lies behind the plane by
    // more than the rounding is passed over.
    int FirstBeyond(Vector3 m, float offset, int e0, int e1) const
    {
        return flat && m.z == 0.0f ? FirstBeyondIn<true>(m, offset, e0, e1) : FirstBeyondIn<false>(m, offset, e0, e1);
    }
    template <bool Flat>
    int FirstBeyondIn(Vector3 m, float offset, int e0, int e1) const
    {
        const float* x = px.data();
        const float* y = py.data();
        const float* z = pz.data();
        const int* id = ix.data();
        const float limit = SIDE_EPS - slack;
        uint64_t* mark = marks.data();
        pointBoxes.MarkAbove<Flat, BLOCK == 4>(m, offset, limit, mark);
        for (int w = 0; w < pointBoxes.Words(); ++w)
            for (uint64_t bits = mark[w]; bits; bits &= bits - 1) {
                const int b = (w * 64 + std::countr_zero(bits)) * BLOCK;
                const int e = std::min(entries, b + BLOCK);
                if (!BlockAnyBeyond<Flat, BLOCK>(x, y, z, id, b, m, offset, e0, e1)) continue;
                for (int i = b; i < e; ++i)
                    if ((m.x * x[i] + m.y * y[i]) + m.z * z[i] + offset > SIDE_EPS && id[i] != e0 && id[i] != e1)
                        return i;
            }
        return -1;
    }

    // HasVertexBeyondEdge for the edge from entry k to its successor. Entries are only ever
    // removed, so an edge with nothing beyond it keeps nothing beyond it, and one with an entry
    // beyond keeps that answer while the entry remains: both are remembered per edge.
    bool HasBeyond(int k)
    {
        const Ring& r = *ring;
        const int j = next[k];
        if (beyondNext[k] == j) {
            const int w = beyondWitness[k];
            if (w < 0) return false;
            if (alive[w]) return true;
        }
        const EdgeData& edge = Edge(k);
        const Vector3 m = edge.m;
        const float offset = edge.offset;
        const int e0 = r.idx[k];
        const int e1 = r.idx[j];
        // Evaluated whole rather than term by term: the terms are cheap, the branches between
        // them hard to foresee.
        auto beyond = [&](int v) {
            if (v < 0) return false;
            const int id = r.idx[v];
            return (bool)((int)(alive[v] != 0) & (int)(m.Dot(r.pos[v]) + offset > SIDE_EPS) & (int)(id != e0) &
                          (int)(id != e1));
        };
        // The entry last found beyond an edge often lies beyond the next one too; otherwise the
        // whole ring is searched (its boxes pass over most of it).
        int found = -1;
        if (beyond(lastWitness)) found = lastWitness;
        if (found < 0) found = FirstBeyond(m, offset, e0, e1);
        beyondNext[k] = j;
        beyondWitness[k] = found;
        if (found >= 0) lastWitness = found;
        return found >= 0;
    }

    // Whether the ring edge from entry k to entry j crosses the diagonal from pa to pb (entries
    // a and b) properly, m and sb giving the diagonal's line.
    bool EdgeCrosses(int k, int j, int a, int b, Vector3 pa, Vector3 pb, Vector3 m, float sb) const
    {
        const Ring& r = *ring;
        const float s0 = m.Dot(r.pos[k]) - sb;
        const float s1 = m.Dot(r.pos[j]) - sb;
        if (!(s0 * s1 < 0.0f)) return false;
        const int e0 = r.idx[k];
        const int e1 = r.idx[j];
        if (e0 == a || e0 == b || e1 == a || e1 == b) return false;
        const Vector3 e = r.pos[j] - r.pos[k];
        if (LengthAtMostEps(e)) return false;
        return ProperCrossing(n, pa, pb, r.pos[j], e, s0, s1);
    }

    // SegmentBlocked with proper crossings. With grids, over the edges whose cells the diagonal
    // touches; edges that an ear removed are dropped from the grid as they are met.
    bool DiagonalBlocked(int a, int b, Vector3 pa, Vector3 pb, Vector3 m, int& witness)
    {
        const float sb = m.Dot(pb);
        if (!gridded)
            return flat && m.z == 0.0f ? DiagonalBlockedInBlocks<true>(a, b, pa, pb, m, sb, witness)
                                       : DiagonalBlockedInBlocks<false>(a, b, pa, pb, m, sb, witness);
        ++query;
        const float ua = edges.U(pa), ub = edges.U(pb), va = edges.V(pa), vb = edges.V(pb);
        return edges.AnyPruning(
            std::min(ua, ub) - margin, std::min(va, vb) - margin, std::max(ua, ub) + margin, std::max(va, vb) + margin,
            [&](int edge) {
                const auto [k, j] = edgeEnds[edge];
                return !alive[k] || next[k] != j;
            },
            [&](int edge) {
                if (edgeStamp[edge] == query) return false;
                edgeStamp[edge] = query;
                const auto [k, j] = edgeEnds[edge];
                if (!EdgeCrosses(k, j, a, b, pa, pb, m, sb)) return false;
                witness = k;
                return true;
            });
    }

    // Without grids: the edges of the blocks whose edge box meets the diagonal's.
    template <bool Flat>
    bool DiagonalBlockedInBlocks(int a, int b, Vector3 pa, Vector3 pb, Vector3 m, float sb, int& witness)
    {
        const Vector3 lo = Vector3{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::min(pa.z, pb.z)} -
                           Vector3{margin, margin, margin};
        const Vector3 hi = Vector3{std::max(pa.x, pb.x), std::max(pa.y, pb.y), std::max(pa.z, pb.z)} +
                           Vector3{margin, margin, margin};
        // Within a block, the edges whose ends lie on both sides of the diagonal's line and
        // name neither of its ends are looked at closer.
        uint64_t* mark = marks.data();
        edgeBoxes.MarkMeeting<Flat>(lo, hi, mark);
        for (int w = 0; w < edgeBoxes.Words(); ++w)
            for (uint64_t bits = mark[w]; bits; bits &= bits - 1) {
                const int first = (w * 64 + std::countr_zero(bits)) * BLOCK;
                const int e = std::min(entries, first + BLOCK);
                if (!BlockAnyStraddling<Flat, BLOCK>(px.data(), py.data(), pz.data(), ix.data(), qx.data(), qy.data(),
                                              qz.data(), qi.data(), first, m, sb, a, b))
                    continue;
                for (int k = first; k < e; ++k)
                    if (alive[k] && EdgeCrosses(k, next[k], a, b, pa, pb, m, sb)) {
                        witness = k;
                        return true;
                    }
            }
        return false;
    }

    // Without grids, the triangle test and the diagonal test of an ear in one pass over the
    // blocks: a block is looked at for the triangle when its point box meets the triangle's,
    // for the diagonal when its edge box meets the diagonal's, as the separate scans do. The
    // diagonal's line is the triangle's third side, negated: the diagonal test takes d · p less
    // sb, the triangle test d · p less sb moved out by the side slack ((-s) + t is -(s - t)
    // exactly, so the signs agree with the triangle's own numbers).
    template <bool Flat>
    EarBlock EarBlockedInBlocks(const Ear& ear, bool degenerate, int& witness)
    {
        const Vector3 pa = ear.pa, pb = ear.pc, m = ear.diagonal;
        const int a = ear.a, b = ear.c;
        const float sb = m.Dot(pb);
        const bool triangle = !degenerate;
        const float* x = px.data();
        const float* y = py.data();
        const float* z = pz.data();
        const int* id = ix.data();
#if defined(__SSE2__)
        // The offsets TriangleOf gives the exact test: the third side's is sb moved out, and
        // (-d) · p + t <= 0 holds exactly when d · p - t >= 0, with the same rounding.
        const float slack = SideSlack(EarSize(ear));
        const __m128 zero = _mm_setzero_ps();
        const Lanes::Wide wm(m), wab(ear.ab->m), wbc(ear.bc->m);
        const __m128 wsb = _mm_set1_ps(sb), woab = _mm_set1_ps(ear.ab->offset - slack),
                     wobc = _mm_set1_ps(ear.bc->offset - slack), wsca = _mm_set1_ps(sb - slack);
        const __m128i wa = _mm_set1_epi32(a), wb = _mm_set1_epi32(b), wc = _mm_set1_epi32(ear.b);
#endif
        // With every position finite, the exact tests answer the same for any block they are
        // shown, so it is enough to visit a superset of the blocks whose point box meets the
        // triangle's box or whose edge box meets the diagonal's: those whose edge box (which
        // holds the point box) meets the box around the corners widened by the ring's margin
        // (which is at least the triangle's). One test per block instead of two. (A NaN position
        // makes the answer depend on which blocks are visited; the 8-slot clipper, which takes
        // those rings, keeps the two sets.)
        const Vector3 lo = Vector3{std::min(std::min(pa.x, ear.pb.x), pb.x), std::min(std::min(pa.y, ear.pb.y), pb.y),
                                   std::min(std::min(pa.z, ear.pb.z), pb.z)} -
                           Vector3{margin, margin, margin};
        const Vector3 hi = Vector3{std::max(std::max(pa.x, ear.pb.x), pb.x), std::max(std::max(pa.y, ear.pb.y), pb.y),
                                   std::max(std::max(pa.z, ear.pb.z), pb.z)} +
                           Vector3{margin, margin, margin};
        const BoxSet::Probe earProbe(lo, hi);
        // The 8-slot clipper's two boxes: the triangle's, and the diagonal's.
        BoxSet::Probe triProbe = earProbe, diagProbe = earProbe;
        if constexpr (BLOCK != 4) {
            const TriangleTest test = TriangleOf(ear);
            triProbe = BoxSet::Probe(test.lo, test.hi);
            diagProbe = BoxSet::Probe(Vector3{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::min(pa.z, pb.z)} -
                                          Vector3{margin, margin, margin},
                                      Vector3{std::max(pa.x, pb.x), std::max(pa.y, pb.y), std::max(pa.z, pb.z)} +
                                          Vector3{margin, margin, margin});
        }
        const int words = pointBoxes.Words();
        for (int w = 0; w < words; ++w) {
            uint64_t triBits, diagBits;
            if constexpr (BLOCK == 4) {
                diagBits = edgeBoxes.MeetingWord<Flat, true>(w, earProbe);
                triBits = diagBits;
            } else {
                BoxSet::MeetingWords<Flat>(w, pointBoxes, triProbe, edgeBoxes, diagProbe, triBits, diagBits);
            }
            triBits &= -(uint64_t)triangle;
            for (uint64_t bits = triBits | diagBits; bits; bits &= bits - 1) {
                const int bit = std::countr_zero(bits);
                const int first = (w * 64 + bit) * BLOCK;
                const int e = std::min(entries, first + BLOCK);
                // With one set of blocks, every block visited takes both tests.
                const bool doTri = BLOCK == 4 ? triangle : (triBits >> bit) & 1;
                const bool doDiag = BLOCK == 4 || ((diagBits >> bit) & 1);
#if defined(__SSE2__)
                // Both tests run on every block visited, and a block visited for only one of them
                // drops the other's answer afterwards: cheaper than a branch that is hard to foresee.
                __m128i anyIn = _mm_setzero_si128();
                int acrossBits = 0; // the slots whose edge straddles the diagonal's line
                for (int h = first; h < first + BLOCK; h += 4) {
                    const __m128 s0 = _mm_sub_ps(Lanes::Plane<Flat>(wm, x, y, z, h), wsb);
                    const __m128i ids = Lanes::Ids(id, h);
                    const __m128i namedAb = _mm_or_si128(_mm_cmpeq_epi32(ids, wa), _mm_cmpeq_epi32(ids, wb));
                    const __m128 inAb = _mm_cmple_ps(_mm_add_ps(Lanes::Plane<Flat>(wab, x, y, z, h), woab), zero);
                    const __m128 inBc = _mm_cmple_ps(_mm_add_ps(Lanes::Plane<Flat>(wbc, x, y, z, h), wobc), zero);
                    const __m128 inCa = _mm_cmpge_ps(_mm_sub_ps(Lanes::Plane<Flat>(wm, x, y, z, h), wsca), zero);
                    const __m128i namedAbc = _mm_or_si128(namedAb, _mm_cmpeq_epi32(ids, wc));
                    const __m128i inside = _mm_castps_si128(_mm_and_ps(_mm_and_ps(inAb, inBc), inCa));
                    anyIn = _mm_or_si128(anyIn, _mm_andnot_si128(namedAbc, inside));
                    const __m128 s1 = _mm_sub_ps(Lanes::Plane<Flat>(wm, qx.data(), qy.data(), qz.data(), h), wsb);
                    const __m128 across = _mm_cmplt_ps(_mm_mul_ps(s0, s1), zero);
                    const __m128i qs = Lanes::Ids(qi.data(), h);
                    const __m128i namedEnds =
                        _mm_or_si128(namedAb, _mm_or_si128(_mm_cmpeq_epi32(qs, wa), _mm_cmpeq_epi32(qs, wb)));
                    acrossBits |= _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(namedEnds, _mm_castps_si128(across))))
                                  << (h - first);
                }
                acrossBits &= -(int)doDiag;
                const bool maybeIn = doTri & (_mm_movemask_epi8(anyIn) != 0);
#else
                const TriangleTest t = TriangleOf(ear);
                const bool maybeIn = doTri && BlockAnyInside<Flat, BLOCK>(x, y, z, id, first, t.mab, t.oab, t.mbc, t.obc,
                                                                          t.mca, t.oca, t.a, t.b, t.c);
                const int acrossBits = doDiag && BlockAnyStraddling<Flat, BLOCK>(x, y, z, id, qx.data(), qy.data(), qz.data(),
                                                                          qi.data(), first, m, sb, a, b)
                                           ? (1 << (e - first)) - 1
                                           : 0;
#endif
                if (maybeIn && VertexInEar(ear.pv, ear.k, ear.nx, ear.diagonal, first, e, witness)) return EAR_VERTEX;
                // The exact test starts with the same straddling test on the same numbers, so
                // only the slots that passed it need it.
                for (int left = acrossBits; left; left &= left - 1) {
                    const int k = first + std::countr_zero((unsigned)left);
                    if (alive[k] && EdgeCrosses(k, next[k], a, b, pa, pb, m, sb)) {
                        witness = k;
                        return EAR_EDGE;
                    }
                }
            }
        }
        return EAR_UNKNOWN;
    }

    [[gnu::always_inline]] bool TriangleBlocked(const TriangleTest& test, int& witness)
    {
        const Ring& r = *ring;
        if (test.degenerate) return false;
        if (!gridded)
            return flat && test.mab.z == 0.0f && test.mbc.z == 0.0f && test.mca.z == 0.0f
                       ? TriangleBlockedInBlocks<true>(test, witness)
                       : TriangleBlockedInBlocks<false>(test, witness);
        const float uLo = points.U(test.lo), uHi = points.U(test.hi);
        const float vLo = points.V(test.lo), vHi = points.V(test.hi);
        return points.AnyPruning(
            uLo, vLo, uHi, vHi, [&](int k) { return !alive[k]; },
            [&](int k) {
                if (!test.Blocks(r.idx[k], r.pos[k])) return false;
                witness = k;
                return true;
            });
    }

    // Without grids: slots other than the corners on the inner side of all three edge planes,
    // in the blocks whose box meets the triangle's, then the full test on those.
    template <bool Flat>
    bool TriangleBlockedInBlocks(const TriangleTest& test, int& witness)
    {
        const Ring& r = *ring;
        const float* x = px.data();
        const float* y = py.data();
        const float* z = pz.data();
        const int* id = ix.data();
        uint64_t* mark = marks.data();
        pointBoxes.MarkMeeting<Flat>(test.lo, test.hi, mark);
        for (int w = 0; w < pointBoxes.Words(); ++w)
            for (uint64_t bits = mark[w]; bits; bits &= bits - 1) {
                const int b = (w * 64 + std::countr_zero(bits)) * BLOCK;
                const int e = std::min(entries, b + BLOCK);
                if (!BlockAnyInside<Flat, BLOCK>(x, y, z, id, b, test.mab, test.oab, test.mbc, test.obc, test.mca, test.oca,
                                          test.a, test.b, test.c))
                    continue;
                for (int k = b; k < e; ++k)
                    if (alive[k] && test.Blocks(r.idx[k], r.pos[k])) {
                        witness = k;
                        return true;
                    }
            }
        return false;
    }
};

// Work arrays of the triangulation, kept per thread so that calls allocate nothing once they
// have grown to the sizes met. The remap table holds -1 everywhere between calls.
struct Workspace {
    Ring ring;                 // the loop being clipped (the working outline while bridging)
    Ring spare;                // what clipping leaves of it, or the next bridged outline
    std::vector<Ring> rings;   // the polygons of a list, in list order
    std::vector<Ring*> left;   // the holes not bridged yet
    std::vector<char> turnsRight;
    std::vector<int> remap;
    std::vector<int> copied; // the indices given a copy by the call under way
    LinkedRing<4> linked4;
    LinkedRing<8> linked8;
    // The bridge search: which positions may end a bridge; both loops sorted by x; the hole's
    // coordinates laid out flat; the squared distances of all pairs and each row's least.
    std::vector<signed char> outerOk, holeOk;
    std::vector<std::pair<float, int>> sortedOuter, sortedHole;
    std::vector<float> holeX, holeY, holeZ;
    std::vector<int32_t> squared;
    std::vector<int32_t> rowLeast;
    std::vector<char> rowOut;
};

Workspace& Work()
{
    static thread_local Workspace work;
    return work;
}

// Whether the ear at cur is flat (its three corners on one line) while another entry of the ring
// lies at cur's position, as the two ends of a bridge do. Such an ear has no area, so the triangle
// test passes it, but cutting it leaves an edge running straight through the other entry: the
// ring then touches itself in the middle of an edge, the triangle tests take that entry for a
// vertex on the sides of every ear next to it, and the ring can be left folded over itself, which
// the closing fan turns into faces that overlap. Keeping the corner keeps the touching point a
// vertex, and the ring is clipped around it.
// Called for the ear EarAccepted has just accepted: its distance of the first corner from the
// line through the other two (the plane of the edge from cur to nx, n x (p[nx] - p[cur])
// normalised, as every edge plane of the ring is made) is the one that test worked out.
template <typename Linked>
bool FlatEarAtSharedPosition(const Linked& ring, const Ring& r, int pv, int cur, int nx)
{
    if (!(std::fabs(ring.earCorner) <= SIDE_EPS)) return false;
    const Vector3 pc = r.pos[cur];
    for (int k = ring.next[cur]; k != cur; k = ring.next[k])
        if (k != pv && k != nx && LengthBelowEps(r.pos[k] - pc)) return true;
    return false;
}

// After an ear is cut, the entries on either side of it meet. Where the ring touches itself at a
// vertex (two holes, or a hole and the outline, sharing a corner), the cut can leave an entry
// whose two neighbours name that one vertex: the ring runs out to the entry and straight back.
// Such a spike encloses nothing, but the ears beside it find no entry inside their triangles
// (the vertex's other copy sits at a corner, where the triangle test does not look): one is cut
// across the spike, and what is left of the spike then turns the other way, which a later ear
// or the fan writes as a mirror copy of that triangle. The tip goes at once instead, with the
// second copy of the vertex (the edge between the two copies would have no length), and no
// triangle, as none would cover any area. Returns the entry before the junction, where the
// clipping goes on. Out of line, behind the quick test SpikeAt: spikes are rare, and the clipping
// loop is hot.
template <typename Linked>
[[gnu::noinline]] int DropSpikesAt(Linked& ring, const Ring& r, int pv)
{
    while (ring.count >= 3) {
        const int nx = ring.next[pv];
        const int before = ring.prev[pv];
        if (r.idx[pv] == r.idx[nx]) {
            ring.Remove(nx);
        } else if (r.idx[ring.next[nx]] == r.idx[pv]) {
            // The tip is nx.
            ring.Remove(ring.next[nx]);
            ring.Remove(nx);
        } else if (r.idx[before] == r.idx[nx]) {
            // The tip is pv.
            ring.Remove(nx);
            ring.Remove(pv);
            pv = before;
        } else {
            break;
        }
    }
    return pv;
}

// Whether DropSpikesAt has anything to drop at pv: its successor names the same vertex, or the
// two entries around one of them do.
template <typename Linked>
inline bool SpikeAt(const Linked& ring, const Ring& r, int pv)
{
    const int nx = ring.next[pv];
    const int a = r.idx[pv];
    const int b = r.idx[nx];
    return a == b || r.idx[ring.next[nx]] == a || r.idx[ring.prev[pv]] == b;
}

// The ear clipping proper, on a linked ring of either block size. The entries it leaves go to
// rest, from the first entry on; c is what the walk's count of edges to pass stopped at.
template <typename Linked>
void ClipEars(Linked& ring, const Ring& r, Vector3 n, const int* remap, Output& out, int& c, Ring& rest)
{
    ring.Reset(r, n);
    int cur = ring.head;
    c = ring.count;
    bool failed = false;
    int steps = 0;
    while (c > 1 && steps < 2 * ring.count) {
        const int nx = ring.next[cur];
        if (!failed && !ring.HasBeyond(cur)) {
            --c;
            cur = nx;
        } else {
            const int pv = ring.prev[cur];
            const bool accepted = ring.EarAccepted(cur) && !FlatEarAtSharedPosition(ring, r, pv, cur, nx);
            const int prv = r.idx[pv];
            const int vcur = r.idx[cur];
            const int nxt = r.idx[nx];
            if (accepted) {
                out.Triangle(remap[prv], remap[vcur], remap[nxt]);
                ring.Remove(cur);
                // The new edge from the previous entry is the ear's diagonal: its plane is at hand.
                ring.SetEdge(pv, nx, ring.earDiagonal, ring.earDiagonalShort);
                cur = SpikeAt(ring, r, pv) ? DropSpikesAt(ring, r, pv) : pv;
                c = ring.count;
                failed = false;
                steps = 0;
            } else {
                c = ring.count;
                failed = true;
                cur = nx;
            }
        }
        ++steps;
    }
    rest.idx.clear();
    rest.pos.clear();
    for (int k = ring.head, step = 0; step < ring.count; ++step, k = ring.next[k]) {
        rest.idx.push_back(r.idx[k]);
        rest.pos.push_back(r.pos[k]);
    }
}

// Whether the clipper may look at the ring in blocks of 4 slots rather than 8 (faster). The
// blocks only choose which slots the exact tests see, and a slot the first pass rules out fails
// the exact test too, except a vertex whose own plane values are NaN: the exact triangle test
// counts it as blocking and sees it only when another slot of its block passes the first pass,
// so for such rings the block size is part of the result and stays 8. Finite coordinates within
// 1e15 and a normal within 1e3 keep every vertex's plane values finite.
bool SmallBlocksKeepResult(const Ring& r, Vector3 n)
{
    bool bounded = std::fabs(n.x) <= 1e3f && std::fabs(n.y) <= 1e3f && std::fabs(n.z) <= 1e3f;
    // Without early exits or short circuits, so that the loop becomes vector code.
    int within = 1;
    for (const Vector3& p : r.pos)
        within &= (int)(std::fabs(p.x) <= 1e15f) & (int)(std::fabs(p.y) <= 1e15f) & (int)(std::fabs(p.z) <= 1e15f);
    return bounded && within;
}

// Ear clipping, then a fan over what is left. Returns false when a fan triangle turned the
// wrong way or the output was full.
bool ClipRing(Ring& r, Vector3 n, const int* remap, Output& out)
{
    // An entry naming the same vertex as the one before it closes an edge of no length, as a
    // bridge between a hole and an outline that share a corner does. Neither such entry can be
    // an ear (each has a side of no length), so they hide the ear at that corner, the clipping
    // stalls with the ring folded around the shared corner, and the fan overlaps. The edge adds
    // nothing to the outline: one of the two entries goes.
    for (int i = r.Count() - 1; i >= 0 && r.Count() > 3; --i)
        if (r.idx[i] == r.idx[i == 0 ? r.Count() - 1 : i - 1]) r.Erase(i);
    Workspace& work = Work();
    Ring& rest = work.spare;
    int c = 0;
    if (SmallBlocksKeepResult(r, n))
        ClipEars(work.linked4, r, n, remap, out, c, rest);
    else
        ClipEars(work.linked8, r, n, remap, out, c, rest);
    r.idx.swap(rest.idx);
    r.pos.swap(rest.pos);

    // Stalled with corners still turning the wrong way: the tolerant tests found no ear, and a
    // fan from the first entry would fold triangles back over the region and out of its outline
    // (a slit narrower than the side slack, in a face far from the origin, does this). Finish
    // with exact tests before fanning what is left.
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

// What a triangulated vertex keeps of its input: the position, the transformed position and the
// normal, and both texture coordinates; the rest of the output vertex is left as it was. Three
// runs of the layout, copied whole.
static_assert(offsetof(Vertex3D, normal) == offsetof(Vertex3D, transformedPosition) + sizeof(Vector3));
static_assert(offsetof(Vertex3D, uv1) == offsetof(Vertex3D, uv0) + sizeof(Vertex3D::uv0));
inline void CopyTriangulatedFields(Vertex3D& dst, const Vertex3D& src)
{
    std::memcpy(&dst.position, &src.position, sizeof(Vector3));
    std::memcpy(&dst.transformedPosition, &src.transformedPosition, 2 * sizeof(Vector3));
    std::memcpy(dst.uv0, src.uv0, sizeof(Vertex3D::uv0) + sizeof(Vertex3D::uv1));
}

bool TriangulateRing(Ring& r, Vector3 n, const Vertex3D* vertices, Output& out)
{
    if (r.Count() < 3) return true;
    // Every input vertex the loop names is copied once, in the order the loop first meets it.
    int largest = 0;
    for (const int v : r.idx) largest = std::max(largest, v);
    std::vector<int>& remap = Work().remap;
    if ((int)remap.size() <= largest) remap.resize((size_t)largest + 1, -1);
    bool ok = true;
    for (const int v : r.idx) {
        if (remap[v] >= 0) continue;
        if (*out.vertexCount >= out.vertexCapacity) {
            std::fprintf(stderr, "triangulation: output vertex array full (%d)\n", out.vertexCapacity);
            ok = false;
            break;
        }
        const int o = (*out.vertexCount)++;
        remap[v] = o;
        CopyTriangulatedFields(out.vertices[o], vertices[v]);
    }
    // Clipping removes entries from the loop: the indices it named now are the ones to clear
    // afterwards, so the table is back at -1 for the next call.
    std::vector<int>& copied = Work().copied;
    copied.assign(r.idx.begin(), r.idx.end());
    if (ok) ok = ClipRing(r, n, remap.data(), out);
    for (const int v : copied) remap[v] = -1;
    return ok;
}

// Counts the entries of a ring near a point, as CountCoincident gives. A bridge search asks
// about a handful of points, which a scan answers sooner than a sort would pay back, except on
// very long rings: those are sorted by x on first use, and only entries within the x window
// are measured.
struct NearCounter {
    static constexpr int SORT_MIN_ENTRIES = 1024;

    const Ring& r;
    std::vector<std::pair<float, int>>& byX;
    bool sorted = false;

    NearCounter(const Ring& ring, std::vector<std::pair<float, int>>& storage) : r(ring), byX(storage) {}

    // The entries of the closed ring (first, ..., last, first) closer than 0.001 to p. A point
    // within 0.001 lies within 0.001 in x; the window is a little wider for rounding.
    int Count(Vector3 p)
    {
        if (r.Count() < SORT_MIN_ENTRIES) return CountCoincident(r, p);
        if (!sorted) {
            // An entry whose x is NaN is near nothing, and would leave the order undefined.
            byX.clear();
            for (int i = 0; i < r.Count(); ++i)
                if (!std::isnan(r.pos[i].x)) byX.push_back({r.pos[i].x, i});
            std::sort(byX.begin(), byX.end());
            sorted = true;
        }
        const float window = LENGTH_EPS * 1.1f;
        auto it = std::lower_bound(byX.begin(), byX.end(), std::pair<float, int>{p.x - window, -1});
        int n = 0;
        for (; it != byX.end() && it->first <= p.x + window; ++it)
            if (LengthBelowEps(r.pos[it->second] - p)) ++n;
        if (LengthBelowEps(r.pos[0] - p)) ++n;
        return n;
    }
};

// Which positions of a ring may end a bridge: not at a straight corner and met fewer than twice
// within 0.001 on either loop. Both are worked out when first asked.
struct BridgeEnds {
    enum { NO = 0, UNKNOWN = 1, YES = 2, UNSEEN = 3 };
    const Ring& r;
    std::vector<signed char>& state;

    BridgeEnds(const Ring& ring, std::vector<signed char>& storage) : r(ring), state(storage)
    {
        state.assign(r.Count(), UNSEEN);
    }
    bool Possible(int i)
    {
        if (state[i] == UNSEEN) {
            const int n = r.Count();
            state[i] = CornerCosine(r.pos[i == 0 ? n - 1 : i - 1], r.pos[i], r.pos[i + 1 == n ? 0 : i + 1]) <= 0.999f
                           ? UNKNOWN
                           : NO;
        }
        return state[i] != NO;
    }
    bool Accepted(int i, NearCounter& w, NearCounter& h)
    {
        if (!Possible(i)) return false;
        if (state[i] == UNKNOWN) state[i] = w.Count(r.pos[i]) < 2 && h.Count(r.pos[i]) < 2 ? YES : NO;
        return state[i] == YES;
    }
};

// Squared distances are compared as bit patterns with the sign cleared, which order as the
// values do, with NaN above infinity.
constexpr int32_t RULED_OUT = 0x7fc00000; // NaN
constexpr int32_t INFINITE = 0x7f800000;
// Pairs at or past this length are never bridges.
constexpr float BRIDGE_LIMIT = 10000000.0f;

// The least of the rows' least squared distances, as bits (RULED_OUT when there is no row).
inline int32_t LeastOfRows(const std::vector<int32_t>& rowLeast, int rows)
{
    int32_t least = RULED_OUT;
    for (int i = 0; i < rows; ++i) least = std::min(least, rowLeast[i]);
    return least;
}

// The squared distances, as bits, within rounding of a least one: every pair whose length
// rounds to the least pair's length lies at or below this.
inline int32_t WithinRoundingOf(int32_t least)
{
    return std::bit_cast<int32_t>(std::bit_cast<float>(least) * (1.0f + 4e-6f) + 1e-30f);
}

inline int32_t SquaredBits(Vector3 p, float hx, float hy, float hz)
{
    const float dx = hx - p.x, dy = hy - p.y, dz = hz - p.z;
    return std::bit_cast<int32_t>(dx * dx + dy * dy + dz * dz) & 0x7fffffff;
}

// The least squared distance from p to the hole's positions laid out flat (padded with NaN to
// a multiple of 4), as SquaredBits gives them; when every one is NaN, INFINITE or RULED_OUT.
// Flat: every z is 0, so the z term adds a zero.
template <bool Flat>
int32_t LeastSquaredBits(Vector3 p, const float* hx, const float* hy, const float* hz, int padded)
{
#if defined(__SSE2__)
    // A sum of squares is +0 or more, or NaN; minps(sq, least) keeps least when sq is NaN, so a
    // start at infinity passes over NaN as the bit order does. A row whose every pair is NaN
    // then gives infinity where the bit order gives NaN: both are at or past INFINITE, which
    // is all the search asks of them.
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
    __m128 least = _mm_castsi128_ps(_mm_set1_epi32(INFINITE));
    for (int j = 0; j < padded; j += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(hx + j), px);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(hy + j), py);
        __m128 sq = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        if constexpr (!Flat) {
            const __m128 dz = _mm_sub_ps(_mm_loadu_ps(hz + j), pz);
            sq = _mm_add_ps(sq, _mm_mul_ps(dz, dz));
        }
        least = _mm_min_ps(sq, least);
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_castps_si128(least));
    return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#else
    int32_t least = RULED_OUT;
    for (int j = 0; j < padded; ++j) least = std::min(least, SquaredBits(p, hx[j], hy[j], Flat ? 0.0f : hz[j]));
    return least;
#endif
}

// The hole's coordinates laid out flat in the workspace, in `slots` slots: NaN where keep(j) is
// false and past the hole's end.
template <typename Keep>
void LayOutHole(const Ring& h, int slots, Keep keep)
{
    Workspace& work = Work();
    for (std::vector<float>* v : {&work.holeX, &work.holeY, &work.holeZ}) v->resize(slots);
    for (int j = 0; j < slots; ++j) {
        const bool kept = j < h.Count() && keep(j);
        work.holeX[j] = kept ? h.pos[j].x : NAN;
        work.holeY[j] = kept ? h.pos[j].y : NAN;
        work.holeZ[j] = kept ? h.pos[j].z : NAN;
    }
}

// The first part of FindBridge without its table of all pairs: the nearest pair, found again
// after each refusal of an end, until a pair is accepted. A position that may not end a bridge
// is ruled out when a pair near the least distance first names it rather than beforehand: the
// least over what remains is then the least over the pairs the full search looks at, and the
// pairs near it are the same. True when the pair found is not blocked (it is the bridge), false
// when the full search must decide (the pair is blocked, or no pair is left).
template <typename Blocked>
bool NearestFreeBridge(const Ring& w, const Ring& h, BridgeEnds& outerEnds, BridgeEnds& holeEnds, NearCounter& nearW,
                      NearCounter& nearH, Blocked blocked, int& bestOuter, int& bestHole)
{
    Workspace& work = Work();
    const int wn = w.Count();
    const int hn = h.Count();
    const int padded = (hn + 3) / 4 * 4;
    // The hole's coordinates laid out flat; a ruled-out position becomes NaN there.
    LayOutHole(h, padded, [](int) { return true; });
    std::vector<float>& hx = work.holeX;
    std::vector<float>& hy = work.holeY;
    std::vector<float>& hz = work.holeZ;
    bool flat = true;
    for (int j = 0; j < hn; ++j) flat &= hz[j] == 0.0f;
    for (int i = 0; i < wn; ++i) flat &= w.pos[i].z == 0.0f;
    std::vector<int32_t>& rowLeast = work.rowLeast;
    rowLeast.resize(wn);
    std::vector<char>& rowOut = work.rowOut;
    rowOut.assign(wn, 0);
    auto rowLeastOf = [&](int i) {
        return flat ? LeastSquaredBits<true>(w.pos[i], hx.data(), hy.data(), hz.data(), padded)
                    : LeastSquaredBits<false>(w.pos[i], hx.data(), hy.data(), hz.data(), padded);
    };
    for (int i = 0; i < wn; ++i) rowLeast[i] = rowLeastOf(i);
    // Ruling out a hole position changes the least of only the rows whose least it gave.
    auto ruleOutHole = [&](int j) {
        const float x = hx[j], y = hy[j], z = hz[j];
        hx[j] = hy[j] = hz[j] = NAN;
        for (int i = 0; i < wn; ++i)
            if (!rowOut[i] && SquaredBits(w.pos[i], x, y, z) == rowLeast[i]) rowLeast[i] = rowLeastOf(i);
    };
    auto ruleOutOuter = [&](int i) {
        rowOut[i] = 1;
        rowLeast[i] = RULED_OUT;
    };
    for (;;) {
        const int32_t least = LeastOfRows(rowLeast, wn);
        if (least >= INFINITE) return false;
        const int32_t within = WithinRoundingOf(least);
        float bestLength = BRIDGE_LIMIT;
        int outer = -1;
        int hole = -1;
        bool ruled = false;
        for (int i = 0; i < wn && !ruled; ++i) {
            if (rowLeast[i] > within) continue;
            const Vector3 p = w.pos[i];
            for (int j = 0; j < hn; ++j) {
                if (SquaredBits(p, hx[j], hy[j], hz[j]) > within) continue;
                if (!outerEnds.Possible(i)) {
                    ruleOutOuter(i);
                    ruled = true;
                    break;
                }
                if (!holeEnds.Possible(j)) {
                    ruleOutHole(j);
                    ruled = true;
                    break;
                }
                const float d = (h.pos[j] - p).Length();
                if (d < bestLength) {
                    bestLength = d;
                    outer = i;
                    hole = j;
                }
            }
        }
        if (ruled) continue;
        if (outer < 0) return false;
        const bool outerOk = outerEnds.Accepted(outer, nearW, nearH);
        const bool holeOk = holeEnds.Accepted(hole, nearW, nearH);
        if (!outerOk) ruleOutOuter(outer);
        if (!holeOk) ruleOutHole(hole);
        if (!outerOk || !holeOk) continue;
        if (blocked(outer, hole)) return false;
        bestOuter = outer;
        bestHole = hole;
        return true;
    }
}

// The shortest bridge from the working outline to the hole that no loop blocks, the earlier
// pair in scanning order (outline position, then hole position) on equal lengths: the outcome
// of testing every pair in order, found by trying the pairs nearest first. The nearest pair is
// found by a scan of squared distances; only pairs whose squared distance is within rounding
// of the least have their lengths compared, so ties fall as the lengths give them. Once a
// pair is blocked, the others are taken by length and scanning order from the same table.
bool FindBridge(const Ring& w, const Ring& h, const std::vector<Ring*>& others, Vector3 n, CrossingTest test,
                bool refuseAlongHoles, int& bestOuter, int& bestHole)
{
    Workspace& work = Work();
    const int wn = w.Count();
    const int hn = h.Count();
    NearCounter nearW(w, work.sortedOuter);
    NearCounter nearH(h, work.sortedHole);
    BridgeEnds outerEnds(w, work.outerOk);
    BridgeEnds holeEnds(h, work.holeOk);
    auto blocked = [&](int outer, int hole) {
        const int a = w.idx[outer];
        const int b = h.idx[hole];
        const Vector3 pa = w.pos[outer];
        const Vector3 pb = h.pos[hole];
        bool hit = SegmentBlocked(w, n, a, b, pa, pb, test);
        for (size_t k = 0; !hit && k < others.size(); ++k) hit = SegmentBlocked(*others[k], n, a, b, pa, pb, test);
        for (size_t k = 0; refuseAlongHoles && !hit && k < others.size(); ++k)
            hit = RunsAlongEdge(*others[k], n, pa, pb);
        return hit;
    };
    if (NearestFreeBridge(w, h, outerEnds, holeEnds, nearW, nearH, blocked, bestOuter, bestHole)) return true;

    // Squared distances of all pairs, row by row over the hole's coordinates laid out flat (a
    // position that cannot end a bridge is NaN there).
    LayOutHole(h, hn, [&](int j) { return holeEnds.Possible(j); });
    const std::vector<float>& hx = work.holeX;
    const std::vector<float>& hy = work.holeY;
    const std::vector<float>& hz = work.holeZ;
    constexpr int32_t ruledOut = RULED_OUT;
    constexpr int32_t infinite = INFINITE;
    std::vector<int32_t>& squared = work.squared;
    squared.resize((size_t)wn * hn);
    // The least of each row is kept, so that the pairs near the least of all are looked for
    // only in the rows that hold some; it is taken as the row is filled.
    std::vector<int32_t>& rowLeast = work.rowLeast;
    rowLeast.resize(wn);
    for (int i = 0; i < wn; ++i) {
        int32_t* row = squared.data() + (size_t)i * hn;
        if (!outerEnds.Possible(i)) {
            std::fill(row, row + hn, ruledOut);
            rowLeast[i] = ruledOut;
            continue;
        }
        const Vector3 p = w.pos[i];
        int32_t m = ruledOut;
        for (int j = 0; j < hn; ++j) {
            row[j] = SquaredBits(p, hx[j], hy[j], hz[j]);
            m = std::min(m, row[j]);
        }
        rowLeast[i] = m;
    }

    // The nearest pair, until one is blocked; a pair whose end may not end a bridge rules out
    // every pair with that end.
    int tried = -1;
    for (;;) {
        const int32_t* q = squared.data();
        const int32_t least = LeastOfRows(rowLeast, wn);
        if (least >= infinite) return false;
        const int32_t within = WithinRoundingOf(least);
        float bestLength = BRIDGE_LIMIT;
        int best = -1;
        for (int i = 0; i < wn; ++i) {
            if (rowLeast[i] > within) continue;
            const int32_t* row = q + (size_t)i * hn;
            for (int j = 0; j < hn; ++j) {
                if (row[j] > within) continue;
                const float d = (h.pos[j] - w.pos[i]).Length();
                if (d < bestLength) {
                    bestLength = d;
                    best = i * hn + j;
                }
            }
        }
        if (best < 0) return false;
        const int outer = best / hn;
        const int hole = best % hn;
        const bool outerOk = outerEnds.Accepted(outer, nearW, nearH);
        const bool holeOk = holeEnds.Accepted(hole, nearW, nearH);
        if (!outerOk) {
            std::fill(squared.begin() + (size_t)outer * hn, squared.begin() + (size_t)(outer + 1) * hn, ruledOut);
            rowLeast[outer] = ruledOut;
        }
        if (!holeOk)
            for (int i = 0; i < wn; ++i) {
                int32_t* row = squared.data() + (size_t)i * hn;
                row[hole] = ruledOut;
                int32_t m = ruledOut;
                for (int j = 0; j < hn; ++j) m = std::min(m, row[j]);
                rowLeast[i] = m;
            }
        if (!outerOk || !holeOk) continue;
        if (!blocked(outer, hole)) {
            bestOuter = outer;
            bestHole = hole;
            return true;
        }
        tried = best;
        break;
    }

    // The remaining pairs in order of length, the earlier in scanning order first on equal
    // lengths, from the same table: all pairs of the least length lie within the window above
    // the least squared distance (a length is a rounded square root, which keeps the order), so
    // each round takes the pairs of that length from the window, in scanning order, until one
    // is accepted and free. A pair at or past the length limit ends the search: all the rest
    // are as long.
    auto rowMinimum = [&](int i) {
        const int32_t* row = squared.data() + (size_t)i * hn;
        int32_t m = ruledOut;
        for (int j = 0; j < hn; ++j) m = std::min(m, row[j]);
        rowLeast[i] = m;
    };
    squared[(size_t)tried] = ruledOut;
    rowMinimum(tried / hn);
    for (;;) {
        const int32_t least = LeastOfRows(rowLeast, wn);
        if (least >= infinite) return false;
        const int32_t within = WithinRoundingOf(least);
        float length = BRIDGE_LIMIT;
        for (int i = 0; i < wn; ++i) {
            if (rowLeast[i] > within) continue;
            const int32_t* row = squared.data() + (size_t)i * hn;
            for (int j = 0; j < hn; ++j)
                if (row[j] <= within) length = std::min(length, (h.pos[j] - w.pos[i]).Length());
        }
        if (!(length < BRIDGE_LIMIT)) return false;
        for (int i = 0; i < wn; ++i) {
            if (rowLeast[i] > within) continue;
            int32_t* row = squared.data() + (size_t)i * hn;
            for (int j = 0; j < hn; ++j) {
                if (row[j] > within || (h.pos[j] - w.pos[i]).Length() != length) continue;
                row[j] = ruledOut;
                if (!outerEnds.Accepted(i, nearW, nearH) || !holeEnds.Accepted(j, nearW, nearH)) continue;
                if (!blocked(i, j)) {
                    bestOuter = i;
                    bestHole = j;
                    return true;
                }
            }
            rowMinimum(i);
        }
    }
}

// The bridged loop: ..., a, hole[h], ..., hole[last], hole[0], ..., hole[h], a, ...
void Splice(Ring& w, const Ring& h, int at, int from)
{
    Ring& joined = Work().spare;
    joined.idx.clear();
    joined.pos.clear();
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
// direction: a hole smaller than that in every direction is a speck and is dropped. The ring's
// extent decides, not its longest edge: a finely divided round hole has only short edges, and
// judged by them it would be dropped and its area filled in.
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
    Ring& r = Work().ring;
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
    Workspace& work = Work();
    if (polygons.count == 1) {
        Ring& r = work.ring;
        r.Load(polygons.first->value.loop, vertices);
        polygons.Clear();
        return TriangulateRing(r, n, vertices, out);
    }

    // The polygons are worked on as arrays, in list order; the list is emptied at the end.
    const int polygonCount = polygons.count;
    if ((int)work.rings.size() < polygonCount) work.rings.resize(polygonCount);
    std::vector<Ring>& rings = work.rings;
    int k = 0;
    for (CPolygonList::Node* p = polygons.first; p; p = p->next) rings[k++].Load(p->value.loop, vertices);
    polygons.Clear();

    // The outline holds the longest edge, the first polygon winning ties. Only polygons that turn
    // the outline's way compete: a hole with a long edge must not become the outline, or the
    // real outline is bridged into it and the closing fan can fold over (some glyph outlines
    // with long, thin counters do). When none turns that way, all compete.
    std::vector<char>& turnsRight = work.turnsRight;
    turnsRight.assign(polygonCount, 0);
    bool anyTurnsRight = false;
    for (int p = 0; p < polygonCount; ++p) {
        turnsRight[p] = SignedArea(rings[p], n) < 0.0;
        anyTurnsRight = anyTurnsRight || turnsRight[p];
    }
    int outline = -1;
    float longest = 0.0f;
    // The square root rounds monotonically, so an edge whose squared length is no more than the
    // longest one's cannot be longer: only the others have their length taken.
    float longestSquared = 0.0f;
    for (int p = 0; p < polygonCount; ++p) {
        if (anyTurnsRight && !turnsRight[p]) continue;
        const Ring& r = rings[p];
        const int c = r.Count();
        for (int i = 0; i < c; ++i) {
            const Vector3 edge = r.pos[i + 1 == c ? 0 : i + 1] - r.pos[i];
            const float squared = edge.LengthSquared();
            if (!(squared > longestSquared) && !std::isnan(squared)) continue;
            const float len = edge.Length();
            if (len > longest) {
                longest = len;
                longestSquared = squared;
                outline = p;
            }
        }
    }
    // No polygon has an edge of any length: nothing to triangulate.
    if (outline < 0) return true;

    Ring& w = work.ring;
    w.idx.swap(rings[outline].idx);
    w.pos.swap(rings[outline].pos);
    std::vector<Ring*>& left = work.left;
    left.clear();
    for (int p = 0; p < polygonCount; ++p)
        if (p != outline) left.push_back(&rings[p]);

    // Sweeps over the holes still unbridged; a hole that no bridge reaches yet may become
    // reachable once others have joined the outline.
    // Where a hole touches the outline and another hole at the two ends of one of its sides,
    // the other hole's shortest bridge can run down that side. Both corners then end bridges on
    // the outline, where a corner ends at most one, so the hole whose side it is may be left no
    // corner to bridge from, and is dropped and filled over. A bridge along a side of a hole
    // still waiting (the one being bridged included) is refused: the hole takes another, or
    // waits until the hole owning that side has joined the outline, when the side is outline
    // and the bridge may run along it. Once a sweep bridges nothing, the refusal is lifted, so
    // that no hole is dropped for it: a hole whose side passes through a corner of a hole that
    // has already joined the outline may have no bridge but the one from that corner down its
    // own side, and kept refused it would be dropped and filled over.
    bool refuseAlongHoles = true;
    int sweeps = 0;
    while (!left.empty() && sweeps < 2 * (int)left.size()) {
        ++sweeps;
        bool bridged = false;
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
                found = FindBridge(w, h, left, n, pass == 0 ? CROSS_STRICT : CROSS_THROUGH, refuseAlongHoles,
                                   bestOuter, bestHole);
            if (found) {
                Splice(w, h, bestOuter, bestHole);
                left.erase(left.begin() + hi);
                sweeps = 0;
                bridged = true;
            } else {
                ++hi;
            }
        }
        refuseAlongHoles = refuseAlongHoles && bridged;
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
        if (!failed && !HasBeyond(r, m, offset, r.idx[i], r.idx[j], j)) {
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
