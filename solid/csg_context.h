#pragma once

// The solid modeller's working context and its records.
//
// A solid tree is a BSP tree over the planes of an object's faces: each split node divides space
// by a plane a·x + b·y + c·z + d (positive side = front), each leaf says whether its convex cell is
// inside or outside the solid. With face planes carrying outward normals the front of a plane is
// the outside of the solid. CCSGContext owns one such tree, the list of its distinct planes, and
// the working vertices and triangles that the splitting, clipping and boolean operations fill.
//
// Working arrays: the context's triangle and vertex arrays belong to whoever points them there.
// The owner also sets their capacities; every operation that appends to them checks the capacity
// first and, when there is no room, prints one line on stderr and fails (see each operation).

#include "foundation/list.h"
#include "foundation/vector3.h"
#include "foundation/vector4.h"
#include "mesh/face_tree.h"
#include "mesh/object3d.h"
#include "mesh/triangulate.h"

#include <cstdint>

// Kinds of a solid-tree node.
enum : int {
    SOLID_SPLIT = 1,
    SOLID_OUTSIDE = 2,
    SOLID_INSIDE = 3,
};

// Final states of a ClipTriangle after a walk through a solid tree. While the walk runs the
// state is depth × 2 + side (side 1 = front child, 0 = back child).
enum : int16_t {
    CLIP_INSIDE = -1,
    CLIP_OUTSIDE = -2,
};

struct SolidTreeNode {
    SolidTreeNode* front; // positive side of the plane
    SolidTreeNode* back;
    float a;
    float b;
    float c;
    float d;
    int kind; // SOLID_SPLIT, SOLID_OUTSIDE or SOLID_INSIDE; only the kind of a leaf is set
};

// A triangle of the tree builder: x, y, z of three corners.
struct SolidTriangle {
    float p[9];
};

// A polygon of the tree builder: its area as triangles, and its normal.
struct SolidPolygon {
    CList<SolidTriangle> triangles;
    float nx;
    float ny;
    float nz;
};

// Deleting a polygon node also empties the polygon's triangle list.
inline void ReleaseListElement(SolidPolygon& polygon)
{
    polygon.triangles.Clear();
}

using CSolidTriangleList = CList<SolidTriangle>;
using CSolidPolygonList = CList<SolidPolygon>;
using CClipTriangleList = CList<ClipTriangle>;
using CVertexList = CList<Vertex3D>;
using CPlaneList = CList<Vector4>;

// A triangle of the region shadow builder's pool: corners, normal and its state (-1 once used as
// a splitter; otherwise depth × 2 + side of the node it belongs to, 0 before it is assigned).
struct ShadowTriangle {
    float corner[9];
    float normal[3];
    int state;
};

// The region shadow builder's pools: the vertex indices of the boundary loop being read, and the
// side triangles of all loops with the pieces that splitting adds. Both are checked.
constexpr int SHADOW_POOL_SIZE = 512;
extern int g_ShadowIndexPool[SHADOW_POOL_SIZE];
extern ShadowTriangle g_ShadowTrianglePool[SHADOW_POOL_SIZE];

struct CCSGContext {
    SolidTreeNode* root;            // null when there is no tree
    CList<int> spareList;           // emptied by the constructor, used by nothing
    CVertexList vertices;           // working vertices of the list-based operations
    CClipTriangleList insideTriangles;  // triangles classified into inside leaves
    CClipTriangleList outsideTriangles; // triangles classified into outside leaves
    CClipTriangleList splitTriangles;   // output of SplitTrianglesByPlanesToList
    ClipTriangle* triangles;        // working triangle array of the array-based operations
    int triangleCount;
    int vertexCount;                // used entries of vertexArray (or the size of the vertex list)
    Vertex3D* vertexArray;          // working vertex array
    CPlaneList planes;              // distinct planes of the tree, unit normals
    int triangleCapacity;           // entries of `triangles`; appends beyond it fail
    int vertexCapacity;             // entries of `vertexArray`; appends beyond it fail
    // Work count: the tree builder, the plane collection, the splitting and the clipping by a
    // tree add the triangles and planes they examine and the pieces they make, the boolean
    // also the work of its welds and merges and the copies it makes. With a limit above 0 an operation that takes the count beyond it stops where it is
    // and fails without a line of its own; the caller that set the limit says why.
    long long workLimit;            // 0: no limit
    long long workDone;

    // Root null, every list empty, no working arrays (null, counts and capacities 0), no work
    // limit and no work done.
    CCSGContext();

    // Adds the steps to the work count; false once the count is beyond the limit.
    bool SpendWork(long long steps);
    bool WorkExceeded() const { return workLimit > 0 && workDone > workLimit; }

    // Work steps of what is counted, each step about a nanosecond of a release build and ten of
    // a sanitizer build, as measured: a triangle sorted by the tree builder and each piece it
    // allocates for it, a plane compared with the list, a triangle or a vertex at a
    // splitting plane, a triangle at a node of the clip. A face the coplanar merge visits
    // (CObject3D::CreateCoplanarMergedCopy counts them) is one step. The working copies' welds
    // and merges count their own work (mesh/work_count.h), and each boolean operation counts
    // the setting up and release of its working arrays and trees once.
    static constexpr long long TREE_TRIANGLE_WORK = 200;
    static constexpr long long TREE_PIECE_WORK = 600; // a piece the tree builder allocates
    static constexpr long long PLANE_COMPARE_WORK = 5;
    static constexpr long long SPLIT_TRIANGLE_WORK = 20;
    static constexpr long long SPLIT_VERTEX_WORK = 20;
    static constexpr long long CLIP_TRIANGLE_WORK = 20;
    static constexpr long long OPERATION_SETUP_WORK = 2000000;
    // A triangle or vertex that splitting or clipping adds to the working arrays, whose memory
    // it touches for the first time.
    static constexpr long long CREATED_ENTRY_WORK = 200;

    // --- Solid trees (solid_tree.cpp, solid_tree_queries.cpp) ---

    // Builds the tree of the object's posed faces (one polygon per face; faces with a degenerate
    // untransformed normal are left out) and stores it as root. With sign 1 the inside leaves are
    // the object's interior, with sign -1 the space outside it. The tolerance sign scales the
    // splitter's 1e-5 threshold. A tree the context already holds is not freed: free it first.
    void BuildSolidTree(float sign, float toleranceSign, CObject3D* object);
    // The same from groups of coplanar faces, on untransformed positions and normals.
    void BuildSolidTreeFromCoplanarGroups(float sign, float toleranceSign, CObject3D* object);
    // The root of a tree built from the polygons; null for an empty list. The list is left as it
    // was; the caller frees it.
    SolidTreeNode* BuildTreeFromPolygons(float toleranceSign, CSolidPolygonList* polygons);

    // Point queries from the root (front when the plane value is above -1e-5); false without a tree.
    bool IsPointInside(float x, float y, float z);
    bool IsPointOutside(float x, float y, float z);
    // The centroid of a posed face from a node (front when above sign × 1e-5).
    bool IsFaceInside(float sign, SolidTreeNode* node, Face3D* face);
    bool IsFaceOutside(float sign, SolidTreeNode* node, Face3D* face);
    // The centroid of a triangle's corner vertices from a node (front when above 0).
    bool IsTriangleInside(SolidTreeNode* node, ClipTriangle* triangle);
    bool IsTriangleOutside(SolidTreeNode* node, ClipTriangle* triangle);

    // Deletes the node and, for a split node, its back then its front subtree.
    void FreeTree(SolidTreeNode* node);
    // Empties the plane list, frees the whole tree and sets root to null.
    void FreeTreeAndPlanes();

    // --- Plane list and splitting by planes (plane list operations) ---

    // Appends the distinct normalised planes of the subtree (a plane and its opposite are one).
    void CollectTreePlanes(SolidTreeNode* node);
    // True when every plane of the list has a vertex of the face strictly in front; true at once
    // when enable is 0.
    bool IsFaceBehindNoPlane(int enable, Face3D* face);
    // Sign < 0: -1 when some plane does not have the face wholly in front, else 0. Sign >= 0: 1
    // when some plane has the face wholly in front, else 0.
    int TestFaceAgainstPlanes(float sign, Face3D* face);
    // Cut the triangles by every plane of the list from planeIndex on. The array given holds
    // triangleCapacity entries (normally it is the context's own triangle array). The array
    // members grow the context's vertex array and return the new triangle count, or -1 (one line
    // on stderr) when a cut needs room beyond triangleCapacity or vertexCapacity.
    int SplitTrianglesByPlanes(int planeIndex, ClipTriangle* triangles, int triangleCount, float sign);
    int SplitTrianglesByPlanesWithColour(int planeIndex, ClipTriangle* triangles, int triangleCount, float sign);
    int SplitTrianglesByPlanesWithUV(int planeIndex, ClipTriangle* triangles, int triangleCount, float sign);
    // List members: new vertices go to the context's vertex list, one per cut edge and level.
    int SplitTrianglesByPlanesWithEdgeTable(int planeIndex, ClipTriangle* triangles, int triangleCount,
                                            float sign);
    // Ends by appending every triangle to splitTriangles. False (one line on stderr) when the
    // triangle array ran out of room; splitTriangles is then left as it was.
    bool SplitTrianglesByPlanesToList(int planeIndex, ClipTriangle* triangles, int triangleCount, float sign);

    // --- Clipping and classifying by a solid tree (clip_by_tree.cpp, classify_by_tree.cpp) ---

    // Array clip of the context's triangles whose state is depth × 2 + side, from a node; pieces
    // and new vertices are appended to the context's arrays, and every triangle ends in
    // CLIP_INSIDE or CLIP_OUTSIDE. Start with every state 0 and (0, 0, root). False (one line on
    // stderr) when a cut found no room; the states are then not all final.
    bool ClipTrianglesByTree(int side, int depth, SolidTreeNode* node, float sign);
    // The same; new vertices also carry UV0, and cuts within 1e-5 of a corner snap to it.
    bool ClipTrianglesByTreeWithUV(int side, int depth, SolidTreeNode* node, float sign);
    // The same walk without cutting: each triangle goes down by its centroid.
    void ClassifyTrianglesByTree(int side, int depth, SolidTreeNode* node, float sign);
    // The same walk by corner counts over a caller's array; at the leaves the triangles are
    // appended to insideTriangles or outsideTriangles.
    void ClassifyTrianglesIntoLists(float sign, SolidTreeNode* node, ClipTriangle* triangles, int depth, int side,
                                    int triangleCount);
    // List clip: one new vertex per cut edge and node, appended to the vertex list; the pieces
    // end in insideTriangles or outsideTriangles. The list given is left as it was.
    void ClipTriangleListByTree(float sign, SolidTreeNode* node, CClipTriangleList* list);
    // List classification by corner counts, and by centroid.
    void ClassifyTriangleListByTree(float sign, SolidTreeNode* node, CClipTriangleList* list);
    void ClassifyTriangleListByCentroid(float sign, SolidTreeNode* node, CClipTriangleList* list);
    // Whether some sample point of the triangle lies in an inside leaf (or in a leaf that is not
    // inside) of the root's tree; both true without a tree.
    bool HasSampleInside(ClipTriangle* triangle);
    bool HasSampleOutside(ClipTriangle* triangle);

    // --- Boolean operations (boolean_clip.cpp, boolean_variants.cpp) ---

    // A new object holding A's surface outside the inside leaves of B's tree, or null. Tree sign
    // 1: A's surface outside B stays; -1: A's surface inside B stays. Clip sign -1: a piece of A
    // lying in a plane of B counts as in front of it; 1: behind it. A and B are not changed.
    // Null too when the work went beyond the context's limit (WorkExceeded tells).
    CObject3D* ClipObjectBySolid(CObject3D* a, CObject3D* b, int ignored, float treeSign, float clipSign);
    // Variants. Mode 2 keeps the pieces in outside leaves, 1 those in inside leaves; keep mode 1
    // keeps the pieces classified inside, other values those not inside.
    CObject3D* ClipObjectByTreeLists(CObject3D* a, CObject3D* b, int mode, float treeSign, float clipSign);
    CObject3D* ClipObjectBySampling(CObject3D* a, CObject3D* b, int mode, float treeSign, float sign);
    CObject3D* ClipObjectByContactFaces(CObject3D* a, CObject3D* b, int keepMode, float treeSign, float sign);
    CObject3D* ClipWeldedObjectByContactFaces(CObject3D* a, CObject3D* b, int keepMode, float treeSign, float sign);
    CObject3D* ClipWeldedObjectByPlaneLists(CObject3D* a, CObject3D* b, int mode, float treeSign, float sign);
    CObject3D* ClipObjectByPlaneLists(CObject3D* a, CObject3D* b, int mode, float treeSign, float sign);

    // --- Light volumes and shadow trees (light volume operations) ---

    // Root = the three-plane pyramid from the light through the face's edges; returns the root's
    // front leaf.
    SolidTreeNode* BuildFaceLightVolume(CObject3D* object, int face, int unused, float lx, float ly, float lz);
    SolidTreeNode* BuildFaceLightVolume(CObject3D* object, int face, float lx, float ly, float lz);
    // Root = the tree of the side triangles joining the light to the region's boundary loops.
    void BuildRegionShadowTree(float sign, CObject3D* object, FaceRegion* region, float toleranceSign, float lx,
                               float ly, float lz);
    // Root = the tree of the tagged faces' boundary edges, each extended half-way to the light.
    void BuildEdgeShadowTree(CObject3D* object, int unused, float toleranceSign, float lx, float ly, float lz,
                             int tag, float sign);
    // A tree from the pool's triangles that match (side, depth); pieces are appended to the pool
    // after triangleCount, up to poolCapacity entries. Null when nothing matches.
    SolidTreeNode* BuildTreeFromShadowTriangles(float toleranceSign, ShadowTriangle* pool, int triangleCount,
                                                int depth, int side, int poolCapacity = SHADOW_POOL_SIZE);
};

// Distributes a builder triangle, whole or in three pieces, over the front and back lists
// (tolerance = toleranceSign × 1e-5).
void SplitSolidTriangle(const SolidTriangle& triangle, CSolidTriangleList* front, float toleranceSign, float a,
                        float b, float c, float d, CSolidTriangleList* back);
// The plane value of the triangle's centroid is above -0.001.
bool IsSolidTriangleInFront(const SolidTriangle& triangle, float a, float b, float c, float d);

// Assigns a pool triangle to a side of the plane or cuts it in three, appending two pieces to
// the pool. False (one line on stderr) when the pool has no room for the pieces.
bool SplitShadowTriangle(ShadowTriangle* triangle, ShadowTriangle* pool, float toleranceSign, float a, float b,
                         float c, float d, int* poolCount, int depth, int* backCount, int* frontCount,
                         int poolCapacity = SHADOW_POOL_SIZE);
// Side -1: any state 0 or above; otherwise state == side + depth × 2.
bool ShadowTriangleMatches(int side, int depth, int state);

// Face tests on posed objects with computed normals.
bool FaceEdgeCrossesFace(Face3D* a, Face3D* b);
void GetFaceBounds(Face3D* face, Vector3* minimum, Vector3* maximum);
bool BoxesOverlap(float minX, float minY, float minZ, float maxX, float maxY, float maxZ, float px, float py,
                  float pz, float qx, float qy, float qz);

// Releases every context of a region's list (lists, tree and root), then the list itself.
// Installed as g_FreeCSGContextList whenever the solid modeller is linked in.
void FreeCSGContextList(CCSGContextList* contexts);
