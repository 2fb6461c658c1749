// Clipping the context's triangle array through a solid tree: triangles that straddle a node's
// plane are cut in three so that every piece ends in exactly one leaf, whose kind becomes the
// piece's final state.

#include "solid/clip_common.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct ClipRules {
    float wholeLimit; // cuts this close to the lone corner or to the far corners keep the triangle whole
    bool snap;        // cut parameters within 1e-5 of a corner take the corner itself
    bool carryUV;
};

const ClipRules PLAIN_RULES = {0.01f, false, false};
const ClipRules UV_RULES = {1e-5f, true, true};

// A new vertex on the edge from a towards b at t, with the attributes the clip carries.
// Transformed positions of the vertex array, packed: a walk reads the corners of every
// triangle at every node it passes, and the whole vertex records are ten times larger.
using PositionCache = std::vector<Vector3>;

int NewCutVertex(CCSGContext& c, PositionCache& positions, int a, int b, float t, bool carryUV)
{
    Vertex3D& v = c.vertexArray[c.vertexCount];
    const Vertex3D& va = c.vertexArray[a];
    const Vertex3D& vb = c.vertexArray[b];
    std::memset((void*)&v, 0, sizeof v);
    v.position = Lerp(va.position, vb.position, t);
    v.transformedPosition = Lerp(va.transformedPosition, vb.transformedPosition, t);
    if (carryUV) {
        v.uv0[0] = va.uv0[0] + t * (vb.uv0[0] - va.uv0[0]);
        v.uv0[1] = va.uv0[1] + t * (vb.uv0[1] - va.uv0[1]);
    }
    positions.push_back(v.transformedPosition);
    return c.vertexCount++;
}

int CutPoint(CCSGContext& c, PositionCache& positions, int lone, int other, float t, const ClipRules& rules)
{
    if (rules.snap) {
        if (t < 1e-5f) return lone;
        if (t > 0.99999f) return other;
    }
    return NewCutVertex(c, positions, lone, other, t, rules.carryUV);
}

// Clips the triangles listed (indices in ascending order, all in the walk state of the node)
// from a node down. Only the listed triangles match at this node, so the walk keeps each
// child's list instead of scanning the whole array at every node; lists stay in array order,
// so triangles are visited and pieces appended exactly as an ordered scan would. The triangles
// examined at each node go to the work count; false beyond the limit.
bool ClipArray(CCSGContext& c, PositionCache& positions, std::vector<int>& here, int depth, SolidTreeNode* node, float sign,
               const ClipRules& rules)
{
    const float e = sign * 1e-5f;
    std::vector<int> front;
    std::vector<int> back;
    while (node) {
        if (node->kind != SOLID_SPLIT) {
            const int16_t final = node->kind == SOLID_INSIDE ? CLIP_INSIDE : CLIP_OUTSIDE;
            for (const int i : here) c.triangles[i].state = final;
            return true;
        }
        if (!StateDepthFits(depth + 1)) return false;
        if (!c.SpendWork((long long)here.size() * CCSGContext::CLIP_TRIANGLE_WORK)) return false;
        const int16_t backState = (int16_t)((depth + 1) * 2);
        const int16_t frontState = (int16_t)(backState + 1);

        front.clear();
        back.clear();
        const int countBefore = c.triangleCount;
        auto send = [&](int i, int16_t state) {
            c.triangles[i].state = state;
            (state == frontState ? front : back).push_back(i);
        };
        for (const int i : here) {
            ClipTriangle& t = c.triangles[i];
            float p[3];
            for (int k = 0; k < 3; k++) p[k] = NodeValue(node, positions[(size_t)t.index[k]]);
            const Straddle s = ClassifyCorners(p, e);
            if (s.inFront == 0 || s.inFront == 3) {
                send(i, s.inFront == 0 ? backState : frontState);
                continue;
            }
            const int16_t loneState = s.inFront == 1 ? frontState : backState;
            const int16_t otherState = s.inFront == 1 ? backState : frontState;
            if (s.t1 < rules.wholeLimit && s.t2 < rules.wholeLimit) {
                send(i, otherState);
                continue;
            }
            if (1.0f - s.t1 < rules.wholeLimit && 1.0f - s.t2 < rules.wholeLimit) {
                send(i, loneState);
                continue;
            }
            if (c.triangleCount + 2 > c.triangleCapacity || c.vertexCount + 2 > c.vertexCapacity) {
                std::fprintf(stderr, "ClipTrianglesByTree: working arrays full (%d triangles, %d vertices)\n",
                             c.triangleCapacity, c.vertexCapacity);
                return false;
            }
            const int lone = t.index[s.lone];
            const int next = t.index[(s.lone + 1) % 3];
            const int prev = t.index[(s.lone + 2) % 3];
            const int n1 = CutPoint(c, positions, lone, next, s.t1, rules);
            const int n2 = CutPoint(c, positions, lone, prev, s.t2, rules);
            const int pieces[3][3] = {{lone, n1, n2}, {n2, n1, next}, {n2, next, prev}};
            const int16_t states[3] = {loneState, otherState, otherState};
            ClipTriangle source = t;
            source.reserved26[0] = source.reserved26[1] = 0;
            for (int k = 0; k < 3; k++) {
                const int at = k == 0 ? i : c.triangleCount++;
                ClipTriangle& piece = c.triangles[at];
                if (k > 0) piece = source;
                SetCorners(piece, c.vertexArray, pieces[k]);
                piece.clipMark = 1;
                send(at, states[k]);
            }
        }
        // Pieces were appended after every listed triangle: moving them behind the others, in
        // the order they were made, restores array order.
        if (c.triangleCount > countBefore) {
            // Two triangles and two vertices a cut, on memory touched for the first time.
            if (!c.SpendWork(2LL * (c.triangleCount - countBefore) * CCSGContext::CREATED_ENTRY_WORK)) return false;
            auto listed = [countBefore](int i) { return i < countBefore; };
            std::stable_partition(front.begin(), front.end(), listed);
            std::stable_partition(back.begin(), back.end(), listed);
        }
        if (!front.empty() && !ClipArray(c, positions, front, depth + 1, node->front, sign, rules)) return false;
        if (back.empty()) return true;
        here.swap(back);
        depth++;
        node = node->back;
    }
    return true;
}

// Starts a clip at a node with the triangles in the state depth × 2 + side.
bool ClipFrom(CCSGContext& c, int side, int depth, SolidTreeNode* node, float sign, const ClipRules& rules)
{
    if (!node) return true;
    const int16_t want = (int16_t)(depth * 2 + side);
    std::vector<int> here;
    for (int i = 0; i < c.triangleCount; i++)
        if (c.triangles[i].state == want) here.push_back(i);
    PositionCache positions((size_t)c.vertexCount);
    for (int v = 0; v < c.vertexCount; v++) positions[(size_t)v] = c.vertexArray[v].transformedPosition;
    return ClipArray(c, positions, here, depth, node, sign, rules);
}

} // namespace

bool StateDepthFits(int depth)
{
    if (depth * 2 + 1 <= INT16_MAX) return true;
    std::fprintf(stderr, "solid tree deeper than %d levels; the walk stops\n", INT16_MAX / 2);
    return false;
}

Straddle ClassifyCorners(const float p[3], float e)
{
    Straddle s{};
    for (int k = 0; k < 3; k++)
        if (p[k] > e) s.inFront++;
    if (s.inFront == 0 || s.inFront == 3) return s;
    for (int k = 0; k < 3; k++)
        if ((p[k] > e) == (s.inFront == 1)) s.lone = k;
    const float pl = p[s.lone];
    s.t1 = pl / (pl - p[(s.lone + 1) % 3]);
    s.t2 = pl / (pl - p[(s.lone + 2) % 3]);
    return s;
}

void SetCorners(ClipTriangle& t, Vertex3D* vertices, const int corners[3])
{
    for (int k = 0; k < 3; k++) {
        t.index[k] = corners[k];
        t.vertex[k] = &vertices[corners[k]];
    }
}

bool CCSGContext::ClipTrianglesByTree(int side, int depth, SolidTreeNode* node, float sign)
{
    return ClipFrom(*this, side, depth, node, sign, PLAIN_RULES);
}

bool CCSGContext::ClipTrianglesByTreeWithUV(int side, int depth, SolidTreeNode* node, float sign)
{
    return ClipFrom(*this, side, depth, node, sign, UV_RULES);
}
