#pragma once

// Bounding-sphere hierarchy for collision tests. The caller fills leaf spheres at indices
// 0..n-1 (level byte 0, children -1) and calls BuildLevel(0, 1): the leaves are merged level by
// level into parent spheres appended after them until one root remains. All nodes live in one
// flat array; children are referred to by index. The tree saves to and loads from a "BALLSv1"
// file that holds the node records byte for byte.

#include <cstdint>

#pragma pack(push, 1)

// One sphere of the tree; the same 27 bytes in memory and in the file (little-endian).
struct SphereNode {
    float x;
    float y;
    float z;
    float radius;
    int16_t child[3]; // -1 = none
    // 0 = not merged yet, 1..254 = level at which the node was merged, 255 = dropped or the
    // single node left at the top.
    uint8_t level;
    uint8_t reserved[4]; // kept as read, not used by the tree
};

#pragma pack(pop)

static_assert(sizeof(SphereNode) == 27);

constexpr uint8_t SPHERE_NODE_DROPPED = 255;

// Child indices are 16-bit, so a tree holds at most this many nodes.
constexpr int SPHERE_TREE_MAX_NODES = 32767;

struct CSphereTree {
    int count;         // nodes in use
    SphereNode* nodes; // malloc; BuildLevel grows it to hold the parents it appends
    float value;       // kept with the tree and stored in the file, not interpreted here nor loaded

    CSphereTree() : count(0), nodes(nullptr), value(0.0f) {}
    ~CSphereTree();
    CSphereTree(const CSphereTree&) = delete;
    CSphereTree& operator=(const CSphereTree&) = delete;

    // Replaces the nodes by those in the file, their centres and radii multiplied by scale. The
    // file's first 8 bytes (its magic) are not compared, and its stored value is read past: value
    // stays the tree's own. A file that does not open changes nothing (0). A damaged file (a count
    // out of range or not matching the bytes there, a child index outside the tree) changes
    // nothing and prints one line on stderr (0). 1 when loaded.
    int Load(float scale, const char* path);

    // Writes the magic, count, value and nodes to a temporary file beside the path and renames
    // it over the path once everything was written. 1 when the file now holds the tree, else 0
    // (one line on stderr, the previous file untouched).
    int Save(const char* path) const;

    // Merges the unmerged nodes from index first up to count into parents appended after them,
    // then the parents into theirs, and so on; returns the last level number used, or -1 (one
    // line on stderr, nothing changed) when the tree would outgrow 16-bit child indices.
    int BuildLevel(int first, int level);
};
