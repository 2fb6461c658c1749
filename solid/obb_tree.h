#pragma once

// Oriented-box trees: collision volumes made of boxes fitted to groups of an object's faces
// along the principal axes of their corners, split in two across the longest side until the
// depth runs out or a side would keep too few faces. Face tags are the group numbers while a
// tree is built; they are restored before the build returns. An axis-aligned variant and a
// single fitted box share the node record. Trees belong to the caller (nodes made with new).

#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"
#include "mesh/object3d.h"

#include <cstdint>

constexpr uint8_t OBB_INNER = 1; // two children
constexpr uint8_t OBB_LEAF = 2;

struct OBBNode {
    uint8_t reserved0;
    uint8_t type; // OBB_INNER or OBB_LEAF
    Vector3 centre;
    Vector3 axes[3]; // unit axes of the box, one per row
    float halfExtents[3];
    float negHalfExtents[3];
    uint8_t reserved1[4];
    int32_t unused; // always 0
    OBBNode* first;
    OBBNode* second;
    int32_t leafCount; // on the root: number of leaves of the tree

    OBBNode();
    // A leaf of size sx x sy x sz at the origin with the world axes.
    void InitBox(float sx, float sy, float sz);
};

struct COBBTree {
    int lastLeafDepth; // depth left at the last leaf closed for having too few faces
    int leafCount;     // counted during a build

    COBBTree() : lastLeafDepth(0), leafCount(0) {}

    // The tree of the whole object, fitted to a finely subdivided copy of it. These builders give
    // null (one line on stderr) for an object with a face naming a vertex it does not have.
    OBBNode* BuildFromObject(CObject3D* object, int depth);
    // The box of the faces tagged group, split while depth lasts and each side keeps enough
    // faces. A group without faces gives an empty leaf at the origin.
    OBBNode* BuildNode(CObject3D* object, int group, int depth);
};

// Eigenvectors of the symmetric upper-left 3 x 3 block of m, one per row (Jacobi rotations).
Matrix4x4 ComputeEigenvectors(Matrix4x4 m);

// One oriented box (a leaf) around the transformed corners of the faces whose material is not
// material; an empty leaf at the origin when no face qualifies.
OBBNode* FitBoxExcludingMaterial(CObject3D* object, int material);

// The axis-aligned variant of the tree over the faces tagged group.
OBBNode* BuildAxisAlignedBoxTree(CObject3D* object, int group, int depth);
