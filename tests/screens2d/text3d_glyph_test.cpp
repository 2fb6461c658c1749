// Glyph meshes of the 3D text over DejaVu Sans: closed solids whose front face tiles the cleaned
// contours, the vertex and face layout, the grouping of contours into letters with holes, and the
// limits.

#include "screens2d/text3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <map>
#include <numeric>
#include <vector>

#include "mesh/object3d.h"
#include "tests/mesh/mesh_checks.h"
#include "tests/screens2d/text3d_face.h"

namespace {

// The layout read back from a glyph mesh: v front vertices (then v back ones), T front
// triangles, and the contours of the first ring (each as its points, the repeat left out).
struct GlyphLayout {
    int v = 0, T = 0, P = 0, R = 0;
    std::vector<std::vector<Vector3>> contours;
};

GlyphLayout ReadLayout(const CObject3D& m, float depth)
{
    GlyphLayout g;
    while (g.v < m.vertexCount && m.vertices[g.v].position.y > 0) g.v++;
    for (int f = 0; f < m.faceCount; f++)
        if (m.faces[f].index[0] < g.v && m.faces[f].index[1] < g.v && m.faces[f].index[2] < g.v) g.T++;
    // Ring A runs from 2v; a contour closes where its first point comes back.
    int i = 2 * g.v;
    while (i < m.vertexCount && std::fabs(m.vertices[i].position.y + depth) < 1e-6f) {
        std::vector<Vector3> c{m.vertices[i].position};
        int j = i + 1;
        while (j < m.vertexCount && (m.vertices[j].position - c[0]).Length() > 1e-7f) c.push_back(m.vertices[j++].position);
        g.contours.push_back(c);
        g.P += (int)c.size();
        g.R += (int)c.size() + 1;
        i = j + 1;
    }
    return g;
}

// Signed area in the glyph's plane (x, y up = -z).
double Area(const std::vector<Vector3>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const Vector3 u = p[i], w = p[(i + 1) % p.size()];
        a += (double)u.x * -w.z - (double)w.x * -u.z;
    }
    return a / 2;
}

double FrontArea(const CObject3D& m, int T)
{
    double sum = 0;
    for (int f = 0; f < T; f++)
        sum += Area({P(m, m.faces[f].index[0]), P(m, m.faces[f].index[1]), P(m, m.faces[f].index[2])});
    return sum;
}

// Connected pieces of the front face (triangles sharing a vertex).
int FrontPieces(const CObject3D& m, int T)
{
    std::vector<int> parent(m.vertexCount);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    std::map<int, bool> used;
    for (int f = 0; f < T; f++) {
        for (int k = 0; k < 3; k++) used[m.faces[f].index[k]] = true;
        parent[find(m.faces[f].index[1])] = find(m.faces[f].index[0]);
        parent[find(m.faces[f].index[2])] = find(m.faces[f].index[0]);
    }
    std::map<int, bool> roots;
    for (const auto& [vertex, yes] : used) roots[find(vertex)] = yes;
    return (int)roots.size();
}

bool FrontCovers(const CObject3D& m, int T, float x, float z)
{
    for (int f = 0; f < T; f++) {
        const Vector3 a = P(m, m.faces[f].index[0]), b = P(m, m.faces[f].index[1]), c = P(m, m.faces[f].index[2]);
        const float d1 = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        const float d2 = (c.x - b.x) * (z - b.z) - (c.z - b.z) * (x - b.x);
        const float d3 = (a.x - c.x) * (z - c.z) - (a.z - c.z) * (x - c.x);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
}

class Text3DGlyphs : public ::testing::Test {
protected:
    CText3D text;
    void SetUp() override
    {
        ASSERT_TRUE(CopyDejaVuSans()) << DEJAVU_SANS_PATH << " is not installed";
        text.Init();
        text.LoadFace();
        ASSERT_NE(text.face, nullptr);
    }
    void TearDown() override
    {
        text.Release();
        if (text.face) FT_Done_Face(text.face);
        if (text.library) FT_Done_FreeType(text.library);
    }
};

} // namespace

// Every printable code of the face, plain and rimmed: the solid is closed and faces outward, no
// coordinate is lost to NaN, the counts follow the layout and the front face covers exactly the
// area of the cleaned contours.
TEST_F(Text3DGlyphs, EveryGlyphIsAClosedSolidTilingItsContours)
{
    std::vector<int> codes;
    for (int c = 33; c <= 126; c++) codes.push_back(c);
    for (int c = 161; c <= 255; c++) codes.push_back(c);
    for (const int rimmed : {0, 1}) {
        text.rim = rimmed;
        int failures = 0;
        for (const int code : codes) {
            text.BuildGlyphMesh(2.0f, (unsigned char)code, rimmed * 2);
            const CObject3D& m = *text.glyphMeshes[code];
            SCOPED_TRACE(::testing::Message() << "code " << code << (rimmed ? " rimmed" : " plain"));
            ASSERT_GT(m.faceCount, 0);
            const GlyphLayout g = ReadLayout(m, text.depth);
            ASSERT_GT(g.T, 0);
            ASSERT_FALSE(g.contours.empty());
            const int rings = rimmed ? 4 : 2;
            EXPECT_EQ(m.vertexCount, 2 * g.v + rings * g.R);
            EXPECT_EQ(m.faceCount, 2 * g.T + (rimmed ? 6 : 2) * g.P);
            EXPECT_TRUE(IsClosed(m));
            EXPECT_TRUE(FacesLinked(m));
            EXPECT_TRUE(NormalsConsistent(m));
            EXPECT_GT(SignedVolume6(m), 0.0);
            double contours = 0;
            for (const auto& c : g.contours) contours += Area(c);
            EXPECT_NEAR(FrontArea(m, g.T), contours, 1e-4);
            for (int i = 0; i < m.vertexCount; i++)
                if (!std::isfinite(m.vertices[i].position.x) || !std::isfinite(m.vertices[i].position.z)) {
                    ADD_FAILURE() << "vertex " << i << " not finite";
                    break;
                }
            if (::testing::Test::HasFailure() && ++failures > 3) return;
        }
    }
}

// O: its hole joins the outline (one piece, the middle left open); i: two letters' worth of
// pieces; %: two rings with holes and a slash make three pieces.
TEST_F(Text3DGlyphs, ContoursGroupIntoLettersWithHoles)
{
    struct Case {
        unsigned char ch;
        int pieces;
    };
    for (const Case c : {Case{'O', 1}, Case{'i', 2}, Case{'%', 3}, Case{'B', 1}, Case{'8', 1}}) {
        text.BuildGlyphMesh(2.0f, c.ch, 0);
        const CObject3D& m = *text.glyphMeshes[c.ch];
        const GlyphLayout g = ReadLayout(m, text.depth);
        EXPECT_EQ(FrontPieces(m, g.T), c.pieces) << c.ch;
    }
    const CObject3D& o = *text.glyphMeshes[(unsigned char)'O'];
    const GlyphLayout g = ReadLayout(o, text.depth);
    Vector3 lo, hi;
    BoxOf(o, lo, hi);
    const float cx = (lo.x + hi.x) / 2, cz = (lo.z + hi.z) / 2;
    EXPECT_FALSE(FrontCovers(o, g.T, cx, cz));
    EXPECT_TRUE(FrontCovers(o, g.T, lo.x + 0.02f, cz));
}

// The space has an outline without contours: an empty mesh and the face's advance. The glyph
// sits with its leftmost point at the bearing and its top at the ascent line less the top.
TEST_F(Text3DGlyphs, SpaceIsEmptyWithAnAdvanceAndGlyphsSitOnTheirBearings)
{
    text.BuildGlyphMesh(2.0f, ' ', 0);
    EXPECT_EQ(text.glyphMeshes[(unsigned char)' ']->vertexCount, 0);
    EXPECT_NEAR(text.advances[(unsigned char)' '], 0.318, 0.01); // 651 of 2048 units per em
    FT_Load_Glyph(text.face, FT_Get_Char_Index(text.face, 'H'), FT_LOAD_NO_BITMAP);
    const FT_Glyph_Metrics metrics = text.face->glyph->metrics;
    text.BuildGlyphMesh(2.0f, 'H', 0);
    Vector3 lo, hi;
    BoxOf(*text.glyphMeshes[(unsigned char)'H'], lo, hi);
    EXPECT_NEAR(lo.x, std::floor(metrics.horiBearingX / 64.0) / 128, 1e-5);
    EXPECT_NEAR(lo.z, -std::floor(metrics.horiBearingY / 64.0) / 128, 1e-5);
    EXPECT_NEAR(hi.y, text.depth, 1e-6);
    EXPECT_NEAR(lo.y, -text.depth, 1e-6);
    EXPECT_GT(text.ascent, 100);
    EXPECT_NEAR(text.GetGlyphTop('H'), text.ascent / 128.0f - text.tops[(unsigned char)'H'], 1e-6);
}

// Outlines past the limits, or broken, leave an empty mesh rather than overrunning the work arrays.
TEST_F(Text3DGlyphs, OutlinesPastTheLimitsGiveEmptyMeshes)
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    for (int c = 0; c < 33; c++) {
        for (const auto& [x, y] : {std::pair{0, 0}, {0, 640}, {640, 640}, {640, 0}})
            points.push_back(FT_Vector{x + c * 1000, y}), tags.push_back(1);
        ends.push_back((short)(points.size() - 1));
    }
    FT_Outline outline = {};
    outline.n_points = (short)points.size();
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    FT_Glyph_Metrics metrics = {};
    metrics.horiAdvance = 8192;
    outline.n_contours = 32;
    text.BuildGlyphMeshFromOutline(2.0f, 'x', 0, outline, metrics);
    EXPECT_EQ(text.glyphMeshes[(unsigned char)'x']->faceCount, 32 * (2 * 2 + 2 * 4));
    testing::internal::CaptureStderr();
    outline.n_contours = 33;
    text.BuildGlyphMeshFromOutline(2.0f, 'x', 0, outline, metrics);
    EXPECT_EQ(text.glyphMeshes[(unsigned char)'x']->faceCount, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("contours"), std::string::npos);
    EXPECT_FLOAT_EQ(text.advances[(unsigned char)'x'], 1.0f);

    // A contour end past the points.
    ends[0] = 5000;
    outline.n_contours = 1;
    testing::internal::CaptureStderr();
    text.BuildGlyphMeshFromOutline(2.0f, 'x', 0, outline, metrics);
    EXPECT_EQ(text.glyphMeshes[(unsigned char)'x']->faceCount, 0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());

    // Over 20,000 points once the arcs are cut (every point a control point: 2 per point).
    std::vector<FT_Vector> many(12000);
    std::vector<char> offCurve(12000, 0);
    for (int i = 0; i < 12000; i++) {
        const double a = i * 2 * M_PI / 12000;
        many[i] = FT_Vector{(FT_Pos)(6400 * std::cos(a)), (FT_Pos)(6400 * std::sin(a))};
    }
    short end = 11999;
    outline.n_points = 12000;
    outline.points = many.data();
    outline.tags = offCurve.data();
    outline.contours = &end;
    testing::internal::CaptureStderr();
    text.BuildGlyphMeshFromOutline(2.0f, 'x', 0, outline, metrics);
    EXPECT_EQ(text.glyphMeshes[(unsigned char)'x']->faceCount, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("20000"), std::string::npos);
}

// An outline of one closed contour over the points and tags given, which the caller keeps, as
// it keeps the contour's end.
static FT_Outline OneContour(std::vector<FT_Vector>& points, std::vector<char>& tags, short& end)
{
    end = (short)(points.size() - 1);
    FT_Outline outline = {};
    outline.n_points = (short)points.size();
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = &end;
    outline.n_contours = 1;
    return outline;
}

// Arcs are cut at t = 1/s, 2/s, ... below 1, whatever the number s: 2.5 gives two points an arc, a
// number of 1 or less none; a negative number, whose t never reaches 1, meets the point limit.
TEST_F(Text3DGlyphs, ArcStepsNeedNotBeWholeAndFarGlyphsKeepTheStartValue)
{
    // A square whose top side is an arc over the control point (640, 1920).
    std::vector<FT_Vector> arc = {{0, 0}, {0, 1280}, {640, 1920}, {1280, 1280}, {1280, 0}};
    std::vector<char> tags = {1, 1, 0, 1, 1};
    short end = 0;
    const FT_Outline outline = OneContour(arc, tags, end);
    FT_Glyph_Metrics metrics = {};
    metrics.horiAdvance = 8192;
    for (const auto& [steps, points] : {std::pair{2.5f, 6}, {2.0f, 5}, {1.0f, 4}, {0.5f, 4}}) {
        text.BuildGlyphMeshFromOutline(steps, 'x', 0, outline, metrics);
        EXPECT_EQ(ReadLayout(*text.glyphMeshes[(unsigned char)'x'], text.depth).R, points + 1) << steps;
    }
    // The leftmost point is sought from 100,000 outline units: a glyph lying wholly right of that
    // is placed from 100,000, its left edge 1,562.5 pixels right of its bearing.
    for (FT_Vector& p : arc)
        p.x += 200000;
    text.BuildGlyphMeshFromOutline(2.0f, 'x', 0, outline, metrics);
    Vector3 lo, hi;
    BoxOf(*text.glyphMeshes[(unsigned char)'x'], lo, hi);
    EXPECT_NEAR(lo.x, 1562.5f / 128, 1e-4);
    testing::internal::CaptureStderr();
    text.BuildGlyphMeshFromOutline(-2.0f, 'x', 0, outline, metrics);
    EXPECT_EQ(text.glyphMeshes[(unsigned char)'x']->faceCount, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("20000"), std::string::npos);
}

// The rim moves a corner's point along the bisector by half the rim width times 1 / cos(half the
// turn): at the tip of an arrow along +x, whose edges mirror each other, that is finite (sqrt 5
// here); at a spike the factor is held to 4.
TEST(Text3DRim, MiterFactorAtATipIsFiniteAndHeldToFourAtASpike)
{
    CText3D text;
    text.Init();
    for (const auto& [halfHeight, factor] : {std::pair{640, 2.2360680f}, {64, 4.0f}}) {
        std::vector<FT_Vector> points = {{0, 0}, {0, 2 * halfHeight}, {1280, halfHeight}};
        std::vector<char> tags = {1, 1, 1};
        short end = 0;
        const FT_Outline outline = OneContour(points, tags, end);
        FT_Glyph_Metrics metrics = {};
        metrics.horiAdvance = 8192;
        text.BuildGlyphMeshFromOutline(2.0f, 'x', 2, outline, metrics);
        const CObject3D& m = *text.glyphMeshes[(unsigned char)'x'];
        const GlyphLayout g = ReadLayout(m, text.depth);
        ASSERT_EQ(g.contours.size(), 1u) << halfHeight;
        int tip = 2 * g.v;
        for (int i = 2 * g.v; i < 2 * g.v + g.R; i++)
            if (m.vertices[i].position.x > m.vertices[tip].position.x) tip = i;
        const Vector3 a = m.vertices[tip].position, b = m.vertices[tip + g.R].position;
        EXPECT_NEAR(std::hypot(b.x - a.x, b.z - a.z), factor * text.rimWidth / 2, 1e-5) << halfHeight;
    }
    text.Release();
    FT_Done_FreeType(text.library);
}

// Without a face (file missing or not a face) every glyph is empty and strings build empty meshes.
TEST(Text3DNoFace, MissingFaceIsReportedAndGivesEmptyMeshes)
{
    CText3D text;
    text.Init();
    testing::internal::CaptureStderr();
    text.LoadFace();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "**** Cannot access data/gfx/fontes/zov.fnt ****\n");
    // A file that is no face is said apart from one that cannot be reached.
    ASSERT_TRUE(CopyDejaVuSans());
    FILE* junk = fopen("data/gfx/fontes/zov.fnt", "wb");
    ASSERT_NE(junk, nullptr);
    fputs("not a face at all", junk);
    fclose(junk);
    testing::internal::CaptureStderr();
    text.LoadFace();
    remove("data/gfx/fontes/zov.fnt");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "(!) data/gfx/fontes/zov.fnt has format unknown to FreeType\n");
    EXPECT_EQ(text.face, nullptr);
    text.BuildString("AB");
    ASSERT_NE(text.stringMesh, nullptr);
    EXPECT_EQ(text.stringMesh->vertexCount, 0);
    EXPECT_EQ(text.plainObject, nullptr);
    text.Release();
    FT_Done_FreeType(text.library);
}

// A face that is there but cannot be had is said in one line naming it (a FIFO by the opener
// alone, with why), and the 3D texts are left empty.
TEST(Text3DNoFace, AFaceThatCannotBeHadIsSaidOnce)
{
    const struct {
        const char* what;
        void (*place)(const char* path);
        const char* line;
    } rows[] = {
        {"a FIFO", [](const char* path) { ASSERT_EQ(mkfifo(path, 0644), 0); },
         "data/gfx/fontes/zov.fnt: a FIFO, not a regular file; not read\n"},
        {"a folder", [](const char* path) { ASSERT_EQ(mkdir(path, 0755), 0); },
         "**** Cannot access data/gfx/fontes/zov.fnt ****\n"},
        {"not a face",
         [](const char* path) {
             FILE* f = fopen(path, "wb");
             ASSERT_NE(f, nullptr);
             fputs("no outlines here", f);
             fclose(f);
         },
         "(!) data/gfx/fontes/zov.fnt has format unknown to FreeType\n"},
    };
    std::filesystem::create_directories("data/gfx/fontes");
    for (const auto& row : rows) {
        row.place(TEXT3D_FACE_PATH);
        CText3D text;
        text.Init();
        testing::internal::CaptureStderr();
        text.LoadFace();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line) << row.what;
        EXPECT_EQ(text.face, nullptr) << row.what;
        text.Release();
        FT_Done_FreeType(text.library);
        ASSERT_EQ(remove(TEXT3D_FACE_PATH), 0) << row.what;
    }
}

// The two orders of two letters give meshes of one size, each centred on its vertex centroid.
TEST_F(Text3DGlyphs, StringsMergeCentredGlyphs)
{
    text.BuildString("AB");
    const int ab = text.stringMesh->vertexCount;
    Vector3 centre;
    text.stringMesh->GetCentroid(centre);
    EXPECT_VEC3_NEAR(centre, 0, 0, 0, 1e-4);
    EXPECT_TRUE(IsClosed(*text.stringMesh));
    text.BuildString("BA");
    EXPECT_EQ(text.stringMesh->vertexCount, ab);
    text.stringMesh->GetCentroid(centre);
    EXPECT_VEC3_NEAR(centre, 0, 0, 0, 1e-4);
    EXPECT_EQ(ab, text.glyphMeshes[(unsigned char)'A']->vertexCount + text.glyphMeshes[(unsigned char)'B']->vertexCount);

    text.BuildString("");
    EXPECT_EQ(text.stringMesh->vertexCount, 0);
    text.BuildString("   ");
    EXPECT_EQ(text.stringMesh->vertexCount, 0);
    EXPECT_GT(text.advances[(unsigned char)' '], 0.0f);
}
