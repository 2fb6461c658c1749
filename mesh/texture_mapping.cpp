/*
 * Projects texture coordinates onto a mesh from its positions and normals, and recentres it by
 * weighted vertices. The mappings share one path: faces are selected through their tags, uv0 is
 * written, and CleanUp clears tags and marks, so a tag2 selection serves one call only. Since uv0
 * belongs to the vertex, a loop over faces leaves a shared vertex with what the last face wrote.
 * AccumulateEdgeLengths must run before CentreOnWeightedCentroid, which reads the weights it
 * leaves in work.
 */
#include "mesh/object3d.h"
#include "mesh/planar_frames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;
constexpr float THREE_HALF_PI = 4.712389f;

// Longitude about the y axis, 0 to 1, from +z towards +x.
float Longitude(Vector3 p)
{
    float a;
    if (p.z > 0.0f) {
        a = (float)std::atan((double)(p.x / p.z));
        // x = -1, z = 1 gives -0.785 + 6.283 = 5.498, which is 0.875 of a turn; without the added
        // turn it would be negative.
        if (a < 0.0f) a += TWO_PI;
    } else if (p.z < 0.0f) {
        a = PI - (float)std::atan((double)(-(p.x / p.z)));
    } else {
        // Points on the y axis itself, where x is 0 too, get 0.75.
        a = p.x > 0.0f ? HALF_PI : THREE_HALF_PI;
    }
    return a / TWO_PI;
}

// A range of no extent maps everything to 0.
float Ratio(float value, float range) { return range != 0.0f ? value / range : 0.0f; }

// Every face's tag := 1, or its tag2 when some face carries a second tag.
void SelectFaces(CObject3D& o)
{
    // Second tags 0, 3, 0 give tags 0, 3, 0, so only the middle face is mapped; if all are 0,
    // every tag is 1 and every face is mapped.
    bool anySecond = false;
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].tag = 1;
        anySecond |= o.faces[f].tag2 != 0;
    }
    if (anySecond)
        for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = o.faces[f].tag2;
}

void CleanUp(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].tag = 0;
        o.faces[f].tag2 = 0;
    }
    for (int v = 0; v < o.vertexCount; v++) {
        o.vertices[v].mark = 0;
        o.vertices[v].select = 0;
    }
}

// When a face crosses the seam (a u above 0.85), its u values below 0.15 move up by 1.
void FixSeam(float u[3])
{
    // 0.95, 0.05, 0.5 become 0.95, 1.05, 0.5. Otherwise the face would run backwards over most of
    // the texture; the result relies on a texture that repeats past 1.
    if (u[0] > 0.85f || u[1] > 0.85f || u[2] > 0.85f)
        for (int k = 0; k < 3; k++)
            if (u[k] < 0.15f) u[k] += 1.0f;
}

void PositionBox(const CObject3D& o, Vector3& lo, Vector3& hi, bool markedOnly)
{
    // The start is inverted, so the first vertex taken sets both corners, given coordinates within
    // 100000 of the origin. With none taken, lo stays above hi.
    lo = Vector3{100000.0f, 100000.0f, 100000.0f};
    hi = Vector3{-100000.0f, -100000.0f, -100000.0f};
    for (int v = 0; v < o.vertexCount; v++) {
        if (markedOnly && o.vertices[v].mark != 1) continue;
        const Vector3 p = o.vertices[v].position;
        lo = Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

} // namespace

void CObject3D::MapSpherical()
{
    SelectFaces(*this);
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].tag == 0) continue;
        float u[3], v[3];
        for (int k = 0; k < 3; k++) {
            const Vector3 p = vertices[faces[f].index[k]].position;
            u[k] = Longitude(p);
            const double len = (double)p.Length();
            // Rounding can put y / len just past 1, where asin gives NaN. A vertex at the origin
            // has no direction and takes latitude 0, so v is 0.5.
            const double latitude = len > 0.0 ? std::asin(std::clamp((double)p.y / len, -1.0, 1.0)) : 0.0;
            v[k] = ((float)latitude + HALF_PI) / PI;
        }
        // The seam is judged on all three u values together, so none can be written before this
        // point.
        FixSeam(u);
        for (int k = 0; k < 3; k++) {
            vertices[faces[f].index[k]].uv0[0] = u[k];
            vertices[faces[f].index[k]].uv0[1] = v[k];
        }
    }
    CleanUp(*this);
}

void CObject3D::MapCylindrical()
{
    SelectFaces(*this);
    // The height range covers every vertex, of selected faces or not. With a range from -1 to 3, y
    // = 1 gives v = 0.5.
    float minY = 100000.0f, maxY = -100000.0f;
    for (int v = 0; v < vertexCount; v++) {
        minY = std::min(minY, vertices[v].position.y);
        maxY = std::max(maxY, vertices[v].position.y);
    }
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].tag == 0) continue;
        float u[3], v[3];
        for (int k = 0; k < 3; k++) {
            const Vector3 p = vertices[faces[f].index[k]].position;
            u[k] = Longitude(p);
            v[k] = Ratio(p.y - minY, maxY - minY);
        }
        FixSeam(u);
        for (int k = 0; k < 3; k++) {
            vertices[faces[f].index[k]].uv0[0] = u[k];
            vertices[faces[f].index[k]].uv0[1] = v[k];
        }
    }
    CleanUp(*this);
}

void CObject3D::MapBoxByNormal()
{
    SelectFaces(*this);
    // Marks left from before would pull other vertices into the box and the mapping.
    for (int v = 0; v < vertexCount; v++) vertices[v].mark = 0;
    for (int f = 0; f < faceCount; f++)
        if (faces[f].tag != 0)
            for (int k = 0; k < 3; k++) vertices[faces[f].index[k]].mark = 1;
    Vector3 lo, hi;
    PositionBox(*this, lo, hi, true);
    const Vector3 e = hi - lo;
    for (int i = 0; i < vertexCount; i++) {
        Vertex3D& v = vertices[i];
        if (v.mark != 1) continue;
        const Vector3 p = v.position, n = v.normal;
        const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
        // Projects along the largest normal component: normal (0.9, 0.1, 0.4) takes u from z and v
        // from y. A tie for the largest matches no branch and leaves uv0 as it was.
        if (nx > ny && nx > nz) {
            v.uv0[0] = Ratio(p.z - lo.z, e.z);
            v.uv0[1] = Ratio(p.y - lo.y, e.y);
        } else if (ny > nx && ny > nz) {
            v.uv0[0] = Ratio(p.z - lo.z, e.z);
            v.uv0[1] = Ratio(p.x - lo.x, e.x);
        } else if (nz > ny && nz > nx) {
            v.uv0[0] = Ratio(p.x - lo.x, e.x);
            v.uv0[1] = Ratio(p.y - lo.y, e.y);
        }
    }
    CleanUp(*this);
}

void CObject3D::MapFrontBackPlanar()
{
    SelectFaces(*this);
    Vector3 lo, hi;
    PositionBox(*this, lo, hi, false);
    const Vector3 e = hi - lo;
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].tag == 0) continue;
        const Vector3 n = faces[f].normal;
        for (int k = 0; k < 3; k++) {
            Vertex3D& v = vertices[faces[f].index[k]];
            const Vector3 p = v.position;
            float u, w;
            // Looks along the axis of least extent and gives each side one half of the texture.
            // With x thinnest and a ratio of 0.4, a face towards +x gets u = 0.2; one with n.x
            // below 0.1, edge-on faces included, gets (0.4 + 1) * 0.5 = 0.7.
            if (e.y > e.x && e.z > e.x) {
                u = Ratio(p.z - lo.z, e.z) + (n.x < 0.1f ? 1.0f : 0.0f);
                w = Ratio(p.y - lo.y, e.y);
            } else if (e.x > e.y && e.z > e.y) {
                u = Ratio(p.z - lo.z, e.z) + (n.y < 0.1f ? 1.0f : 0.0f);
                w = Ratio(p.x - lo.x, e.x);
            } else if (e.y > e.z && e.x > e.z) {
                u = Ratio(p.x - lo.x, e.x) + (n.z < 0.1f ? 1.0f : 0.0f);
                w = Ratio(p.y - lo.y, e.y);
            } else {
                // No single thinnest axis, as in a cube: uv0 stays as it was.
                continue;
            }
            v.uv0[0] = u * 0.5f;
            v.uv0[1] = w;
        }
    }
    CleanUp(*this);
}

void CObject3D::MapPlanarRegions()
{
    for (int f = 0; f < faceCount; f++) faces[f].tag = 0;
    // The links must be current, as the writing loop below reaches vertices through
    // faces[f].vertex and not through index.
    LinkFaceVertices();
    ComputeNormals(-1);
    bool anySecond = false;
    for (int f = 0; f < faceCount; f++) anySecond |= faces[f].tag2 != 0;
    if (anySecond)
        for (int f = 0; f < faceCount; f++)
            if (faces[f].tag2 == 0) faces[f].tag = -666;
    const std::vector<std::vector<int>> regions = TagPlanarRegions(*this);
    for (int v = 0; v < vertexCount; v++) vertices[v].mark = 0;
    for (const std::vector<int>& region : regions) {
        FittedRegion fit;
        if (!FitRegion(*this, region, false, fit)) continue;
        for (const int f : region)
            for (int k = 0; k < 3; k++) {
                Vertex3D& v = *faces[f].vertex[k];
                RegionCoordinates(fit, v.position, v.uv0[0], v.uv0[1]);
            }
    }
    CleanUp(*this);
}

void CObject3D::ScaleUV0(float su, float sv)
{
    for (int v = 0; v < vertexCount; v++) {
        vertices[v].uv0[0] *= su;
        vertices[v].uv0[1] *= sv;
    }
}

// Each face adds to a corner the lengths of its two edges there, so an edge shared by two faces
// counts twice. Lengths l01 = 3, l20 = 4 and l12 = 5 give the corners 7, 8 and 9. The vertex links
// must be set beforehand.
void CObject3D::AccumulateEdgeLengths()
{
    for (int v = 0; v < vertexCount; v++) vertices[v].work = 0.0f;
    for (int f = 0; f < faceCount; f++) {
        Vertex3D* c[3] = {faces[f].vertex[0], faces[f].vertex[1], faces[f].vertex[2]};
        const float l01 = (c[1]->position - c[0]->position).Length();
        const float l20 = (c[0]->position - c[2]->position).Length();
        const float l12 = (c[2]->position - c[1]->position).Length();
        c[0]->work += l01 + l20;
        c[1]->work += l12 + l01;
        c[2]->work += l12 + l20;
    }
    ComputeNormals(-1);
}

// Weighting by edge length keeps finely divided areas, with many vertices on short edges, from
// dominating the centre. Weight 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3, so the two move to -3
// and 1.
void CObject3D::CentreOnWeightedCentroid()
{
    float W = 0.0f;
    Vector3 sum{0, 0, 0};
    for (int v = 0; v < vertexCount; v++) {
        W += vertices[v].work;
        sum += vertices[v].position * vertices[v].work;
    }
    // With no weight there is no centroid to move to.
    if (W == 0.0f) return;
    const Vector3 c = sum * (1.0f / W);
    for (int v = 0; v < vertexCount; v++) vertices[v].position = vertices[v].position - c;
}
