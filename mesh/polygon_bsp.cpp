/*
 * Builds a binary tree of planes from a polygon's edges and sorts points and segments through it
 * into inside and outside. Build turns the loop into edge segments, and BuildNode takes the first
 * one as a plane and recurses on what lies in front and behind. Queries then follow the sign of
 * the plane value down to a leaf. Classifying segments needs the caller to set points, pointCount
 * and pointCapacity first, as splits write new points there. Tree nodes are released only by
 * FreeTree.
 */
#include "mesh/polygon_bsp.h"

#include "mesh/object3d.h"

#include <cmath>

CPolygonBSP::CPolygonBSP() : root(nullptr), points(nullptr), pointCount(0), axis{0, 0, 0}, pointCapacity(0) {}

// The point array belongs to the caller and is left alone, as is the tree.
CPolygonBSP::~CPolygonBSP()
{
    outsideSegments.Clear();
    insideSegments.Clear();
}

static PolygonBSPNode* NewLeaf(uint8_t kind)
{
    PolygonBSPNode* n = new PolygonBSPNode{};
    n->kind = kind;
    return n;
}

static float PlaneValue(const PolygonBSPNode& node, Vector3 p)
{
    return node.plane[0] * p.x + node.plane[1] * p.y + node.plane[2] * p.z + node.plane[3];
}

void CPolygonBSP::Build(CIntList& loop, Vertex3D* vertices, float ax, float ay, float az)
{
    CEdgeSegmentList segments;
    const int n = loop.count;
    CIntList::Node* node = loop.first;
    for (int i = 0; i < n; ++i, node = node->next) {
        // The last node has no successor and closes the loop back to the first vertex.
        const int next = node->next ? node->next->value : loop.first->value;
        segments.Append(PolygonEdgeSegment{vertices[node->value].position, vertices[next].position});
    }
    axis = Vector3{ax, ay, az};
    // The old root is overwritten without being freed, so FreeTree comes before a second Build. An
    // empty loop gives a null root.
    root = BuildNode(segments);
    segments.Clear();
}

PolygonBSPNode* CPolygonBSP::BuildNode(CEdgeSegmentList& segments)
{
    if (segments.count == 0) return nullptr;
    const PolygonEdgeSegment s = segments.first->value;
    const Vector3 d = s.end - s.start;
    // The normal is square to both the axis and the edge. With axis +z, an edge running along +y
    // at x = 0 has the normal (-1, 0, 0), so a point at x = 3 has the value -3 and lies behind.
    Vector3 n = axis.Cross(d);
    const float len = n.Length();
    // An edge of no length, or one parallel to the axis, keeps a zero normal: its plane value is 0
    // everywhere and everything goes to the back.
    if (len > 0.0f) n = n / len;

    PolygonBSPNode* node = new PolygonBSPNode{};
    node->kind = BSP_SPLIT;
    node->plane[0] = n.x;
    node->plane[1] = n.y;
    node->plane[2] = n.z;
    node->plane[3] = -n.Dot(s.start);
    if (segments.count == 1) {
        node->front = NewLeaf(BSP_OUTSIDE);
        node->back = NewLeaf(BSP_INSIDE);
        return node;
    }

    // Segments within 0.01 of the plane count as on it: touching from behind goes back, lying
    // on it or touching from the front goes front; only a clear crossing is split.
    CEdgeSegmentList frontList;
    CEdgeSegmentList backList;
    // The first segment became the plane and is not passed on. A remaining segment adds at most
    // one piece to each list, so both are shorter than the input and the recursion ends.
    for (CEdgeSegmentList::Node* it = segments.first->next; it; it = it->next) {
        const PolygonEdgeSegment q = it->value;
        const float s0 = PlaneValue(*node, q.start);
        const float s1 = PlaneValue(*node, q.end);
        const int above = (s0 > 0.01f) + (s1 > 0.01f);
        // With neither end more than 0.01 in front the segment goes back, including one that lies
        // in the plane.
        if (above == 0) {
            backList.Append(q);
            continue;
        }
        const int on = (std::fabs(s0) < 0.01f) + (std::fabs(s1) < 0.01f);
        if (above + on >= 2) {
            frontList.Append(q);
            continue;
        }
        // Values of 0.3 and -0.1 give t = 0.75, so the cut lies three quarters of the way from
        // start to end.
        const float t = s0 / (s0 - s1);
        const Vector3 m = q.start + (q.end - q.start) * t;
        if (s0 >= 0.01f) {
            backList.Append(PolygonEdgeSegment{m, q.end});
            frontList.Append(PolygonEdgeSegment{q.start, m});
        } else {
            backList.Append(PolygonEdgeSegment{q.start, m});
            frontList.Append(PolygonEdgeSegment{m, q.end});
        }
    }
    node->front = frontList.count ? BuildNode(frontList) : NewLeaf(BSP_OUTSIDE);
    node->back = backList.count ? BuildNode(backList) : NewLeaf(BSP_INSIDE);
    // Nodes keep only plane values, not references to segments, so the lists can go once both
    // children exist.
    frontList.Clear();
    backList.Clear();
    return node;
}

// Unlike the build, this descent has no tolerance: a value of exactly 0 goes to the back.
bool IsPointInPolygonBSP(const PolygonBSPNode* node, float x, float y, float z)
{
    const Vector3 p{x, y, z};
    while (node && node->kind == BSP_SPLIT) node = PlaneValue(*node, p) > 0.0f ? node->front : node->back;
    return node && node->kind == BSP_INSIDE;
}

// Results are added to the two output lists, which are not cleared here, so several calls
// accumulate. A null node counts as outside.
void CPolygonBSP::ClassifyIndexSegments(PolygonBSPNode* node, CIndexSegmentList& segments)
{
    if (!node || node->kind == BSP_OUTSIDE) {
        for (CIndexSegmentList::Node* it = segments.first; it; it = it->next) outsideSegments.Append(it->value);
        return;
    }
    if (node->kind == BSP_INSIDE) {
        for (CIndexSegmentList::Node* it = segments.first; it; it = it->next) insideSegments.Append(it->value);
        return;
    }
    CIndexSegmentList frontList;
    CIndexSegmentList backList;
    for (CIndexSegmentList::Node* it = segments.first; it; it = it->next) {
        const IndexSegment q = it->value;
        const Vector3 p0 = points[q.start];
        const Vector3 p1 = points[q.end];
        const float s0 = PlaneValue(*node, p0);
        const float s1 = PlaneValue(*node, p1);
        if (s0 <= 0.0f && s1 <= 0.0f) {
            backList.Append(q);
        } else if (s0 > 0.0f && s1 > 0.0f) {
            frontList.Append(q);
        } else if (pointCount >= pointCapacity) {
            // No room for the split point: writing it would run past the caller's array, so the
            // segment goes whole to the side of its midpoint.
            if (PlaneValue(*node, (p0 + p1) * 0.5f) > 0.0f) frontList.Append(q);
            else backList.Append(q);
        } else {
            const float t = s0 / (s0 - s1);
            // Both pieces refer to the same new entry, so they meet exactly. With pointCount at 10
            // the cut point becomes entry 10 and the count 11.
            const int m = pointCount++;
            points[m] = p0 + (p1 - p0) * t;
            // Both pieces keep the value of the segment they come from.
            if (s0 < 0.0f) {
                backList.Append(IndexSegment{q.start, m, q.value});
                frontList.Append(IndexSegment{m, q.end, q.value});
            } else {
                backList.Append(IndexSegment{m, q.end, q.value});
                frontList.Append(IndexSegment{q.start, m, q.value});
            }
        }
    }
    if (frontList.count) ClassifyIndexSegments(node->front, frontList);
    if (backList.count) ClassifyIndexSegments(node->back, backList);
    frontList.Clear();
    backList.Clear();
}

void CPolygonBSP::FreeSubtree(PolygonBSPNode* node)
{
    if (!node) return;
    if (node->kind == BSP_SPLIT) {
        // Children go first, because their pointers are read from the node that is deleted
        // afterwards.
        FreeSubtree(node->front);
        FreeSubtree(node->back);
    }
    delete node;
}

void CPolygonBSP::FreeTree()
{
    // Since root still points at the freed nodes, neither a query nor another FreeTree may follow
    // until Build has set it again.
    FreeSubtree(root);
}
