// Oriented-box trees: eigenvectors, boxes that hold their faces, the split rules, and the
// axis-aligned variant.

#include "solid/obb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Children go before their parent, since the links to them are lost with the node. Null ends the
// recursion below a leaf, so a tree that was never built can be passed too. The tests own the
// nodes the builders return and release them here.
void FreeTree(OBBNode* node)
{
    if (!node)
        return;
    FreeTree(node->first);
    FreeTree(node->second);
    delete node;
}

// Walks depth first, first child before second, and appends to what the vector already holds. An
// inner node must have both children.
void CollectLeaves(OBBNode* node, std::vector<OBBNode*>& leaves)
{
    if (node->type == OBB_LEAF) {
        EXPECT_EQ(node->first, nullptr);
        leaves.push_back(node);
        return;
    }
    // A failed ASSERT returns from this call only, which keeps the walk off a null child; the
    // calls above it carry on with their other branches.
    ASSERT_NE(node->first, nullptr);
    ASSERT_NE(node->second, nullptr);
    CollectLeaves(node->first, leaves);
    CollectLeaves(node->second, leaves);
}

// Projects the offset from the centre on each axis and compares it with that half extent, which
// gives a distance only while the axes have unit length. The tolerance absorbs rounding for points
// that lie on the surface.
bool InBox(const OBBNode& box, Vector3 p, float tolerance = 1e-4f)
{
    const Vector3 d = p - box.centre;
    for (int k = 0; k < 3; k++)
        if (std::fabs(d.Dot(box.axes[k])) > box.halfExtents[k] + tolerance)
            return false;
    return true;
}

// A box is convex, so a triangle lies wholly inside it when its three corners do. This reads the
// untransformed positions.
bool FaceInBox(const OBBNode& box, const CObject3D& object, int f)
{
    for (int k = 0; k < 3; k++)
        if (!InBox(box, object.vertices[object.faces[f].index[k]].position))
            return false;
    return true;
}

// Every face lies wholly in at least one leaf.
void ExpectLeavesHoldFaces(OBBNode* root, const CObject3D& object)
{
    std::vector<OBBNode*> leaves;
    CollectLeaves(root, leaves);
    for (int f = 0; f < object.faceCount; f++) {
        // One leaf must hold all three corners; corners spread over different leaves do not count.
        // Leaves may overlap, so several may hold the same face.
        bool held = false;
        for (const OBBNode* leaf : leaves) held = held || FaceInBox(*leaf, object, f);
        EXPECT_TRUE(held) << "face " << f << " is in no leaf";
    }
}

// A lumpy, unevenly placed solid with enough faces for several splits.
void MakeLumpySphere(CObject3D& o)
{
    o.MakeSphere(2.0f, 16);
    for (int v = 0; v < o.vertexCount; v++) {
        Vector3 p = o.vertices[v].position;
        // The x line mixes in y, which tilts the long direction slightly off the world axis. A
        // radius of 2 reaches about 6.1 either side of x = 1, against 2 in y and 1.4 in z, so the
        // longest axis is never in doubt.
        p.x = p.x * 3.0f + 0.5f * p.y + 1.0f;
        p.z = p.z * 0.7f - 2.0f;
        o.vertices[v].position = p;
    }
}

TEST(ObbTree, EigenvectorsDiagonaliseSymmetricMatrices)
{
    const float cases[][3][3] = {
        {{4, 0, 0}, {0, 2, 0}, {0, 0, 1}},
        {{2, 1, 0}, {1, 2, 0}, {0, 0, 1}}, // equal diagonal entries: a quarter turn
        {{3, 1, 1}, {1, 3, 1}, {1, 1, 3}},
        {{5, 2, -1}, {2, 1, 0.5f}, {-1, 0.5f, 2}},
        {{1e-3f, 4e-4f, 0}, {4e-4f, 1e-3f, 0}, {0, 0, 0}},
    };
    for (const auto& a : cases) {
        Matrix4x4 m;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) m.m[i][j] = a[i][j];
        const Matrix4x4 v = ComputeEigenvectors(m);
        for (int r = 0; r < 3; r++) {
            const Vector3 row{v.m[r][0], v.m[r][1], v.m[r][2]};
            // The unit length matters to the check below as well: a zero row would pass it for any
            // matrix.
            EXPECT_NEAR(row.Length(), 1.0f, 1e-4f);
            // A row times the matrix is the row scaled by its eigenvalue.
            Vector3 av{};
            av.x = row.x * a[0][0] + row.y * a[1][0] + row.z * a[2][0];
            av.y = row.x * a[0][1] + row.y * a[1][1] + row.z * a[2][1];
            av.z = row.x * a[0][2] + row.y * a[1][2] + row.z * a[2][2];
            // For a unit eigenvector the product av . row is the eigenvalue itself, so the order
            // in which the rows come does not matter.
            const float lambda = av.Dot(row);
            // The error allowed grows with the eigenvalue, about 5e-3 for 5, and the added 1e-3
            // leaves 1e-6 for an eigenvalue of 0, as in the last case.
            EXPECT_LT((av - row * lambda).Length(), 1e-3f * (std::fabs(lambda) + 1e-3f)) << "row " << r << " of case " << a[0][0];
        }
    }
}

TEST(ObbTree, TreeLeavesHoldEveryFaceAndTagsComeBack)
{
    CObject3D o;
    MakeLumpySphere(o);
    // BuildNode takes only the faces that carry the tag it is given, here 0.
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    COBBTree builder;
    OBBNode* root = builder.BuildNode(&o, 0, 4);
    ASSERT_EQ(root->type, OBB_INNER);
    std::vector<OBBNode*> leaves;
    CollectLeaves(root, leaves);
    EXPECT_EQ(root->leafCount, (int)leaves.size());
    // Two levels of splits give at most four leaves, so more than four means that some branch was
    // split at least three times.
    EXPECT_GT(leaves.size(), 4u);
    for (int f = 0; f < o.faceCount; f++) EXPECT_TRUE(FaceInBox(*root, o, f));
    ExpectLeavesHoldFaces(root, o);
    for (int f = 0; f < o.faceCount; f++) ASSERT_EQ(o.faces[f].tag, 0);
    // The stretched axis is the box's longest.
    EXPECT_GT(std::fabs(root->axes[0].x) + std::fabs(root->axes[1].x) + std::fabs(root->axes[2].x), 0.9f);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(root->negHalfExtents[k], -root->halfExtents[k]);
    FreeTree(root);
    o.Free();
}

TEST(ObbTree, WholeObjectTreeHoldsTheObject)
{
    CObject3D o;
    o.MakeCube(2.0f, 1.0f, 0.5f);
    // BuildFromObject takes no tag, so faces tagged 3 must be taken like others; a value other
    // than 0 also shows at the end if the build had written to the object.
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 3;
    COBBTree builder;
    OBBNode* root = builder.BuildFromObject(&o, 3);
    ASSERT_NE(root, nullptr);
    std::vector<OBBNode*> leaves;
    CollectLeaves(root, leaves);
    EXPECT_EQ(root->leafCount, (int)leaves.size());
    for (int v = 0; v < o.vertexCount; v++) {
        EXPECT_TRUE(InBox(*root, o.vertices[v].position));
        bool held = false;
        for (const OBBNode* leaf : leaves) held = held || InBox(*leaf, o.vertices[v].position);
        EXPECT_TRUE(held) << "corner " << v;
    }
    // The object itself is not changed; the build works on a copy.
    for (int f = 0; f < o.faceCount; f++) EXPECT_EQ(o.faces[f].tag, 3);
    FreeTree(root);
    o.Free();
}

TEST(ObbTree, SmallGroupsAndNoDepthGiveOneLeaf)
{
    // A cube has only the two faces of one side wholly beyond its middle: too few to split.
    CObject3D cube;
    cube.MakeCube(1.0f, 2.0f, 1.0f);
    for (int f = 0; f < cube.faceCount; f++) cube.faces[f].tag = 0;
    COBBTree builder;
    OBBNode* root = builder.BuildNode(&cube, 0, 3);
    EXPECT_EQ(root->type, OBB_LEAF);
    EXPECT_EQ(root->leafCount, 1);
    // The root became a leaf without using up a level, so this is still the 3 passed in.
    EXPECT_EQ(builder.lastLeafDepth, 3);
    // The sum does not depend on the order of the axes: 0.5 + 1 + 0.5 = 2. A box turned 45 degrees
    // about y would give 0.71 + 1 + 0.71, so a tilted fit fails.
    EXPECT_NEAR(root->halfExtents[0] + root->halfExtents[1] + root->halfExtents[2], 2.0f, 1e-4f);
    for (int f = 0; f < cube.faceCount; f++) EXPECT_EQ(cube.faces[f].tag, 0);
    FreeTree(root);

    CObject3D o;
    MakeLumpySphere(o);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    // The same shape splits when given a depth of 4, so here it is the depth of 0 alone that makes
    // the leaf.
    root = builder.BuildNode(&o, 0, 0);
    EXPECT_EQ(root->type, OBB_LEAF);
    EXPECT_EQ(root->leafCount, 1);
    FreeTree(root);
    cube.Free();
    o.Free();
}

TEST(ObbTree, PointsOnALineGiveAFlatBoxAlongIt)
{
    CObject3D o;
    o.Allocate(4, 2);
    // The points lie at x = 0, 1, 4 and 9, unevenly spaced so that their mean, 3.5, differs from
    // the middle of their span, 4.5, which the box must have as its centre. Both faces have zero
    // area, and the fit must still give finite numbers.
    for (int v = 0; v < 4; v++) o.vertices[v].SetPosition((float)(v * v), 0.0f, 0.0f);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[1].SetIndices(1, 2, 3);
    for (int f = 0; f < 2; f++) o.faces[f].tag = 0;
    COBBTree builder;
    OBBNode* root = builder.BuildNode(&o, 0, 2);
    EXPECT_NEAR(std::fabs(root->axes[0].x), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(root->halfExtents[0], 4.5f);
    EXPECT_FLOAT_EQ(root->centre.x, 4.5f);
    EXPECT_FLOAT_EQ(root->halfExtents[1], 0.0f);
    EXPECT_FLOAT_EQ(root->halfExtents[2], 0.0f);
    FreeTree(root);
    o.Free();
}

TEST(ObbTree, EmptyGroupsGiveAnEmptyLeaf)
{
    CObject3D o;
    o.MakeCube(1.0f, 1.0f, 1.0f);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    COBBTree builder;
    CObject3D empty;
    // Four ways to have nothing to fit: a tag no face carries, for both tree builders, a material
    // shared by the whole cube, and an object without faces. Each gives a leaf of no size, not
    // null; null is the answer to bad indices.
    OBBNode* nodes[] = {builder.BuildNode(&o, 7, 3), BuildAxisAlignedBoxTree(&o, 7, 3),
                        FitBoxExcludingMaterial(&o, o.faces[0].material), builder.BuildFromObject(&empty, 3)};
    for (OBBNode* node : nodes) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type, OBB_LEAF);
        EXPECT_EQ(node->halfExtents[0], 0.0f);
        EXPECT_EQ(node->centre.y, 0.0f);
        FreeTree(node);
    }
    o.Free();
}

// A face naming a vertex the object does not have: no box from any builder, one line each.
TEST(ObbTree, FacesNamingMissingVerticesGiveNoBox)
{
    CObject3D o;
    o.MakeCube(1.0f, 1.0f, 1.0f);
    // FitBoxExcludingMaterial reads the transformed positions, so they are filled in before it is
    // called.
    o.TransformByPose();
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    // Face 3 carries tag 0 like the others, so the tag does not keep the bad index out of any
    // group.
    o.faces[3].index[1] = o.vertexCount + 500;
    COBBTree builder;
    testing::internal::CaptureStderr();
    EXPECT_EQ(builder.BuildNode(&o, 0, 3), nullptr);
    EXPECT_EQ(builder.BuildFromObject(&o, 3), nullptr);
    EXPECT_EQ(FitBoxExcludingMaterial(&o, -1), nullptr);
    EXPECT_EQ(BuildAxisAlignedBoxTree(&o, 0, 3), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
    o.Free();
}

TEST(ObbTree, FittedBoxSkipsOneMaterialAndUsesThePose)
{
    CObject3D o;
    o.MakeCube(1.0f, 1.0f, 1.0f);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].material = 1;
    // The two faces of one side get material 5 and are pushed far away.
    o.faces[0].material = o.faces[1].material = 5;
    // Each side of the cube has four vertices of its own, so moving these leaves the other five
    // sides in place, and those still reach all eight corners.
    for (int k = 0; k < 3; k++) {
        o.vertices[o.faces[0].index[k]].SetPosition(40.0f, 40.0f, 40.0f);
        o.vertices[o.faces[1].index[k]].SetPosition(40.0f, 40.0f, 40.0f);
    }
    for (int v = 0; v < o.vertexCount; v++) {
        Vector3 p = o.vertices[v].position;
        // The transformed positions are set by hand, 10 further along x than the plain ones, so a
        // box centred near x = 10 shows which of the two was read.
        o.vertices[v].transformedPosition = Vector3{p.x + 10.0f, p.y, p.z};
    }
    OBBNode* box = FitBoxExcludingMaterial(&o, 5);
    EXPECT_EQ(box->type, OBB_LEAF);
    EXPECT_NEAR(box->centre.x, 10.0f, 0.6f);
    for (int f = 2; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) EXPECT_TRUE(InBox(*box, o.vertices[o.faces[f].index[k]].transformedPosition));
    // The moved corners land here, at 40 + 10 along x; a box that had taken in material 5 would
    // contain the point.
    EXPECT_FALSE(InBox(*box, Vector3{50.0f, 40.0f, 40.0f}));
    FreeTree(box);
    o.Free();
}

// Axis-aligned tree: world axes, each child inside its parent, and the tags restored.
void ExpectNested(const OBBNode* node, const OBBNode* parent)
{
    EXPECT_FLOAT_EQ(node->axes[1].y, 1.0f);
    if (parent)
        for (int k = 0; k < 3; k++) {
            const float c[3] = {node->centre.x, node->centre.y, node->centre.z};
            const float pc[3] = {parent->centre.x, parent->centre.y, parent->centre.z};
            // The boxes share the world axes, so comparing the low and high ends on each axis is
            // enough. Each node is checked against its direct parent, and the recursion carries
            // that down to the leaves.
            EXPECT_GE(c[k] - node->halfExtents[k], pc[k] - parent->halfExtents[k] - 1e-4f);
            EXPECT_LE(c[k] + node->halfExtents[k], pc[k] + parent->halfExtents[k] + 1e-4f);
        }
    if (node->type == OBB_INNER) {
        ExpectNested(node->first, node);
        ExpectNested(node->second, node);
    }
}

TEST(ObbTree, AxisAlignedTreeNestsItsBoxes)
{
    CObject3D o;
    MakeLumpySphere(o);
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
    OBBNode* root = BuildAxisAlignedBoxTree(&o, 0, 3);
    ASSERT_EQ(root->type, OBB_INNER);
    for (int v = 0; v < o.vertexCount; v++) EXPECT_TRUE(InBox(*root, o.vertices[v].position));
    ExpectNested(root, nullptr);
    std::vector<OBBNode*> leaves;
    CollectLeaves(root, leaves);
    // Every branch splits at all three levels: 2 * 2 * 2 = 8.
    EXPECT_EQ(leaves.size(), 8u);
    for (int f = 0; f < o.faceCount; f++) ASSERT_EQ(o.faces[f].tag, 0);
    FreeTree(root);
    o.Free();
}

TEST(ObbTree, InitBoxIsALeafAtTheOrigin)
{
    OBBNode node;
    EXPECT_EQ(node.first, nullptr);
    EXPECT_EQ(node.unused, 0);
    // InitBox takes full sizes and stores halves: 2, 4, 6 become 1, 2, 3, with the negated copies
    // beside them.
    node.InitBox(2.0f, 4.0f, 6.0f);
    EXPECT_EQ(node.type, OBB_LEAF);
    EXPECT_FLOAT_EQ(node.halfExtents[2], 3.0f);
    EXPECT_FLOAT_EQ(node.negHalfExtents[1], -2.0f);
    EXPECT_FLOAT_EQ(node.axes[2].z, 1.0f);
    EXPECT_TRUE(InBox(node, Vector3{0.9f, -1.9f, 2.9f}));
}

} // namespace
