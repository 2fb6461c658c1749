/*
 * Builds copies of a mesh object with matching vertices merged, and holds two proximity tests, one
 * for segments and one for whole objects. The CreateWelded methods each pack a WeldRule and hand
 * it to WeldCopy, which asks MatchVertices which earlier vertex each one merges into, then writes
 * the vertices that stay, the renumbered faces and, for some rules, the morph keys. The source is
 * not left untouched: its vertices' mark and select fields serve as working storage on the way.
 * PointGrid narrows the candidates both for welding and for TouchesObject.
 */
#include "mesh/object3d.h"

#include "mesh/point_grid.h"
#include "mesh/work_count.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The kinds differ in what must agree besides position: FIXED and WITH_KEYS_AND_UV compare uv0,
// BY_ATTRIBUTE and PLAIN compare both UV sets, WITH_KEYS compares none. BY_ATTRIBUTE also needs
// equal signatures.
enum class Weld { FIXED, BY_ATTRIBUTE, PLAIN, WITH_KEYS, WITH_KEYS_AND_UV };

struct WeldRule {
    Weld kind;
    float tolerance; // distance limit for WITH_KEYS_AND_UV
    float uvLimit;

    // The largest distance between positions that the rule can accept (a bound for the grid).
    float Reach() const
    {
        // Must stay in step with Matches: a case that returned less than Matches accepts would
        // make the search miss valid pairs.
        switch (kind) {
        case Weld::FIXED: return 1e-4f;
        // Matches holds the squared distance against the scaled tolerance here, hence the root.
        // With tolerance 10 the limit is 1e-4, so PLAIN accepts distances below 0.01, while
        // BY_ATTRIBUTE and WITH_KEYS accept only those below 0.0001.
        case Weld::PLAIN: return (float)std::sqrt(std::fmax((double)tolerance * 1e-5, 0.0));
        case Weld::BY_ATTRIBUTE:
        case Weld::WITH_KEYS: return tolerance * 1e-5f;
        case Weld::WITH_KEYS_AND_UV: return tolerance;
        }
        return 0.0f;
    }
};

float UVSquared(const float a[2], const float b[2])
{
    const float du = a[0] - b[0], dv = a[1] - b[1];
    return du * du + dv * dv;
}

// What the match rules read of a vertex, kept small and laid out by grid cell so that the
// candidates of one query are read from consecutive memory.
struct WeldKey {
    Vector3 position;
    float uv0[2];
    float uv1[2];
    // Taken from the vertex's select field; only BY_ATTRIBUTE reads it, after WeldCopy has filled
    // that field.
    int32_t signature;
    int32_t index;
};

WeldKey KeyOf(const Vertex3D& v, int index)
{
    WeldKey k;
    k.position = v.position;
    memcpy(k.uv0, v.uv0, sizeof(k.uv0));
    memcpy(k.uv1, v.uv1, sizeof(k.uv1));
    k.signature = v.select;
    k.index = index;
    return k;
}

// All limits are strict, so a tolerance of zero matches nothing, not even identical positions. The
// fixed UV limits apply to squared distances: 0.001 means UVs less than about 0.032 apart.
bool Matches(const WeldRule& rule, const WeldKey& a, const WeldKey& b)
{
    const Vector3 d = a.position - b.position;
    switch (rule.kind) {
    case Weld::FIXED: return d.Length() < 1e-4f && UVSquared(a.uv0, b.uv0) < 1e-4f;
    case Weld::BY_ATTRIBUTE:
        return a.signature == b.signature && d.Length() < rule.tolerance * 1e-5f && UVSquared(a.uv0, b.uv0) < 0.001f &&
               UVSquared(a.uv1, b.uv1) < 0.001f;
    case Weld::PLAIN:
        return d.LengthSquared() < rule.tolerance * 1e-5f && UVSquared(a.uv0, b.uv0) < 0.001f &&
               UVSquared(a.uv1, b.uv1) < 0.001f;
    case Weld::WITH_KEYS: return d.Length() < rule.tolerance * 1e-5f;
    case Weld::WITH_KEYS_AND_UV:
        return d.Length() < rule.tolerance &&
               (float)std::sqrt((double)UVSquared(a.uv0, b.uv0)) < rule.uvLimit;
    }
    return false;
}

// For each source vertex, the earlier vertex it welds into (-1: it stays). A vertex welds into
// the first earlier vertex that stayed and matches; the grid only narrows the candidates, so the
// answer is that of a pass over all earlier vertices. Empty when the work count went beyond
// its limit.
std::vector<int> MatchVertices(CObject3D& src, const WeldRule& rule, WorkCount work)
{
    const int n = std::max(src.vertexCount, 0);
    std::vector<int> into((size_t)n, -1);
    // Leaves a lasting trace in the source: mark ends as 1 on vertices that stay and 0 on those
    // welded away.
    for (int i = 0; i < n; i++) src.vertices[i].mark = 1;
    // Rounding may put an accepted pair a hair beyond the exact reach.
    const float reach = rule.Reach() * 1.001f + 1e-30f;
    // A negative or NaN reach can accept no pair, so the full-length list of -1 goes back and
    // every vertex stays.
    if (!(reach > 0.0f)) return into;
    std::vector<WeldKey> keys((size_t)n);
    std::vector<Vector3> points((size_t)n);
    for (int i = 0; i < n; i++) {
        keys[(size_t)i] = KeyOf(src.vertices[i], i);
        points[(size_t)i] = keys[(size_t)i].position;
    }
    std::vector<uint8_t> stayed((size_t)n, 1);
    // An infinite or huge reach gets the plain scan over earlier vertices instead of a grid.
    const bool useGrid = std::isfinite(reach) && reach < 1e18f;
    PointGrid grid;
    std::vector<WeldKey> bySlot;
    if (useGrid) {
        grid.Build(points.data(), nullptr, n, PointGrid::SuggestCellSize(points.data(), n, reach));
        bySlot.resize((size_t)grid.SlotCount());
        for (int s = 0; s < grid.SlotCount(); s++) bySlot[(size_t)s] = keys[(size_t)grid.IndexAt(s)];
    }
    long long compared = 0;
    for (int i = 0; i < n; i++) {
        int best = -1;
        const WeldKey& me = keys[(size_t)i];
        auto consider = [&](const WeldKey& other) {
            compared++;
            const int j = other.index;
            // The grid need not offer candidates in index order, so the lowest matching index is
            // kept. This also rules out the vertex itself and later ones.
            if (j >= i || (best >= 0 && j >= best)) return;
            const Vector3 d = other.position - me.position;
            if (!(std::fabs(d.x) <= reach && std::fabs(d.y) <= reach && std::fabs(d.z) <= reach)) return;
            // Welding only into vertices that stayed prevents chains. With a limit of 1 and
            // vertices at 0, 0.6 and 1.2 on a line, the second joins the first; the third is near
            // the second, but that one is gone, and the first is 1.2 away, so the third stays.
            if (!stayed[(size_t)j]) return;
            if (Matches(rule, me, other)) best = j;
        };
        if (useGrid) grid.ForEachNearSlot(me.position, reach, [&](int slot) { consider(bySlot[(size_t)slot]); });
        else
            for (int j = 0; j < i; j++) consider(keys[(size_t)j]);
        if (best >= 0) {
            stayed[(size_t)i] = 0;
            src.vertices[i].mark = 0;
            into[(size_t)i] = best;
        }
        // Charges one unit per vertex plus one per candidate looked at, rejected ones included.
        // The empty list is the caller's sign of failure, told apart by its size.
        if (!work.Spend(1 + compared)) return {};
        compared = 0;
    }
    return into;
}

// Takes over the source's settings except userFlag and userInt1, which keep the values dst had
// before the call.
void CopyWeldSettings(CObject3D& dst, const CObject3D& src)
{
    const uint8_t flag = dst.userFlag;
    const int32_t int1 = dst.userInt1;
    dst.CopySettingsFrom(src);
    dst.userFlag = flag;
    dst.userInt1 = int1;
}

// Replaces dst.keyNames without freeing it, so dst must not own a list yet. The extra zeroed byte
// terminates the copied bytes.
void CopyKeyNames(CObject3D& dst, const CObject3D& src)
{
    if (src.keyNames == nullptr) return;
    const int n = src.GetKeyNamesLength();
    dst.keyNames = (char*)calloc((size_t)n + 1, 1);
    memcpy(dst.keyNames, src.keyNames, (size_t)n);
}

// Returns a new object that the caller owns, or null when the work limit is passed. Order matters
// for select: it holds the signature until MatchVertices has read it, and the new vertex index
// afterwards.
CObject3D* WeldCopy(CObject3D& src, const WeldRule& rule, WorkCount work = {})
{
    // The cost of copying is charged before anything is allocated or the source is changed.
    if (!work.Spend(COPIED_ENTRY_WORK * ((long long)src.vertexCount + src.faceCount))) return nullptr;
    CObject3D* out = new CObject3D();
    memset(out->name, 0, sizeof(out->name));
    if (rule.kind == Weld::BY_ATTRIBUTE) {
        // A vertex's signature: the attributes of the faces that use it, in face order.
        for (int v = 0; v < src.vertexCount; v++) src.vertices[v].select = 0;
        for (int f = 0; f < src.faceCount; f++)
            for (int k = 0; k < 3; k++) {
                Vertex3D& v = src.vertices[src.faces[f].index[k]];
                // Each face shifts the earlier attributes up by 10 bits, so order counts:
                // attributes 1 then 2 give 1026, 2 then 1 give 2049. Unsigned arithmetic lets high
                // bits drop off; by the fifth face the first one's attribute no longer
                // contributes.
                v.select = (int32_t)(((uint32_t)v.select << 10) + (uint32_t)src.faces[f].attribute);
            }
    }
    const std::vector<int> into = MatchVertices(src, rule, work);
    if (into.size() != (size_t)std::max(src.vertexCount, 0)) {
        delete out;
        return nullptr;
    }
    int kept = 0;
    for (int i = 0; i < src.vertexCount; i++) kept += into[(size_t)i] < 0;
    // The fixed form is sized for what it writes: a fixed 50,000 would be overrun by larger
    // sources, since it keeps every face. The others leave room for twice the source.
    if (rule.kind == Weld::FIXED) out->Allocate(kept, src.faceCount);
    else out->Allocate(2 * std::max(src.vertexCount, 0), 2 * std::max(src.faceCount, 0));
    // FIXED copies only selected fields below, so the others read as zero in its result.
    memset((void*)out->vertices, 0, sizeof(Vertex3D) * (size_t)out->vertexCount);
    memset((void*)out->faces, 0, sizeof(Face3D) * (size_t)out->faceCount);

    // Vertices that stay, in source order; select holds the new index.
    int nv = 0;
    for (int i = 0; i < src.vertexCount; i++) {
        if (into[(size_t)i] >= 0) continue;
        const Vertex3D& s = src.vertices[i];
        Vertex3D& d = out->vertices[nv];
        if (rule.kind == Weld::FIXED) {
            d.position = s.position;
            d.normal = s.normal;
            memcpy(d.uv0, s.uv0, sizeof(d.uv0));
            memcpy(d.uv1, s.uv1, sizeof(d.uv1));
            memcpy(d.color, s.color, sizeof(d.color));
        } else {
            d = s;
        }
        // Set after the copy above, so the new index goes into the source vertex only and not into
        // d.
        src.vertices[i].select = nv++;
    }
    // One step is enough, since into names only vertices that stayed. With into = {-1, 0, -1} the
    // kept vertices get 0 and 1, so source vertices 0, 1, 2 map to 0, 0, 1.
    auto newIndex = [&](int v) {
        const int r = into[(size_t)v] >= 0 ? into[(size_t)v] : v;
        return src.vertices[r].select;
    };
    int nf = 0;
    for (int f = 0; f < src.faceCount; f++) {
        const Face3D& s = src.faces[f];
        const int a = newIndex(s.index[0]), b = newIndex(s.index[1]), c = newIndex(s.index[2]);
        // A face with two corners welded together has collapsed and is dropped. FIXED keeps it, so
        // its faces match the source's one for one.
        if (rule.kind != Weld::FIXED && (a == b || b == c || a == c)) continue;
        Face3D& d = out->faces[nf++];
        if (rule.kind == Weld::FIXED) {
            d.normal = s.normal;
            d.material = s.material;
            d.drawFlags = s.drawFlags;
            memcpy(d.color, s.color, sizeof(d.color));
        } else {
            d = s;
            // Only PLAIN carries the per-corner UVs over.
            if (rule.kind != Weld::PLAIN) memset(d.cornerUV, 0, sizeof(d.cornerUV));
        }
        d.SetIndices(a, b, c);
    }
    // Cut the counts down to what was written before linking and computing normals, which should
    // not run over the spare entries.
    out->vertexCount = nv;
    out->faceCount = nf;
    out->LinkFaceVertices();
    out->ComputeNormals(-1);

    // Keys follow the vertices that stayed; the result takes key 0's positions.
    const bool keys = rule.kind == Weld::WITH_KEYS || rule.kind == Weld::WITH_KEYS_AND_UV;
    if (keys && src.morphKeyCount > 0) {
        const int nk = src.morphKeyCount;
        for (int k = 0; k < nk; k++) {
            // The same test in the same order as the vertex pass above, so entry w belongs to
            // output vertex w.
            out->morphKeys[k] = new MorphKeyVertex[nv];
            int w = 0;
            for (int i = 0; i < src.vertexCount; i++)
                if (into[(size_t)i] < 0) out->morphKeys[k][w++] = src.morphKeys[k][i];
        }
        for (int k = 0; k < nk; k++) {
            // The output vertices are borrowed to pose each key in turn, because ComputeNormals
            // works on them; the resulting normals are then stored in the key.
            for (int v = 0; v < nv; v++) out->vertices[v].position = out->morphKeys[k][v].position;
            out->ComputeNormals(-1);
            for (int v = 0; v < nv; v++) out->morphKeys[k][v].normal = out->vertices[v].normal;
        }
        for (int v = 0; v < nv; v++) out->vertices[v].position = out->morphKeys[0][v].position;
        out->ComputeNormals(-1);
        out->morphKeyCount = nk;
    }
    if (keys) CopyKeyNames(*out, src);
    CopyWeldSettings(*out, src);
    return out;
}

} // namespace

CObject3D* CObject3D::CreateWeldedCopyFixed() { return WeldCopy(*this, WeldRule{Weld::FIXED, 0, 0}); }

CObject3D* CObject3D::CreateWeldedCopyByAttribute(float tolerance)
{
    return WeldCopy(*this, WeldRule{Weld::BY_ATTRIBUTE, tolerance, 0});
}

CObject3D* CObject3D::CreateWeldedCopy(float tolerance) { return WeldCopy(*this, WeldRule{Weld::PLAIN, tolerance, 0}); }

CObject3D* CObject3D::CreateWeldedCopy(float tolerance, long long* work, long long workLimit)
{
    return WeldCopy(*this, WeldRule{Weld::PLAIN, tolerance, 0}, WorkCount{work, workLimit});
}

CObject3D* CObject3D::CreateWeldedCopyWithKeys(float tolerance)
{
    return WeldCopy(*this, WeldRule{Weld::WITH_KEYS, tolerance, 0});
}

CObject3D* CObject3D::CreateWeldedCopyWithKeysAndUV(float distanceLimit, float uvLimit)
{
    return WeldCopy(*this, WeldRule{Weld::WITH_KEYS_AND_UV, distanceLimit, uvLimit});
}

// Treats both segments as endless lines: true when their directions are within about 26 degrees,
// in either sense, and the second line passes within 0.1 of p0. A gap between the segments does
// not matter.
bool SegmentsCollinear(float p0x, float p0y, float p0z, float p1x, float p1y, float p1z, float q0x, float q0y,
                       float q0z, float q1x, float q1y, float q1z)
{
    const Vector3 p0{p0x, p0y, p0z}, p1{p1x, p1y, p1z}, q0{q0x, q0y, q0z}, q1{q1x, q1y, q1z};
    Vector3 u = p1 - p0;
    Vector3 w = q1 - q0;
    u.Normalize();
    w.Normalize();
    if (!(std::fabs(u.Dot(w)) > 0.9f)) return false;
    // Signed distance along u, measured from p0.
    auto s = [&](Vector3 x) { return x.Dot(u) - p0.Dot(u); };
    // Finds where the second line crosses the plane through p0 square to u. For p from (0,0,0) to
    // (10,0,0) and q from (4,0.05,0) to (8,0.05,0), s gives 4 and 8, t is -1 and meet is
    // (0,0.05,0), so the answer is true. The direction test above keeps the divisor away from
    // zero.
    const float t = -s(q0) / (s(q1) - s(q0));
    const Vector3 meet = q0 + (q1 - q0) * t;
    return (meet - p0).Length() < 0.1f;
}

// Bounds first, then the vertex pairs in transformed space; a grid over the other object's
// vertices keeps the pair test near linear.
bool CObject3D::TouchesObject(const CObject3D& other) const
{
    bool overlap = false;
    for (int axis = 0; axis < 3; axis++) {
        const float aMin = bounds[2 * axis], aMax = bounds[2 * axis + 1];
        const float bMin = other.bounds[2 * axis], bMax = other.bounds[2 * axis + 1];
        // Overlap on a single axis is enough to go on; only boxes apart on all three axes are
        // turned away here, and the vertex pairs decide the rest.
        if ((bMin > aMin - 0.1f && bMin < aMax + 0.1f) || (aMin > bMin - 0.1f && aMin < bMax + 0.1f)) overlap = true;
    }
    if (!overlap) return false;
    const int n = std::max(other.vertexCount, 0);
    std::vector<Vector3> points((size_t)n);
    // Both objects' transformedPosition must be current, as nothing here updates it.
    for (int i = 0; i < n; i++) points[(size_t)i] = other.vertices[i].transformedPosition;
    PointGrid grid;
    grid.Build(points.data(), nullptr, n, PointGrid::SuggestCellSize(points.data(), n, 0.1f));
    for (int v = 0; v < vertexCount; v++) {
        const Vector3 p = vertices[v].transformedPosition;
        bool hit = false;
        // Only distances between vertices count; surfaces that cross with no two vertices within
        // 0.1 give false.
        grid.ForEachNear(p, 0.1f, [&](int j) { hit = hit || (p - points[(size_t)j]).Length() < 0.1f; });
        if (hit) return true;
    }
    return false;
}
