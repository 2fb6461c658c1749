#pragma once

// Directed edges of a mesh's faces, for finding the face across an edge without a pass over
// all faces. Built once in linear time (plus a sort) by the operations that look up many edges.

#include "mesh/object3d.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class EdgeIndex {
public:
    void Build(const CObject3D& o);
    // The first face in face order, other than face, that holds the directed edge a -> b; -1
    // when none does.
    int FirstOther(int a, int b, int face) const;
    // The faces across edges 0-1, 1-2 and 2-0 of face, as FindFaceAcrossEdge01/12/20 give them.
    void Across(const CObject3D& o, int face, int out[3]) const;

private:
    static uint64_t Key(int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; }
    struct Range {
        int begin, end;
    };
    std::vector<int> faces_;
    std::unordered_map<uint64_t, Range> edges_;
};
