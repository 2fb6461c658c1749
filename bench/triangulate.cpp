// Triangulation of glyph outlines: ours (ear clipping with hole bridging) against the GLU
// tessellator, on every outline glyph of a DejaVu font flattened with four steps per curve.
// Both sides get the same cleaned contours; ours takes each outline with its holes, as the text
// builder passes them, GLU the whole glyph (it sorts holes out itself).

#include "mesh/object3d.h"
#include "mesh/polygon.h"
#include "mesh/triangulate.h"
#include "tests/mesh/glyph_outlines.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Glyphs loads, cleans and groups the outlines once, and both benchmarks work from that one list.
// TriangulateAll passes each group of an outline and its holes to the ear clipper, while the GLU
// side submits a glyph's contours together and gathers the result through callbacks into a
// GluSink. Contours hold vertex numbers that index vertices and coords alike, so the two arrays
// must keep the same order. Both sides report glyph and triangle counts for one pass.
struct Glyph {
    std::vector<Vertex3D> vertices;
    std::vector<std::vector<double>> coords; // x, y, z per vertex, for GLU
    std::vector<std::vector<int>> contours;
    std::vector<std::vector<int>> groups; // contour numbers: an outline, then its holes
};

// Shoelace sum, signed by direction: the unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and
// gives 1, and the reverse order gives -1. Glyphs takes negative loops as outlines and the rest as
// holes.
double Area(const std::vector<Vertex3D>& v, const std::vector<int>& loop)
{
    double a = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const Vector3 p = v[loop[i]].position;
        const Vector3 q = v[loop[(i + 1) % loop.size()]].position;
        a += (double)p.x * q.y - (double)q.x * p.y;
    }
    return a / 2;
}

// Even-odd test: each edge crossed by a ray from p towards +x flips the answer. Comparing the two
// ends with the same strict test counts a shared corner at p's height consistently and skips
// horizontal edges, so the division never meets a zero height.
bool Inside(const std::vector<Vertex3D>& v, const std::vector<int>& loop, Vector3 p)
{
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const Vector3 a = v[loop[i]].position;
        const Vector3 b = v[loop[j]].position;
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

const std::vector<Glyph>& Glyphs()
{
    // Built on the first call, which both benchmarks make before their timed loops, so loading and
    // cleaning are not measured.
    static std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> out;
        for (const GlyphOutline& g : LoadGlyphOutlines(GLYPH_FONT_PATH, 4)) {
            Glyph glyph;
            std::vector<std::vector<int>> raw;
            for (const std::vector<double>& c : g.contours) {
                std::vector<int> loop;
                for (size_t i = 0; i + 1 < c.size(); i += 2) {
                    Vertex3D v;
                    v.position = Vector3{(float)c[i], (float)c[i + 1], 0.0f};
                    // The number is taken before the push, so it is the index the new vertex is
                    // about to get.
                    loop.push_back((int)glyph.vertices.size());
                    glyph.vertices.push_back(v);
                }
                raw.push_back(loop);
            }
            for (const std::vector<int>& loop : raw) {
                CPolygon p;
                for (const int i : loop) p.loop.Append(i);
                p.RemoveDegenerateVertices(glyph.vertices.data());
                std::vector<int> kept;
                for (CIntList::Node* n = p.loop.first; n; n = n->next) kept.push_back(n->value);
                // Fewer than three corners enclose nothing. Dropping the loop here keeps it from
                // both sides.
                if (kept.size() >= 3) glyph.contours.push_back(kept);
            }
            for (const Vertex3D& v : glyph.vertices)
                glyph.coords.push_back({v.position.x, v.position.y, v.position.z});
            // Each hole joins the smallest outline around its first vertex.
            const size_t n = glyph.contours.size();
            // An outline owns itself. A hole with no outline around it keeps -1 and joins no
            // group.
            std::vector<int> owner(n, -1);
            for (size_t h = 0; h < n; ++h) {
                if (Area(glyph.vertices, glyph.contours[h]) < 0) {
                    owner[h] = (int)h;
                    continue;
                }
                double best = 1e30;
                for (size_t o = 0; o < n; ++o) {
                    // Negating makes outlines positive, so a <= 0 skips holes. If outlines of area
                    // 100 and 20 both surround the hole, 20 wins in either order, which gives a
                    // hole in a nested shape to the inner outline.
                    const double a = -Area(glyph.vertices, glyph.contours[o]);
                    if (a <= 0 || a >= best) continue;
                    if (Inside(glyph.vertices, glyph.contours[o], glyph.vertices[glyph.contours[h][0]].position)) {
                        best = a;
                        owner[h] = (int)o;
                    }
                }
            }
            for (size_t o = 0; o < n; ++o) {
                if (owner[o] != (int)o) continue;
                std::vector<int> group{(int)o};
                for (size_t h = 0; h < n; ++h)
                    if (h != o && owner[h] == (int)o) group.push_back((int)h);
                glyph.groups.push_back(group);
            }
            if (!glyph.groups.empty()) out.push_back(std::move(glyph));
        }
        return out;
    }();
    return glyphs;
}

// One pass of ours over every glyph; the triangle count, and with a hash it also folds every
// triangle's corner positions, in output order, into it (so any change to the output shows).
long TriangulateAll(const std::vector<Glyph>& glyphs, std::vector<Vertex3D>& outVertices,
                    std::vector<ClipTriangle>& outTriangles, uint64_t* hash)
{
    long triangles = 0;
    for (const Glyph& g : glyphs) {
        // The counts start again for each glyph, not each group: they run on through the glyph's
        // groups, and the next glyph reuses the buffers.
        int vertexCount = 0;
        int triangleCount = 0;
        Vertex3D* vertices = const_cast<Vertex3D*>(g.vertices.data());
        for (const std::vector<int>& group : g.groups) {
            CPolygonList list;
            for (const int c : group) {
                CPolygon& p = list.AppendEmpty()->value;
                for (const int i : g.contours[c]) p.loop.Append(i);
            }
            // The closing 20000s equal the sizes BM_Triangulate_Ours gives the output vectors;
            // keep them in step.
            TriangulatePolygonsWithHoles(0, 0, 1, outVertices.data(), outTriangles.data(), &vertexCount,
                                         &triangleCount, 0, 0, 0, 0, vertices, list, 20000, 20000);
        }
        triangles += triangleCount;
        if (!hash) continue;
        for (int t = 0; t < triangleCount; ++t)
            for (const int corner : outTriangles[t].index) {
                // Hashing positions instead of vertex numbers means a mere renumbering leaves the
                // hash alone, while a moved corner or a changed triangle order alters it.
                const Vector3 p = outVertices[corner].position;
                for (const float f : {p.x, p.y, p.z}) {
                    uint32_t u;
                    memcpy(&u, &f, 4);
                    *hash = (*hash ^ u) * 1099511628211ull;
                }
            }
    }
    return triangles;
}

void BM_Triangulate_Ours(benchmark::State& state)
{
    const std::vector<Glyph>& glyphs = Glyphs();
    std::vector<Vertex3D> outVertices(20000);
    std::vector<ClipTriangle> outTriangles(20000);
    uint64_t hash = 14695981039346656037ull;
    // This untimed pass makes the hash; the timed passes give nullptr and skip that work.
    long triangles = TriangulateAll(glyphs, outVertices, outTriangles, &hash);
    for (auto _ : state) {
        triangles = TriangulateAll(glyphs, outVertices, outTriangles, nullptr);
        benchmark::DoNotOptimize(outTriangles.data());
    }
    state.counters["glyphs"] = (double)glyphs.size();
    state.counters["triangles"] = (double)triangles;
    char label[32];
    snprintf(label, sizeof label, "hash %016llx", (unsigned long long)hash);
    state.SetLabel(label);
}
BENCHMARK(BM_Triangulate_Ours)->Unit(benchmark::kMillisecond);

// What the GLU callbacks collect: triangle corners as vertex numbers, and the vertices the
// tessellator makes where contours cross.
struct GluSink {
    // Holds the corners of the current primitive only; GluEnd counts and empties it.
    std::vector<int> corners;
    std::deque<std::vector<double>> made;
    long triangles = 0;
};

void GluBegin(GLenum, void*) {}
// Does nothing, but must stay registered: with an edge-flag callback GLU emits separate triangles
// only, no fans or strips, and GluEnd's division by three depends on that.
void GluEdgeFlag(GLboolean, void*) {}
// The pointer is a vertex number in disguise and must not be dereferenced.
void GluVertex(void* vertex, void* sink)
{
    static_cast<GluSink*>(sink)->corners.push_back((int)(intptr_t)vertex);
}
void GluEnd(void* sink)
{
    GluSink& s = *static_cast<GluSink*>(sink);
    s.triangles += (long)s.corners.size() / 3;
    s.corners.clear();
}
void GluCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* sink)
{
    GluSink& s = *static_cast<GluSink*>(sink);
    // Made vertices are numbered -1, -2 and so on, so they cannot clash with the glyph's own
    // numbers, which start at 0.
    s.made.push_back({coords[0], coords[1], coords[2]});
    *out = (void*)(intptr_t)(-(long)s.made.size());
}

void BM_Triangulate_GluTess(benchmark::State& state)
{
    const std::vector<Glyph>& glyphs = Glyphs();
    GLUtesselator* tess = gluNewTess();
    // Holes wind against their outline, so the windings cancel to zero and stay empty, while
    // overlapping outlines remain filled.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, (_GLUfuncptr)GluBegin);
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)GluEdgeFlag);
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, (_GLUfuncptr)GluVertex);
    gluTessCallback(tess, GLU_TESS_END_DATA, (_GLUfuncptr)GluEnd);
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, (_GLUfuncptr)GluCombine);
    GluSink sink;
    for (auto _ : state) {
        // Reset on every pass, so the counter reports one pass and not the sum of all iterations.
        sink.triangles = 0;
        for (const Glyph& g : glyphs) {
            sink.made.clear();
            // The sink given here reaches every _DATA callback as its last argument.
            gluTessBeginPolygon(tess, &sink);
            for (const std::vector<int>& contour : g.contours) {
                gluTessBeginContour(tess);
                for (const int i : contour)
                    gluTessVertex(tess, const_cast<double*>(g.coords[i].data()), (void*)(intptr_t)i);
                gluTessEndContour(tess);
            }
            // The tessellation happens in this call, and the callbacks fire from it.
            gluTessEndPolygon(tess);
        }
    }
    gluDeleteTess(tess);
    state.counters["glyphs"] = (double)glyphs.size();
    state.counters["triangles"] = (double)sink.triangles;
}
BENCHMARK(BM_Triangulate_GluTess)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
