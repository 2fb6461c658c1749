/*
 * Builds meshes with the shape generators and compares them with known results. One table, Shapes,
 * drives a parameterised test of counts, bounds, links, closedness and facing. A second lookup,
 * Maker, builds small versions by name for the tables of exact face corners and vertex positions,
 * and the remaining tests look at texture coordinates, colours, normals and special vertices. Each
 * test builds into a fresh object and calls Free when done. Many expected values are indices, so
 * changing the order in which a generator writes vertices or faces breaks these tests even if the
 * shape looks the same.
 */
#include "mesh/object3d.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Expected sign of the enclosed volume: positive when faces turn outward, negative when they turn
// inward. ANY skips that check; it serves the open shapes, and also the stairs, which are closed.
enum Facing { OUTWARD = 1, INWARD = -1, ANY = 0 };

// One row of the generator table, filled by position, so the order of the fields matters. vertices
// counts the whole array, including vertices that no face uses, while lo and hi cover the used
// ones.
struct ShapeCase {
    const char* name;
    std::function<void(CObject3D&)> make;
    int vertices;
    int faces;
    bool closed;
    Facing facing;
    Vector3 lo, hi; // bounds of the positions
};

// Test names show the shape, not the bytes of the record.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// The table is a local static, built on the first call, so the test registration that runs before
// main can use it without depending on the order in which globals are initialised.
const std::vector<ShapeCase>& Shapes()
{
    // The sizes follow from the segment count n. A sphere has n * (n - 1) + 2 vertices and 2 * n *
    // (n - 1) faces: 14 and 24 for n = 4. A cylinder has 4n + 6 and 4n: 22 and 16. Some bounds
    // fall short of the radius because no vertex lands on the extreme: the torus reaches 4 in x
    // but 4 * sin 60 = 3.4641 in z. The winding stairs turn 4 * 30 = 120 degrees at an outer
    // radius of 5 + 2 / 2 = 6, so z ends at 6 * cos 120 = -3.
    static const std::vector<ShapeCase> shapes = {
        {"Box", [](CObject3D& o) { o.MakeBox(2, 4, 6); }, 8, 12, true, OUTWARD, {-1, -2, -3}, {1, 2, 3}},
        {"BoxFromBounds", [](CObject3D& o) { o.MakeBoxFromBounds(-1, -2, -3, 4, 5, 6); }, 8, 12, true,
         OUTWARD, {-1, -2, -3}, {4, 5, 6}},
        {"Cube", [](CObject3D& o) { o.MakeCube(2, 4, 6); }, 24, 12, true, OUTWARD, {-1, -2, -3}, {1, 2, 3}},
        {"Plane", [](CObject3D& o) { o.MakePlane(2); }, 4, 2, false, ANY, {-2, 0, -2}, {2, 0, 2}},
        {"Cylinder", [](CObject3D& o) { o.MakeCylinder(4, 2, 4); }, 22, 16, true, OUTWARD, {-2, -2, -2},
         {2, 2, 2}},
        {"Cylinder32", [](CObject3D& o) { o.MakeCylinder(4, 2, 32); }, 134, 128, true, OUTWARD, {-2, -2, -2},
         {2, 2, 2}},
        {"Sphere", [](CObject3D& o) { o.MakeSphere(2, 4); }, 14, 24, true, OUTWARD, {-2, -2, -2}, {2, 2, 2}},
        {"Sphere64", [](CObject3D& o) { o.MakeSphere(1, 64); }, 64 * 63 + 2, 2 * 64 * 63, true, OUTWARD,
         {-1, -1, -1}, {1, 1, 1}},
        {"Grid", [](CObject3D& o) { o.MakeGrid(4, 6, 2); }, 9, 8, false, ANY, {-2, 0, -3}, {2, 0, 3}},
        {"Cone", [](CObject3D& o) { o.MakeCone(4, 2, 4); }, 10, 8, true, OUTWARD, {-2, -2, -2}, {2, 2, 2}},
        {"InnerPrism", [](CObject3D& o) { o.MakeInnerPrism(4, 2, 4); }, 24, 12, true, INWARD, {-2, -2, -2},
         {2, 2, 2}},
        {"InnerCappedPrism", [](CObject3D& o) { o.MakeInnerCappedPrism(4, 2, 4); }, 26, 16, true, INWARD,
         {-2, -2, -2}, {2, 2, 2}},
        {"TaperedTube", [](CObject3D& o) { o.MakeTaperedTube(4, 2, 1, 4); }, 10, 8, false, ANY, {-2, -2, -2},
         {2, 2, 2}},
        {"Arrow", [](CObject3D& o) { o.MakeArrow(4, 2, 4); }, 17, 30, true, OUTWARD, {-4, -4, 0}, {4, 4, 4}},
        {"FlaredTube", [](CObject3D& o) { o.MakeFlaredTube(4, 2, 1, 4); }, 20, 24, false, ANY, {-2, -2, -2},
         {2, 2, 2}},
        {"Torus", [](CObject3D& o) { o.MakeTorus(3, 1, 4); }, 24, 48, true, INWARD, {-4, -1, -3.4641f},
         {4, 1, 3.4641f}},
        {"InnerSphere", [](CObject3D& o) { o.MakeInnerSphere(2, 4); }, 17, 24, true, INWARD, {-2, -2, -2},
         {2, 2, 2}},
        {"InnerStaggeredSphere", [](CObject3D& o) { o.MakeInnerStaggeredSphere(2, 6); }, 37, 60, true, INWARD,
         {-2, -1.7320508f, -2}, {2, 1.7320508f, 2}},
        {"InnerFacetedSphere", [](CObject3D& o) { o.MakeInnerFacetedSphere(2, 4); }, 17, 24, true, INWARD,
         {-2, -1.8477591f, -2}, {2, 1.8477591f, 2}},
        {"InnerTriangularPrism", [](CObject3D& o) { o.MakeInnerTriangularPrism(2, 4); }, 12, 8, true, INWARD,
         {-1, -2, -1.7320508f}, {2, 2, 1.7320508f}},
        {"InnerCube", [](CObject3D& o) { o.MakeInnerCube(2, 4, 6); }, 24, 12, true, INWARD, {-1, -2, -3},
         {1, 2, 3}},
        {"Arch", [](CObject3D& o) { o.MakeArch(4, 2, 4); }, 48, 36, true, OUTWARD, {-6, -1, -2}, {6, 5, 2}},
        {"ArchWithRadiiOut", [](CObject3D& o) { o.MakeArchWithRadii(3, 5, 1.5f, 4); }, 48, 36, true, OUTWARD,
         {-5, -1.25f, -1.5f}, {5, 3.75f, 1.5f}},
        {"ArchWithRadiiIn", [](CObject3D& o) { o.MakeArchWithRadii(5, 3, 1.5f, 4); }, 48, 36, true, INWARD,
         {-5, 0.75f, -1.5f}, {5, 5.75f, 1.5f}},
        {"SmoothArch", [](CObject3D& o) { o.MakeSmoothArch(4, 2, 4); }, 20, 36, true, OUTWARD, {-6, -1, -2},
         {6, 5, 2}},
        {"Stairs", [](CObject3D& o) { o.MakeStairs(4, 2, 3, 1, 4, 0, 0); }, 90, 48, true, ANY,
         {0, -1, -1.5f}, {4, 2, 1.5f}},
        {"JoinedStairs", [](CObject3D& o) { o.MakeJoinedStairs(4, 2, 3, 1, 4, 0, 0); }, 84, 48, true, ANY,
         {0, -1, -1.5f}, {4, 2, 1.5f}},
        {"WindingStairs", [](CObject3D& o) { o.MakeStairs(1, 0.5f, 2, 3, 4, 5, 30); }, 90, 48, true, ANY,
         {0, -0.25f, -3}, {6, 3.75f, 6}},
        {"ArchedSlab", [](CObject3D& o) { o.MakeArchedSlab(2, 4, 1, 2); }, 36, 20, true, INWARD,
         {-1, -1.5660254f, -0.5f}, {1, 2, 0.5f}},
        {"ArchedSlabFan", [](CObject3D& o) { o.MakeArchedSlabFan(2, 4, 1, 4); }, 30, 16, true, INWARD,
         {-1, -1.7f, -0.5f}, {1, 2, 0.5f}},
    };
    return shapes;
}

// The fixture has no state of its own; it exists to carry the table row that GetParam returns.
class PrimitiveShape : public ::testing::TestWithParam<ShapeCase> {};

// Counts, bounds, links, normals, closedness and the side the faces turn to.
TEST_P(PrimitiveShape, HasItsCountsBoundsAndOrientation)
{
    const ShapeCase& c = GetParam();
    CObject3D o;
    c.make(o);
    EXPECT_EQ(o.vertexCount, c.vertices);
    EXPECT_EQ(o.faceCount, c.faces);
    // The constructor does not write the name, so finding OBJ here shows that the generator set
    // it.
    if (std::string(c.name) != "ArchedSlabFan") { EXPECT_STREQ(o.name, "OBJ"); }
    // The range test comes first and uses ASSERT, because the code below reads vertices through
    // these indices; a bad one must end the test before it is followed.
    for (int f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) {
            ASSERT_GE(o.faces[f].index[k], 0);
            ASSERT_LT(o.faces[f].index[k], o.vertexCount);
        }
    EXPECT_TRUE(FacesLinked(o));
    EXPECT_TRUE(NormalsConsistent(o));

    // Vertices no face uses (seam copies, unused joins) may lie outside the shape; the bounds are
    // those of the vertices the faces use.
    std::set<int> used;
    for (int f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) used.insert(o.faces[f].index[k]);
    // The box starts inside out, so the first used vertex replaces both corners and no special
    // first step is needed.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const int v : used) {
        const Vector3 p = P(o, v);
        lo = Vector3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = Vector3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    // The tolerance leaves room for table values rounded to four decimals, such as 3.4641.
    EXPECT_VEC3_NEAR(lo, c.lo.x, c.lo.y, c.lo.z, 1e-3);
    EXPECT_VEC3_NEAR(hi, c.hi.x, c.hi.y, c.hi.z, 1e-3);

    if (c.closed) { EXPECT_TRUE(IsClosed(o)); }
    // Just the sign is used, so the scale of the result does not matter. A closed mesh with all
    // its faces turned the wrong way keeps its counts and bounds but flips this sign.
    const double volume = SignedVolume6(o);
    if (c.facing == OUTWARD) { EXPECT_GT(volume, 0.0); }
    if (c.facing == INWARD) { EXPECT_LT(volume, 0.0); }

    // The generators that end with the attribute reset leave every work field at 0.
    if (std::string(c.name) != "Plane" && std::string(c.name) != "Arrow") {
        for (int f = 0; f < o.faceCount; f++) {
            const Face3D& face = o.faces[f];
            // The OR of the fields is 0 exactly when all of them are 0, so one comparison covers
            // seven fields. A failure shows the combined bits, not which field was set.
            EXPECT_EQ(face.tag | face.material | face.secondMaterial | face.tag2 | face.attribute |
                          face.attribute2 | face.drawFlags,
                      0);
        }
        for (int v = 0; v < o.vertexCount; v++) EXPECT_EQ(o.vertices[v].mark, 0);
    }
    o.Free();
}

// The row's name becomes the end of the test name. GoogleTest accepts letters, digits and
// underscores there and wants each name once, so a new row needs a unique name without spaces.
INSTANTIATE_TEST_SUITE_P(Generators, PrimitiveShape, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Every face of a convex outward solid faces away from its centre; a box's vertex normals
// average the face normals around the corner.
TEST(Primitives, ConvexSolidsFaceAwayFromTheirCentre)
{
    for (auto make : std::vector<std::function<void(CObject3D&)>>{
             [](CObject3D& o) { o.MakeBox(2, 4, 6); }, [](CObject3D& o) { o.MakeCube(1, 1, 1); },
             [](CObject3D& o) { o.MakeCylinder(3, 1, 12); }, [](CObject3D& o) { o.MakeSphere(1, 12); },
             [](CObject3D& o) { o.MakeCone(2, 1, 9); }}) {
        CObject3D o;
        make(o);
        Vector3 centre;
        o.GetBoundingBoxCentre(centre);
        for (int f = 0; f < o.faceCount; f++) {
            const Face3D& face = o.faces[f];
            // The middle of a triangle, seen from the centre, lies on the side its normal must
            // point to. This holds for convex solids; on an arch or a torus a correct face could
            // fail, so such shapes do not belong in this list.
            const Vector3 mid = (P(o, face.index[0]) + P(o, face.index[1]) + P(o, face.index[2])) * (1.0f / 3);
            EXPECT_GT(face.normal.Dot(mid - centre), 0.0f) << "face " << f;
        }
        o.Free();
    }
    CObject3D box;
    // The five triangles at vertex 0 add up to 2 * (0, 0, 1) + 2 * (-1, 0, 0) + (0, 1, 0) = (-2,
    // 1, 2), whose length is 3. That gives the thirds expected below; splitting a side along its
    // other diagonal would change the weights.
    box.MakeBox(2, 2, 2);
    // Vertex 0 lies in both triangles of the +z and -x sides and in one of the +y side.
    EXPECT_VEC3_NEAR(box.vertices[0].normal, -2.0 / 3, 1.0 / 3, 2.0 / 3, 1e-5);
    box.Free();
}

// Open tubes: every side face points away from the axis.
TEST(Primitives, OpenTubesFaceAwayFromTheAxis)
{
    for (auto make : std::vector<std::function<void(CObject3D&)>>{
             [](CObject3D& o) { o.MakeTaperedTube(4, 2, 1, 8); },
             [](CObject3D& o) { o.MakeFlaredTube(4, 2, 1, 8); }}) {
        CObject3D o;
        make(o);
        for (int f = 0; f < o.faceCount; f++) {
            const Face3D& face = o.faces[f];
            // With z cleared the vector runs straight out from the axis, so the product measures
            // the radial part of the normal alone. The sides slope, and their normals may tilt
            // along z without failing.
            Vector3 mid = (P(o, face.index[0]) + P(o, face.index[1]) + P(o, face.index[2])) * (1.0f / 3);
            mid.z = 0;
            EXPECT_GT(face.normal.Dot(mid), 0.0f) << "face " << f;
        }
        o.Free();
    }
}

// Expected corners of one face, in stored order. The same triangle started at another corner fails
// as well, since the indices are compared one by one.
struct FaceCase {
    const char* shape;
    int face;
    int a, b, c;
};

// Finds a generator by name and returns a copy of it. An unknown name gives an empty function, and
// calling that throws std::bad_function_call, so names in the case tables must match this list
// exactly. The sizes are separate from those in Shapes: Stairs, for one, has two steps here and
// four there.
std::function<void(CObject3D&)> Maker(const std::string& shape)
{
    static const std::vector<std::pair<std::string, std::function<void(CObject3D&)>>> makers = {
        {"Box", [](CObject3D& o) { o.MakeBox(2, 4, 6); }},
        {"Cylinder", [](CObject3D& o) { o.MakeCylinder(4, 2, 4); }},
        {"Sphere", [](CObject3D& o) { o.MakeSphere(2, 4); }},
        {"Grid", [](CObject3D& o) { o.MakeGrid(4, 6, 2); }},
        {"Cone3", [](CObject3D& o) { o.MakeCone(4, 2, 3); }},
        {"InnerPrism3", [](CObject3D& o) { o.MakeInnerPrism(4, 2, 3); }},
        {"TaperedTube", [](CObject3D& o) { o.MakeTaperedTube(4, 2, 1, 4); }},
        {"Arrow", [](CObject3D& o) { o.MakeArrow(4, 2, 4); }},
        {"InnerSphere", [](CObject3D& o) { o.MakeInnerSphere(2, 4); }},
        {"Plane", [](CObject3D& o) { o.MakePlane(2); }},
        {"Arch", [](CObject3D& o) { o.MakeArch(4, 2, 4); }},
        {"Stairs", [](CObject3D& o) { o.MakeStairs(1, 0.5f, 3, 4, 2, 0, 0); }},
        {"InnerCube", [](CObject3D& o) { o.MakeInnerCube(2, 4, 6); }},
        {"InnerTriangularPrism", [](CObject3D& o) { o.MakeInnerTriangularPrism(2, 4); }},
        {"Torus3", [](CObject3D& o) { o.MakeTorus(3, 1, 3); }},
        {"ArchedSlab", [](CObject3D& o) { o.MakeArchedSlab(2, 4, 1, 2); }},
        {"ArchedSlabFan", [](CObject3D& o) { o.MakeArchedSlabFan(2, 4, 1, 4); }},
        {"SmoothArch", [](CObject3D& o) { o.MakeSmoothArch(4, 2, 4); }},
    };
    for (const auto& [name, make] : makers)
        if (name == shape) return make;
    return nullptr;
}

// The exact corner order of faces on small sizes.
TEST(Primitives, WriteTheirFacesInOrder)
{
    // The rows pick places where an index slip would show. Box faces 0 and 1 split the quad 0, 1,
    // 2, 3 along the diagonal from 0 to 2. Cone3 faces 0 to 2 fan around vertex 0 over the ring 2,
    // 3, 4, and the last one, (0, 2, 4), wraps back to the ring's start. Torus3 face 23 is the
    // last of 24 and joins vertex 11 to vertices 0 and 2 in the same way.
    const FaceCase cases[] = {
        {"Box", 0, 0, 1, 2},          {"Box", 1, 0, 2, 3},           {"Box", 2, 3, 2, 6},
        {"Box", 11, 4, 6, 5},         {"Cylinder", 0, 0, 3, 2},      {"Cylinder", 4, 1, 17, 18},
        {"Cylinder", 8, 7, 8, 13},    {"Cylinder", 9, 7, 13, 12},    {"Sphere", 0, 3, 2, 6},
        {"Sphere", 1, 3, 6, 7},       {"Sphere", 16, 0, 2, 3},       {"Sphere", 20, 1, 11, 10},
        {"Grid", 0, 0, 1, 4},         {"Grid", 1, 0, 4, 3},          {"Cone3", 0, 0, 3, 2},
        {"Cone3", 1, 0, 4, 3},        {"Cone3", 2, 0, 2, 4},         {"Cone3", 3, 1, 5, 6},
        {"Cone3", 4, 1, 6, 7},        {"Cone3", 5, 1, 7, 5},         {"InnerPrism3", 6, 12, 14, 13},
        {"InnerPrism3", 7, 15, 16, 17}, {"TaperedTube", 6, 3, 4, 9}, {"Arrow", 0, 13, 0, 14},
        {"Arrow", 28, 1, 2, 3},       {"Arrow", 29, 1, 3, 4},        {"InnerSphere", 0, 3, 7, 2},
        {"InnerSphere", 16, 0, 3, 2}, {"InnerSphere", 20, 1, 12, 13}, {"Plane", 0, 3, 2, 1},
        {"Plane", 1, 3, 1, 0},        {"Arch", 32, 40, 41, 43},      {"Arch", 33, 40, 43, 42},
        {"Stairs", 16, 29, 30, 31},   {"Stairs", 17, 37, 36, 34},    {"InnerCube", 0, 3, 2, 1},
        {"InnerCube", 1, 3, 1, 0},    {"InnerTriangularPrism", 1, 9, 11, 10},
        {"InnerTriangularPrism", 2, 6, 7, 4}, {"Torus3", 0, 0, 1, 4}, {"Torus3", 23, 11, 0, 2},
        {"ArchedSlab", 0, 0, 1, 4},   {"ArchedSlab", 2, 11, 10, 7},  {"ArchedSlabFan", 1, 5, 7, 6},
        {"SmoothArch", 32, 0, 1, 3},
    };
    for (const FaceCase& c : cases) {
        CObject3D o;
        Maker(c.shape)(o);
        // Stops before the face array is read past its end if a generator makes fewer faces than
        // the row expects.
        ASSERT_LT(c.face, o.faceCount) << c.shape;
        const Face3D& f = o.faces[c.face];
        EXPECT_EQ(f.index[0], c.a) << c.shape << " face " << c.face;
        EXPECT_EQ(f.index[1], c.b) << c.shape << " face " << c.face;
        EXPECT_EQ(f.index[2], c.c) << c.shape << " face " << c.face;
        o.Free();
    }
}

struct VertexCase {
    const char* shape;
    int vertex;
    float x, y, z;
};

// Positions are checked by index, so this test fixes the order of the vertices as well as the
// shape.
TEST(Primitives, PlaceTheirVertices)
{
    // TaperedTube vertices 0 and 4 share a position: four segments take five vertices a ring, the
    // last closing the seam with its own texture coordinates. The ArchedSlabFan points lie on a
    // circle of radius 1 around y = -0.7, from (1, -0.7) through (0, -1.7) to (-1, -0.7).
    // ArchedSlab vertex 2 is on the same circle at 60 degrees: x = 0.5, y = -0.7 - 0.8660254.
    const VertexCase cases[] = {
        {"Box", 0, -1, 2, 3},         {"Box", 6, 1, -2, -3},          {"Grid", 4, 0, 0, 0},
        {"Cone3", 0, 0, -2, 0},       {"Cone3", 1, 0, 2, 0},          {"TaperedTube", 0, 2, 0, 2},
        {"TaperedTube", 4, 2, 0, 2},  {"TaperedTube", 5, 1, 0, -2},   {"Arrow", 13, 4, 0, 3.2f},
        {"Arch", 0, -4, 5, -2},       {"Stairs", 7, 0.5f, 3.75f, -1.5f}, {"Sphere", 2, 1.4142135f, 0, -1.4142135f},
        {"ArchedSlab", 2, 0.5f, -1.5660254f, -0.5f}, {"ArchedSlab", 3, -0.5f, -1.5660254f, -0.5f},
        {"ArchedSlabFan", 1, 1, -0.7f, -0.5f},       {"ArchedSlabFan", 2, 0, -1.7f, -0.5f},
        {"ArchedSlabFan", 3, -1, -0.7f, -0.5f},      {"ArchedSlabFan", 4, -1, 2, -0.5f},
    };
    for (const VertexCase& c : cases) {
        CObject3D o;
        Maker(c.shape)(o);
        EXPECT_VEC3_NEAR(P(o, c.vertex), c.x, c.y, c.z, 1e-4) << c.shape << " vertex " << c.vertex;
        o.Free();
    }
    // The tolerance is 0 because the corners must be the given bounds themselves, with no rounding
    // from halving or shifting. Vertex 7 holds all three minima.
    CObject3D box;
    box.MakeBoxFromBounds(-1, -2, -3, 4, 5, 6);
    EXPECT_VEC3_NEAR(P(box, 0), -1, 5, 6, 0);
    EXPECT_VEC3_NEAR(P(box, 7), -1, -2, -3, 0);
    box.Free();
}

// Texture coordinates, colours and normals the generators write at small sizes.
TEST(Primitives, WriteTextureCoordinatesColoursAndNormals)
{
    CObject3D box;
    box.MakeBox(2, 4, 6);
    // Corner coordinates as u, v pairs. The two triangles share the corners (0, 0) and (1, 1), so
    // together they cover the unit square once.
    const float uv0[6] = {0, 0, 1, 0, 1, 1}, uv1[6] = {0, 0, 1, 1, 0, 1};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(box.faces[0].cornerUV[k], uv0[k]);
        EXPECT_EQ(box.faces[1].cornerUV[k], uv1[k]);
    }
    EXPECT_VEC3_NEAR(box.faces[0].normal, 0, 0, 1, 1e-6);
    box.Free();

    CObject3D cube;
    cube.MakeCube(2, 4, 6);
    // The cube has 24 vertices, four for each side, so a vertex can carry its side's flat normal.
    // MakeBox shares 8 vertices between the sides, and its normals are averages.
    for (int v = 0; v < 4; v++) EXPECT_VEC3_NEAR(cube.vertices[v].normal, 0, -1, 0, 1e-6);
    cube.Free();

    CObject3D plane;
    plane.MakePlane(2);
    EXPECT_EQ(plane.vertices[2].uv0[0], 10);
    EXPECT_EQ(plane.vertices[2].uv0[1], 10);
    EXPECT_VEC3_NEAR(plane.faces[0].normal, 0, -1, 0, 1e-6);
    EXPECT_VEC3_NEAR(plane.faces[1].normal, 0, -1, 0, 1e-6);
    plane.Free();

    CObject3D cyl;
    cyl.MakeCylinder(4, 2, 4);
    // With four segments, faces 0 to 3 form the cap at +z and faces 4 to 7 the one at -z; the
    // sides start at face 8.
    EXPECT_VEC3_NEAR(cyl.faces[0].normal, 0, 0, 1, 1e-6);
    EXPECT_VEC3_NEAR(cyl.faces[4].normal, 0, 0, -1, 1e-6);
    EXPECT_EQ(cyl.vertices[11].uv0[0], 1);
    EXPECT_EQ(cyl.vertices[11].uv0[1], 0);
    cyl.Free();

    CObject3D sphere;
    sphere.MakeSphere(2, 4);
    // Vertex 2 is on the first ring, 45 degrees from the pole: z = -2 * 0.7071068, and its u
    // equals (1 - 0.7071068) / 2 = 0.1464466. The two pole vertices have u values outside the 0 to
    // 1 range, -1.5 and 2.5.
    EXPECT_NEAR(sphere.vertices[2].position.z, -1.4142135f, 1e-5);
    EXPECT_NEAR(sphere.vertices[2].uv0[0], 0.1464466f, 1e-5);
    EXPECT_NEAR(sphere.vertices[2].color[0], 0.00314f, 1e-5);
    EXPECT_EQ(sphere.vertices[0].uv0[0], -1.5f);
    EXPECT_EQ(sphere.vertices[1].uv0[0], 2.5f);
    EXPECT_EQ(sphere.faces[5].color[3], 1.0f);
    sphere.Free();

    CObject3D grid;
    grid.MakeGrid(4, 6, 2);
    // Two segments each way give 3 * 3 vertices, so index 4 is the middle one and gets the middle
    // of the texture.
    EXPECT_EQ(grid.vertices[4].uv0[0], 0.5f);
    EXPECT_EQ(grid.vertices[4].uv0[1], 0.5f);
    for (int f = 0; f < grid.faceCount; f++) EXPECT_VEC3_NEAR(grid.faces[f].normal, 0, 1, 0, 1e-6);
    grid.Free();

    CObject3D tube;
    tube.MakeTaperedTube(4, 2, 1, 4);
    EXPECT_EQ(tube.vertices[4].uv0[0], 0);
    EXPECT_EQ(tube.vertices[5].uv0[1], 1);
    tube.Free();

    CObject3D arrow;
    arrow.MakeArrow(4, 2, 4);
    EXPECT_EQ(arrow.vertices[13].color[0], 0.75f);
    for (int f = 4; f <= 11; f++) EXPECT_VEC3_NEAR(arrow.faces[f].normal, 0, 0, 0, 0) << f;
    arrow.Free();

    CObject3D arch;
    arch.MakeArch(4, 2, 4);
    EXPECT_EQ(arch.vertices[0].uv0[0], 0);
    EXPECT_EQ(arch.vertices[0].uv0[1], 0.5f);
    // The curved part takes 4 segments * 4 sides * 2 = 32 faces, so face 32 is the first of the
    // end caps. The arch hangs down from its ends at y = 5, which is why this cap looks along +y.
    EXPECT_VEC3_NEAR(arch.faces[32].normal, 0, 1, 0, 1e-5);
    arch.Free();

    CObject3D slab;
    slab.MakeArchedSlab(2, 4, 1, 2);
    EXPECT_NEAR(slab.vertices[0].uv0[0], 1.0f, 1e-6);
    EXPECT_NEAR(slab.vertices[0].uv0[1], 1.0875f, 1e-6);
    slab.Free();
}

TEST(Primitives, FlaredTubeRingsAndRandomFoot)
{
    CObject3D o;
    o.MakeFlaredTube(4, 2, 1, 4);
    // Distance from the z axis, which is the ring radius at that vertex.
    auto radius = [&](int v) { return std::hypot(o.vertices[v].position.x, o.vertices[v].position.y); };
    // A ring holds one vertex more than there are segments, so with four segments the rings begin
    // at 0, 5, 10 and 15. From z = 2 over a length of 4 they lie 60, 80 and 100 percent of the way
    // down: -0.4, -1.2 and -2.
    EXPECT_NEAR(radius(5), 1.7f, 1e-5);
    EXPECT_NEAR(o.vertices[5].position.z, -0.4f, 1e-5);
    EXPECT_NEAR(radius(10), 1.5f, 1e-5);
    EXPECT_NEAR(o.vertices[10].position.z, -1.2f, 1e-5);
    EXPECT_NEAR(radius(15), 1.5f, 1e-5);
    EXPECT_NEAR(o.vertices[15].position.z, -2.0f, 1e-5);
    o.Free();
    CObject3D three;
    three.MakeFlaredTube(4, 2, 1, 3);
    // With three segments a ring has four vertices, so the last ring begins at 12. Its radii are
    // held to a range rather than to exact values, and the loop leaves out the ring's fourth
    // vertex.
    for (int i = 0; i < 3; i++) {
        const Vector3 p = three.vertices[12 + i].position;
        const float r = std::hypot(p.x, p.y);
        EXPECT_GE(r, 1.0f - 1e-5f);
        EXPECT_LE(r, 1.4667f);
    }
    three.Free();
}

TEST(Primitives, SpheresAndStairsSpecialVertices)
{
    CObject3D faceted;
    faceted.BuildInnerFacetedSphere(2, 4);
    // The first ring of five vertices is collapsed onto the pole: the positions coincide, but they
    // remain separate vertices.
    for (int v = 2; v <= 6; v++) EXPECT_VEC3_NEAR(P(faceted, v), 0, 0, -2, 1e-6);
    const Vector3 p8 = P(faceted, 8);
    EXPECT_NEAR(std::atan2(p8.y, p8.x) * 180.0 / 3.14159265, 112.5, 1e-3);
    faceted.Free();

    CObject3D torus;
    torus.MakeTorus(3, 1, 3);
    EXPECT_EQ(torus.vertexCount, 12);
    EXPECT_EQ(torus.faceCount, 24);
    torus.Free();

    CObject3D winding;
    winding.MakeStairs(1, 0.5f, 3, 4, 2, 5, 30);
    // The inner edge runs at radius 5 - 3 / 2 = 3.5. After one turn of 30 degrees x is sin 30 *
    // 3.5 = 1.75 and z is cos 30 * 3.5 = 3.03.
    EXPECT_VEC3_NEAR(P(winding, 6), 0.5f * 3.5f, 0.25f, 0.8660254f * 3.5f, 1e-5);
    winding.Free();

    CObject3D joined;
    joined.MakeJoinedStairs(1, 0.5f, 3, 4, 3, 0, 0);
    // The array takes 20 vertices a step plus 4, here 3 * 20 + 4 = 64. At each of the two joins
    // between steps four vertices stay out of every face, and the second group follows the first
    // at a distance of 20.
    EXPECT_EQ(joined.vertexCount, 64);
    std::set<int> used;
    for (int f = 0; f < joined.faceCount; f++)
        for (int k = 0; k < 3; k++) used.insert(joined.faces[f].index[k]);
    std::vector<int> unused;
    for (int v = 0; v < joined.vertexCount; v++)
        if (!used.count(v)) unused.push_back(v);
    EXPECT_EQ(unused, (std::vector<int>{26, 27, 31, 32, 46, 47, 51, 52}));
    joined.Free();

    CObject3D arch;
    arch.MakeArchWithRadii(5, 3, 1.5f, 4);
    // The move is therefore 5.75, and the lowest point of the radius 5 curve ends at 5.75 - 5 =
    // 0.75, the lower bound given in Shapes.
    EXPECT_NEAR(P(arch, 0).y, 5.75f, 1e-5); // angle -pi: y = 0 before the move
    arch.Free();
}

// A vertex shared by consecutive quads keeps the coordinates of the quad written last.
TEST(Primitives, QuadWritersSetTheirCornersAndLastQuadWins)
{
    CObject3D o;
    o.Allocate(6, 4);
    // The first argument is the first of two faces to write. Vertices 1 and 2 belong to both
    // quads: in the second, vertex 1 is the first corner with u = 0, and vertex 2 is the fourth
    // with (0, 1). These later values are the ones that must remain.
    o.SetQuadFacesVertexUV(0, 0, 1, 2, 3);
    o.SetQuadFacesVertexUV(2, 1, 4, 5, 2);
    EXPECT_EQ(o.vertices[1].uv0[0], 0);
    EXPECT_EQ(o.vertices[2].uv0[1], 1);
    EXPECT_EQ(o.vertices[2].uv0[0], 0);
    // Rewrites faces 0 and 1 with the corners in falling order, so the same quad faces the other
    // way.
    o.SetQuadFacesReversed(0, 0, 1, 2, 3);
    EXPECT_EQ(o.faces[0].index[0], 3);
    EXPECT_EQ(o.faces[0].index[2], 1);
    EXPECT_EQ(o.faces[1].index[1], 1);
    EXPECT_EQ(o.faces[1].index[2], 0);
    o.Free();
}

} // namespace

// A box sets positions, normals and texture coordinates only: its colours must read as zero
// even when the heap block it gets held other bytes before.
TEST(Primitives, FieldsABuilderLeavesAreZero)
{
    // The first round can pass by luck on fresh memory, so the second is the stricter one. Bytes
    // of 0xFF read as a float are NaN, which never equals 0, so any colour left unwritten in a
    // reused block fails the comparison.
    for (int round = 0; round < 2; ++round) {
        CObject3D box;
        box.MakeBox(1, 1, 1);
        for (int i = 0; i < box.vertexCount; ++i)
            for (const float channel : box.vertices[i].color) EXPECT_EQ(channel, 0.0f) << "vertex " << i;
        // Leave garbage behind for the second round's allocation of the same size.
        memset(static_cast<void*>(box.vertices), 0xFF, sizeof(Vertex3D) * box.vertexCount);
        // Free must follow the fill at once: it returns the spoiled block to the heap, where the
        // next round's equal-sized request is likely, though not certain, to get it back.
        box.Free();
    }
}
