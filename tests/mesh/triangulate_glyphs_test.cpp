// Triangulation of every glyph outline of a DejaVu font: the triangles must tile each glyph
// exactly. The glyphs are grouped as a text builder groups them (each outline with the holes
// inside it) and every group goes through TriangulatePolygonsWithHoles.

#include "mesh/object3d.h"
#include "mesh/polygon.h"
#include "mesh/triangulate.h"
#include "tests/mesh/glyph_outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

double ShoelaceArea(const std::vector<Vector3>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector3 u = p[i];
        const Vector3 v = p[(i + 1) % p.size()];
        a += (double)u.x * v.y - (double)v.x * u.y;
    }
    return a / 2;
}

bool PointInLoop(const std::vector<Vector3>& loop, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const double xi = loop[i].x, yi = loop[i].y, xj = loop[j].x, yj = loop[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// What went wrong with one glyph, or "" when its triangles tile it.
std::string CheckGlyph(const GlyphOutline& glyph)
{
    // Outline vertices; uv0[0] carries the input index through the triangulator's copies.
    std::vector<Vertex3D> vertices;
    std::vector<std::vector<int>> loops;
    for (const std::vector<double>& c : glyph.contours) {
        std::vector<int> loop;
        for (size_t i = 0; i + 1 < c.size(); i += 2) {
            Vertex3D v;
            v.position = Vector3{(float)c[i], (float)c[i + 1], 0.0f};
            v.uv0[0] = (float)vertices.size();
            loop.push_back((int)vertices.size());
            vertices.push_back(v);
        }
        loops.push_back(loop);
    }
    // Clean each contour as the text builder does, then keep what the triangulator will see.
    std::vector<std::vector<int>> cleaned;
    for (const std::vector<int>& loop : loops) {
        CPolygon p;
        for (const int i : loop) p.loop.Append(i);
        p.RemoveDegenerateVertices(vertices.data());
        std::vector<int> kept;
        for (CIntList::Node* n = p.loop.first; n; n = n->next) kept.push_back(n->value);
        if (kept.size() >= 3) cleaned.push_back(kept);
    }
    std::vector<std::vector<Vector3>> shapes;
    std::vector<double> areas;
    for (const std::vector<int>& loop : cleaned) {
        std::vector<Vector3> s;
        for (const int i : loop) s.push_back(vertices[i].position);
        areas.push_back(ShoelaceArea(s));
        shapes.push_back(s);
    }
    // Outlines turn clockwise (negative area); each hole joins the smallest outline around it.
    std::vector<int> group(cleaned.size(), -1);
    for (size_t h = 0; h < cleaned.size(); ++h) {
        if (areas[h] < 0) {
            group[h] = (int)h;
            continue;
        }
        double best = 1e30;
        for (size_t o = 0; o < cleaned.size(); ++o) {
            if (areas[o] >= 0 || -areas[o] >= best) continue;
            if (PointInLoop(shapes[o], shapes[h][0].x, shapes[h][0].y)) {
                best = -areas[o];
                group[h] = (int)o;
            }
        }
        if (group[h] < 0) return "hole outside every outline";
    }

    const int capacity = 4 * (int)vertices.size() + 16;
    std::vector<Vertex3D> outVertices(capacity);
    std::vector<ClipTriangle> triangles(capacity);
    int vertexCount = 0;
    int triangleCount = 0;
    double expected = 0;
    std::map<std::pair<int, int>, int> chain;
    auto addEdge = [&chain](int a, int b, int sign) {
        if (a == b) return;
        if (a < b) chain[{a, b}] += sign;
        else chain[{b, a}] -= sign;
    };
    for (size_t g = 0; g < cleaned.size(); ++g) {
        CPolygonList list;
        for (size_t p = 0; p < cleaned.size(); ++p) {
            if (group[p] != (int)g) continue;
            CPolygon& poly = list.AppendEmpty()->value;
            for (const int i : cleaned[p]) poly.loop.Append(i);
            expected += areas[p];
            for (size_t i = 0; i < cleaned[p].size(); ++i)
                addEdge(cleaned[p][i], cleaned[p][(i + 1) % cleaned[p].size()], -1);
        }
        if (list.count == 0) continue;
        if (!TriangulatePolygonsWithHoles(0, 0, 1, outVertices.data(), triangles.data(), &vertexCount,
                                          &triangleCount, 0, 0, 0, 0, vertices.data(), list, capacity, capacity))
            return "triangulator reported failure";
        if (list.count != 0) return "polygon list not consumed";
    }
    double sum = 0;
    double scale = std::fabs(expected);
    for (int t = 0; t < triangleCount; ++t) {
        int in[3];
        std::vector<Vector3> corners;
        for (int k = 0; k < 3; ++k) {
            in[k] = (int)outVertices[triangles[t].index[k]].uv0[0];
            corners.push_back(outVertices[triangles[t].index[k]].position);
        }
        // A triangle may turn the wrong way only as a sliver within the triangulator's side
        // tolerance (1e-5) of its longest side: three nearly collinear outline points.
        const double a = ShoelaceArea(corners);
        double longest = 0;
        for (int k = 0; k < 3; ++k) {
            const Vector3 d = corners[(k + 1) % 3] - corners[k];
            longest = std::max(longest, std::sqrt((double)d.x * d.x + (double)d.y * d.y));
        }
        if (a > 0 && 2 * a / longest > 1e-5) return "triangle " + std::to_string(t) + " turns the wrong way";
        sum += a;
        for (int k = 0; k < 3; ++k) addEdge(in[k], in[(k + 1) % 3], 1);
    }
    for (const auto& [edge, count] : chain)
        if (count != 0)
            return "boundary differs at edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second);
    if (std::fabs(sum - expected) > 1e-6 * scale) return "area " + std::to_string(sum) + " vs " + std::to_string(expected);
    return "";
}


} // namespace

// Each triangle set is checked as a chain: every triangle turns the outline's way (up to
// slivers), and the triangles' edges, with opposite directions cancelling, are exactly the
// contours' edges. Together these make the triangles cover each point inside a contour once and
// nothing outside; the area sum is checked as well.
TEST(TriangulateGlyphs, EveryOutlineWithItsHolesIsTiledExactly)
{
    const std::vector<GlyphOutline> glyphs = LoadGlyphOutlines(GLYPH_FONT_PATH, 4);
    ASSERT_GT(glyphs.size(), 1000u) << "font " << GLYPH_FONT_PATH << " missing or empty";
    int failures = 0;
    for (const GlyphOutline& g : glyphs) {
        const std::string what = CheckGlyph(g);
        if (!what.empty() && ++failures <= 20) ADD_FAILURE() << "glyph " << g.glyphIndex << ": " << what;
    }
    EXPECT_EQ(failures, 0) << "of " << glyphs.size() << " glyphs";
}
