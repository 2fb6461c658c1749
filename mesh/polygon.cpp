/*
 * Cleans, joins and tests closed loops of vertex indices; positions stay in the caller's vertex
 * array, and an edit changes only the index list. The cleaning methods walk a loop by position and
 * judge a corner by its neighbours, wrapping at the ends. Orientation is read from a copy that is
 * first thinned with the side-of-edge test, while containment is answered by a temporary tree
 * built from the loop's edges.
 */
#include "mesh/polygon.h"

#include "mesh/object3d.h"
#include "mesh/polygon_bsp.h"

#include <algorithm>
#include <cmath>

static Vector3 PositionAt(Vertex3D* vertices, CIntList& loop, int position)
{
    return vertices[loop.GetAt(position)->value].position;
}

// The loop has to run clockwise about the axis, because the tree's inside leaves lie behind the
// edge planes. A vertex exactly on the outline can count as inside, since a plane value of 0 goes
// to the back.
bool CPolygon::ContainsNoneOf(Vertex3D* vertices, float ax, float ay, float az, CIntList& indices)
{
    CPolygonBSP bsp;
    bsp.Build(loop, vertices, ax, ay, az);
    bool none = true;
    for (CIntList::Node* n = indices.first; n; n = n->next) {
        const Vector3 p = vertices[n->value].position;
        if (IsPointInPolygonBSP(bsp.root, p.x, p.y, p.z)) none = false;
    }
    // The tree object's destructor clears only its segment lists, so the nodes must be freed here.
    bsp.FreeTree();
    return none;
}

// One walk that removes short edges and straight corners. shortEdge is the limit on the edge
// to the next vertex; straightness gives the cosine above which a corner goes.
template <typename Straightness>
static void RemoveCorners(CIntList& loop, Vertex3D* vertices, float shortEdge, Straightness straightness)
{
    // A removal leaves i in place, so the vertex that moves into the gap is tested with its new
    // neighbours. A loop down to one position is its own next vertex: lb is 0 and that position
    // goes too.
    int i = 0;
    while (loop.count > 0 && i < loop.count) {
        const int n = loop.count;
        const Vector3 prev = PositionAt(vertices, loop, (i - 1 + n) % n);
        const Vector3 cur = PositionAt(vertices, loop, i);
        const Vector3 next = PositionAt(vertices, loop, (i + 1) % n);
        const Vector3 a = prev - cur;
        const Vector3 b = next - cur;
        const float la = a.Length();
        const float lb = b.Length();
        if (lb < shortEdge) {
            loop.RemoveAt(i);
            continue;
        }
        // A corner whose previous edge has no length gives a cosine that is not a number and
        // stays: the comparison fails.
        const float c = std::fabs((a / la).Dot(b / lb));
        if (c > straightness(la, lb)) {
            loop.RemoveAt(i);
            continue;
        }
        ++i;
    }
}

void CPolygon::RemoveDegenerateVertices(Vertex3D* vertices)
{
    if (loop.count == 0) return;
    // Two edges of length 1 give a limit of 0.999995, lengths adding up to 0.01 give 0.999, so
    // corners between short edges go more easily.
    RemoveCorners(loop, vertices, 0.001f, [](float la, float lb) { return 1.0f - 1e-5f / (la + lb); });
}

void CPolygon::RemoveDegenerateVerticesFine(Vertex3D* vertices)
{
    int i = 0;
    while (loop.count > 0 && i < loop.count) {
        const Vector3 d = PositionAt(vertices, loop, (i + 1) % loop.count) - PositionAt(vertices, loop, i);
        if (d.LengthSquared() < 9.9999994e-11f) loop.RemoveAt(i);
        else ++i;
    }
    // The slack is capped at 1e-5 here: lengths adding up to 0.01 give a limit of 0.99999.
    RemoveCorners(loop, vertices, 1e-5f,
                  [](float la, float lb) { return 1.0f - 1e-5f * std::min(1.0f, 1.0f / (la + lb)); });
}

void CPolygon::RemoveSpikes(Vertex3D* vertices)
{
    int i = 0;
    while (loop.count > 0 && i < loop.count) {
        const int n = loop.count;
        const Vector3 prev = PositionAt(vertices, loop, (i - 1 + n) % n);
        const Vector3 cur = PositionAt(vertices, loop, i);
        const Vector3 next = PositionAt(vertices, loop, (i + 1) % n);
        Vector3 a = prev - cur;
        Vector3 b = next - cur;
        const float la = a.Length();
        const float lb = b.Length();
        // Both directions point away from cur, so a cosine near 1 is a fold. With la and lb of 1,
        // k is 0.005 and folds narrower than about 5.7 degrees go.
        const float k = 0.01f / (la + lb);
        if (la > 0.0f) a = a / la;
        if (lb > 0.0f) b = b / lb;
        bool remove = false;
        if (lb < 0.001f) {
            remove = true;
        } else {
            const float c = a.Dot(b);
            if (c > 1.0f - k) remove = true; // folds back on itself
            else if (c < k - 1.0f && (prev - next).Length() < 0.001f) remove = true;
        }
        if (remove) loop.RemoveAt(i);
        else ++i;
    }
}

void CPolygon::SpliceHole(int n, CIntList& hole, int h)
{
    // Splicing the hole 7, 8, 9 with h = 1 into 0, 1, 2 at n = 1 gives 0, 1, 8, 9, 7, 8, 1, 2: the
    // loop grows by the hole's count plus two.
    const int a = loop.GetAt(n)->value;
    loop.Seek(n);
    for (int j = h; j < hole.count; ++j) loop.InsertAfterCursor(hole.GetAt(j)->value);
    for (int j = 0; j <= h; ++j) loop.InsertAfterCursor(hole.GetAt(j)->value);
    loop.InsertAfterCursor(a);
}

bool EdgeSeparatesLoop(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, int a, int b)
{
    const Vector3 n{nx, ny, nz};
    const Vector3 pb = vertices[b].position;
    const Vector3 d = pb - vertices[a].position;
    Vector3 m = n.Cross(d);
    // At unit length m turns the dot product below into a distance from the edge's line, which the
    // 1e-5 limits rely on.
    m = m / m.Length();
    int positive = 0;
    int negative = 0;
    for (CIntList::Node* node = loop.first; node; node = node->next) {
        // Comparing indices skips repeats of a and b too, such as those a spliced bridge leaves in
        // the loop.
        if (node->value == a || node->value == b) continue;
        const float s = m.Dot(vertices[node->value].position - pb);
        if (s > 1e-5f) ++positive;
        else if (s < -1e-5f) ++negative;
    }
    return positive > 0 && negative > 0;
}

void CPolygon::ReduceToConvexSubset(Vertex3D* vertices, float nx, float ny, float nz)
{
    // An edge needs two further positions to have vertices on both sides, so a removal never
    // leaves fewer than three.
    int i = 0;
    while (i < loop.count) {
        const int a = loop.GetAt(i)->value;
        const int b = loop.GetAt((i + 1) % loop.count)->value;
        if (EdgeSeparatesLoop(vertices, loop, nx, ny, nz, a, b)) loop.RemoveAt(i);
        else ++i;
    }
}

bool CPolygon::IsOrientedAlong(int sign, Vertex3D* vertices, float nx, float ny, float nz)
{
    CPolygon copy;
    CopyLoop(copy.loop, loop);
    copy.ReduceToConvexSubset(vertices, nx, ny, nz);
    // A loop that reduces below two positions has no direction.
    if (copy.loop.count < 2) return false;
    // On a convex loop one corner tells the direction, here the one at the first position. For the
    // square (0,0), (1,0), (1,1), (0,1) and normal +z the cross product is +1 along z, so sign 1
    // gives true.
    const Vector3 a = vertices[copy.loop.last->value].position;
    const Vector3 b = vertices[copy.loop.first->value].position;
    const Vector3 c = vertices[copy.loop.first->next->value].position;
    const Vector3 w = (b - a).Cross(c - b);
    return (float)sign * Vector3{nx, ny, nz}.Dot(w) > 0.0f;
}

void CopyLoop(CIntList& to, CIntList& from)
{
    // The two lists must be different, as this would empty the source. The walk also uses the
    // source's own cursor, so it disturbs a First/Next walk already running on it.
    to.Clear();
    for (CIntList::Node* n = from.First(); n; n = from.Next()) to.Append(n->value);
}

void CopyLoopReversed(CIntList& to, CIntList& from)
{
    to.Clear();
    for (CIntList::Node* n = from.First(); n; n = from.Next()) to.PushFront(n->value);
}
