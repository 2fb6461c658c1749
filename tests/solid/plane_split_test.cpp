/*
 * Checks how CCSGContext gathers the planes of a solid tree, classifies faces against them and
 * cuts triangles along them. The splitting tests build vertices and triangles in an ArraySet or a
 * ListSet, attach that storage to a context, append planes and call a splitting member, which
 * rewrites the triangle array in place and returns the new triangle count. Attaching copies raw
 * pointers and counts, so it comes after the input is filled in, and the set has to outlive the
 * calls. Results are judged by geometry (area, winding, side of each plane) and by marker values
 * planted in the input, which tell source data from newly made data.
 */
#include "solid/csg_context.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace {

// The braces zero the node, so a leaf has null children. The caller owns it until a tree holding
// it is handed to a context.
SolidTreeNode* Leaf(int kind)
{
    SolidTreeNode* n = new SolidTreeNode{};
    n->kind = kind;
    return n;
}

// Scales nothing: the plane a*x + b*y + c*z + d is stored as given, so a test can pass in the same
// plane at different lengths. The new node takes over both subtrees.
SolidTreeNode* Split(float a, float b, float c, float d, SolidTreeNode* front, SolidTreeNode* back)
{
    SolidTreeNode* n = new SolidTreeNode{};
    n->kind = SOLID_SPLIT;
    n->a = a;
    n->b = b;
    n->c = c;
    n->d = d;
    n->front = front;
    n->back = back;
    return n;
}

// Attributes set as fixed linear functions of the position, so an interpolated vertex must obey
// the same functions.
void SetLinearAttributes(Vertex3D& v)
{
    // Reads the posed position, so transformedPosition must be set before this runs.
    const Vector3 p = v.transformedPosition;
    v.uv0[0] = p.x + 2 * p.y;
    v.uv0[1] = p.z - p.y;
    v.uv1[0] = 3 * p.x - p.z;
    v.uv1[1] = 0.5f * p.y;
    v.SetColor(p.x, p.y, p.z, 1.0f);
}

Vertex3D MakeVertex(Vector3 p)
{
    Vertex3D v;
    // Zeroes the fields that are not set below, so they hold known values. The cast to void* tells
    // the compiler that overwriting a class object bytewise is intended.
    std::memset((void*)&v, 0, sizeof v);
    v.position = p * 2.0f; // object space differs from the posed space
    v.transformedPosition = p;
    SetLinearAttributes(v);
    // Marks an input vertex. Vertices made by the array members are expected to have 0 here, which
    // tells the two apart.
    v.mark = 7;
    return v;
}

float Area(Vector3 a, Vector3 b, Vector3 c) { return 0.5f * (b - a).Cross(c - a).Length(); }

Vector3 Corner(const ClipTriangle& t, int k) { return t.vertex[k]->transformedPosition; }

// A working set for the array members: vertices and triangles with room to grow.
struct ArraySet {
    // Both vectors keep the size given to the constructor, because triangles and the context hold
    // raw pointers into them. The two counts tell how much is in use, the vector sizes how much
    // room there is.
    std::vector<Vertex3D> vertices;
    std::vector<ClipTriangle> triangles;
    int vertexCount = 0;
    int triangleCount = 0;

    ArraySet(int vertexRoom, int triangleRoom) : vertices((size_t)vertexRoom), triangles((size_t)triangleRoom) {}

    int AddVertex(Vector3 p)
    {
        vertices[(size_t)vertexCount] = MakeVertex(p);
        return vertexCount++;
    }
    // The three vertices must have been added already. The attribute is free for a test to use as
    // a tag that the pieces inherit.
    void AddTriangle(int a, int b, int c, int attribute = 11)
    {
        ClipTriangle& t = triangles[(size_t)triangleCount++];
        std::memset((void*)&t, 0, sizeof t);
        const int idx[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            t.index[k] = idx[k];
            t.vertex[k] = &vertices[(size_t)idx[k]];
        }
        t.material = 5;
        t.attribute = attribute;
        t.state = 3;
        t.drawFlags = 9;
        t.reserved26[0] = 77; // a caller's own note on the source triangle
        // A fixed marker, not the real normal of the triangle. It shows which members copy the
        // normal to the pieces they append.
        t.normal = Vector3{0, 0, 1};
    }
    // Copies the counts as they stand, so vertices or triangles added afterwards stay unknown to
    // the context. The capacities are the full vector sizes, which lets a test provoke a full
    // array by choosing little room.
    void Attach(CCSGContext& c)
    {
        c.vertexArray = vertices.data();
        c.vertexCount = vertexCount;
        c.vertexCapacity = (int)vertices.size();
        c.triangles = triangles.data();
        c.triangleCount = triangleCount;
        c.triangleCapacity = (int)triangles.size();
    }
};

// A working set for the list members: the vertices live in the context's vertex list.
struct ListSet {
    std::vector<ClipTriangle> triangles;
    int triangleCount = 0;

    explicit ListSet(int triangleRoom) : triangles((size_t)triangleRoom) {}

    static int AddVertex(CCSGContext& c, Vector3 p)
    {
        const int index = c.vertices.count;
        c.vertices.Append(MakeVertex(p));
        // The context keeps its own count beside the list's, and the two have to agree before a
        // list member runs.
        c.vertexCount = c.vertices.count;
        return index;
    }
    void AddTriangle(CCSGContext& c, int a, int b, int d, int attribute = 11)
    {
        ClipTriangle& t = triangles[(size_t)triangleCount++];
        std::memset((void*)&t, 0, sizeof t);
        const int idx[3] = {a, b, d};
        for (int k = 0; k < 3; k++) {
            t.index[k] = idx[k];
            // Points at the value inside the list node, so the corner refers to the context's own
            // vertex and not to a copy.
            t.vertex[k] = &c.vertices.GetAt(idx[k])->value;
        }
        t.material = 5;
        t.attribute = attribute;
        t.state = 3;
        t.drawFlags = 9;
        t.reserved26[0] = 77; // a caller's own note on the source triangle
        t.normal = Vector3{0, 0, 1};
    }
    // Sets only the triangle array and its capacity. The vertex count was kept up to date by
    // AddVertex, and the number of triangles is passed to the splitting member as an argument.
    void Attach(CCSGContext& c)
    {
        c.triangles = triangles.data();
        c.triangleCapacity = (int)triangles.size();
    }
};

// Empties the three lists that the tests fill. The array storage belongs to the sets and goes away
// with them.
void ClearContext(CCSGContext& c)
{
    c.planes.Clear();
    c.vertices.Clear();
    c.splitTriangles.Clear();
}

using ArrayMember = int (CCSGContext::*)(int, ClipTriangle*, int, float);

// Describes one splitting member for the shared random test: which kind of set it needs and which
// attributes of its new vertices can be checked. An attribute marked false is simply not compared.
struct MemberCase {
    const char* name;
    ArrayMember member;
    bool list;
    bool colour, uv0, uv1;
    float straddleLimit; // how far a piece may reach across a plane, relative to its triangle's size
};

// The limits scale with the longest edge of the source triangle. With an edge of 2, a piece may
// reach 0.025 across a plane for a limit of 0.0125, but only 0.003 for the uv member.
const MemberCase MEMBERS[] = {
    {"positions", &CCSGContext::SplitTrianglesByPlanes, false, false, false, false, 0.0125f},
    {"colour", &CCSGContext::SplitTrianglesByPlanesWithColour, false, true, false, false, 0.0125f},
    {"uv", &CCSGContext::SplitTrianglesByPlanesWithUV, false, false, true, false, 0.0015f},
    {"edge table", &CCSGContext::SplitTrianglesByPlanesWithEdgeTable, true, false, true, true, 0.0125f},
};

} // namespace

TEST(CollectTreePlanes, KeepsOneEntryPerPlaneInPreOrder)
{
    CCSGContext c;
    // Root z = 1 (scaled by 2); its front holds x = 0 and the opposite of the root's plane; its
    // back holds the root's plane again and y = 2.
    SolidTreeNode* root =
        Split(0, 0, 2, -2,
              Split(1, 0, 0, 0, Split(0, 0, -1, 1, Leaf(SOLID_OUTSIDE), Leaf(SOLID_INSIDE)), Leaf(SOLID_INSIDE)),
              Split(0, 0, 1, -1, Leaf(SOLID_OUTSIDE), Split(0, 3, 0, -6, Leaf(SOLID_OUTSIDE), Leaf(SOLID_INSIDE))));
    // Five splits give three entries. Visiting the root, then its front, then its back meets z =
    // 1, x = 0, z = 1 reversed, z = 1 again and y = 2. The stored planes have unit normals, so (0,
    // 0, 2, -2) becomes (0, 0, 1, -1) and (0, 3, 0, -6) becomes (0, 1, 0, -2).
    c.CollectTreePlanes(root);
    ASSERT_EQ(c.planes.count, 3);
    const Vector4 expected[3] = {{0, 0, 1, -1}, {1, 0, 0, 0}, {0, 1, 0, -2}};
    for (int i = 0; i < 3; i++) {
        const Vector4 p = c.planes.GetAt(i)->value;
        EXPECT_FLOAT_EQ(p.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(p.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(p.z, expected[i].z) << i;
        EXPECT_FLOAT_EQ(p.w, expected[i].w) << i;
    }
    // Collecting again adds nothing; leaves and null add nothing.
    c.CollectTreePlanes(root);
    c.CollectTreePlanes(nullptr);
    EXPECT_EQ(c.planes.count, 3);
    // FreeTreeAndPlanes takes no argument, so the tree has to be hung on the context first.
    c.root = root;
    c.FreeTreeAndPlanes();
}

// Pins down what counts as in front: a corner with a plane value of exactly zero does not. The two
// planes are z = 0 and x = 1, and the rows cover faces in front, behind, straddling and lying in a
// plane.
TEST(FaceTestsAgainstPlanes, ClassifyByStrictPlaneValues)
{
    CCSGContext c;
    c.planes.Append(Vector4{0, 0, 1, 0});  // z > 0 in front
    c.planes.Append(Vector4{1, 0, 0, -1}); // x > 1 in front
    Vertex3D v[3];
    Face3D face{};
    auto place = [&](Vector3 a, Vector3 b, Vector3 d) {
        v[0].transformedPosition = a;
        v[1].transformedPosition = b;
        v[2].transformedPosition = d;
        for (int k = 0; k < 3; k++) face.vertex[k] = &v[k];
    };
    // The flag is true when each plane has at least one corner strictly in front. The two numbers
    // fit this rule: a plane counts as +1 if all three corners are strictly in front and as -1
    // otherwise, and the sign asked for comes back if some plane has it, else 0. The straddling
    // row has z values 0, 1, -1 and x - 1 values 1, -1, -1, so both planes count as -1, yet each
    // has one corner in front.
    const struct {
        const char* what;
        Vector3 a, b, d;
        bool behindNoPlane;
        int negative, positive;
    } cases[] = {
        {"in front of both", {2, 0, 1}, {3, 0, 1}, {2, 1, 1}, true, 0, 1},
        {"in front of the first only", {0, 0, 1}, {0.5f, 0, 1}, {0, 1, 1}, false, -1, 1},
        {"behind both", {0, 0, -1}, {0.5f, 0, -1}, {0, 1, -1}, false, -1, 0},
        {"one corner in front of each", {2, 0, 0}, {0, 0, 1}, {0, 1, -1}, true, -1, 0},
        {"lying in the first plane", {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, false, -1, 1},
    };
    for (const auto& k : cases) {
        place(k.a, k.b, k.d);
        EXPECT_EQ(c.IsFaceBehindNoPlane(1, &face), k.behindNoPlane) << k.what;
        // With 0 as the first argument the answer is true for each row, wherever the face lies.
        EXPECT_TRUE(c.IsFaceBehindNoPlane(0, &face)) << k.what;
        EXPECT_EQ(c.TestFaceAgainstPlanes(-1.0f, &face), k.negative) << k.what;
        EXPECT_EQ(c.TestFaceAgainstPlanes(1.0f, &face), k.positive) << k.what;
    }
    // Without planes there is nothing to be behind and no side to match, so the results are true
    // and 0.
    c.planes.Clear();
    EXPECT_TRUE(c.IsFaceBehindNoPlane(1, &face));
    EXPECT_EQ(c.TestFaceAgainstPlanes(-1.0f, &face), 0);
}

// Random triangles cut by random planes: the pieces tile each triangle (total area kept, winding
// kept), no piece reaches across a plane beyond the member's snap limits, new vertices carry
// interpolated attributes and the pieces keep the triangle's attributes.
TEST(SplitTrianglesByPlanes, PiecesTileTheTrianglesOnOneSideOfEveryPlane)
{
    // One generator with a fixed seed runs through all members, so each member gets different
    // triangles but a failure can be repeated.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    for (const MemberCase& m : MEMBERS) {
        SCOPED_TRACE(m.name);
        CCSGContext c;
        for (int i = 0; i < 4; i++) {
            Vector3 n{coord(rng), coord(rng), coord(rng)};
            // A unit normal makes DistanceTo a real distance, which the reach check below compares
            // with edge lengths. The small offset keeps the planes near the middle of the
            // triangles' range, so that many cuts happen.
            n.Normalize();
            c.planes.Append(Vector4{n.x, n.y, n.z, 0.3f * coord(rng)});
        }
        const int triangles = 20;
        ArraySet array(3 * triangles * 200, triangles * 200);
        ListSet list(triangles * 200);
        std::vector<float> areas, sizes;
        std::vector<Vector3> normals;
        for (int i = 0; i < triangles; i++) {
            const Vector3 p[3] = {{coord(rng), coord(rng), coord(rng)}, {coord(rng), coord(rng), coord(rng)},
                                  {coord(rng), coord(rng), coord(rng)}};
            areas.push_back(Area(p[0], p[1], p[2]));
            // The longest edge is the size that straddleLimit is relative to.
            sizes.push_back(std::max({(p[1] - p[0]).Length(), (p[2] - p[1]).Length(), (p[0] - p[2]).Length()}));
            // Left unnormalised, since only the sign of its dot product with a piece's normal is
            // used.
            normals.push_back((p[1] - p[0]).Cross(p[2] - p[0]));
            // The attribute tells which triangle a piece comes from.
            if (m.list) {
                const int a = ListSet::AddVertex(c, p[0]), b = ListSet::AddVertex(c, p[1]), d = ListSet::AddVertex(c, p[2]);
                list.AddTriangle(c, a, b, d, 100 + i);
            } else {
                const int a = array.AddVertex(p[0]), b = array.AddVertex(p[1]), d = array.AddVertex(p[2]);
                array.AddTriangle(a, b, d, 100 + i);
            }
        }
        if (m.list) list.Attach(c);
        else array.Attach(c);
        // Taken once, before the split: the vector does not grow, so the pointer also reaches the
        // appended pieces.
        ClipTriangle* tris = m.list ? list.triangles.data() : array.triangles.data();
        const int before = m.list ? c.vertices.count : array.vertexCount;
        const int n = (c.*m.member)(0, tris, triangles, -1.0f);
        // Without a cut the checks below would prove little. A failure result of -1 stops the test
        // here too.
        ASSERT_GT(n, triangles);
        if (m.list) {
            EXPECT_EQ(c.vertexCount, c.vertices.count);
        }
        EXPECT_GT(c.vertexCount, before);

        std::vector<float> pieceArea(triangles, 0.0f);
        for (int i = 0; i < n; i++) {
            const ClipTriangle& t = tris[i];
            EXPECT_EQ(t.material, 5);
            EXPECT_EQ(t.state, 3);
            EXPECT_EQ(t.drawFlags, 9);
            // Appended pieces keep no caller's note; the list members carry the normal.
            EXPECT_EQ(t.reserved26[0], i < triangles ? 77 : 0);
            EXPECT_EQ(t.normal.z, m.list || i < triangles ? 1.0f : 0.0f);
            const int origin = t.attribute - 100;
            // Has to stop the test on failure, because origin indexes the arrays below.
            ASSERT_TRUE(origin >= 0 && origin < triangles);
            const Vector3 a = Corner(t, 0), b = Corner(t, 1), d = Corner(t, 2);
            const float area = Area(a, b, d);
            pieceArea[(size_t)origin] += area;
            // For slivers the cross product is so small that rounding could flip its direction, so
            // their winding is not tested.
            if (area > 1e-4f) {
                EXPECT_GT((b - a).Cross(d - a).Dot(normals[(size_t)origin]), 0.0f) << "winding";
            }
            for (CList<Vector4>::Node* pn = c.planes.first; pn; pn = pn->next) {
                const float pa = pn->value.DistanceTo(a), pb = pn->value.DistanceTo(b), pd = pn->value.DistanceTo(d);
                // Measures how far the piece sticks out on its shorter side of the plane.
                // Distances 0.3, -0.01 and 0.2 give min(0.3, 0.01) = 0.01. A piece wholly on one
                // side, such as 0.1, 0.2 and 0.3, gives -0.1 and passes.
                const float reach = std::min(std::max({pa, pb, pd}), -std::min({pa, pb, pd}));
                EXPECT_LE(reach, m.straddleLimit * sizes[(size_t)origin] + 1e-5f) << "piece " << i;
            }
        }
        for (int i = 0; i < triangles; i++)
            EXPECT_NEAR(pieceArea[(size_t)i], areas[(size_t)i], 1e-4f * (1 + areas[(size_t)i])) << i;

        // Interpolated attributes follow the same linear functions of the position.
        auto checkVertex = [&](const Vertex3D& v) {
            // Copies the vertex and recomputes the attributes from its posed position, so what was
            // interpolated can be compared with what the linear functions give there.
            Vertex3D expected = v;
            SetLinearAttributes(expected);
            const Vector3 p = v.transformedPosition, q = v.position;
            // Object space is twice the posed space in the input, so this fails if a new vertex
            // got its object position from the posed one instead of by interpolation.
            EXPECT_NEAR(q.x, 2 * p.x, 1e-4f);
            EXPECT_NEAR(q.z, 2 * p.z, 1e-4f);
            if (m.uv0) {
                EXPECT_NEAR(v.uv0[0], expected.uv0[0], 1e-4f);
                EXPECT_NEAR(v.uv0[1], expected.uv0[1], 1e-4f);
            }
            if (m.uv1) {
                EXPECT_NEAR(v.uv1[0], expected.uv1[0], 1e-4f);
            }
            if (m.colour) {
                EXPECT_NEAR(v.color[1], expected.color[1], 1e-4f);
            }
        };
        if (m.list) {
            int index = 0;
            // The list has no direct indexing, so the walk counts along and skips the input
            // vertices, which come first.
            for (CList<Vertex3D>::Node* vn = c.vertices.first; vn; vn = vn->next, index++)
                if (index >= before) checkVertex(vn->value);
        } else {
            for (int v = before; v < c.vertexCount; v++) {
                checkVertex(array.vertices[(size_t)v]);
                EXPECT_EQ(array.vertices[(size_t)v].mark, 0);
            }
        }
        // Every corner pointer names the vertex of its index.
        for (int i = 0; i < n; i++)
            for (int k = 0; k < 3; k++) {
                const Vertex3D* expected = m.list ? &c.vertices.GetAt(tris[i].index[k])->value
                                                  : &array.vertices[(size_t)tris[i].index[k]];
                // Index and pointer name the same vertex twice, and both must be kept in step when
                // a corner is replaced.
                ASSERT_EQ(tris[i].vertex[k], expected);
            }
        ClearContext(c);
    }
}

TEST(SplitTrianglesByPlanes, ToListAppendsTheFinalPiecesInOrder)
{
    CCSGContext c;
    c.planes.Append(Vector4{1, 0, 0, 0});
    c.planes.Append(Vector4{0, 1, 0, 0});
    ListSet set(16);
    // A right triangle with two sides of length 3, which both planes cut well away from its
    // corners. Only the second corner lies at x > 0.
    const int a = ListSet::AddVertex(c, {-1, -1, 0}), b = ListSet::AddVertex(c, {2, -1, 0}),
              d = ListSet::AddVertex(c, {-1, 2, 0});
    set.AddTriangle(c, a, b, d);
    set.Attach(c);
    c.SplitTrianglesByPlanesToList(0, set.triangles.data(), 1, 1.0f);
    // x = 0 cuts off one corner (3 pieces); y = 0 then cuts those that straddle it.
    ASSERT_GT(c.splitTriangles.count, 3);
    float total = 0.0f;
    int i = 0;
    for (CList<ClipTriangle>::Node* n = c.splitTriangles.first; n; n = n->next, i++) {
        // Compares entry i with array slot i byte by byte, which tests the order as well as the
        // contents, pointers included.
        EXPECT_EQ(std::memcmp(&n->value, &set.triangles[(size_t)i], sizeof(ClipTriangle)), 0) << i;
        total += Area(Corner(n->value, 0), Corner(n->value, 1), Corner(n->value, 2));
    }
    // The whole triangle has the area 0.5 * 3 * 3 = 4.5.
    EXPECT_NEAR(total, 4.5f, 1e-5f);
    ClearContext(c);
}

TEST(SplitTrianglesByPlanes, SharedCutEdgeGetsOneVertexFromListMembersAndTwoFromArrayMembers)
{
    // Two triangles sharing the edge from (-1, 0) to (1, 0), which the plane x = -0.25 cuts.
    const Vector3 p[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    {
        CCSGContext c;
        c.planes.Append(Vector4{1, 0, 0, 0.25f});
        ArraySet set(16, 16);
        for (const Vector3& q : p) set.AddVertex(q);
        set.AddTriangle(0, 1, 2);
        // Runs along the shared edge in the opposite direction to the first triangle, so the edge
        // table has to find the cut whichever end comes first.
        set.AddTriangle(1, 0, 3);
        set.Attach(c);
        EXPECT_EQ(c.SplitTrianglesByPlanes(0, set.triangles.data(), 2, -1.0f), 6);
        // Each triangle has two cut edges and makes its own vertices for them, so the shared edge
        // is cut twice: 2 * 2 = 4 new vertices. Each triangle becomes 3 pieces, 6 in all.
        EXPECT_EQ(c.vertexCount, 4 + 4);
        ClearContext(c);
    }
    {
        CCSGContext c;
        c.planes.Append(Vector4{1, 0, 0, 0.25f});
        ListSet set(16);
        for (const Vector3& q : p) ListSet::AddVertex(c, q);
        set.AddTriangle(c, 0, 1, 2);
        set.AddTriangle(c, 1, 0, 3);
        set.Attach(c);
        EXPECT_EQ(c.SplitTrianglesByPlanesWithEdgeTable(0, set.triangles.data(), 2, -1.0f), 6);
        // The shared edge yields one vertex for both triangles, and each has one more cut edge of
        // its own: 1 + 2 = 3.
        EXPECT_EQ(c.vertexCount, 4 + 3);
        ClearContext(c);
    }
}

TEST(SplitTrianglesByPlanes, CutsNearACornerAreSkippedOrSnapped)
{
    // The plane x = -0.9995 passes 0.00025 of the edge from the lone corner (-1, 0) on both edges.
    const Vector3 p[3] = {{-1, 0, 0}, {1, -1, 0}, {1, 1, 0}};
    // Builds the same near-corner case for either member. Both edges from the lone corner span 2
    // in x and are cut 0.0005 along, which is the fraction 0.00025.
    auto run = [&](ArrayMember member, ArraySet& set, CCSGContext& c) {
        c.planes.Append(Vector4{1, 0, 0, 0.9995f});
        for (const Vector3& q : p) set.AddVertex(q);
        set.AddTriangle(0, 1, 2);
        set.Attach(c);
        return (c.*member)(0, set.triangles.data(), 1, -1.0f);
    };
    {
        CCSGContext c;
        ArraySet set(8, 8);
        EXPECT_EQ(run(&CCSGContext::SplitTrianglesByPlanes, set, c), 1);
        EXPECT_EQ(c.vertexCount, 3);
        ClearContext(c);
    }
    {
        CCSGContext c;
        ArraySet set(8, 8);
        ASSERT_EQ(run(&CCSGContext::SplitTrianglesByPlanesWithUV, set, c), 3);
        EXPECT_EQ(c.vertexCount, 3);
        // Both cut points snap to corner 0, so no vertex is added but the triangle is still
        // divided. The first two pieces have no area and the third is the whole original triangle.
        const int expected[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 2}};
        for (int t = 0; t < 3; t++)
            for (int k = 0; k < 3; k++) EXPECT_EQ(set.triangles[(size_t)t].index[k], expected[t][k]) << t << k;
        ClearContext(c);
    }
    // A triangle lying in a plane counts as in front with the sign -1 and stays whole.
    {
        CCSGContext c;
        ArraySet set(8, 8);
        // All three corners have z = 0, so their plane values are exactly zero.
        c.planes.Append(Vector4{0, 0, 1, 0});
        for (const Vector3& q : p) set.AddVertex(q);
        set.AddTriangle(0, 1, 2);
        set.Attach(c);
        EXPECT_EQ(c.SplitTrianglesByPlanesWithUV(0, set.triangles.data(), 1, -1.0f), 1);
        ClearContext(c);
    }
}

TEST(SplitTrianglesByPlanes, FullArraysFailWithAMessage)
{
    // The plane x = 0.2 cuts two edges away from the corners: two new vertices, two new triangles.
    const Vector3 p[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    // A cut needs 3 + 2 = 5 vertices and 1 + 2 = 3 triangles. The first row runs out of vertices
    // with room for 4, the second runs out of triangles with room for 2.
    struct Room {
        int vertices, triangles;
    } rooms[] = {{4, 64}, {64, 2}};
    for (const Room& room : rooms) {
        CCSGContext c;
        c.planes.Append(Vector4{1, 0, 0, -0.2f});
        ArraySet set(room.vertices, room.triangles);
        for (const Vector3& q : p) set.AddVertex(q);
        set.AddTriangle(0, 1, 2);
        set.Attach(c);
        // Capturing has to start before the call, and fetching the text below ends it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.SplitTrianglesByPlanesWithUV(0, set.triangles.data(), 1, -1.0f), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("full"), std::string::npos);
        // One newline means the failure is reported once, not again for each step that gives up.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        // Even after a failure the count must not pass the end of the vertex array.
        EXPECT_LE(c.vertexCount, room.vertices);
        ClearContext(c);
    }
    {
        CCSGContext c;
        c.planes.Append(Vector4{1, 0, 0, -0.2f});
        // The vertices are in a growing list here, so the triangle array is what runs out.
        ListSet set(2);
        for (const Vector3& q : p) ListSet::AddVertex(c, q);
        set.AddTriangle(c, 0, 1, 2);
        set.Attach(c);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.SplitTrianglesByPlanesToList(0, set.triangles.data(), 1, -1.0f));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("full"), std::string::npos);
        // A failed split hands over no pieces, not even those finished before the room ran out.
        EXPECT_EQ(c.splitTriangles.count, 0);
        ClearContext(c);
    }
}

TEST(SplitTrianglesByPlanes, EmptyInputsChangeNothing)
{
    CCSGContext c;
    ArraySet set(8, 8);
    set.AddVertex({0, 0, 0});
    set.AddVertex({1, 0, 0});
    set.AddVertex({0, 1, 0});
    set.AddTriangle(0, 1, 2);
    set.Attach(c);
    EXPECT_EQ(c.SplitTrianglesByPlanes(0, set.triangles.data(), 1, -1.0f), 1);
    // The plane x = 0.5 would cut the attached triangle, so an unchanged vertex count shows that
    // the passed count of 0 is obeyed and not the context's own triangleCount of 1.
    c.planes.Append(Vector4{1, 0, 0, -0.5f});
    EXPECT_EQ(c.SplitTrianglesByPlanes(0, set.triangles.data(), 0, -1.0f), 0);
    EXPECT_EQ(c.vertexCount, 3);
    ClearContext(c);
}
