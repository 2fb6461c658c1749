#pragma once

// Directed edges of a mesh's faces, for finding the face across an edge without a pass over
// all faces. Built once in linear time by the operations that look up many edges: the edges are
// listed by their start vertex (a counting sort), each list in face order.

#include "mesh/object3d.h"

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
    struct Edge {
        int end, face;
    };
    int vertexCount_ = 0;
    std::vector<int> start_; // vertexCount + 1 offsets into edges_
    std::vector<Edge> edges_;
};
