#include "mesh/edge_list.h"
#include "mesh/face_tree.h"
#include "mesh/face_tree_build.h"
#include "mesh/mesh_math.h"
#include "mesh/object3d.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

void (*g_FreeCSGContextList)(CCSGContextList* contexts) = nullptr;

namespace {

void FreeIntList(CIntList*& list)
{
    if (!list) return;
    list->Clear();
    delete list;
    list = nullptr;
}

// Region numbers live in 16-bit tags and must never come back to 0.
constexpr int MAX_REGIONS = 32767;

// The boundary loops of a region's faces. Edges met in both directions cancel; what is left is
// traced into loops, each followed until it closes or no unused edge continues it. A loop is
// bounded only by the number of edges: cut after a fixed number of steps, a long outline (a
// finely divided cap) would end as pieces closed by chords across the region, and the shadow
// builders would take those chords for edges of the region's outline.
void TraceLoops(FaceRegion& region, const CObject3D& o, const std::vector<int>& faces)
{
    CEdgeList edges(3 * (int)faces.size());
    for (const int f : faces) {
        const int32_t* x = o.faces[f].index;
        for (int k = 0; k < 3; k++) edges.Add(x[k], x[(k + 1) % 3]);
    }
    for (;;) {
        int o0 = -1;
        for (int i = 0; i < edges.count; i++)
            if (edges.items[i].flag == 0) {
                o0 = i;
                break;
            }
        if (o0 < 0) break;
        CIntList& loop = region.loops->AppendEmpty()->value.loop;
        loop.Append(edges.items[o0].a);
        edges.items[o0].flag = 1;
        int u = edges.FindUnflaggedFrom(edges.items[o0].b);
        edges.items[o0].flag = 0;
        for (int steps = 0; u >= 0 && u != o0 && steps < edges.count; steps++) {
            edges.items[u].flag = 1;
            loop.Append(edges.items[u].a);
            u = edges.FindUnflaggedFrom(edges.items[u].b);
        }
        edges.items[o0].flag = 1;
        region.loops->last->value.RemoveDegenerateVertices(o.vertices);
    }
}

// Tags regions with FloodTagByAttributes and fills regionList. Faces whose tag is not 0 take no
// part; every seed is tagged even when the fill does not take it (a degenerate seed), so the
// numbering always moves on. An object needing more regions than the tags can number is refused
// with one line and leaves the list empty: stopping at the last number would leave the remaining
// faces out of every region, and the tree would answer for them as if they were not there.
void BuildRegions(CFaceRegionList& regions, CObject3D& o)
{
    int j = 1;
    for (int s = 0; s < o.faceCount; s++) {
        if (o.faces[s].tag != 0) continue;
        if (j > MAX_REGIONS) {
            std::fprintf(stderr, "face region tree: more than %d regions; object of %d faces refused\n", MAX_REGIONS,
                         o.faceCount);
            regions.Clear();
            return;
        }
        FaceRegion& r = regions.AppendEmpty()->value;
        r.number = (int16_t)j;
        r.material = o.faces[s].material;
        r.attribute = (int16_t)((int16_t)(o.faces[s].attribute2 & 0xFFFF) - 1);
        r.savedTag = o.faces[s].savedTag;
        r.faces = new CIntList;
        r.loops = new CPolygonList;
        o.FloodTagByAttributes(s, s, (int16_t)j);
        o.faces[s].tag = (int16_t)j;
        j++;
    }
    // Faces by region, in face order.
    std::vector<std::vector<int>> members(regions.count + 1);
    for (int f = 0; f < o.faceCount; f++) {
        const int t = o.faces[f].tag;
        if (t >= 1 && t <= regions.count) members[(size_t)t].push_back(f);
    }
    int n = 1;
    for (auto* node = regions.first; node; node = node->next, n++) {
        for (const int f : members[(size_t)n]) node->value.faces->Append(f);
        TraceLoops(node->value, o, members[(size_t)n]);
    }
}

void CentroidAndSpreadOfRegions(const CObject3D& o, const std::vector<const FaceRegion*>& regions, Vector3& c,
                                float spread[3])
{
    Vector3 sum{0, 0, 0};
    int corners = 0;
    for (const FaceRegion* r : regions)
        for (const auto* n = r->faces->first; n; n = n->next)
            for (int k = 0; k < 3; k++) {
                sum += o.faces[n->value].vertex[k]->position;
                corners++;
            }
    c = corners ? sum * (1.0f / (float)corners) : sum;
    spread[0] = spread[1] = spread[2] = 0.0f;
    for (const FaceRegion* r : regions)
        for (const auto* n = r->faces->first; n; n = n->next)
            for (int k = 0; k < 3; k++) {
                const Vector3 p = o.faces[n->value].vertex[k]->position;
                spread[0] = std::max(spread[0], std::fabs(c.x - p.x));
                spread[1] = std::max(spread[1], std::fabs(c.y - p.y));
                spread[2] = std::max(spread[2], std::fabs(c.z - p.z));
            }
}

FaceTreeNode* RegionLeaf(const std::vector<const FaceRegion*>& regions)
{
    FaceTreeNode* n = new FaceTreeNode;
    n->kind = FACE_TREE_LEAF;
    for (float& v : n->plane) v = 0.0f;
    if (regions.empty()) return n;
    n->regions = new CFaceRegionList;
    n->faces = new CIntList;
    for (const FaceRegion* r : regions) {
        n->regions->AppendEmpty()->value.CopyFrom(*r);
        for (const auto* f = r->faces->first; f; f = f->next) n->faces->Append(f->value);
    }
    return n;
}

// Main builder: axes x, y, z in turn from t. Alternate builder: t starts at 2 (split along y),
// then z and x alternate; only the x and z spreads count.
FaceTreeNode* BuildRegionNode(int depth, const std::vector<const FaceRegion*>& regions, const CObject3D& o, int t,
                              bool alternate)
{
    for (;; depth--, t = alternate ? (t + 1) % 2 : (t + 1) % 3) {
        if (regions.empty()) return nullptr;
        if (regions.size() <= 2 || depth <= 0) return RegionLeaf(regions);
        Vector3 c;
        float spread[3];
        CentroidAndSpreadOfRegions(o, regions, c, spread);
        int axis;
        if (alternate) {
            axis = t == 2 ? 1 : t == 1 ? 2 : 0;
            if (t != 2 && ((axis == 0 ? spread[0] : spread[2]) < 0.5f)) {
                if (spread[0] < 0.5f && spread[2] < 0.5f) return RegionLeaf(regions);
                continue;
            }
        } else {
            axis = t;
            if (spread[axis] < 0.5f) {
                if (spread[0] < 0.5f && spread[1] < 0.5f && spread[2] < 0.5f) return RegionLeaf(regions);
                continue;
            }
        }
        float plane[4] = {0, 0, 0, 0};
        plane[axis] = 1.0f;
        plane[3] = -(axis == 0 ? c.x : axis == 1 ? c.y : c.z);
        std::vector<const FaceRegion*> front, back;
        for (const FaceRegion* r : regions) {
            bool inFront = false, inBack = false;
            for (const auto* n = r->faces->first; n; n = n->next)
                for (int k = 0; k < 3; k++) {
                    if (FaceTreePlaneValue(plane, o.faces[n->value].vertex[k]->position) > 0.0f) inFront = true;
                    else inBack = true;
                }
            if (inFront) front.push_back(r);
            if (inBack) back.push_back(r);
        }
        FaceTreeNode* n = new FaceTreeNode;
        n->kind = FACE_TREE_SPLIT;
        for (int j = 0; j < 4; j++) n->plane[j] = plane[j];
        const int next = alternate ? (t + 1) % 2 : (t + 1) % 3;
        n->front = front.empty() ? RegionLeaf(front) : BuildRegionNode(depth - 1, front, o, next, alternate);
        n->back = back.empty() ? RegionLeaf(back) : BuildRegionNode(depth - 1, back, o, next, alternate);
        return n;
    }
}

std::vector<const FaceRegion*> RegionPointers(const CFaceRegionList& list)
{
    std::vector<const FaceRegion*> out;
    for (const auto* n = list.first; n; n = n->next) out.push_back(&n->value);
    return out;
}

void ReplaceRegionResult(CFaceRegionPointerList*& list)
{
    if (list) {
        list->Clear();
        delete list;
    }
    list = new CFaceRegionPointerList;
}

} // namespace

FaceRegion::~FaceRegion()
{
    FreeIntList(faces);
    if (loops) {
        loops->Clear();
        delete loops;
        loops = nullptr;
    }
    FreeContexts();
}

void FaceRegion::CopyFrom(const FaceRegion& other)
{
    faces = new CIntList;
    if (other.faces)
        for (const auto* n = other.faces->first; n; n = n->next) faces->Append(n->value);
    loops = new CPolygonList;
    if (other.loops)
        for (auto* n = other.loops->first; n; n = n->next) CopyLoop(loops->AppendEmpty()->value.loop, n->value.loop);
    number = other.number;
    material = other.material;
    attribute = other.attribute;
    savedTag = other.savedTag;
}

void FaceRegion::AddBoundaryEdges(CBoundaryEdgeList& list, const Vertex3D* vertices)
{
    if (!loops) return;
    const auto near = [&](int u, int v) {
        const Vector3 a = vertices[u].position, b = vertices[v].position;
        return (a - b).Length() < 0.001f;
    };
    for (auto* ln = loops->first; ln; ln = ln->next) {
        CPolygon& poly = ln->value;
        const int count = poly.loop.count;
        std::vector<int> ids;
        for (const auto* n = poly.loop.first; n; n = n->next) ids.push_back(n->value);
        for (int i = 0; i < count; i++) {
            const int a = ids[(size_t)i], b = ids[(size_t)((i + 1) % count)];
            BoundaryEdge* found = nullptr;
            for (auto* e = list.first; e; e = e->next) {
                const BoundaryEdge& x = e->value;
                if ((near(x.a, a) && near(x.b, b)) || (near(x.a, b) && near(x.b, a))) {
                    found = &e->value;
                    break;
                }
            }
            if (found) {
                found->state = 2;
                found->secondIndex = i;
                found->secondLoop = &poly;
            } else {
                list.Append(BoundaryEdge{a, b, 1, i, 0, &poly, nullptr});
            }
        }
    }
}

void FaceRegion::FreeContexts()
{
    if (!contexts) return;
    if (g_FreeCSGContextList) g_FreeCSGContextList(contexts);
    else std::fprintf(stderr, "FaceRegion::FreeContexts: no releaser for shadow contexts; they are dropped\n");
    contexts = nullptr;
}

void CFaceRegionTree::Build(int depth, CObject3D* object)
{
    CObject3D& o = *object;
    regionList = new CFaceRegionList;
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].savedTag = o.faces[f].tag;
        o.faces[f].tag = 0;
    }
    BuildRegions(*regionList, o);
    const std::vector<const FaceRegion*> all = RegionPointers(*regionList);
    root = g_FaceTreeAlternateBuilder ? BuildRegionNode(depth, all, o, 2, true) : BuildRegionNode(depth, all, o, 0, false);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = o.faces[f].savedTag;
}

void CFaceRegionTree::BuildForTaggedFaces(int, CObject3D* object)
{
    CObject3D& o = *object;
    regionList = new CFaceRegionList;
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].savedTag = o.faces[f].tag;
        o.faces[f].tag = o.faces[f].tag != 0 ? 0 : -1;
    }
    BuildRegions(*regionList, o);
    const int n = regionList->count;
    const int depth = n < 100 ? 3 : n < 200 ? 6 : n < 400 ? 9 : n < 600 ? 12 : 15;
    root = BuildRegionNode(depth, RegionPointers(*regionList), o, 0, false);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = o.faces[f].savedTag;
}

CFaceRegionPointerList* CFaceRegionTree::CollectRegionsInVolume(const float points[15], Matrix4x4 world)
{
    ReplaceRegionResult(volumeResult);
    Vector3 p[5];
    FaceTreeToObjectSpace(points, world, p);
    std::vector<char> seen;
    WalkVolume(root, p, [&](const FaceTreeNode& leaf) {
        if (!leaf.regions) return;
        for (auto* n = leaf.regions->first; n; n = n->next) {
            const int number = n->value.number;
            if (number < 0) continue;
            if ((size_t)number >= seen.size()) seen.resize((size_t)number + 1, 0);
            if (seen[(size_t)number]) continue;
            seen[(size_t)number] = 1;
            volumeResult->Append(&n->value);
        }
    });
    return volumeResult;
}

CFaceRegionPointerList* CFaceRegionTree::CollectAllRegions()
{
    ReplaceRegionResult(volumeResult);
    if (regionList)
        for (auto* n = regionList->first; n; n = n->next) volumeResult->Append(&n->value);
    return volumeResult;
}

CIntList* CFaceRegionTree::CollectFacesNearPoint(float radius, float x, float y, float z, Matrix4x4 world, int slot)
{
    // A slot outside 0 to 7 would index past the eight result lists and the leaves' slot
    // cursors, into the tree's other fields: it is taken as slot 0.
    if (slot < 0 || slot > 7) slot = 0;
    ReplaceResult(slotResults[slot]);
    CIntList& out = *slotResults[slot];
    Matrix4x4 inverse;
    inverse.SetInverse(world);
    const Vector3 p = MulRow(Vector3{x, y, z}, inverse);
    std::vector<char> seen;
    WalkNearPoint(root, p, radius, [&](const FaceTreeNode& leaf) {
        if (!leaf.faces) return;
        for (auto* n = leaf.faces->FirstAt(slot); n; n = leaf.faces->NextAt(slot)) {
            const int f = n->value;
            if (f < 0) continue;
            if ((size_t)f >= seen.size()) seen.resize((size_t)f + 1, 0);
            if (seen[(size_t)f]) continue;
            seen[(size_t)f] = 1;
            out.Append(f);
        }
    });
    return &out;
}

void CFaceRegionTree::Free()
{
    if (regionList) {
        regionList->Clear();
        delete regionList;
        regionList = nullptr;
    }
    if (volumeResult) {
        volumeResult->Clear();
        delete volumeResult;
        volumeResult = nullptr;
    }
    FaceTreeNode::FreeSubtree(root);
    root = nullptr;
    FreeIntList(result);
    for (CIntList*& s : slotResults) FreeIntList(s);
}

void CFaceRegionTree::FreeRegionContexts()
{
    std::vector<FaceTreeNode*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        FaceTreeNode* n = stack.back();
        stack.pop_back();
        n->FreeRegionContexts();
        if (n->back) stack.push_back(n->back);
        if (n->front) stack.push_back(n->front);
    }
}

VertexPairKeys::VertexPairKeys(int cap)
    : items((VertexPairKeyItem*)std::malloc(sizeof(VertexPairKeyItem) * (size_t)(cap > 0 ? cap : 1))), count(0),
      capacity(cap > 0 ? cap : 1)
{
}

VertexPairKeys::~VertexPairKeys()
{
    std::free(items);
    items = nullptr;
}

// Pairs are compared by their two indices, not by the 32-bit key: (min << 16) + max collides
// once an index reaches 65,536 and would return another pair.
int VertexPairKeys::Find(int a, int b) const
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = 0; i < count; i++)
        if (std::min(items[i].a, items[i].b) == lo && std::max(items[i].a, items[i].b) == hi) return i;
    return -1;
}

int VertexPairKeys::FindOrAdd(int a, int b)
{
    const int found = Find(a, b);
    if (found >= 0) return found;
    // A full table grows rather than writing past its end.
    if (count >= capacity) {
        const int grown = capacity * 2;
        VertexPairKeyItem* more = (VertexPairKeyItem*)std::realloc(items, sizeof(VertexPairKeyItem) * (size_t)grown);
        if (!more) return -1;
        items = more;
        capacity = grown;
    }
    const int lo = std::min(a, b), hi = std::max(a, b);
    items[count] = VertexPairKeyItem{a, b, (int32_t)(((uint32_t)lo << 16) + (uint32_t)hi)};
    return count++;
}
