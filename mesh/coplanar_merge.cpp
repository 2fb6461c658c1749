// Coplanar region merge: each connected region of faces lying in one plane is replaced by a
// fresh triangulation of its outline, holes included.

#include "mesh/edge_list.h"
#include "mesh/mesh_math.h"
#include "mesh/object3d.h"
#include "mesh/polygon.h"
#include "mesh/triangulate.h"
#include "mesh/work_count.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr float PI = 3.14159265358979f;

// The output of one merge: vertices and triangles, which the triangulator appends to. The
// arrays grow before each region by what that region can add at most, so a merge touches
// memory in proportion to what it makes. A fixed room per source vertex would not do: a vertex
// is copied once for every region that uses it, and a vertex shared by more regions than the
// room allows would be written past the end.
struct MergeOutput {
    std::vector<Vertex3D> vertices;
    std::vector<ClipTriangle> triangles;
    int vertexCount = 0;
    int triangleCount = 0;

    // Room for so many more; new entries read as zeros (fields the triangulator does not write:
    // a vertex is made zeroed, a triangle value-initialised).
    void Reserve(int moreVertices, int moreTriangles)
    {
        Grow(vertices, (size_t)vertexCount + (size_t)moreVertices);
        Grow(triangles, (size_t)triangleCount + (size_t)moreTriangles);
    }
    int VertexCapacity() const { return (int)vertices.size(); }
    int TriangleCapacity() const { return (int)triangles.size(); }

private:
    template <typename T> static void Grow(std::vector<T>& items, size_t needed)
    {
        if (needed > items.size()) items.resize(std::max(needed, 2 * items.size()));
    }
};

// What the triangulation of a region's loops can add at most: a copy of each loop entry, and
// for a loop of n entries n - 2 triangles once each further loop is bridged in with two entries.
// Returns the entries.
int ReserveForLoops(const CPolygonList& loops, MergeOutput& out)
{
    int entries = 0;
    for (const CPolygonList::Node* p = loops.first; p; p = p->next) entries += p->value.loop.count;
    out.Reserve(entries, entries + 2 * loops.count);
    return entries;
}

bool LongerThanHalf(const Face3D& f)
{
    const Vector3 n = f.normal;
    return n.Length() > 0.5f;
}

// The region's plane normal: that of its last face, in face order, whose normal is usable.
template <typename InRegion>
Vector3 RegionNormal(const CObject3D& o, InRegion inRegion)
{
    Vector3 n{0, 0, 0};
    for (int i = 0; i < o.faceCount; ++i)
        if (inRegion(o.faces[i]) && LongerThanHalf(o.faces[i])) n = o.faces[i].normal;
    return n;
}

// Adding an edge looks through the boundary list for its reverse (and closes the gap when it
// finds it), so each costs the list's length. False once the work is beyond its limit.
template <typename InRegion>
bool AddRegionEdges(const CObject3D& o, CEdgeList& edges, InRegion inRegion, WorkCount& work)
{
    for (int i = 0; i < o.faceCount; ++i) {
        const Face3D& f = o.faces[i];
        if (!inRegion(f)) continue;
        if (!work.Spend(3 * (long long)edges.count + 3)) return false;
        edges.Add(f.index[0], f.index[1]);
        edges.Add(f.index[1], f.index[2]);
        edges.Add(f.index[2], f.index[0]);
    }
    return true;
}

// Follows boundary edges head to tail from each unused edge until the loop closes. A loop is
// bounded only by the number of edges, so a long outline stays one loop: cut after a fixed number
// of steps, its pieces would each be closed by a chord across the region and triangulated as
// separate outlines, covering ground outside a concave region or over its holes. A chain that
// breaks off ends its loop where it broke. Each step looks through the list for the next edge.
// False once the work is beyond its limit.
bool TraceLoops(CEdgeList& edges, CPolygonList& loops, WorkCount& work)
{
    for (;;) {
        if (!work.Spend(edges.count + 1)) return false;
        int s = -1;
        for (int i = 0; i < edges.count; ++i)
            if (edges.items[i].flag == 0) {
                s = i;
                break;
            }
        if (s < 0) return true;
        CIntList& loop = loops.AppendEmpty()->value.loop;
        loop.Append(edges.items[s].a);
        edges.items[s].flag = 1;
        int e = edges.FindUnflaggedFrom(edges.items[s].b);
        edges.items[s].flag = 0;
        for (int steps = 0; e != s && e != -1 && steps <= edges.count; ++steps) {
            if (!work.Spend(edges.count + 1)) return false;
            edges.items[e].flag = 1;
            loop.Append(edges.items[e].a);
            e = edges.FindUnflaggedFrom(edges.items[e].b);
        }
        edges.items[s].flag = 1;
    }
}

// The angle of a candidate edge turning from cur: the smallest value is the sharpest turn
// towards the region's inside.
float TurnAngle(const Vertex3D* v, const EdgeItem& cur, const EdgeItem& candidate, Vector3 n)
{
    const Vector3 a = v[cur.a].position;
    const Vector3 b = v[cur.b].position;
    const Vector3 c = v[candidate.b].position;
    Vector3 d = a - b;
    d.Normalize();
    Vector3 r = d.Cross(n);
    r.Normalize();
    Vector3 f = c - b;
    f.Normalize();
    const float cosine = f.Dot(d);
    Vector3 side = f.Cross(n);
    side.Normalize();
    const float sine = side.Dot(r);
    if (cosine < -1e-5f) return PI + std::atan(sine / cosine);
    if (cosine > 1e-5f) {
        const float angle = std::atan(sine / cosine);
        return angle < 0.0f ? angle + 2.0f * PI : angle;
    }
    return sine > 0.0f ? PI / 2.0f : 3.0f * PI / 2.0f;
}

// Tracing where a vertex has several outgoing boundary edges: the sharpest turn is taken. Only
// loops that close become polygons.
void TraceLoopsByAngle(CEdgeList& edges, const Vertex3D* v, Vector3 n, CPolygonList& loops)
{
    CIntList scratch;
    for (;;) {
        int s = -1;
        for (int i = 0; i < edges.count; ++i)
            if (edges.items[i].flag == 0) {
                s = i;
                break;
            }
        if (s < 0) break;
        scratch.Clear();
        scratch.Append(edges.items[s].a);
        edges.items[s].flag = 1;
        int e = edges.FindUnflaggedFrom(edges.items[s].b);
        edges.items[s].flag = 0;
        while (e != s && e != -1) {
            const int cur = e;
            edges.items[cur].flag = 1;
            scratch.Append(edges.items[cur].a);
            // One candidate is taken as it is; of several, the first with the smallest angle.
            e = -1;
            int only = -1;
            int candidates = 0;
            float best = 2.0f * PI;
            for (int i = 0; i < edges.count; ++i) {
                if (edges.items[i].flag != 0 || edges.items[i].a != edges.items[cur].b) continue;
                if (++candidates == 1) only = i;
                const float angle = TurnAngle(v, edges.items[cur], edges.items[i], n);
                if (angle < best) {
                    best = angle;
                    e = i;
                }
            }
            if (candidates == 1) e = only;
        }
        edges.items[s].flag = 1;
        if (e == s) CopyLoop(loops.AppendEmpty()->value.loop, scratch);
    }
    scratch.Clear();
}

// A region of one face keeps its corners as they are.
void CopySingleFace(const CObject3D& o, const Face3D& f, MergeOutput& out)
{
    out.Reserve(3, 1);
    const int c = out.vertexCount;
    for (int k = 0; k < 3; ++k) {
        const Vertex3D& s = o.vertices[f.index[k]];
        Vertex3D& d = out.vertices[c + k];
        d.position = s.position;
        std::memcpy(d.uv0, s.uv0, sizeof d.uv0);
        std::memcpy(d.uv1, s.uv1, sizeof d.uv1);
        std::memcpy(d.blendWeights, s.blendWeights, sizeof d.blendWeights);
        std::memcpy(d.blendIndices, s.blendIndices, sizeof d.blendIndices);
    }
    ClipTriangle& t = out.triangles[out.triangleCount];
    t.index[0] = c;
    t.index[1] = c + 1;
    t.index[2] = c + 2;
    t.material = f.material;
    t.attribute = f.attribute;
    t.drawFlags = f.drawFlags;
    out.vertexCount += 3;
    out.triangleCount += 1;
}

// Regions are numbered in a 16-bit face field, so at most 32,767 positive numbers exist.
constexpr int MAX_MERGE_REGIONS = 32767;

// Numbers regions 1 upwards in face order: each face that is seedable when its turn comes seeds
// one, which flood(seed, number) tags; the seeds are returned in order. Every region is
// numbered before any is triangulated, so an object needing more numbers than the field holds is
// refused (false, with one line) before the costly work: stopping at the last number would drop
// the remaining faces from the copy while it reports success.
template <typename Seedable, typename Flood>
bool NumberRegions(const CObject3D& o, Seedable seedable, Flood flood, std::vector<int>& seeds)
{
    for (int i = 0; i < o.faceCount; ++i) {
        if (!seedable(o.faces[i])) continue;
        if ((int)seeds.size() == MAX_MERGE_REGIONS) {
            std::fprintf(stderr, "coplanar merge: more than %d regions; object of %d faces refused\n",
                         MAX_MERGE_REGIONS, o.faceCount);
            return false;
        }
        seeds.push_back(i);
        flood(i, (int16_t)seeds.size());
    }
    return true;
}

// The settings a merged copy takes from its source (not userInt1 nor userFlag).
void CopyMergeSettings(CObject3D& to, const CObject3D& from)
{
    to.position = from.position;
    to.rotation = from.rotation;
    std::memcpy(to.userFloats, from.userFloats, sizeof to.userFloats);
    to.userInt3 = from.userInt3;
    std::memcpy(to.userWords, from.userWords, sizeof to.userWords);
    to.userInt0 = from.userInt0;
    to.userInt2 = from.userInt2;
    to.flipMode = from.flipMode;
}

} // namespace

CObject3D* CObject3D::CreateCoplanarMergedCopy(long long* workDone, long long workLimit)
{
    WorkCount work{workDone, workLimit};
    // The pose, the tags and the copy out, with the output's normals.
    if (!work.Spend(COPIED_ENTRY_WORK * ((long long)vertexCount + faceCount))) return nullptr;
    TransformByPose();
    MergeOutput out;
    for (int i = 0; i < faceCount; ++i) faces[i].tag = 0;
    std::vector<int> seeds;
    const bool numbered = NumberRegions(
        *this, [](const Face3D& f) { return f.tag == 0 && LongerThanHalf(f); },
        [this](int seed, int16_t tag) {
            FloodTagByNormal(seed, seed, tag);
            faces[seed].tag = tag;
        },
        seeds);
    if (!numbered) return nullptr;
    for (int t = 1; t <= (int)seeds.size(); ++t) {
        const int seed = seeds[(size_t)(t - 1)];
        const int16_t tag = (int16_t)t;
        auto inRegion = [tag](const Face3D& f) { return f.tag == tag; };
        int k = 0;
        for (int i = 0; i < faceCount; ++i)
            if (inRegion(faces[i])) k += 3;
        // Finding the seed, counting, the normal and the edges pass over every face, and the
        // flood scans the array for the neighbours of its first sixteen faces.
        if (!work.Spend((long long)faceCount * (5 + 3 * std::min(k / 3, 16)))) return nullptr;
        const Vector3 n = RegionNormal(*this, inRegion);
        if (k == 3) {
            CopySingleFace(*this, faces[seed], out);
            continue;
        }
        CEdgeList edges(2 * k);
        CPolygonList loops;
        if (!AddRegionEdges(*this, edges, inRegion, work) || !TraceLoops(edges, loops, work)) {
            loops.Clear();
            return nullptr;
        }
        // Clean each loop finely in place; a loop that a coarse cleaning would shrink to two
        // positions or fewer is dropped.
        CPolygon scratch;
        for (CPolygonList::Node* p = loops.First(); p;) {
            p->value.RemoveDegenerateVerticesFine(vertices);
            CopyLoop(scratch.loop, p->value.loop);
            scratch.RemoveDegenerateVertices(vertices);
            const bool keep = scratch.loop.count > 2;
            scratch.loop.Clear();
            p = keep ? loops.Next() : loops.RemoveCurrent();
        }
        if (loops.count > 0) {
            if (!work.Spend(TRIANGULATED_ENTRY_WORK * ReserveForLoops(loops, out))) {
                loops.Clear();
                return nullptr;
            }
            const Face3D& s = faces[seed];
            TriangulatePolygonsWithHoles(n.x, n.y, n.z, out.vertices.data(), out.triangles.data(), &out.vertexCount,
                                         &out.triangleCount, s.material, s.attribute, s.drawFlags, 0, vertices, loops,
                                         out.VertexCapacity(), out.TriangleCapacity());
        }
        loops.Clear();
    }

    CObject3D* result = new CObject3D();
    result->Allocate(out.vertexCount, out.triangleCount);
    for (int i = 0; i < out.vertexCount; ++i) {
        const Vertex3D& s = out.vertices[i];
        Vertex3D& d = result->vertices[i];
        d.position = s.position;
        std::memcpy(d.uv0, s.uv0, sizeof d.uv0);
        std::memcpy(d.uv1, s.uv1, sizeof d.uv1);
        std::memcpy(d.blendWeights, s.blendWeights, sizeof d.blendWeights);
        std::memcpy(d.blendIndices, s.blendIndices, sizeof d.blendIndices);
    }
    for (int i = 0; i < out.triangleCount; ++i) {
        const ClipTriangle& s = out.triangles[i];
        Face3D& d = result->faces[i];
        std::memcpy(d.index, s.index, sizeof d.index);
        d.material = (int16_t)s.material;
        d.attribute = s.attribute;
        d.drawFlags = s.drawFlags;
        d.tag = 0;
    }
    CopyMergeSettings(*result, *this);
    result->LinkFaceVertices();
    result->ComputeNormals(-1);
    return result;
}

CObject3D* CObject3D::CreateWeldedMergedCopy(long long* work, long long workLimit)
{
    CObject3D* welded = work ? CreateWeldedCopy(1.0f, work, workLimit) : CreateWeldedCopy(1.0f);
    if (!welded) return nullptr;
    CObject3D* result = welded->CreateCoplanarMergedCopy(work, workLimit);
    welded->Free();
    delete welded;
    return result;
}

CObject3D* CObject3D::CreateTagwiseCoplanarMergedCopy(int tagCount)
{
    for (int i = 0; i < faceCount; ++i) {
        faces[i].neighbour[0] = FindFaceAcrossEdge01(i);
        faces[i].neighbour[1] = FindFaceAcrossEdge12(i);
        faces[i].neighbour[2] = FindFaceAcrossEdge20(i);
    }
    Matrix4x4 m;
    m.RotateDegrees(rotation.x, rotation.y, rotation.z);
    m.Translate(position.x, position.y, position.z);
    for (int i = 0; i < vertexCount; ++i) vertices[i].transformedPosition = MulRow(vertices[i].position, m);

    MergeOutput out;
    bool ok = true;
    for (int p = 0; p < tagCount; ++p) {
        for (int i = 0; i < faceCount; ++i) faces[i].tag2 = 0;
        std::vector<int> seeds;
        const bool numbered = NumberRegions(
            *this, [p](const Face3D& f) { return f.tag2 == 0 && f.tag == p && LongerThanHalf(f); },
            [this, p](int seed, int16_t tag) {
                FloodTag2WithinTag(seed, seed, tag, (int16_t)p);
                faces[seed].tag2 = tag;
            },
            seeds);
        if (!numbered) return nullptr;
        for (int t = 1; t <= (int)seeds.size(); ++t) {
            const int seed = seeds[(size_t)(t - 1)];
            const int16_t tag = (int16_t)t;
            auto inRegion = [tag](const Face3D& f) { return f.tag2 == tag; };
            int k = 0;
            for (int i = 0; i < faceCount; ++i)
                if (inRegion(faces[i])) k += 3;
            const Vector3 n = RegionNormal(*this, inRegion);
            CEdgeList edges(k);
            WorkCount uncounted;
            AddRegionEdges(*this, edges, inRegion, uncounted);
            CPolygonList loops;
            TraceLoopsByAngle(edges, vertices, n, loops);
            for (CPolygonList::Node* q = loops.First(); q;) {
                q->value.RemoveDegenerateVertices(vertices);
                q = q->value.loop.count >= 3 ? loops.Next() : loops.RemoveCurrent();
            }
            if (loops.count > 0) {
                ReserveForLoops(loops, out);
                const Face3D& s = faces[seed];
                ok = TriangulatePolygonsWithHoles(n.x, n.y, n.z, out.vertices.data(), out.triangles.data(),
                                                  &out.vertexCount, &out.triangleCount, s.material, s.attribute,
                                                  s.drawFlags, (int16_t)p, vertices, loops, out.VertexCapacity(),
                                                  out.TriangleCapacity()) &&
                     ok;
            }
            loops.Clear();
        }
    }
    if (!ok) return nullptr;

    CObject3D* result = new CObject3D();
    result->Allocate(out.vertexCount, out.triangleCount);
    for (int i = 0; i < out.vertexCount; ++i) {
        const Vertex3D& s = out.vertices[i];
        Vertex3D& d = result->vertices[i];
        d.position = s.position;
        std::memcpy(d.uv0, s.uv0, sizeof d.uv0);
        std::memcpy(d.uv1, s.uv1, sizeof d.uv1);
    }
    for (int i = 0; i < out.triangleCount; ++i) {
        const ClipTriangle& s = out.triangles[i];
        Face3D& d = result->faces[i];
        std::memcpy(d.index, s.index, sizeof d.index);
        d.material = (int16_t)s.material;
        d.secondMaterial = 0;
        d.attribute = s.attribute;
        d.attribute2 = s.attribute2;
        d.tag = s.state;
        d.tag2 = 0;
        d.drawFlags = s.drawFlags;
    }
    CopyMergeSettings(*result, *this);
    result->LinkFaceVertices();
    result->ComputeNormals(-1);
    return result;
}
