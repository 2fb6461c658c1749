#include "solid/csg_context.h"

#include "mesh/object3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// When a straddling triangle is left whole although it crosses the plane.
enum SkipRule : uint8_t {
    SKIP_BOTH_CUTS_AT_ONE_END, // t1 and t2 both near 0, or both near 1
    SKIP_NEVER,
    SKIP_EACH_CUT_AT_AN_END, // t1 near 0 or 1, and t2 near 0 or 1
};

// Vertex attributes carried to a new vertex besides its two positions.
enum : uint8_t {
    CARRY_COLOUR = 1,
    CARRY_UV0 = 2,
    CARRY_UV1 = 4,
};

// What tells the members of the family apart: tolerances, the skip rule, the snap values and
// the attributes of a new vertex.
struct SplitMember {
    const char* name;
    bool fixedTolerance; // -1e-5 whatever the sign
    SkipRule skip;
    float skipLimit;
    float snapLow;
    float snapHigh;
    uint8_t carry;
};

const SplitMember SPLIT_POSITIONS = {"SplitTrianglesByPlanes", false, SKIP_BOTH_CUTS_AT_ONE_END, 0.01f,
                                     0.001f, 0.999f, 0};
const SplitMember SPLIT_COLOUR = {"SplitTrianglesByPlanesWithColour", false, SKIP_BOTH_CUTS_AT_ONE_END,
                                  0.01f, 0.001f, 0.999f, CARRY_COLOUR};
const SplitMember SPLIT_UV = {"SplitTrianglesByPlanesWithUV", false, SKIP_NEVER, 0.0f, 0.001f, 0.999f,
                              CARRY_UV0};
const SplitMember SPLIT_EDGE_TABLE = {"SplitTrianglesByPlanesWithEdgeTable", false, SKIP_BOTH_CUTS_AT_ONE_END,
                                      0.001f, 0.01f, 0.99f, CARRY_UV0 | CARRY_UV1};
const SplitMember SPLIT_TO_LIST = {"SplitTrianglesByPlanesToList", true, SKIP_EACH_CUT_AT_AN_END, 0.01f,
                                   1e-5f, 0.99999f, CARRY_UV0 | CARRY_UV1};

bool IsSkipped(const SplitMember& m, float t1, float t2)
{
    const float lim = m.skipLimit;
    switch (m.skip) {
    case SKIP_BOTH_CUTS_AT_ONE_END:
        return (t1 < lim && t2 < lim) || (1.0f - t1 < lim && 1.0f - t2 < lim);
    case SKIP_EACH_CUT_AT_AN_END:
        return (t1 < lim || 1.0f - t1 < lim) && (t2 < lim || 1.0f - t2 < lim);
    case SKIP_NEVER:
        break;
    }
    return false;
}

// The vertex at t along from -> to, with the attributes the member carries; everything else,
// the work integers included, is zero.
Vertex3D Interpolate(const SplitMember& m, const Vertex3D& from, const Vertex3D& to, float t)
{
    Vertex3D v;
    std::memset((void*)&v, 0, sizeof v);
    const Vector3 p0 = from.position, p1 = to.position;
    v.position = p0 + (p1 - p0) * t;
    const Vector3 q0 = from.transformedPosition, q1 = to.transformedPosition;
    v.transformedPosition = q0 + (q1 - q0) * t;
    if (m.carry & CARRY_COLOUR)
        for (int k = 0; k < 4; k++) v.color[k] = from.color[k] + (to.color[k] - from.color[k]) * t;
    if (m.carry & CARRY_UV0)
        for (int k = 0; k < 2; k++) v.uv0[k] = from.uv0[k] + (to.uv0[k] - from.uv0[k]) * t;
    if (m.carry & CARRY_UV1)
        for (int k = 0; k < 2; k++) v.uv1[k] = from.uv1[k] + (to.uv1[k] - from.uv1[k]) * t;
    return v;
}

// A cut point: the vertex's index and pointer.
struct CutPoint {
    int index;
    Vertex3D* vertex;
};

// The straddle analysis of one triangle against the plane: whether it is cut, its lone corner
// and the two cut parameters.
struct Straddle {
    int lone; // corner position 0..2, -1 when all corners lie on one side
    float t1; // along lone -> next
    float t2; // along lone -> prev
};

Straddle Analyse(const float p[3], float e)
{
    int front = 0;
    for (int k = 0; k < 3; k++)
        if (p[k] > e) front++;
    if (front == 0 || front == 3) return {-1, 0.0f, 0.0f};
    // The lone corner is the one alone on its side of the plane.
    int lone = 0;
    for (int k = 0; k < 3; k++)
        if ((p[k] > e) == (front == 1)) lone = k;
    const float pl = p[lone], pn = p[(lone + 1) % 3], pp = p[(lone + 2) % 3];
    return {lone, pl / (pl - pn), pl / (pl - pp)};
}

// Replaces the triangle by (lone, n1, n2) and appends (n2, n1, next) and (n2, next, prev), all with
// the triangle's winding. The appended pieces take the triangle's material, attribute, state and
// flag byte (and its normal when the member carries it); their other fields are zero, so what a
// caller keeps there for the source triangle is not copied to pieces.
void CutTriangle(ClipTriangle* triangles, int i, int& count, int lone, CutPoint n1, CutPoint n2, bool carryNormal)
{
    ClipTriangle& t = triangles[i];
    const CutPoint l{t.index[lone], t.vertex[lone]};
    const CutPoint next{t.index[(lone + 1) % 3], t.vertex[(lone + 1) % 3]};
    const CutPoint prev{t.index[(lone + 2) % 3], t.vertex[(lone + 2) % 3]};
    auto set = [](ClipTriangle& out, CutPoint a, CutPoint b, CutPoint c) {
        out.index[0] = a.index;
        out.index[1] = b.index;
        out.index[2] = c.index;
        out.vertex[0] = a.vertex;
        out.vertex[1] = b.vertex;
        out.vertex[2] = c.vertex;
    };
    ClipTriangle& second = triangles[count];
    ClipTriangle& third = triangles[count + 1];
    ClipTriangle piece;
    std::memset((void*)&piece, 0, sizeof piece);
    piece.material = t.material;
    piece.attribute = t.attribute;
    piece.state = t.state;
    piece.drawFlags = t.drawFlags;
    if (carryNormal) piece.normal = t.normal;
    second = piece;
    third = piece;
    set(t, l, n1, n2);
    set(second, n2, n1, next);
    set(third, n2, next, prev);
    count += 2;
}

float Tolerance(const SplitMember& m, float sign) { return m.fixedTolerance ? -1e-5f : sign * 1e-5f; }

// One level of an array member: the plane values go to the vertices' work floats, then every
// triangle present at the start of the level is examined once. -1 when the arrays have no room.
int SplitArrayLevel(CCSGContext& c, const SplitMember& m, const Vector4& plane, ClipTriangle* triangles,
                    int count, float sign)
{
    for (int v = 0; v < c.vertexCount; v++) c.vertexArray[v].work = plane.DistanceTo(c.vertexArray[v].transformedPosition);
    const float e = Tolerance(m, sign);
    int n = count;
    for (int i = 0; i < count; i++) {
        ClipTriangle& t = triangles[i];
        const float p[3] = {t.vertex[0]->work, t.vertex[1]->work, t.vertex[2]->work};
        const Straddle s = Analyse(p, e);
        if (s.lone < 0 || IsSkipped(m, s.t1, s.t2)) continue;
        auto isNew = [&](float t) { return t >= m.snapLow && t <= m.snapHigh ? 1 : 0; };
        // The pieces would be written past the caller's arrays.
        if (n + 2 > c.triangleCapacity || c.vertexCount + isNew(s.t1) + isNew(s.t2) > c.vertexCapacity) {
            std::fprintf(stderr, "%s: working arrays full (%d triangles, %d vertices)\n", m.name,
                         c.triangleCapacity, c.vertexCapacity);
            return -1;
        }
        const int lone = s.lone;
        auto cut = [&](int other, float t) -> CutPoint {
            if (t < m.snapLow) return {triangles[i].index[lone], triangles[i].vertex[lone]};
            if (t > m.snapHigh) return {triangles[i].index[other], triangles[i].vertex[other]};
            Vertex3D& v = c.vertexArray[c.vertexCount];
            v = Interpolate(m, *triangles[i].vertex[lone], *triangles[i].vertex[other], t);
            return {c.vertexCount++, &v};
        };
        const CutPoint n1 = cut((lone + 1) % 3, s.t1);
        const CutPoint n2 = cut((lone + 2) % 3, s.t2);
        CutTriangle(triangles, i, n, lone, n1, n2, false);
    }
    return n;
}

// One level of a list member. A cut edge shared by two triangles gets one vertex for the whole
// level: the point chosen for an edge, new or snapped, is kept under the edge's two indices.
// -1 when the triangle array has no room.
int SplitListLevel(CCSGContext& c, const SplitMember& m, const Vector4& plane, ClipTriangle* triangles,
                   int count, float sign)
{
    std::unordered_map<uint64_t, CutPoint> chosen;
    auto edgeKey = [](int a, int b) {
        const uint32_t lo = (uint32_t)std::min(a, b), hi = (uint32_t)std::max(a, b);
        return ((uint64_t)lo << 32) | hi;
    };

    const float e = Tolerance(m, sign);
    int n = count;
    for (int i = 0; i < count; i++) {
        ClipTriangle& t = triangles[i];
        float p[3];
        for (int k = 0; k < 3; k++) p[k] = plane.DistanceTo(t.vertex[k]->transformedPosition);
        const Straddle s = Analyse(p, e);
        if (s.lone < 0 || IsSkipped(m, s.t1, s.t2)) continue;
        // The pieces would be written past the caller's array.
        if (n + 2 > c.triangleCapacity) {
            std::fprintf(stderr, "%s: triangle array full (%d triangles)\n", m.name, c.triangleCapacity);
            return -1;
        }
        const int lone = s.lone;
        auto cut = [&](int other, float t) -> CutPoint {
            const uint64_t key = edgeKey(triangles[i].index[lone], triangles[i].index[other]);
            const auto found = chosen.find(key);
            if (found != chosen.end()) return found->second;
            CutPoint point;
            if (t < m.snapLow) {
                point = {triangles[i].index[lone], triangles[i].vertex[lone]};
            } else if (t > m.snapHigh) {
                point = {triangles[i].index[other], triangles[i].vertex[other]};
            } else {
                const int index = c.vertices.count;
                CList<Vertex3D>::Node* node =
                    c.vertices.Append(Interpolate(m, *triangles[i].vertex[lone], *triangles[i].vertex[other], t));
                point = {index, &node->value};
            }
            chosen.emplace(key, point);
            return point;
        };
        const CutPoint n1 = cut((lone + 1) % 3, s.t1);
        const CutPoint n2 = cut((lone + 2) % 3, s.t2);
        CutTriangle(triangles, i, n, lone, n1, n2, true);
    }
    c.vertexCount = c.vertices.count;
    return n;
}

using SplitLevel = int (*)(CCSGContext&, const SplitMember&, const Vector4&, ClipTriangle*, int, float);

// Runs the levels from the plane index to the end of the plane list; each level examines the
// triangles the previous one left and (array members) the vertices, which go to the work
// count. -1 when a level ran out of room or the work went beyond the limit.
int SplitByPlanes(CCSGContext& c, SplitLevel level, const SplitMember& m, int planeIndex,
                  ClipTriangle* triangles, int count, float sign)
{
    if (count <= 0) return count;
    for (int i = planeIndex < 0 ? 0 : planeIndex; i < c.planes.count; i++) {
        if (!c.SpendWork(count * CCSGContext::SPLIT_TRIANGLE_WORK + c.vertexCount * CCSGContext::SPLIT_VERTEX_WORK))
            return -1;
        const Vector4 plane = c.planes.GetAt(i)->value;
        const int before = count, verticesBefore = c.vertexCount;
        count = level(c, m, plane, triangles, count, sign);
        if (count < 0) return -1;
        // The pieces the level made land on memory that is touched for the first time.
        if (!c.SpendWork((long long)(count - before + c.vertexCount - verticesBefore) * CCSGContext::CREATED_ENTRY_WORK))
            return -1;
    }
    return count;
}

} // namespace

int CCSGContext::SplitTrianglesByPlanes(int planeIndex, ClipTriangle* tris, int count, float sign)
{
    return SplitByPlanes(*this, SplitArrayLevel, SPLIT_POSITIONS, planeIndex, tris, count, sign);
}

int CCSGContext::SplitTrianglesByPlanesWithColour(int planeIndex, ClipTriangle* tris, int count, float sign)
{
    return SplitByPlanes(*this, SplitArrayLevel, SPLIT_COLOUR, planeIndex, tris, count, sign);
}

int CCSGContext::SplitTrianglesByPlanesWithUV(int planeIndex, ClipTriangle* tris, int count, float sign)
{
    return SplitByPlanes(*this, SplitArrayLevel, SPLIT_UV, planeIndex, tris, count, sign);
}

int CCSGContext::SplitTrianglesByPlanesWithEdgeTable(int planeIndex, ClipTriangle* tris, int count, float sign)
{
    return SplitByPlanes(*this, SplitListLevel, SPLIT_EDGE_TABLE, planeIndex, tris, count, sign);
}

bool CCSGContext::SplitTrianglesByPlanesToList(int planeIndex, ClipTriangle* tris, int count, float sign)
{
    const int n = SplitByPlanes(*this, SplitListLevel, SPLIT_TO_LIST, planeIndex, tris, count, sign);
    if (n < 0) return false;
    for (int i = 0; i < n; i++) splitTriangles.Append(tris[i]);
    return true;
}
