#pragma once

// A binary space partition over the edges of one polygon seen along a projection axis: every
// edge stands for the plane that holds it and the axis. Points and segments are sorted through
// the tree; a loop whose interior lies behind its edge planes (clockwise about the axis seen
// from where the axis points) has its interior in the inside leaves.

#include "foundation/list.h"
#include "foundation/vector3.h"

#include <cstdint>

struct Vertex3D;

struct PolygonEdgeSegment {
    Vector3 start;
    Vector3 end;
};
static_assert(sizeof(PolygonEdgeSegment) == 24);

// A segment between two entries of CPolygonBSP::points, with a value carried along.
struct IndexSegment {
    int32_t start;
    int32_t end;
    int32_t value;
};
static_assert(sizeof(IndexSegment) == 12);

enum : uint8_t {
    BSP_SPLIT = 1,
    BSP_INSIDE = 2,
    BSP_OUTSIDE = 3,
};

#pragma pack(push, 1)
struct PolygonBSPNode {
    uint8_t kind;
    float plane[4]; // a point p has the value a·p.x + b·p.y + c·p.z + d
    PolygonBSPNode* front; // values above 0
    PolygonBSPNode* back;  // values of 0 or below
};
#pragma pack(pop)
static_assert(sizeof(PolygonBSPNode) == 25 + 2 * (sizeof(void*) - 4));

using CEdgeSegmentList = CList<PolygonEdgeSegment>;
using CIndexSegmentList = CList<IndexSegment>;

struct CPolygonBSP {
    PolygonBSPNode* root;
    CIndexSegmentList outsideSegments;
    CIndexSegmentList insideSegments;
    Vector3* points; // the caller's points, indexed by the segments; splits append here
    int32_t pointCount;
    Vector3 axis;
    // Room of `points`: a split that finds the array full classifies its segment whole, by its
    // midpoint, instead of writing past the end.
    int32_t pointCapacity;

    CPolygonBSP();
    ~CPolygonBSP();
    CPolygonBSP(const CPolygonBSP&) = delete;
    CPolygonBSP& operator=(const CPolygonBSP&) = delete;

    void Build(CIntList& loop, Vertex3D* vertices, float ax, float ay, float az);
    PolygonBSPNode* BuildNode(CEdgeSegmentList& segments);
    void ClassifyIndexSegments(PolygonBSPNode* node, CIndexSegmentList& segments);
    void FreeSubtree(PolygonBSPNode* node);
    // Frees the tree; root keeps its old value.
    void FreeTree();
};

// True when the point ends in an inside leaf (false for an empty tree).
bool IsPointInPolygonBSP(const PolygonBSPNode* node, float x, float y, float z);
