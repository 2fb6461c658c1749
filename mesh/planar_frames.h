#pragma once

// Planar region frames: per region of connected, coplanar faces, a rectangle in its plane whose
// first side lies along an outline edge (CObject3D::BuildPlanarRegionMapping).

#include "foundation/vector3.h"
#include "mesh/object3d.h"

#include <vector>

struct RegionFrame {
    Vector3 origin; // corner of the rectangle
    Vector3 uEnd;   // origin + U × extent along U
    Vector3 vEnd;   // origin + V × extent along V
    Vector3 normal;
};
static_assert(sizeof(RegionFrame) == 48);

// The frame with the uv0 differences from the corner vertex to the previous outline vertex and to
// the vertex after the next one (du, dv, 0).
struct RegionFrameUV {
    RegionFrame frame;
    Vector3 uvToPrevious;
    Vector3 uvToAfterNext;
};
static_assert(sizeof(RegionFrameUV) == 72);

// Releases an array that BuildPlanarRegionMapping returned in the given mode.
void FreeRegionFrames(void* frames, int mode);

// The rectangle fitted to one region.
struct FittedRegion {
    Vector3 origin, u, v, normal;
    float extentU, extentV;
    int from, to, after; // the corner edge from -> to and the end of its successor
};

// Region normal, outline and frame of the listed faces (in face order; the first is the start
// face). bestCorner: the outline edge with the highest score wins, else the first that is not
// rejected. False when the region has no usable outline.
bool FitRegion(const CObject3D& o, const std::vector<int>& faces, bool bestCorner, FittedRegion& out);

// Where a point lies in a fitted rectangle, each coordinate 0 to 1 (0 along a side of no extent).
void RegionCoordinates(const FittedRegion& r, Vector3 p, float& s, float& t);

// Tags the coplanar regions 1, 2, ... in tag (FloodTagByNormal from the first untagged face;
// faces whose tag is not 0 stay out) and returns their faces, index r - 1 for region r.
std::vector<std::vector<int>> TagPlanarRegions(CObject3D& o);

// BuildPlanarRegionMapping, also telling which regions received a frame.
void* BuildPlanarRegionFrames(CObject3D& o, int mode, std::vector<char>& framed,
                              std::vector<std::vector<int>>* regionsOut = nullptr);
