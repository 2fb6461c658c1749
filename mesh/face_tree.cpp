/*
 * Builds a binary tree of axis-aligned planes over an object's triangles and finds the faces that
 * a five-point volume or a sphere may reach. Building splits the face indices at their centroid,
 * one axis after another, and a face with corners on both sides goes down both. Queries move their
 * points into object space, walk from the root and take whole leaves, so they may return faces
 * near the volume that do not touch it, and a flag per face drops repeats. The walkers, the plane
 * test and the node release serve the region tree too. The result list belongs to the tree and
 * lasts until its next query or Free.
 */
#include "mesh/face_tree.h"

#include "mesh/face_tree_build.h"
#include "mesh/mesh_math.h"
#include "mesh/object3d.h"

#include <cmath>
#include <vector>

uint8_t g_FaceTreeAlternateBuilder = 0;

namespace {

// The corners of the listed faces: their centroid and, per axis, the largest distance of a corner
// coordinate from it.
void CentroidAndSpread(const CObject3D& o, const std::vector<int>& faces, Vector3& c, float spread[3])
{
    // The list must not be empty, because the mean divides by three times its size; BuildFaceNode
    // returns before it gets here with none. A vertex shared by several faces counts once for each
    // of them.
    Vector3 sum{0, 0, 0};
    for (const int f : faces)
        for (int k = 0; k < 3; k++) sum += o.faces[f].vertex[k]->position;
    c = sum * (1.0f / (float)(3 * faces.size()));
    spread[0] = spread[1] = spread[2] = 0.0f;
    for (const int f : faces)
        for (int k = 0; k < 3; k++) {
            const Vector3 p = o.faces[f].vertex[k]->position;
            spread[0] = std::max(spread[0], std::fabs(c.x - p.x));
            spread[1] = std::max(spread[1], std::fabs(c.y - p.y));
            spread[2] = std::max(spread[2], std::fabs(c.z - p.z));
        }
}

FaceTreeNode* FaceLeaf(const std::vector<int>& faces)
{
    FaceTreeNode* n = new FaceTreeNode;
    n->kind = FACE_TREE_LEAF;
    for (float& v : n->plane) v = 0.0f;
    n->faces = new CIntList;
    for (const int f : faces) n->faces->Append(f);
    return n;
}

// The axes a builder uses: x, y, z in turn, or x and z for the alternate builder.
struct AxisSet {
    int count;      // 3 or 2
    int axisOf[3];  // the coordinate axis of each step
    // True when no axis the builder may split on has a spread of 0.5 or more, so trying the other
    // axes would be pointless. With two axes the y spread is ignored, however large.
    bool LeafBySpread(const float spread[3]) const
    {
        if (count == 3) return spread[0] < 0.5f && spread[1] < 0.5f && spread[2] < 0.5f;
        return spread[0] < 0.5f && spread[2] < 0.5f;
    }
};
constexpr AxisSet MAIN_AXES{3, {0, 1, 2}};
// Steps run modulo count, so the third entry is not read.
constexpr AxisSet ALTERNATE_AXES{2, {0, 2, 0}};

// Returns null only for an empty list, which leaves an object without faces with a null root. One
// face, or no depth left, gives a leaf.
FaceTreeNode* BuildFaceNode(int depth, const std::vector<int>& faces, const CObject3D& o, int t, const AxisSet& axes)
{
    // A skipped axis uses up a level of depth just as a split does. This ends the loop when no
    // axis separates the faces: at depth 0 they become one leaf.
    for (;; depth--, t = (t + 1) % axes.count) {
        if (faces.empty()) return nullptr;
        if (faces.size() == 1 || depth <= 0) return FaceLeaf(faces);
        Vector3 c;
        float spread[3];
        CentroidAndSpread(o, faces, c, spread);
        const int axis = axes.axisOf[t];
        if (spread[axis] < 0.5f) {
            if (axes.LeafBySpread(spread)) return FaceLeaf(faces);
            continue;
        }
        float plane[4] = {0, 0, 0, 0};
        plane[axis] = 1.0f;
        // Puts the plane through the centroid: for x = 4 it is (1, 0, 0, -4), and a corner at x =
        // 6 has the value 2.
        plane[3] = -(axis == 0 ? c.x : axis == 1 ? c.y : c.z);
        std::vector<int> front, back;
        for (const int f : faces) {
            int k = 0;
            for (int j = 0; j < 3; j++) k += FaceTreePlaneValue(plane, o.faces[f].vertex[j]->position) > 0.0f;
            // k counts the corners in front: 3 goes to the front only, 0 to the back only, 1 or 2
            // to both. With the plane at x = 4, corners at x = 3, 4 and 6 give k = 1, since a
            // corner on the plane counts as behind.
            if (k < 3) back.push_back(f);
            if (k > 0) front.push_back(f);
        }
        // A split that separates nothing is dropped for the next axis.
        if (front.size() == faces.size() && back.size() == faces.size()) continue;
        FaceTreeNode* n = new FaceTreeNode;
        n->kind = FACE_TREE_SPLIT;
        for (int j = 0; j < 4; j++) n->plane[j] = plane[j];
        const int next = (t + 1) % axes.count;
        n->front = front.empty() ? FaceLeaf(front) : BuildFaceNode(depth - 1, front, o, next, axes);
        n->back = back.empty() ? FaceLeaf(back) : BuildFaceNode(depth - 1, back, o, next, axes);
        return n;
    }
}

} // namespace

// The normal is a unit axis, so the value is a signed distance, which WalkNearPoint relies on when
// it compares it with a radius.
float FaceTreePlaneValue(const float plane[4], Vector3 p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

// The tree holds object-space planes, so the query is moved rather than the tree; world must be
// invertible. Point 2, for example, is read from points[6] to points[8].
void FaceTreeToObjectSpace(const float points[15], const Matrix4x4& world, Vector3 out[5])
{
    Matrix4x4 inverse;
    inverse.SetInverse(world);
    for (int i = 0; i < 5; i++) out[i] = MulRow(Vector3{points[3 * i], points[3 * i + 1], points[3 * i + 2]}, inverse);
}

// Both sides are visited when the five values disagree, each side on which some point lies
// (values above 0 in front, others behind), so a volume touching a plane loses nothing to it.
void WalkVolume(const FaceTreeNode* node, const Vector3 p[5], const std::function<void(const FaceTreeNode&)>& leaf)
{
    std::vector<const FaceTreeNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        const FaceTreeNode* n = stack.back();
        stack.pop_back();
        if (n->kind != FACE_TREE_SPLIT) {
            leaf(*n);
            continue;
        }
        // Each side is visited when any point lies on it: deciding by point 0 alone would skip
        // the front when that point lies exactly on the plane, missing the faces there.
        bool anyFront = false, anyBack = false;
        for (int i = 0; i < 5; i++) {
            if (FaceTreePlaneValue(n->plane, p[i]) > 0.0f) anyFront = true;
            else anyBack = true;
        }
        // The side of point 0 is walked first: pushed last.
        const bool backFirst = FaceTreePlaneValue(n->plane, p[0]) < 0.0f;
        const FaceTreeNode* first = backFirst ? n->back : n->front;
        const FaceTreeNode* second = backFirst ? n->front : n->back;
        const bool takeFirst = backFirst ? anyBack : anyFront;
        const bool takeSecond = backFirst ? anyFront : anyBack;
        if (takeSecond && second) stack.push_back(second);
        if (takeFirst && first) stack.push_back(first);
    }
}

void WalkNearPoint(const FaceTreeNode* node, Vector3 p, float radius, const std::function<void(const FaceTreeNode&)>& leaf)
{
    std::vector<const FaceTreeNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        const FaceTreeNode* n = stack.back();
        stack.pop_back();
        if (n->kind != FACE_TREE_SPLIT) {
            leaf(*n);
            continue;
        }
        const float v = FaceTreePlaneValue(n->plane, p);
        // A sphere that reaches the plane needs both sides. With radius 2, a value of -1 visits
        // both and -3 only the back.
        if (std::fabs(v) <= radius) {
            if (n->back) stack.push_back(n->back);
            if (n->front) stack.push_back(n->front);
        } else if (v < -radius) {
            if (n->back) stack.push_back(n->back);
        } else if (n->front) {
            stack.push_back(n->front);
        }
    }
}

// The children are pushed before their parent is deleted, as its pointers are gone afterwards. A
// null node is accepted.
void FaceTreeNode::FreeSubtree(FaceTreeNode* node)
{
    std::vector<FaceTreeNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        FaceTreeNode* n = stack.back();
        stack.pop_back();
        if (n->front) stack.push_back(n->front);
        if (n->back) stack.push_back(n->back);
        if (n->regions) {
            n->regions->Clear();
            delete n->regions;
        }
        if (n->faces) {
            n->faces->Clear();
            delete n->faces;
        }
        delete n;
    }
}

void FaceTreeNode::FreeRegionContexts()
{
    if (!regions) return;
    // Each leaf holds its own region copies with their own contexts, so a region stored in several
    // leaves must be released in each.
    for (auto* r = regions->First(); r; r = regions->Next()) r->value.FreeContexts();
}

FaceTreeNode* BuildFaceTreeNodes(int depth, const std::vector<int>& faces, const CObject3D& o)
{
    if (g_FaceTreeAlternateBuilder) return BuildFaceNode(depth, faces, o, 0, ALTERNATE_AXES);
    return BuildFaceNode(depth, faces, o, 0, MAIN_AXES);
}

// The old root is overwritten without being released, so Free must come before a rebuild.
void CFaceTree::Build(int depth, CObject3D* object)
{
    std::vector<int> all((size_t)std::max(object->faceCount, 0));
    for (int f = 0; f < (int)all.size(); f++) all[(size_t)f] = f;
    root = BuildFaceTreeNodes(depth, all, *object);
}

// Deletes the previous list, so a pointer returned by an earlier query dies here. The pointer
// passed in must be null or own a list.
void ReplaceResult(CIntList*& list)
{
    if (list) {
        list->Clear();
        delete list;
    }
    list = new CIntList;
}

// Appends the leaf's faces that the result does not hold yet (seen has one flag per face index).
static void AppendNewFaces(CIntList& result, std::vector<char>& seen, const CIntList& faces)
{
    for (const auto* n = faces.first; n; n = n->next) {
        const int f = n->value;
        if (f < 0) continue;
        // The flags grow on demand, so no face count is needed: index 7 with four flags extends
        // them to eight.
        if ((size_t)f >= seen.size()) seen.resize((size_t)f + 1, 0);
        if (seen[(size_t)f]) continue;
        seen[(size_t)f] = 1;
        result.Append(f);
    }
}

CIntList* CFaceTree::CollectFacesInVolume(const float points[15], Matrix4x4 world)
{
    ReplaceResult(result);
    Vector3 p[5];
    FaceTreeToObjectSpace(points, world, p);
    std::vector<char> seen;
    WalkVolume(root, p, [&](const FaceTreeNode& leaf) {
        if (leaf.faces) AppendNewFaces(*result, seen, *leaf.faces);
    });
    return result;
}

CIntList* CFaceTree::CollectFacesNearPoint(float radius, float x, float y, float z, Matrix4x4 world)
{
    ReplaceResult(result);
    Matrix4x4 inverse;
    inverse.SetInverse(world);
    const Vector3 p = MulRow(Vector3{x, y, z}, inverse);
    std::vector<char> seen;
    WalkNearPoint(root, p, radius, [&](const FaceTreeNode& leaf) {
        if (leaf.faces) AppendNewFaces(*result, seen, *leaf.faces);
    });
    return result;
}

// Nulling both pointers lets Free be called again, or Build and new queries follow it.
void CFaceTree::Free()
{
    FaceTreeNode::FreeSubtree(root);
    root = nullptr;
    if (result) {
        result->Clear();
        delete result;
        result = nullptr;
    }
}
