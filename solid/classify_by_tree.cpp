// Sending triangles down a solid tree whole (by centroid or by corner counts), the list clip
// with one new vertex per cut edge, and the sampling tests.

#include "solid/clip_common.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Walks the triangles of an array whose state is depth × 2 + side down the tree, sending each
// whole to the side `goesFront` picks; at a leaf `atLeaf` receives every matching triangle in
// array order. Each child gets the list of its triangles rather than a scan of the array.
template <typename GoesFront, typename AtLeaf>
void WalkList(ClipTriangle* triangles, std::vector<int>& here, int depth, SolidTreeNode* node,
              const GoesFront& goesFront, const AtLeaf& atLeaf)
{
    std::vector<int> front;
    std::vector<int> back;
    while (node) {
        if (node->kind != SOLID_SPLIT) {
            for (const int i : here) atLeaf(triangles[i], node->kind == SOLID_INSIDE);
            return;
        }
        if (!StateDepthFits(depth + 1)) return;
        const int16_t backState = (int16_t)((depth + 1) * 2);
        front.clear();
        back.clear();
        for (const int i : here) {
            ClipTriangle& t = triangles[i];
            const bool toFront = goesFront(node, t);
            t.state = (int16_t)(backState + (toFront ? 1 : 0));
            (toFront ? front : back).push_back(i);
        }
        if (!front.empty()) WalkList(triangles, front, depth + 1, node->front, goesFront, atLeaf);
        if (back.empty()) return;
        here.swap(back);
        depth++;
        node = node->back;
    }
}

template <typename GoesFront, typename AtLeaf>
void WalkArray(ClipTriangle* triangles, int count, int side, int depth, SolidTreeNode* node,
               const GoesFront& goesFront, const AtLeaf& atLeaf)
{
    if (!node) return;
    const int16_t want = (int16_t)(depth * 2 + side);
    std::vector<int> here;
    for (int i = 0; i < count; i++)
        if (triangles[i].state == want) here.push_back(i);
    WalkList(triangles, here, depth, node, goesFront, atLeaf);
}

int CornersInFront(const SolidTreeNode* node, const ClipTriangle& t, float e)
{
    int n = 0;
    for (int k = 0; k < 3; k++)
        if (NodeValue(node, t.vertex[k]->transformedPosition) > e) n++;
    return n;
}

// The corner-count rule: with a positive sign any corner in front sends the triangle front,
// otherwise all three must be.
bool FrontByCorners(const SolidTreeNode* node, const ClipTriangle& t, float sign)
{
    const int n = CornersInFront(node, t, sign * 1e-5f);
    return sign > 0.0f ? n > 0 : n == 3;
}

bool FrontByCentroid(const SolidTreeNode* node, const ClipTriangle& t, float sign)
{
    return NodeValue(node, ClipTriangleCentroid(t)) > sign * 1e-5f;
}

// List walk: distributes the list over the two children by a rule and recurses; at a leaf the
// triangles join the context's inside or outside list.
template <typename GoesFront>
void WalkClipList(CCSGContext& c, float sign, SolidTreeNode* node, CClipTriangleList& list, const GoesFront& goesFront)
{
    // Down the back children in a loop, into the front ones by recursion.
    CClipTriangleList here;
    const CClipTriangleList* current = &list;
    while (node) {
        if (node->kind != SOLID_SPLIT) {
            CClipTriangleList& into = node->kind == SOLID_INSIDE ? c.insideTriangles : c.outsideTriangles;
            for (CClipTriangleList::Node* n = current->first; n; n = n->next) into.Append(n->value);
            break;
        }
        CClipTriangleList front;
        CClipTriangleList back;
        for (CClipTriangleList::Node* n = current->first; n; n = n->next)
            (goesFront(node, n->value, sign) ? front : back).Append(n->value);
        if (front.first) WalkClipList(c, sign, node->front, front, goesFront);
        front.Clear();
        here.Clear();
        if (!back.first) break;
        here = back; // takes the nodes over
        current = &here;
        node = node->back;
    }
    here.Clear();
}

Vertex3D InterpolateListVertex(const Vertex3D& a, const Vertex3D& b, float t)
{
    Vertex3D v;
    std::memset((void*)&v, 0, sizeof v);
    v.position = Lerp(a.position, b.position, t);
    v.transformedPosition = Lerp(a.transformedPosition, b.transformedPosition, t);
    for (int i = 0; i < 2; i++) {
        v.uv0[i] = a.uv0[i] + t * (b.uv0[i] - a.uv0[i]);
        v.uv1[i] = a.uv1[i] + t * (b.uv1[i] - a.uv1[i]);
    }
    return v;
}

// Key of an unordered pair of vertex indices, both in full: packed as smaller x 65536 + larger,
// indices past 65535 would give two edges one key, and a triangle would be cut at the vertex
// made on another triangle's edge.
uint64_t EdgeKey(int a, int b)
{
    const uint32_t lo = (uint32_t)(a < b ? a : b);
    const uint32_t hi = (uint32_t)(a < b ? b : a);
    return ((uint64_t)lo << 32) | hi;
}

// Cuts the list's triangles by a split node's plane into the front and back lists.
void SplitListAtNode(CCSGContext& c, float e, const SolidTreeNode* node, const CClipTriangleList& list,
                     CClipTriangleList& front, CClipTriangleList& back)
{
    // One vertex per cut edge at this node, so that neighbours cut along a common edge share it.
    struct CutVertex {
        int index;
        Vertex3D* vertex;
    };
    std::unordered_map<uint64_t, CutVertex> cuts;
    auto cutVertex = [&](const ClipTriangle& t, int from, int to, float param) {
        CutVertex& cut = cuts.try_emplace(EdgeKey(t.index[from], t.index[to]), CutVertex{-1, nullptr}).first->second;
        if (!cut.vertex) {
            cut.index = c.vertices.count;
            cut.vertex = &c.vertices.Append(InterpolateListVertex(*t.vertex[from], *t.vertex[to], param))->value;
            c.vertexCount = c.vertices.count;
        }
        return cut;
    };

    for (CClipTriangleList::Node* n = list.first; n; n = n->next) {
        const ClipTriangle& t = n->value;
        float p[3];
        for (int k = 0; k < 3; k++) p[k] = NodeValue(node, t.vertex[k]->transformedPosition);
        const Straddle s = ClassifyCorners(p, e);
        if (s.inFront == 0 || s.inFront == 3) {
            (s.inFront == 0 ? back : front).Append(t);
            continue;
        }
        CClipTriangleList& loneSide = s.inFront == 1 ? front : back;
        CClipTriangleList& otherSide = s.inFront == 1 ? back : front;
        if (s.t1 < 0.01f && s.t2 < 0.01f) {
            otherSide.Append(t);
            continue;
        }
        if (1.0f - s.t1 < 0.01f && 1.0f - s.t2 < 0.01f) {
            loneSide.Append(t);
            continue;
        }
        const int lone = s.lone;
        const int next = (lone + 1) % 3;
        const int prev = (lone + 2) % 3;
        const CutVertex n1 = cutVertex(t, lone, next, s.t1);
        const CutVertex n2 = cutVertex(t, lone, prev, s.t2);
        const int ids[3][3] = {{t.index[lone], n1.index, n2.index},
                               {n2.index, n1.index, t.index[next]},
                               {n2.index, t.index[next], t.index[prev]}};
        Vertex3D* const ptrs[3][3] = {{t.vertex[lone], n1.vertex, n2.vertex},
                                      {n2.vertex, n1.vertex, t.vertex[next]},
                                      {n2.vertex, t.vertex[next], t.vertex[prev]}};
        for (int k = 0; k < 3; k++) {
            ClipTriangle piece = t;
            piece.reserved26[0] = piece.reserved26[1] = 0;
            for (int j = 0; j < 3; j++) {
                piece.index[j] = ids[k][j];
                piece.vertex[j] = ptrs[k][j];
            }
            (k == 0 ? loneSide : otherSide).Append(piece);
        }
    }
}

void ClipList(CCSGContext& c, float sign, SolidTreeNode* node, CClipTriangleList& list)
{
    // Down the back children in a loop, into the front ones by recursion.
    const float e = sign * 1e-5f;
    CClipTriangleList here;
    const CClipTriangleList* current = &list;
    while (node) {
        if (node->kind != SOLID_SPLIT) {
            CClipTriangleList& into = node->kind == SOLID_INSIDE ? c.insideTriangles : c.outsideTriangles;
            for (CClipTriangleList::Node* n = current->first; n; n = n->next) into.Append(n->value);
            break;
        }
        CClipTriangleList front;
        CClipTriangleList back;
        SplitListAtNode(c, e, node, *current, front, back);
        if (front.first) ClipList(c, sign, node->front, front);
        front.Clear();
        here.Clear();
        if (!back.first) break;
        here = back; // takes the nodes over
        current = &here;
        node = node->back;
    }
    here.Clear();
}

// The sample parameters: k / 32 for k = 0 .. 31, then four times 1.
struct SampleTable {
    float t[36];
    SampleTable()
    {
        for (int k = 0; k < 32; k++) t[k] = (float)k / 32.0f;
        for (int k = 32; k < 36; k++) t[k] = 1.0f;
    }
};
const SampleTable g_SampleTable;

int LeafKind(const SolidTreeNode* node, Vector3 p)
{
    while (node && node->kind == SOLID_SPLIT) node = NodeValue(node, p) > -1e-5f ? node->front : node->back;
    return node ? node->kind : 0;
}

// Whether some sample point of the triangle reaches a leaf that `wanted` accepts.
template <typename Wanted>
bool HasSample(const SolidTreeNode* root, const ClipTriangle& t, const Wanted& wanted)
{
    const Vector3 A = t.vertex[0]->transformedPosition;
    const Vector3 B = t.vertex[1]->transformedPosition;
    const Vector3 C = t.vertex[2]->transformedPosition;
    auto hit = [&](float a, float o) {
        const Vector3 bc = Lerp(B, C, o);
        return wanted(LeafKind(root, Lerp(A, bc, a)));
    };
    const float* T = g_SampleTable.t;
    for (int j = 0; j < 36; j++)
        for (int k = 0; k < 36; k++)
            if (hit(T[j], T[k])) return true;
    for (int j = 0; j < 35; j++)
        for (int k = 0; k < 35; k++)
            if (hit((T[j] + T[j + 1]) / 2.0f, (T[k] + T[k + 1]) / 2.0f)) return true;
    return false;
}

} // namespace

void CCSGContext::ClassifyTrianglesByTree(int side, int depth, SolidTreeNode* node, float sign)
{
    WalkArray(
        triangles, triangleCount, side, depth, node,
        [sign](const SolidTreeNode* n, const ClipTriangle& t) { return FrontByCentroid(n, t, sign); },
        [](ClipTriangle& t, bool inside) { t.state = inside ? CLIP_INSIDE : CLIP_OUTSIDE; });
}

void CCSGContext::ClassifyTrianglesIntoLists(float sign, SolidTreeNode* node, ClipTriangle* array, int depth,
                                             int side, int count)
{
    if (!array) return;
    WalkArray(
        array, count, side, depth, node,
        [sign](const SolidTreeNode* n, const ClipTriangle& t) { return FrontByCorners(n, t, sign); },
        [this](ClipTriangle& t, bool inside) { (inside ? insideTriangles : outsideTriangles).Append(t); });
}

void CCSGContext::ClipTriangleListByTree(float sign, SolidTreeNode* node, CClipTriangleList* list)
{
    if (list) ClipList(*this, sign, node, *list);
}

void CCSGContext::ClassifyTriangleListByTree(float sign, SolidTreeNode* node, CClipTriangleList* list)
{
    if (list) WalkClipList(*this, sign, node, *list, FrontByCorners);
}

void CCSGContext::ClassifyTriangleListByCentroid(float sign, SolidTreeNode* node, CClipTriangleList* list)
{
    if (list) WalkClipList(*this, sign, node, *list, FrontByCentroid);
}

bool CCSGContext::HasSampleInside(ClipTriangle* triangle)
{
    if (!root) return true;
    return HasSample(root, *triangle, [](int kind) { return kind == SOLID_INSIDE; });
}

bool CCSGContext::HasSampleOutside(ClipTriangle* triangle)
{
    if (!root) return true;
    return HasSample(root, *triangle, [](int kind) { return kind != SOLID_INSIDE; });
}
