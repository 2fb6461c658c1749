// The glyph mesh builder of CText3D: outline -> cleaned contours -> letters with holes ->
// triangulated front and back faces -> walls (and rim) around every contour.

#include "screens2d/text3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/polygon.h"
#include "mesh/triangulate.h"

namespace {

struct OutlinePoint {
    double x, y; // pixels, y up
    bool on;
};

// Flattens one contour into pixel points: every straight segment gives its start point and every
// quadratic arc its start point and the curve points at t = 1/s, 2/s, ... below 1. Two control
// points in a row imply the on-curve point between them. False when more than `room` points
// would be written.
bool FlattenContour(const FT_Outline& outline, int first, int last, double steps, std::vector<OutlinePoint>& out,
                    size_t room)
{
    std::vector<OutlinePoint> pts;
    const int n = last - first + 1;
    int start = -1;
    for (int i = first; i <= last; i++)
        if (outline.tags[i] & 1) {
            start = i;
            break;
        }
    if (start < 0) {
        // No point on the curve: start from the implied point between the last and the first.
        const FT_Vector a = outline.points[last], b = outline.points[first];
        pts.push_back({((double)a.x + b.x) / 128.0, ((double)a.y + b.y) / 128.0, true});
        start = first;
    }
    for (int k = 0; k < n; k++) {
        const int i = first + (start - first + k) % n;
        pts.push_back({outline.points[i].x / 64.0, outline.points[i].y / 64.0, (outline.tags[i] & 1) != 0});
    }
    const int m = (int)pts.size();
    auto at = [&](int i) { return i >= m ? pts[0] : pts[i]; };
    auto emit = [&](const OutlinePoint& p) {
        if (out.size() >= room) return false;
        out.push_back(p);
        return true;
    };

    OutlinePoint cur = pts[0];
    if (!emit(cur)) return false;
    int i = 1;
    while (i < m) {
        const OutlinePoint p = at(i);
        if (p.on) {
            if (!emit(p)) return false;
            cur = p;
            i++;
            continue;
        }
        const OutlinePoint next = at(i + 1);
        const bool twoControls = i + 1 < m && !next.on;
        const OutlinePoint end = twoControls ? OutlinePoint{(p.x + next.x) / 2, (p.y + next.y) / 2, true} : next;
        for (int k = 1;; k++) {
            const double t = (double)k / steps;
            if (!(t < 1.0))
                break;
            const double u = 1.0 - t;
            if (!emit({u * u * cur.x + 2 * t * u * p.x + t * t * end.x, u * u * cur.y + 2 * t * u * p.y + t * t * end.y,
                       true}))
                return false;
        }
        const bool closing = !twoControls && i + 1 >= m;
        if (!closing && !emit(end)) return false;
        cur = end;
        i += twoControls ? 1 : 2;
    }
    return true;
}

// Signed area of a loop in the glyph's own plane (x, y up): negative for clockwise turning.
double LoopArea(const std::vector<int>& loop, const Vertex3D* v)
{
    double a = 0;
    for (size_t i = 0; i < loop.size(); i++) {
        const Vector3 p = v[loop[i]].position, q = v[loop[(i + 1) % loop.size()]].position;
        a += (double)p.x * -q.z - (double)q.x * -p.z;
    }
    return a / 2;
}

bool PointInLoop(const std::vector<int>& loop, const Vertex3D* v, double x, double z)
{
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const Vector3 a = v[loop[i]].position, b = v[loop[j]].position;
        if ((a.z > z) != (b.z > z) && x < (double)(b.x - a.x) * (z - a.z) / ((double)b.z - a.z) + a.x) in = !in;
    }
    return in;
}

// Groups the contours into letters: every outline (the turning of the largest contour) starts a
// group and every hole joins the smallest outline holding its first point. All loops end up
// turning clockwise for the outlines and the other way for the holes; a hole that no outline
// holds is turned round and stands alone. Returns, per group, its loops (outline first).
std::vector<std::vector<int>> GroupByTurning(std::vector<std::vector<int>>& loops, const Vertex3D* v)
{
    std::vector<double> area(loops.size());
    size_t largest = 0;
    for (size_t i = 0; i < loops.size(); i++) {
        area[i] = LoopArea(loops[i], v);
        if (std::fabs(area[i]) > std::fabs(area[largest])) largest = i;
    }
    if (!loops.empty() && area[largest] > 0)
        for (size_t i = 0; i < loops.size(); i++) {
            std::reverse(loops[i].begin(), loops[i].end());
            area[i] = -area[i];
        }
    std::vector<int> groupOf(loops.size(), -1);
    std::vector<std::vector<int>> groups;
    for (size_t i = 0; i < loops.size(); i++)
        if (area[i] <= 0) {
            groupOf[i] = (int)groups.size();
            groups.push_back({(int)i});
        }
    for (size_t h = 0; h < loops.size(); h++) {
        if (area[h] <= 0) continue;
        const Vector3 p = v[loops[h][0]].position;
        double best = 1e300;
        int owner = -1;
        for (size_t o = 0; o < loops.size(); o++) {
            if (area[o] > 0 || -area[o] >= best) continue;
            if (PointInLoop(loops[o], v, p.x, p.z)) {
                best = -area[o];
                owner = (int)o;
            }
        }
        if (owner >= 0) {
            groups[groupOf[owner]].push_back((int)h);
        } else {
            std::reverse(loops[h].begin(), loops[h].end());
            groups.push_back({(int)h});
        }
    }
    return groups;
}

// Sideways move of a rim point: along the bisecting normal of its two edges, by half the rim
// width times the miter factor 1 / cos(half the turn). The factor is held to at most 4: at a
// spike (an edge turning almost back on itself) it grows without bound, and the rim point would
// be thrown far out of the letter (20 rim widths at a 5-degree spike, infinity at a full turn).
void RimOffset(const Vector3& prev, const Vector3& p, const Vector3& next, float rimWidth, float& dx, float& dz)
{
    auto unit = [](float x, float z, float& ux, float& uz) {
        const float l = std::sqrt(x * x + z * z);
        ux = l > 0 ? x / l : x;
        uz = l > 0 ? z / l : z;
    };
    float ax, az, bx, bz;
    unit(p.x - prev.x, p.z - prev.z, ax, az);
    unit(next.x - p.x, next.z - p.z, bx, bz);
    float nx = (az + bz) / 2, nz = -(ax + bx) / 2;
    float len = std::sqrt(nx * nx + nz * nz); // cos of half the turn
    if (len < 1e-6f) {
        nx = az;
        nz = -ax;
        len = 1.0f;
    }
    const float cosHalf = std::max(len, 0.25f);
    const float scale = rimWidth / 2 / (len * cosHalf);
    dx = nx * scale;
    dz = nz * scale;
}

} // namespace

void CText3D::BuildGlyphMesh(float steps, unsigned char ch, int flags)
{
    if (face == nullptr || face->glyph == nullptr) {
        // Without a face there is nothing to read: the character gets an empty mesh.
        FT_Outline none = {};
        FT_Glyph_Metrics metrics = {};
        BuildGlyphMeshFromOutline(steps, ch, flags, none, metrics);
        return;
    }
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    FT_Outline none = {};
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Glyph_Metrics metrics = {};
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) metrics = face->glyph->metrics;
        BuildGlyphMeshFromOutline(steps, ch, flags, none, metrics);
        return;
    }
    BuildGlyphMeshFromOutline(steps, ch, flags, face->glyph->outline, face->glyph->metrics);
}

void CText3D::BuildGlyphMeshFromOutline(float stepsIn, unsigned char ch, int flags, const FT_Outline& outline,
                                        const FT_Glyph_Metrics& metrics)
{
    if (glyphMeshes[ch] != nullptr) {
        glyphMeshes[ch]->Free();
        delete glyphMeshes[ch];
    }
    CObject3D* mesh = new CObject3D();
    memset(mesh->name, 0, sizeof(mesh->name));
    snprintf(mesh->name, sizeof(mesh->name), "glyph%d", ch);
    mesh->Allocate(0, 0);
    glyphMeshes[ch] = mesh;

    advances[ch] = metrics.horiAdvance / 8192.0f;
    tops[ch] = (float)std::floor(metrics.horiBearingY / 64.0);
    if (outline.n_contours <= 0 || outline.n_points <= 0 || outline.points == nullptr || outline.tags == nullptr ||
        outline.contours == nullptr)
        return;
    if (outline.n_contours > TEXT3D_MAX_CONTOURS) {
        fprintf(stderr, "CText3D: character %d has %d contours (at most %d): left empty\n", ch, outline.n_contours,
                TEXT3D_MAX_CONTOURS);
        return;
    }
    // Contour ends must rise within the points.
    for (int c = 0, first = 0; c < outline.n_contours; c++) {
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points) {
            fprintf(stderr, "CText3D: character %d has a damaged outline: left empty\n", ch);
            return;
        }
        first = last + 1;
    }
    const double steps = stepsIn;

    // Outline points as pixels; the leftmost lands at the floored bearing x, the highest at the
    // floored bearing y.
    std::vector<std::vector<OutlinePoint>> contours(outline.n_contours);
    size_t total = 0;
    for (int c = 0, first = 0; c < outline.n_contours; c++) {
        const int last = outline.contours[c];
        if (!FlattenContour(outline, first, last, steps, contours[c], TEXT3D_MAX_POINTS - total)) {
            fprintf(stderr, "CText3D: character %d has more than %d outline points: left empty\n", ch,
                    TEXT3D_MAX_POINTS);
            return;
        }
        total += contours[c].size();
        first = last + 1;
    }
    // The extremes are sought in the outline's own units from 100,000 and -100,000.
    double minX = 100000, maxY = -100000;
    for (int i = 0; i < outline.n_points; i++) {
        minX = std::min(minX, (double)outline.points[i].x);
        maxY = std::max(maxY, (double)outline.points[i].y);
    }
    const double offsetX = minX / 64.0 - std::floor(metrics.horiBearingX / 64.0);
    const double offsetY = maxY / 64.0 - std::floor(metrics.horiBearingY / 64.0);

    std::vector<Vertex3D> work(total > 0 ? total : 1);
    memset((void*)work.data(), 0, work.size() * sizeof(Vertex3D));
    std::vector<std::vector<int>> loops;
    int next = 0;
    for (const std::vector<OutlinePoint>& contour : contours) {
        CPolygon polygon;
        for (const OutlinePoint& p : contour) {
            work[next].position = Vector3{(float)((p.x - offsetX) / 128.0), 0.0f, (float)(-(p.y - offsetY) / 128.0)};
            polygon.loop.Append(next++);
        }
        polygon.RemoveDegenerateVertices(work.data());
        std::vector<int> kept;
        for (CIntList::Node* n = polygon.loop.first; n; n = n->next) kept.push_back(n->value);
        // A contour cleaned below three points has no area and no wall direction: dropped.
        if (kept.size() >= 3) loops.push_back(kept);
    }
    if (loops.empty()) return;
    const std::vector<std::vector<int>> groups = GroupByTurning(loops, work.data());

    // Front-face triangles, group by group. The triangulator copies each point once and makes
    // fewer than three triangles a point, so the arrays are sized by the outline, up to the limit.
    const int capacity = (int)std::min<size_t>(TEXT3D_MAX_POINTS, 4 * total + 64);
    std::vector<Vertex3D> outVertices(capacity);
    std::vector<ClipTriangle> triangles(capacity);
    int v = 0, T = 0;
    for (const std::vector<int>& group : groups) {
        CPolygonList list;
        for (const int l : group) {
            CPolygon& p = list.AppendEmpty()->value;
            for (const int i : loops[l]) p.loop.Append(i);
        }
        TriangulatePolygonsWithHoles(0, 1, 0, outVertices.data(), triangles.data(), &v, &T, 0, 0, 0, 0, work.data(),
                                     list, capacity, capacity);
    }
    if (v >= capacity || T >= capacity) {
        fprintf(stderr, "CText3D: character %d needs more than %d triangles: left empty\n", ch, TEXT3D_MAX_POINTS);
        return;
    }

    int P = 0;
    for (const std::vector<int>& loop : loops) P += (int)loop.size();
    const int R = P + (int)loops.size();
    const bool rimmed = (flags & 2) != 0;
    const int ringCount = rimmed ? 4 : 2;
    mesh->Free();
    mesh->Allocate(2 * v + ringCount * R, 2 * T + (rimmed ? 6 : 2) * P);
    memset((void*)mesh->vertices, 0, sizeof(Vertex3D) * mesh->vertexCount);
    memset((void*)mesh->faces, 0, sizeof(Face3D) * mesh->faceCount);

    auto setVertex = [&](int i, float x, float y, float z, int part, float tu, float tv) {
        Vertex3D& vert = mesh->vertices[i];
        vert.position = Vector3{x, y, z};
        vert.uv0[0] = tu;
        vert.uv0[1] = tv;
        vert.SetColor(colours[part][0], colours[part][1], colours[part][2], colours[part][3]);
    };
    // Front and back: texture coordinates spread over the triangulated vertices' box.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int i = 0; i < v; i++) {
        const Vector3 p = outVertices[i].position;
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
    }
    const float spanX = hi[0] > lo[0] ? hi[0] - lo[0] : 1.0f, spanZ = hi[1] > lo[1] ? hi[1] - lo[1] : 1.0f;
    for (int i = 0; i < v; i++) {
        const Vector3 p = outVertices[i].position;
        const float tu = (p.x - lo[0]) / spanX, tv = (p.z - lo[1]) / spanZ;
        setVertex(i, p.x, depth, p.z, TEXT3D_PART_FRONT, tu, tv);
        setVertex(v + i, p.x, -depth, p.z, TEXT3D_PART_BACK, tu, tv);
    }
    // Rings: every contour's points 0..n (n repeats 0), back to front.
    const float k = rimHeightFactor;
    for (int ring = 0; ring < ringCount; ring++) {
        int at = 2 * v + ring * R;
        for (const std::vector<int>& loop : loops) {
            const int n = (int)loop.size();
            for (int i = 0; i <= n; i++, at++) {
                const Vector3 p = work[loop[i % n]].position;
                const float tu = i * wallTextureRepeat / n;
                if (ring == 0) {
                    setVertex(at, p.x, -depth, p.z, TEXT3D_PART_BACK_EDGE, tu, 0.0f);
                } else if (ring == ringCount - 1) {
                    setVertex(at, p.x, depth, p.z, TEXT3D_PART_RIM, tu, rimmed ? 0.0f : 1.0f);
                } else {
                    float dx, dz;
                    RimOffset(work[loop[(i + n - 1) % n]].position, p, work[loop[(i + 1) % n]].position, rimWidth,
                              dx, dz);
                    const float height = ring == 1 ? k * depth : (2 - k) * depth;
                    setVertex(at, p.x + dx, height, p.z + dz, TEXT3D_PART_WALL, tu, 1.0f);
                }
            }
        }
    }

    // Faces: front, back (reversed), then the bands between consecutive rings.
    int f = 0;
    auto setFace = [&](int a, int b, int c, int part) {
        Face3D& face3 = mesh->faces[f++];
        face3.SetIndices(a, b, c);
        const bool textured = textures[part] >= 0;
        face3.tag = textured ? 1 : 0;
        face3.material = (int16_t)(textured ? textures[part] : defaultMaterials[part]);
        face3.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (int corner = 0; corner < 3; corner++) {
            face3.cornerUV[2 * corner] = mesh->vertices[face3.index[corner]].uv0[0];
            face3.cornerUV[2 * corner + 1] = mesh->vertices[face3.index[corner]].uv0[1];
            face3.neighbour[corner] = -1;
        }
    };
    for (int t = 0; t < T; t++)
        setFace(triangles[t].index[0], triangles[t].index[1], triangles[t].index[2], TEXT3D_PART_FRONT);
    for (int t = 0; t < T; t++)
        setFace(triangles[t].index[0] + v, triangles[t].index[2] + v, triangles[t].index[1] + v, TEXT3D_PART_BACK);
    for (int band = 0; band + 1 < ringCount; band++) {
        const int lower = 2 * v + band * R, upper = lower + R;
        const int part = band == 0 ? TEXT3D_PART_WALL : TEXT3D_PART_RIM;
        int start = 0;
        for (const std::vector<int>& loop : loops) {
            const int n = (int)loop.size();
            for (int i = 0; i < n; i++) {
                const int x0 = lower + start + i, x1 = x0 + 1, y0 = upper + start + i, y1 = y0 + 1;
                setFace(y1, y0, x0, part);
                setFace(y1, x0, x1, part);
            }
            start += n + 1;
        }
    }

    mesh->LinkFaceVertices();
    mesh->ComputeSmoothNormals();
    for (int i = 0; i < mesh->faceCount; i++) mesh->faces[i].drawFlags = 0;
}
