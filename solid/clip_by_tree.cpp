// Clipping the context's triangle array through a solid tree: triangles that straddle a node's
// plane are cut in three so that every piece ends in exactly one leaf, whose kind becomes the
// piece's final state.

#include "solid/clip_common.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct ClipRules {
    float wholeLimit; // cuts this close to the lone corner or to the far corners keep the triangle whole
    bool snap;        // cut parameters within 1e-5 of a corner take the corner itself
    bool carryUV;
};

const ClipRules PLAIN_RULES = {0.01f, false, false};
const ClipRules UV_RULES = {1e-5f, true, true};

// A new vertex on the edge from a towards b at t, with the attributes the clip carries.
int NewCutVertex(CCSGContext& c, int a, int b, float t, bool carryUV)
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
    v.work = va.work + t * (vb.work - va.work);
    return c.vertexCount++;
}

int CutPoint(CCSGContext& c, int lone, int other, float t, const ClipRules& rules)
{
    if (rules.snap) {
        if (t < 1e-5f) return lone;
        if (t > 0.99999f) return other;
    }
    return NewCutVertex(c, lone, other, t, rules.carryUV);
}

bool ClipArray(CCSGContext& c, int side, int depth, SolidTreeNode* node, float sign, const ClipRules& rules)
{
    const float e = sign * 1e-5f;
    while (node) {
        const int16_t want = (int16_t)(depth * 2 + side);
        if (node->kind != SOLID_SPLIT) {
            const int16_t final = node->kind == SOLID_INSIDE ? CLIP_INSIDE : CLIP_OUTSIDE;
            for (int i = 0; i < c.triangleCount; i++)
                if (c.triangles[i].state == want) c.triangles[i].state = final;
            return true;
        }
        if (!StateDepthFits(depth + 1)) return false;
        const int16_t backState = (int16_t)((depth + 1) * 2);
        const int16_t frontState = (int16_t)(backState + 1);

        for (int v = 0; v < c.vertexCount; v++) {
            Vertex3D& vert = c.vertexArray[v];
            vert.work = NodeValue(node, vert.transformedPosition);
        }
        int fronts = 0;
        int backs = 0;
        for (int i = 0; i < c.triangleCount; i++) {
            ClipTriangle& t = c.triangles[i];
            if (t.state != want) continue;
            float p[3];
            for (int k = 0; k < 3; k++) p[k] = c.vertexArray[t.index[k]].work;
            const Straddle s = ClassifyCorners(p, e);
            if (s.inFront == 0 || s.inFront == 3) {
                t.state = s.inFront == 0 ? backState : frontState;
                (s.inFront == 0 ? backs : fronts)++;
                continue;
            }
            const int16_t loneState = s.inFront == 1 ? frontState : backState;
            const int16_t otherState = s.inFront == 1 ? backState : frontState;
            if (s.t1 < rules.wholeLimit && s.t2 < rules.wholeLimit) {
                t.state = otherState;
                (otherState == frontState ? fronts : backs)++;
                continue;
            }
            if (1.0f - s.t1 < rules.wholeLimit && 1.0f - s.t2 < rules.wholeLimit) {
                t.state = loneState;
                (loneState == frontState ? fronts : backs)++;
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
            const int n1 = CutPoint(c, lone, next, s.t1, rules);
            const int n2 = CutPoint(c, lone, prev, s.t2, rules);
            const int pieces[3][3] = {{lone, n1, n2}, {n2, n1, next}, {n2, next, prev}};
            const int16_t states[3] = {loneState, otherState, otherState};
            ClipTriangle source = t;
            source.reserved26[0] = source.reserved26[1] = 0;
            for (int k = 0; k < 3; k++) {
                ClipTriangle& piece = k == 0 ? t : c.triangles[c.triangleCount++];
                if (k > 0) piece = source;
                SetCorners(piece, c.vertexArray, pieces[k]);
                piece.clipMark = 1;
                piece.state = states[k];
                (states[k] == frontState ? fronts : backs)++;
            }
        }
        if (fronts > 0 && !ClipArray(c, 1, depth + 1, node->front, sign, rules)) return false;
        if (backs == 0) return true;
        side = 0;
        depth++;
        node = node->back;
    }
    return true;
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
    return ClipArray(*this, side, depth, node, sign, PLAIN_RULES);
}

bool CCSGContext::ClipTrianglesByTreeWithUV(int side, int depth, SolidTreeNode* node, float sign)
{
    return ClipArray(*this, side, depth, node, sign, UV_RULES);
}
