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

// Both arrays hold `capacity` items and never grow; an edge that finds no room is refused with a
// message on stderr instead of being written past the end.
struct CEdgeList {
    EdgeItem* items; // edges still on the boundary
    int32_t count;
    EdgeItem* removedItems; // edges met twice
    int32_t removedCount;
    int32_t capacity;

    explicit CEdgeList(int capacity);
    ~CEdgeList();
    CEdgeList(const CEdgeList&) = delete;
    CEdgeList& operator=(const CEdgeList&) = delete;

    // Position of the first boundary item running b -> a, or -1.
    int FindReversed(int a, int b) const;
    // Adds a -> b; an edge whose reverse is on the boundary cancels it instead (both leave the
    // boundary, the reverse goes to the removed items). Returns false when there was no room.
    bool Add(int a, int b);
    // Appends a -> b unless the same pair, in either direction, is already on the boundary.
    bool AddUnique(int a, int b);
    // Position of the first unflagged boundary item starting at vertex a, or -1.
    int FindUnflaggedFrom(int a) const;
    // Moves the boundary item at a position to the removed items; the rest move down one place.
    void MoveToRemoved(int position);
};
