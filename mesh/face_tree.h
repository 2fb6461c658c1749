#pragma once

// Spatial indexes over the faces of one CObject3D: CFaceTree partitions the faces, and
// CFaceRegionTree partitions regions of connected, parallel faces of one material, each with its
// boundary loops. Both split space by axis-aligned planes through the centroid of what they hold.
// The renderer's shadow and lighting builders query them with a convex volume of five points,
// around a point, or for every region, and hang their shadow contexts on the regions.

#include "foundation/list.h"
#include "foundation/matrix4x4.h"
#include "mesh/polygon.h"

#include <cstdint>

struct CObject3D;
struct Vertex3D;

// The solid modeller's working context. The mesh code only holds lists of them for the regions;
// the solid modeller fills them and, through g_FreeCSGContextList, releases them.
struct CCSGContext;
using CCSGContextList = CKeyedList<CCSGContext>;

// Releases every context of a list (its plane list, its solid tree and its root node), then the
// list's nodes and its header. The solid modeller installs it when it is linked in; a region that
// holds contexts while no releaser is installed reports it and drops the pointer.
extern void (*g_FreeCSGContextList)(CCSGContextList* contexts);

// When non-zero, both tree builds use their alternate node builder (splits along x and z only).
extern uint8_t g_FaceTreeAlternateBuilder;

// An edge met while joining the boundary loops of several regions: state 1 when one loop holds
// it, 2 when two do.
struct BoundaryEdge {
    int32_t a;
    int32_t b;
    int32_t state;
    int32_t firstIndex;
    int32_t secondIndex;
    CPolygon* firstLoop;
    CPolygon* secondLoop;
};
using CBoundaryEdgeList = CList<BoundaryEdge>;

// A region: connected faces of the seed face's material, attribute and saved tag whose normals
// are parallel to the seed's, with the loops of vertex indices that bound it. A region owns its
// lists; it is filled in place in a list (AppendEmpty) and copied with CopyFrom.
struct FaceRegion {
    CIntList* faces;
    CPolygonList* loops;
    int16_t number;    // from 1
    int16_t material;  // of the seed face
    int16_t attribute; // low 16 bits of the seed face's attribute2, minus 1
    int16_t savedTag;  // the seed face's tag before the build
    CCSGContextList* contexts; // shadow contexts of the renderer; null when made

    FaceRegion() : faces(nullptr), loops(nullptr), contexts(nullptr) {}
    ~FaceRegion();
    FaceRegion(const FaceRegion&) = delete;
    FaceRegion& operator=(const FaceRegion&) = delete;

    // New face and loop lists with the other's contents; the contexts are not copied.
    void CopyFrom(const FaceRegion& other);
    // Adds the edges of every loop to the list: an edge whose two ends lie within 0.001 of an
    // edge already listed (either way round) marks that edge as met twice.
    void AddBoundaryEdges(CBoundaryEdgeList& list, const Vertex3D* vertices);
    void FreeContexts();
};
using CFaceRegionList = CList<FaceRegion>;
using CFaceRegionPointerList = CList<FaceRegion*>;

enum : uint8_t {
    FACE_TREE_SPLIT = 1,
    FACE_TREE_LEAF = 2,
};

#pragma pack(push, 1)
struct FaceTreeNode {
    uint8_t kind;
    float plane[4]; // value(p) = a·x + b·y + c·z + d; (a, b, c) is a coordinate axis
    FaceTreeNode* front; // value > 0
    FaceTreeNode* back;  // value <= 0
    CIntList* faces;     // leaf: face indices
    CFaceRegionList* regions; // leaf of a region tree: copies of its regions

    FaceTreeNode() : front(nullptr), back(nullptr), faces(nullptr), regions(nullptr) {}
    // Releases the node, its subtrees, its region copies and its face list.
    static void FreeSubtree(FaceTreeNode* node);
    // Releases the shadow contexts of the node's own regions.
    void FreeRegionContexts();
};
#pragma pack(pop)

struct CFaceTree {
    FaceTreeNode* root;
    CIntList* result; // faces of the last query, owned

    void Build(int depth, CObject3D* object);
    // The faces of every leaf that the convex hull of the five points (x, y, z each, in world
    // space) may reach; replaces and returns result.
    CIntList* CollectFacesInVolume(const float points[15], Matrix4x4 world);
    // The faces of every leaf within radius of the point; replaces and returns result.
    CIntList* CollectFacesNearPoint(float radius, float x, float y, float z, Matrix4x4 world);
    // Releases the tree and the result list.
    void Free();
};

struct CFaceRegionTree {
    FaceTreeNode* root;
    CIntList* result; // kept for the layout a CFaceTree shares; no region query fills it
    CIntList* slotResults[8];
    CFaceRegionList* regionList;             // every region of the object
    CFaceRegionPointerList* volumeResult;    // regions of the last region query

    CFaceRegionTree()
        : root(nullptr), result(nullptr), slotResults{}, regionList(nullptr), volumeResult(nullptr)
    {
    }

    void Build(int depth, CObject3D* object);
    // Regions of the faces whose tag is not 0 only; the depth follows the region count.
    void BuildForTaggedFaces(int ignored, CObject3D* object);
    CFaceRegionPointerList* CollectRegionsInVolume(const float points[15], Matrix4x4 world);
    CFaceRegionPointerList* CollectAllRegions();
    // As CFaceTree::CollectFacesNearPoint, into slot 0 to 7; each slot walks the leaves with its
    // own cursor, so eight such queries do not disturb one another.
    CIntList* CollectFacesNearPoint(float radius, float x, float y, float z, Matrix4x4 world, int slot);
    void Free();
    void FreeRegionContexts();
};

// Unordered vertex pairs with their index of addition. The store grows when it fills up.
struct VertexPairKeyItem {
    int32_t a;
    int32_t b;
    int32_t key; // (smaller << 16) + larger; pairs are compared by their two indices
};

struct VertexPairKeys {
    VertexPairKeyItem* items;
    int32_t count;
    int32_t capacity;

    explicit VertexPairKeys(int capacity);
    ~VertexPairKeys();
    VertexPairKeys(const VertexPairKeys&) = delete;
    VertexPairKeys& operator=(const VertexPairKeys&) = delete;

    int Find(int a, int b) const;
    int FindOrAdd(int a, int b);
};
