#pragma once

// Triangulation of planar polygons with holes. Loops are CIntLists of indices into an input
// Vertex3D array (only positions are read) and turn clockwise about the plane normal n seen
// from where n points: the interior of an edge from A to B lies where (n x (B - A)) · (p - A) is
// negative; holes turn the other way. The output is appended to the caller's arrays: a copy of
// each vertex used, once, and one ClipTriangle per triangle with the caller's face attributes.

#include "mesh/polygon.h"

#include <climits>
#include <cstdint>

struct Vertex3D;

#pragma pack(push, 1)
// The working triangle of the triangulator, the solid modeller's clipper and the shadow
// builders, which address its fields by position.
struct ClipTriangle {
    int32_t index[3];   // into the output vertex array, in loop order
    int32_t material;   // its low 16 bits become the face's material
    int32_t attribute;
    int32_t attribute2; // not written by the triangulator
    int16_t state;      // the caller's tag; the clipper's state while it clips
    uint8_t reserved26[2];
    uint8_t clipMark;   // set by the clipper on the triangles it creates
    uint8_t drawFlags;
    Vector3 normal;     // kept by the solid modeller
    Vertex3D* vertex[3];
};
#pragma pack(pop)
static_assert(sizeof(ClipTriangle) == 54 + 3 * (sizeof(void*) - 4));

// The outline is the polygon holding the longest edge; every other polygon is bridged into it
// (holes, or further outlines beside it) and the joined loop is triangulated. The list is
// consumed. False when a closing fan triangle turned the wrong way or the output was full.
bool TriangulatePolygonsWithHoles(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                                  int* vertexCount, int* triangleCount, int material, int attribute,
                                  uint8_t drawFlags, int16_t tag, Vertex3D* vertices, CPolygonList& polygons,
                                  int vertexCapacity = INT_MAX, int triangleCapacity = INT_MAX);
bool TriangulatePolygonsWithHoles(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                                  int* vertexCount, int* triangleCount, int material, int attribute,
                                  uint8_t drawFlags, Vertex3D* vertices, CPolygonList& polygons);
bool TriangulatePolygonsWithHoles(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                                  int* vertexCount, int* triangleCount, int material, int attribute, int unused,
                                  uint8_t drawFlags, int16_t tag, Vertex3D* vertices, CPolygonList& polygons);

// One loop: ears are clipped while they can be, the rest is closed with a fan. Loops of fewer
// than 3 entries write nothing. The loop keeps what the clipping left of it.
bool TriangulatePolygon(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                        int* vertexCount, int* triangleCount, int material, int attribute, uint8_t drawFlags,
                        int16_t tag, Vertex3D* vertices, CIntList& loop, int vertexCapacity = INT_MAX,
                        int triangleCapacity = INT_MAX);
bool TriangulatePolygon(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                        int* vertexCount, int* triangleCount, int material, int attribute, int unused,
                        uint8_t drawFlags, int16_t tag, Vertex3D* vertices, CIntList& loop);
bool TriangulatePolygon(float nx, float ny, float nz, Vertex3D* outVertices, ClipTriangle* outTriangles,
                        int* vertexCount, int* triangleCount, int material, int attribute, int unused,
                        uint8_t drawFlags, Vertex3D* vertices, CIntList& loop);

// A lighter clipper that writes only the index triples (in input vertex indices) at the
// ClipTriangle stride.
void TriangulatePolygonIndices(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz,
                               ClipTriangle* out, int unused, int* triangleCount,
                               int triangleCapacity = INT_MAX);

// Loop tests shared with the clipper.
bool HasVertexBeyondEdge(Vertex3D* vertices, CIntList& loop, float a, float b, float c, float d, int e0, int e1);
bool SegmentCrossesLoop(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, int a, int b, bool strict);
bool LoopVertexInTriangle(Vertex3D* vertices, CIntList& loop, float nx, float ny, float nz, int a, int b, int c);
int CountCoincidentVertices(CIntList& loop, Vertex3D* vertices, int v);
bool IsPoorBridgeEnd(Vertex3D* vertices, CIntList& loop, int v, int previous, int next);
