#pragma once

// Polygons: closed loops of vertex indices into a Vertex3D array (position i joins position
// i + 1, the last joins the first), with the tools that clean, splice and test them.

#include "foundation/list.h"
#include "foundation/vector3.h"

#include <cstdint>

struct Vertex3D;

// The loop comes first, so a CPolygon serves wherever a CIntList is expected. A polygon owns
// its loop's nodes: it empties the loop when it goes, and it is put in a list with AppendEmpty
// and filled in place (a copy would share the loop's nodes).
struct CPolygon {
    CIntList loop;
    int32_t bridgeOuter; // position in the working outline of the best bridge to this hole
    int32_t bridgeHole;  // position in this loop of that bridge's end
    void* userPointer;
    float userValue;

    CPolygon() {}
    ~CPolygon() { loop.Clear(); }
    CPolygon(const CPolygon&) = delete;
    CPolygon& operator=(const CPolygon&) = delete;

    // False when any listed vertex lies inside this loop seen along the axis (an empty list
    // gives true).
    bool ContainsNoneOf(Vertex3D* vertices, float ax, float ay, float az, CIntList& indices);
    // Removes vertices on edges shorter than 0.001 and straight or folded corners.
    void RemoveDegenerateVertices(Vertex3D* vertices);
    // The same with finer limits, after a pass over coincident points.
    void RemoveDegenerateVerticesFine(Vertex3D* vertices);
    // Removes short edges, corners folded back on themselves and corners whose neighbours meet.
    void RemoveSpikes(Vertex3D* vertices);
    // Walks a bridge from position n of this loop to position h of the hole, around the hole
    // and back: ..., a, hole[h], ..., hole[last], hole[0], ..., hole[h], a, ...
    void SpliceHole(int n, CIntList& hole, int h);
    // The turning direction about the normal, read on a convex reduction of a copy: true when
    // sign times the turn is positive.
    bool IsOrientedAlong(int sign, Vertex3D* vertices, float nx, float ny, float nz);
    // Removes positions until no edge line has loop vertices strictly on both sides.
    void ReduceToConvexSubset(Vertex3D* vertices, float nx, float ny, float nz);
};

using CPolygonList = CList<CPolygon>;

// True when, of the loop's vertices other than a and b, some lie more than 1e-5 on each side of
// the line through a and b in the plane of the normal.
bool EdgeSeparatesLoop(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, int a, int b);

// Loop helpers: copies of another loop in the same or the reverse order.
void CopyLoop(CIntList& to, CIntList& from);
void CopyLoopReversed(CIntList& to, CIntList& from);
