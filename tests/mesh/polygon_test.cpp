// Polygon loops, the polygon BSP and the edge list.

#include "mesh/edge_list.h"
#include "mesh/object3d.h"
#include "mesh/polygon.h"
#include "mesh/polygon_bsp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<Vertex3D> Points(std::initializer_list<Vector3> ps)
{
    std::vector<Vertex3D> v;
    for (const Vector3& p : ps) {
        Vertex3D x;
        x.position = p;
        v.push_back(x);
    }
    return v;
}

void Fill(CIntList& loop, std::initializer_list<int> values)
{
    loop.Clear();
    for (const int v : values) loop.Append(v);
}

std::vector<int> Values(CIntList& loop)
{
    std::vector<int> out;
    for (CIntList::Node* n = loop.first; n; n = n->next) out.push_back(n->value);
    return out;
}

} // namespace

TEST(Polygon, ContainsNoneOfTestsPointsAgainstTheSquare)
{
    // Clockwise about +z seen from above: (0,0), (0,1), (1,1), (1,0).
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}, {2, 0.5f, 0}});
    CPolygon square;
    Fill(square.loop, {0, 1, 2, 3});
    CIntList inside, outside, none;
    Fill(inside, {4});
    Fill(outside, {5});
    EXPECT_FALSE(square.ContainsNoneOf(v.data(), 0, 0, 1, inside));
    EXPECT_TRUE(square.ContainsNoneOf(v.data(), 0, 0, 1, outside));
    EXPECT_TRUE(square.ContainsNoneOf(v.data(), 0, 0, 1, none));
    inside.Clear();
    outside.Clear();
}

TEST(Polygon, BspOfOneVertexPutsEveryPointInside)
{
    std::vector<Vertex3D> v = Points({{3, 4, 0}});
    CIntList loop;
    Fill(loop, {0});
    CPolygonBSP bsp;
    bsp.Build(loop, v.data(), 0, 0, 1);
    ASSERT_NE(bsp.root, nullptr);
    EXPECT_EQ(bsp.root->kind, BSP_SPLIT);
    EXPECT_TRUE(IsPointInPolygonBSP(bsp.root, 100, -7, 2));
    bsp.FreeTree();
    loop.Clear();
}

// Segments against the plane x = 0 of a one-edge tree: ends within 0.01 count as on the plane.
TEST(Polygon, BspSplitsOnlyClearCrossings)
{
    std::vector<Vertex3D> v = Points({{0, 1, 0}, {0, 0, 0}});
    CIntList loop;
    Fill(loop, {0, 1});
    CPolygonBSP bsp;
    bsp.Build(loop, v.data(), 0, 0, 1);
    struct Case {
        float x0, x1;
        int front, back;
    } cases[] = {{0.005f, 0.5f, 1, 0}, {0.5f, -0.005f, 1, 0}, {0.5f, -0.5f, 1, 1}, {-0.5f, -0.2f, 0, 1}};
    // The edge (0,1) -> (0,0) has its plane normal along -x: front is x < 0.
    for (const Case& c : cases) {
        CEdgeSegmentList list;
        list.Append(PolygonEdgeSegment{{0, 2, 0}, {0, 3, 0}});
        list.Append(PolygonEdgeSegment{{-c.x0, 5, 0}, {-c.x1, 5, 0}});
        PolygonBSPNode* node = bsp.BuildNode(list);
        int front = 0, back = 0;
        auto count = [](PolygonBSPNode* n) { return n->kind == BSP_SPLIT ? 1 : 0; };
        front = count(node->front);
        back = count(node->back);
        // The first segment is the splitter; the second lands on one side, or both when split.
        EXPECT_EQ(front, c.front) << c.x0 << " " << c.x1;
        EXPECT_EQ(back, c.back) << c.x0 << " " << c.x1;
        bsp.FreeSubtree(node);
        list.Clear();
    }
    bsp.FreeTree();
    loop.Clear();
}

TEST(Polygon, ClassifyIndexSegmentsSplitsAtTheEdgeAndRefusesToOverrunPoints)
{
    // Square clockwise about +z; a segment from inside to outside is split at x = 1.
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    CIntList loop;
    Fill(loop, {0, 1, 2, 3});
    Vector3 points[3] = {{0.5f, 0.5f, 0}, {1.5f, 0.5f, 0}, {0, 0, 0}};
    CPolygonBSP bsp;
    bsp.Build(loop, v.data(), 0, 0, 1);
    bsp.points = points;
    bsp.pointCount = 2;
    bsp.pointCapacity = 3;
    CIndexSegmentList list;
    list.Append(IndexSegment{0, 1, 7});
    bsp.ClassifyIndexSegments(bsp.root, list);
    ASSERT_EQ(bsp.pointCount, 3);
    EXPECT_NEAR(points[2].x, 1.0f, 1e-6f);
    ASSERT_EQ(bsp.insideSegments.count, 1);
    ASSERT_EQ(bsp.outsideSegments.count, 1);
    EXPECT_EQ(bsp.insideSegments.first->value.value, 7);
    EXPECT_EQ(bsp.outsideSegments.first->value.value, 7);

    // With the points array full, the segment is classified whole by its midpoint.
    bsp.insideSegments.Clear();
    bsp.outsideSegments.Clear();
    bsp.ClassifyIndexSegments(bsp.root, list);
    EXPECT_EQ(bsp.pointCount, 3);
    EXPECT_EQ(bsp.insideSegments.count + bsp.outsideSegments.count, 1);
    list.Clear();
    bsp.FreeTree();
    loop.Clear();
}

TEST(Polygon, RemoveDegenerateVerticesDropsRepeatsAndStraightCorners)
{
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 2, 0}, {2, 0, 0}});
    struct Case {
        std::initializer_list<int> loop;
        size_t left;
    } cases[] = {
        {{0, 1, 2, 3}, 3}, // a repeated point goes
        {{0, 2, 4, 5}, 3}, // (0,1) lies on the way from (0,0) to (0,2)
        {{0, 2, 3}, 3},    // a plain triangle stays
    };
    for (const Case& c : cases) {
        CPolygon p;
        Fill(p.loop, c.loop);
        p.RemoveDegenerateVertices(v.data());
        EXPECT_EQ(Values(p.loop).size(), c.left);
        CPolygon fine;
        Fill(fine.loop, c.loop);
        fine.RemoveDegenerateVerticesFine(v.data());
        EXPECT_EQ(Values(fine.loop).size(), c.left);
    }
}

TEST(Polygon, RemoveSpikesDropsAFoldedCorner)
{
    // (2,0) sticks out of the triangle and comes straight back: a spike.
    std::vector<Vertex3D> v = Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0.5f, 0}, {2, 0.5f, 0}, {1, 0.5f, 0}});
    CPolygon p;
    Fill(p.loop, {0, 1, 2, 3, 4, 5});
    p.RemoveSpikes(v.data());
    for (const int i : Values(p.loop)) EXPECT_NE(i, 4);
}

TEST(Polygon, SpliceHoleWalksTheBridgeBothWays)
{
    CPolygon outer;
    Fill(outer.loop, {0, 1, 2, 3});
    CIntList hole;
    Fill(hole, {10, 11, 12});
    outer.SpliceHole(2, hole, 1);
    EXPECT_EQ(Values(outer.loop), (std::vector<int>{0, 1, 2, 11, 12, 10, 11, 2, 3}));
    EXPECT_EQ(Values(hole), (std::vector<int>{10, 11, 12}));
    hole.Clear();
}

TEST(Polygon, OrientationAndConvexReduction)
{
    // A clockwise square about +z with a notch vertex (0.5, 0.8) pushed in from the top.
    std::vector<Vertex3D> v =
        Points({{0, 0, 0}, {0, 1, 0}, {0.5f, 0.8f, 0}, {1, 1, 0}, {1, 0, 0}});
    CPolygon p;
    Fill(p.loop, {0, 1, 2, 3, 4});
    // The edge from (0,1) into the notch has vertices on both sides: its start goes, and what
    // is left is convex.
    p.ReduceToConvexSubset(v.data(), 0, 0, 1);
    EXPECT_EQ(Values(p.loop), (std::vector<int>{0, 2, 3, 4}));
    CPolygon q;
    Fill(q.loop, {0, 1, 2, 3, 4});
    EXPECT_TRUE(q.IsOrientedAlong(-1, v.data(), 0, 0, 1));
    EXPECT_FALSE(q.IsOrientedAlong(1, v.data(), 0, 0, 1));
    CPolygon empty;
    EXPECT_FALSE(empty.IsOrientedAlong(1, v.data(), 0, 0, 1));
}

TEST(EdgeList, EdgesMetTwiceLeaveTheBoundary)
{
    CEdgeList a(4);
    a.Add(1, 2);
    a.Add(2, 1);
    EXPECT_EQ(a.count, 0);
    ASSERT_EQ(a.removedCount, 1);
    EXPECT_EQ(a.removedItems[0].a, 1);
    EXPECT_EQ(a.removedItems[0].b, 2);

    CEdgeList b(4);
    b.Add(1, 2);
    b.Add(1, 2);
    EXPECT_EQ(b.count, 2);
    b.AddUnique(2, 1);
    b.AddUnique(3, 4);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.FindUnflaggedFrom(3), 2);
    b.items[2].flag = 1;
    EXPECT_EQ(b.FindUnflaggedFrom(3), -1);

    CEdgeList empty(2);
    empty.MoveToRemoved(0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.removedCount, 0);
}

TEST(EdgeList, AFullListRefusesEdges)
{
    CEdgeList list(2);
    EXPECT_TRUE(list.Add(0, 1));
    EXPECT_TRUE(list.Add(1, 2));
    EXPECT_FALSE(list.Add(2, 3));
    EXPECT_EQ(list.count, 2);
    // Cancelling needs no room.
    EXPECT_TRUE(list.Add(2, 1));
    EXPECT_EQ(list.count, 1);
    // Edges added and cancelled again and again pass more items through the removed array than
    // it holds: it keeps the first ones and is written no further.
    for (int i = 10; i < 14; ++i) {
        EXPECT_TRUE(list.Add(i, i + 1));
        EXPECT_TRUE(list.Add(i + 1, i));
    }
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.removedCount, 2);
    EXPECT_EQ(list.removedItems[1].a, 10);
}
