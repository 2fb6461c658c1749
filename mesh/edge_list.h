#pragma once

// The edge list that turns a set of faces into its boundary edges. The mesh record owns one
// (CObject3D::edgeList) and releases it with the object.

#include <cstdint>

struct EdgeItem {
    int32_t a; // the edge runs from vertex a to vertex b
    int32_t b;
    int32_t flag; // 0 when added; loop tracers mark used edges with it
    uint8_t unused[12];
};

static_assert(sizeof(EdgeItem) == 24);

struct CEdgeList {
    EdgeItem* items; // edges still on the boundary
    int32_t count;
    EdgeItem* removedItems; // edges met twice
    int32_t removedCount;
    int32_t capacity; // both arrays hold capacity items and never grow

    explicit CEdgeList(int capacity);
    ~CEdgeList();
    CEdgeList(const CEdgeList&) = delete;
    CEdgeList& operator=(const CEdgeList&) = delete;
};
