/*
 * Fills a CObject3D with generated meshes: a grid, a cone, prisms, tubes, an arrow, a torus and
 * spheres seen from within. A builder sizes the vertex and face arrays from the segment count n,
 * writes the vertices by position in rings or rows, and then writes faces whose indices are worked
 * out from the same layout. The count given to Allocate, the vertex offsets and the face offsets
 * therefore depend on one another and have to be changed together. Normals and links come last,
 * once positions and indices are in place. The two tube builders named Build... stop before that
 * finishing step and leave it to their caller.
 */
#include "mesh/object3d.h"

#include "mesh/primitive_helpers.h"

#include <initializer_list>

// The sheet lies in the plane y = 0, centred on the origin, with i stepping along z and k along x.
// The coordinates divide by n, so it must be at least 1. With n = 2 and sx = 4 the columns stand
// at x = -2, 0 and 2, and the middle vertex is number 4.
void CObject3D::MakeGrid(float sx, float sz, int n)
{
    SetPrimitiveName(*this);
    Allocate((n + 1) * (n + 1), 2 * n * n);
    for (int i = 0; i <= n; i++)
        for (int k = 0; k <= n; k++) {
            Vertex3D& v = vertices[i * (n + 1) + k];
            SetVertex(v, (float)k * sx / (float)n - sx / 2.0f, 0.0f, (float)i * sz / (float)n - sz / 2.0f);
            SetUV(v, (float)k / (float)n, (float)i / (float)n);
        }
    auto at = [n](int i, int k) { return i * (n + 1) + k; };
    // Cell (i, k) owns two consecutive faces from 2 * (i * n + k) on; with n = 3, cell (1, 2)
    // writes faces 10 and 11. The corners go round the cell in order, so both triangles turn the
    // same way.
    for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++)
            SetQuadFaces(2 * (i * n + k), at(i, k), at(i, k + 1), at(i + 1, k + 1), at(i + 1, k));
    FinishPrimitive(*this);
}

// Apex at -h/2, base at +h/2; the side ring shades smoothly, the base has its own ring.
void CObject3D::MakeCone(float h, float r, int n)
{
    SetPrimitiveName(*this);
    // Vertex 0 is the apex and 1 the base centre; the side ring starts at 2 and the base ring at n
    // + 2. The n side faces come first, then the n base faces.
    Allocate(2 * n + 2, 2 * n);
    SetVertex(vertices[0], 0, -h / 2.0f, 0);
    SetVertex(vertices[1], 0, h / 2.0f, 0);
    for (int i = 0; i < n; i++) {
        const float t = SegmentAngle(i, n);
        const float c = Cosf(t), s = Sinf(t);
        SetVertex(vertices[2 + i], r * c, h / 2.0f, r * s);
        SetVertex(vertices[n + 2 + i], r * c, h / 2.0f, r * s);
    }
    // The side and the base run along the rim in opposite directions, which keeps their winding
    // consistent over the closed surface. The remainder joins the last segment to the first
    // vertex, as these rings have no seam vertex.
    for (int i = 0; i < n; i++) {
        SetTriangleFace(i, 0, 2 + (i + 1) % n, 2 + i);
        SetTriangleFace(n + i, 1, n + 2 + i, n + 2 + (i + 1) % n);
    }
    FinishPrimitive(*this);
}

namespace {

// The flat sides of the inward prisms, from vertex first on: side i owns four vertices and
// carries the whole texture; then the top and bottom rings with disc texture coordinates.
void WritePrismSides(CObject3D& o, float h, float r, int n, int first)
{
    // Neighbouring sides repeat the two corners they share instead of indexing the same vertices,
    // so that each side can keep its own normal and its own texture corners. Side i fills faces 2i
    // and 2i + 1, which leaves the caller's caps to start at face 2n.
    for (int i = 0; i < n; i++) {
        const float t0 = SegmentAngle(i, n), t1 = SegmentAngle(i + 1, n);
        const float c0 = Cosf(t0), s0 = Sinf(t0), c1 = Cosf(t1), s1 = Sinf(t1);
        const int b = first + 4 * i;
        SetVertex(o.vertices[b], r * c0, h / 2.0f, r * s0);
        SetVertex(o.vertices[b + 1], r * c1, h / 2.0f, r * s1);
        SetVertex(o.vertices[b + 2], r * c1, -h / 2.0f, r * s1);
        SetVertex(o.vertices[b + 3], r * c0, -h / 2.0f, r * s0);
        o.SetQuadFacesVertexUV(2 * i, b, b + 1, b + 2, b + 3);
    }
    for (int i = 0; i < n; i++) {
        const float t = SegmentAngle(i, n);
        const float c = Cosf(t), s = Sinf(t);
        // The rings follow the 4n side vertices: top from first + 4n, bottom from first + 5n. Both
        // callers rely on these offsets for their caps.
        Vertex3D& top = o.vertices[first + 4 * n + i];
        Vertex3D& bottom = o.vertices[first + 5 * n + i];
        SetVertex(top, r * c, h / 2.0f, r * s);
        SetVertex(bottom, r * c, -h / 2.0f, r * s);
        SetUV(top, 0.5f + 0.5f * c, 0.5f + 0.5f * s);
        SetUV(bottom, 0.5f + 0.5f * c, 0.5f + 0.5f * s);
    }
}

} // namespace

void CObject3D::MakeInnerPrism(float h, float r, int n)
{
    SetPrimitiveName(*this);
    // Two faces for each side and n - 2 for each cap give 2n + 2(n - 2) = 4n - 4. With n = 4, the
    // sides take faces 0 to 7, the top 8 and 9, and the bottom 10 and 11.
    Allocate(6 * n, 4 * n - 4);
    WritePrismSides(*this, h, r, n, 0);
    // Caps are fans from the first vertex of each ring.
    for (int j = 0; j + 3 <= n; j++) {
        // The two caps list their corners in opposite order because they look along the axis in
        // opposite directions.
        SetTriangleFace(2 * n + j, 4 * n, 4 * n + 2 + j, 4 * n + 1 + j);
        SetTriangleFace(3 * n - 2 + j, 5 * n, 5 * n + 1 + j, 5 * n + 2 + j);
    }
    ClearAttributeMaterialTag(*this);
    FinishPrimitive(*this);
}

void CObject3D::MakeInnerCappedPrism(float h, float r, int n)
{
    SetPrimitiveName(*this);
    // The two extra vertices are the cap centres. They occupy 0 and 1, so the sides start at 2 and
    // the rings at 4n + 2 and 5n + 2.
    Allocate(6 * n + 2, 4 * n);
    SetVertex(vertices[0], 0, h / 2.0f, 0);
    SetVertex(vertices[1], 0, -h / 2.0f, 0);
    SetUV(vertices[0], 0.5f, 0.5f);
    SetUV(vertices[1], 0.5f, 0.5f);
    WritePrismSides(*this, h, r, n, 2);
    // Top and bottom triangles alternate, the top on the even offsets from 2n, the bottom on the
    // odd ones.
    for (int k = 0; k < n; k++) {
        SetTriangleFace(2 * n + 2 * k, 0, 4 * n + 2 + (k + 1) % n, 4 * n + 2 + k);
        SetTriangleFace(2 * n + 2 * k + 1, 1, 5 * n + 2 + k, 5 * n + 2 + (k + 1) % n);
    }
    ClearAttributeMaterialTag(*this);
    FinishPrimitive(*this);
}

// Lays out an open tube along z, with radius r1 at +h/2 and r2 at -h/2. Normals are not computed
// here, so a direct caller has to finish the mesh as MakeTaperedTube does.
void CObject3D::BuildTaperedTubeFaces(float h, float r1, float r2, int n)
{
    SetPrimitiveName(*this);
    Allocate(2 * n + 2, 2 * n);
    for (int i = 0; i < n; i++) {
        const float t = SegmentAngle(i, n);
        const float c = Cosf(t), s = Sinf(t);
        const float u = (float)i / (float)n;
        SetVertex(vertices[i], r1 * c, r1 * s, h / 2.0f);
        SetUV(vertices[i], u, 0);
        SetVertex(vertices[n + 1 + i], r2 * c, r2 * s, -h / 2.0f);
        SetUV(vertices[n + 1 + i], u, 1);
    }
    // Seam vertices repeat the first of each ring, so u is 0 again there.
    vertices[n] = vertices[0];
    // Each ring holds n + 1 vertices, so the last quad can use j + 1 without wrapping; it ends on
    // vertices n and 2n + 1.
    vertices[2 * n + 1] = vertices[n + 1];
    for (int j = 0; j < n; j++) SetQuadFaces(2 * j, j, j + 1, j + n + 2, j + n + 1);
    ClearTags(*this);
}

void CObject3D::MakeTaperedTube(float h, float r1, float r2, int n)
{
    BuildTaperedTubeFaces(h, r1, r2, n);
    FinishPrimitive(*this);
}

// Four rings (base, shaft top, head base, head rim) and the apex; band 0 joins two coincident
// rings with zero-area faces so that the base and the shaft keep separate normals.
void CObject3D::MakeArrow(float L, float r, int n)
{
    SetPrimitiveName(*this);
    // The faces are n for the head, 6n for the three bands between rings and n - 2 for the base
    // cap. With n = 8 that is 62: head 0 to 7, bands 8 to 55, cap 56 to 61.
    Allocate(4 * n + 1, 8 * n - 2);
    // Multiples of r and L for each ring. The last two rings share a height but not a radius, so
    // band 2 is the flat collar under the head.
    static const float radius[4] = {1, 1, 1, 2};
    static const float height[4] = {0, 0, 0.8f, 0.8f};
    static const float grey[4] = {1, 1, 1, 0.75f};
    SetVertex(vertices[0], 0, 0, L);
    vertices[0].SetColor(1, 1, 1, 1);
    // The remainder lets callers pass i + 1 for the last segment and come back to the start of the
    // same ring.
    auto ring = [n](int q, int i) { return 1 + q * n + (i % n); };
    for (int q = 0; q < 4; q++)
        for (int i = 0; i < n; i++) {
            const float t = SegmentAngle(i, n);
            const float c = Cosf(t), s = Sinf(t);
            Vertex3D& v = vertices[ring(q, i)];
            SetVertex(v, radius[q] * r * c, radius[q] * r * s, height[q] * L);
            v.SetColor(grey[q], grey[q], grey[q], 1);
            SetUV(v, 0.5f + 0.5f * c, 0.5f + 0.5f * s);
        }
    for (int i = 0; i < n; i++) SetTriangleFace(i, ring(3, i), 0, ring(3, i + 1));
    for (int q = 0; q < 3; q++)
        for (int j = 0; j < n; j++)
            SetQuadFacesVertexUV(n + 2 * (q * n + j), ring(q, j), ring(q + 1, j), ring(q + 1, j + 1),
                                 ring(q, j + 1));
    // Closes the base with a fan from vertex 1, the first vertex of ring 0, whose vertices are
    // numbered 1 to n.
    for (int k = 0; k + 3 <= n; k++) SetTriangleFace(7 * n + k, 1, 2 + k, 3 + k);
    for (int f = 0; f < faceCount; f++) {
        faces[f].attribute = 0;
        faces[f].material = 0;
        faces[f].drawFlags = 0;
        faces[f].tag = 0;
    }
    LinkFaceVertices();
    ComputeNormals(-1);
}

namespace {

// The foot radii of the three-segment flared tube vary; a fixed generator keeps the meshes
// reproducible from run to run.
unsigned g_FlareSeed = 12345u;

// Steps the shared seed, with unsigned arithmetic wrapping as intended, and returns 15 of its
// upper bits, 0 to 32767. The seed carries on from one tube to the next, so a mesh depends on how
// many draws came before it; changing the build order changes the shapes.
int NextFlareRandom()
{
    g_FlareSeed = g_FlareSeed * 1103515245u + 12345u;
    return (int)((g_FlareSeed >> 16) & 0x7FFF);
}

} // namespace

void CObject3D::BuildFlaredTubeFaces(float h, float r1, float r2, int n)
{
    SetPrimitiveName(*this);
    Allocate(4 * n + 4, 6 * n);
    // The tube narrows or widens gently over its first 0.8h and then runs to a foot of 1.5 * r2.
    // The texture coordinate below follows the same fractions of the height: 0, 0.6, 0.8 and 1.
    const float radius[4] = {r1, 0.7f * r1 + 0.3f * r2, (r1 + r2) * 0.5f, 1.5f * r2};
    const float z[4] = {h / 2.0f, h / 2.0f - 0.6f * h, h / 2.0f - 0.8f * h, -h / 2.0f};
    const float vCoord[4] = {0, 0.6f, 0.8f, 1};
    auto at = [n](int q, int i) { return q * (n + 1) + i; };
    for (int q = 0; q < 4; q++) {
        for (int i = 0; i < n; i++) {
            const float t = SegmentAngle(i, n);
            float rad = radius[q];
            // Only three-sided tubes draw random foot corners, between r2 and about 1.47 * r2. The
            // first draw from the initial seed is 21468, whose remainder by 15 is 3, so that
            // corner lies at (0.2 + 2) * 0.5 = 1.1 times r2.
            if (q == 3 && n == 3) rad = ((float)(NextFlareRandom() % 15) / 15.0f + 2.0f) * 0.5f * r2;
            Vertex3D& v = vertices[at(q, i)];
            SetVertex(v, rad * Cosf(t), rad * Sinf(t), z[q]);
            SetUV(v, (float)i / (float)n, vCoord[q]);
        }
        // The seam vertex is copied, not computed again: another random draw would give it a
        // different radius and open the tube along the seam.
        vertices[at(q, n)] = vertices[at(q, 0)];
    }
    for (int j = 0; j < n; j++)
        for (int q = 0; q < 3; q++)
            SetQuadFaces(2 * q * n + 2 * j, at(q, j), at(q, j + 1), at(q + 1, j + 1), at(q + 1, j));
    ClearTags(*this);
}

void CObject3D::MakeFlaredTube(float h, float r1, float r2, int n)
{
    BuildFlaredTubeFaces(h, r1, r2, n);
    FinishPrimitive(*this);
}

// m = 3n/2 segments around the ring, n around the tube; no seam vertices. Faces point into the
// tube.
void CObject3D::MakeTorus(float R, float r, int n)
{
    SetPrimitiveName(*this);
    // The division drops a half, so n = 5 gives 7 segments around the ring.
    const int m = 3 * n / 2;
    Allocate(n * m, 2 * n * m);
    for (int i = 0; i < m; i++) {
        const float theta = SegmentAngle(i, m);
        for (int j = 0; j < n; j++) {
            const float phi = SegmentAngle(j, n);
            const float d = r * Cosf(phi) + R;
            Vertex3D& v = vertices[i * n + j];
            SetVertex(v, d * Cosf(theta), r * Sinf(phi), d * Sinf(theta));
            SetUV(v, (float)i / (float)m, (float)j / (float)n);
            v.SetColor(1, 1, 1, 1);
        }
    }
    for (int i = 0; i < m; i++) {
        const int i1 = (i + 1) % m;
        // Counting j from 1 makes j - 1 the near edge and j % n the far one, so the last quad
        // closes the tube on vertex 0 of its ring. The ring index i1 wraps the same way.
        for (int j = 1; j <= n; j++)
            SetQuadFaces(2 * (i * n + j - 1), i * n + j - 1, i * n + (j % n), i1 * n + (j % n), i1 * n + j - 1);
    }
    FinishPrimitive(*this);
}

namespace {

// Inward sphere faces over rows of n + 1 vertices from vertex 2 on (rows 0 .. rows - 1); bands
// with odd index are cut along the other diagonal when staggered.
void WriteInnerSphereFaces(CObject3D& o, int n, int rows, bool staggered)
{
    auto at = [n](int b, int j) { return 2 + b * (n + 1) + j; };
    for (int b = 0; b + 1 < rows; b++)
        for (int j = 0; j < n; j++) {
            const int f = 2 * (b * n + j);
            // In a staggered sphere either cut takes the shorter diagonal. In an even band, vertex
            // j + 1 of the lower row and j of the next are half a segment apart, while the other
            // diagonal spans one and a half; in an odd band the turned row comes first and the
            // case is mirrored.
            if (staggered && (b % 2) == 1) {
                o.SetTriangleFace(f, at(b, j), at(b, j + 1), at(b + 1, j + 1));
                o.SetTriangleFace(f + 1, at(b, j), at(b + 1, j + 1), at(b + 1, j));
            } else {
                o.SetTriangleFace(f, at(b, j + 1), at(b + 1, j), at(b, j));
                o.SetTriangleFace(f + 1, at(b, j + 1), at(b + 1, j + 1), at(b + 1, j));
            }
        }
    // The bands fill 2n(rows - 1) faces and each pole fan adds n. With n = 8 and 7 rows, the bands
    // end at face 95, the fans start at 96 and 104, and the total of 112 matches what the callers
    // allocate.
    const int capLow = 2 * n * (rows - 1);
    const int capHigh = capLow + n;
    for (int j = 0; j < n; j++) {
        o.SetTriangleFace(capLow + j, 0, at(0, j + 1), at(0, j));
        o.SetTriangleFace(capHigh + j, 1, at(rows - 1, j), at(rows - 1, j + 1));
    }
    for (int f = 0; f < o.faceCount; f++) o.faces[f].SetColor(1, 1, 1, 1);
}

// The sphere of MakeSphere with a seam column (vertex n of a ring repeats the angle of vertex 0
// with v = 1); with staggered, odd rings are turned by half a segment.
void WriteInnerSphere(CObject3D& o, float R, int n, bool staggered)
{
    SetPrimitiveName(o);
    o.Allocate((n - 1) * (n + 1) + 2, 2 * n * (n - 1));
    WriteSpherePoles(o, R);
    for (int k = 1; k < n; k++) {
        const float phi = (float)k * PI_F / (float)n;
        const bool turned = staggered && ((k - 1) % 2) == 1;
        for (int j = 0; j <= n; j++) {
            // Using angle 0 for the last column gives both sides of the seam exactly the same
            // position, with no rounding gap; only the texture coordinate differs.
            const int jj = j == n ? 0 : j;
            const float theta = turned ? ((float)jj + 0.5f) * TWO_PI_F / (float)n : SegmentAngle(jj, n);
            WriteSphereRingVertex(o.vertices[2 + (k - 1) * (n + 1) + j], R, phi, theta,
                                  (float)j / (float)n);
        }
    }
    WriteInnerSphereFaces(o, n, n - 1, staggered);
    FinishPrimitive(o);
}

} // namespace

void CObject3D::MakeInnerSphere(float R, int n) { WriteInnerSphere(*this, R, n, false); }

void CObject3D::MakeInnerStaggeredSphere(float R, int n) { WriteInnerSphere(*this, R, n, true); }

void CObject3D::MakeInnerFacetedSphere(float R, int n) { BuildInnerFacetedSphere(R, n); }

// n - 1 rows from pole to pole (the first and last rows collapse onto the poles), odd columns
// turned by a quarter segment; coincident vertices share one smoothed normal.
void CObject3D::BuildInnerFacetedSphere(float R, int n)
{
    SetPrimitiveName(*this);
    Allocate((n - 1) * (n + 1) + 2, 2 * n * (n - 1));
    SetVertex(vertices[0], 0, 0, -R);
    SetUV(vertices[0], 0, 0);
    vertices[0].SetColor(0, 0, 0, 1);
    SetVertex(vertices[1], 0, 0, R);
    SetUV(vertices[1], 0, 0);
    vertices[1].SetColor(1, 1, 1, 1);
    for (int t = 0; t <= n - 2; t++) {
        // The n - 1 rows span the full half turn including both ends, so n must be at least 3 to
        // keep the divisor above 0.
        const float phi = (float)t * PI_F / (float)(n - 2);
        const float ring = R * Sinf(phi);
        const float z = -R * Cosf(phi);
        for (int j = 0; j <= n; j++) {
            float theta = SegmentAngle(j, n);
            // With an even n, column n is not turned and meets column 0 at the seam.
            if (j % 2 == 1) theta += PI_F / (float)(2 * n);
            Vertex3D& v = vertices[2 + t * (n + 1) + j];
            SetVertex(v, ring * Cosf(theta), ring * Sinf(theta), z);
            // The coordinate grows evenly with latitude, from 0 at z = -R to 1 at z = R. With n =
            // 6, row 1 lies 45 degrees from the pole and gets 0.25.
            SetUV(v, (float)j / (float)n, (float)(std::asin((double)(z / R)) / (double)PI_F) + 0.5f);
            v.SetColor(1, 1, 1, 1);
        }
    }
    // The turn depends on the column and is the same in every row, so no band needs the other
    // diagonal.
    WriteInnerSphereFaces(*this, n, n - 1, false);
    LinkFaceVertices();
    ComputeSmoothNormals();
    ResetFaceAttributes();
}

// The radius comes before the height here, unlike in the other prisms.
void CObject3D::MakeInnerTriangularPrism(float r, float h)
{
    SetPrimitiveName(*this);
    Allocate(12, 8);
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
    const float us[3] = {0, third, twoThirds};
    for (int i = 0; i < 3; i++) {
        const float a = (float)(2 * i) * PI_F / 3.0f;
        const float x = r * Cosf(a), z = r * Sinf(a);
        // Each corner is stored twice per end, so that caps and sides do not share normals: 0 to 2
        // and 9 to 11 serve the caps, 3 to 8 the sides.
        for (const int base : {0, 3}) {
            SetVertex(vertices[base + i], x, -h / 2.0f, z);
            SetUV(vertices[base + i], us[i], 0);
        }
        for (const int base : {6, 9}) {
            SetVertex(vertices[base + i], x, h / 2.0f, z);
            SetUV(vertices[base + i], us[i], 1);
        }
    }
    SetTriangleFace(0, 0, 1, 2);
    SetTriangleFace(1, 9, 11, 10);
    SetQuadFacesReversed(2, 3, 4, 7, 6);
    SetQuadFacesReversed(4, 4, 5, 8, 7);
    // The last side returns to the first corners, 3 and 6.
    SetQuadFacesReversed(6, 5, 3, 6, 8);
    LinkFaceVertices();
    ComputeNormals(-1);
    ClearAttributeMaterialTag(*this);
    ResetFaceAttributes();
}
