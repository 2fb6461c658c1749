/*
 * Generates boxes, a plane, a cylinder and a sphere as indexed triangle meshes. A generator
 * allocates exact vertex and face counts, writes positions and texture coordinates, and fills the
 * faces through the quad and triangle helpers. Most then end in FinishPrimitive, which links the
 * faces, computes normals and clears attributes, so it has to run after the indices are in place.
 * The solids share one winding, clockwise seen from outside in right-handed axes; the inner cube
 * reverses it.
 */
#include "mesh/object3d.h"

#include "mesh/primitive_helpers.h"

// Indices and corner texture coordinates are not touched, so this can run after the faces are
// filled.
void CObject3D::ResetFaceAttributes()
{
    for (int v = 0; v < vertexCount; v++) vertices[v].mark = 0;
    for (int f = 0; f < faceCount; f++) {
        Face3D& face = faces[f];
        face.tag = 0;
        face.material = 0;
        face.secondMaterial = 0;
        face.tag2 = 0;
        face.attribute = 0;
        face.attribute2 = 0;
        face.drawFlags = 0;
    }
}

namespace {

void SetCornerUV(Face3D& face, float u0, float v0, float u1, float v1, float u2, float v2)
{
    const float uv[6] = {u0, v0, u1, v1, u2, v2};
    for (int k = 0; k < 6; k++) face.cornerUV[k] = uv[k];
}

} // namespace

// A quad (a, b, c, d) is cut along its diagonal a-c.
void CObject3D::SetQuadFaces(int f, int a, int b, int c, int d)
{
    // A quad takes faces f and f + 1, so callers advance f by 2. Corners a and c get the same
    // coordinates in both triangles, which keeps the texture continuous across the diagonal.
    faces[f].SetIndices(a, b, c);
    SetCornerUV(faces[f], 0, 0, 1, 0, 1, 1);
    faces[f].tag = 0;
    faces[f + 1].SetIndices(a, c, d);
    SetCornerUV(faces[f + 1], 0, 0, 1, 1, 0, 1);
    faces[f + 1].tag = 0;
}

void CObject3D::SetQuadFacesReversed(int f, int a, int b, int c, int d)
{
    // Listing the corners as d, c, b, a turns the winding round. The cut then runs along d-b, and
    // the texture origin moves from a to d.
    faces[f].SetIndices(d, c, b);
    SetCornerUV(faces[f], 0, 0, 1, 0, 1, 1);
    faces[f].tag = 0;
    faces[f + 1].SetIndices(d, b, a);
    SetCornerUV(faces[f + 1], 0, 0, 1, 1, 0, 1);
    faces[f + 1].tag = 0;
}

void CObject3D::SetQuadFacesVertexUV(int f, int a, int b, int c, int d)
{
    faces[f].SetIndices(a, b, c);
    faces[f].tag = 0;
    faces[f + 1].SetIndices(a, c, d);
    faces[f + 1].tag = 0;
    // These coordinates are stored in the vertices, so where quads share a vertex the last call
    // decides its value.
    SetUV(vertices[a], 0, 0);
    SetUV(vertices[b], 1, 0);
    SetUV(vertices[c], 1, 1);
    SetUV(vertices[d], 0, 1);
}

// Corner texture coordinates are not written here; the cylinder caps and the sphere set theirs on
// the vertices.
void CObject3D::SetTriangleFace(int f, int a, int b, int c)
{
    faces[f].SetIndices(a, b, c);
    faces[f].tag = 0;
}

namespace {

// The eight corners of a box between lo and hi and its six outward quads.
void WriteBox(CObject3D& o, Vector3 lo, Vector3 hi)
{
    SetPrimitiveName(o);
    o.Allocate(8, 12);
    // Corners 0 to 3 lie at hi.z, and corner v + 4 is the one below v at lo.z. Quad 0, 1, 2, 3
    // runs along +x and then -y, clockwise seen from +z; the order in each quad decides which way
    // its side faces.
    const float corners[8][3] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z},
                                 {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                                 {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 8; v++) {
        SetVertex(o.vertices[v], corners[v][0], corners[v][1], corners[v][2]);
        SetUV(o.vertices[v], uvs[v % 4][0], uvs[v % 4][1]);
    }
    static const int quads[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4},
                                    {1, 0, 4, 5}, {2, 1, 5, 6}, {4, 7, 6, 5}};
    for (int q = 0; q < 6; q++) o.SetQuadFaces(2 * q, quads[q][0], quads[q][1], quads[q][2], quads[q][3]);
    FinishPrimitive(o);
}

} // namespace

void CObject3D::MakeBox(float sx, float sy, float sz)
{
    // The box is centred on the origin: sizes 2, 4, 6 give corners from (-1, -2, -3) to (1, 2, 3).
    WriteBox(*this, Vector3{sx * -1.0f * 0.5f, sy * -1.0f * 0.5f, sz * -1.0f * 0.5f},
             Vector3{sx * 0.5f, sy * 0.5f, sz * 0.5f});
}

void CObject3D::MakeBoxFromBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    // Bounds are used as given. A minimum above its maximum on one axis mirrors the box and turns
    // its faces inward.
    WriteBox(*this, Vector3{minX, minY, minZ}, Vector3{maxX, maxY, maxZ});
}

namespace {

// Side s of the 24-vertex box: its four corners as signs of the half sizes.
const signed char CUBE_SIDES[6][4][3] = {
    {{+1, -1, -1}, {-1, -1, -1}, {-1, -1, +1}, {+1, -1, +1}}, // y = -hy
    {{-1, +1, -1}, {+1, +1, -1}, {+1, +1, +1}, {-1, +1, +1}}, // y = +hy
    {{+1, -1, -1}, {+1, -1, +1}, {+1, +1, +1}, {+1, +1, -1}}, // x = +hx
    {{+1, -1, +1}, {-1, -1, +1}, {-1, +1, +1}, {+1, +1, +1}}, // z = +hz
    {{-1, -1, +1}, {-1, -1, -1}, {-1, +1, -1}, {-1, +1, +1}}, // x = -hx
    {{-1, -1, -1}, {+1, -1, -1}, {+1, +1, -1}, {-1, +1, -1}}, // z = -hz
};

void WriteCubeVertices(CObject3D& o, float sx, float sy, float sz)
{
    const float h[2][3] = {{sx * -1.0f * 0.5f, sy * -1.0f * 0.5f, sz * -1.0f * 0.5f},
                           {sx * 0.5f, sy * 0.5f, sz * 0.5f}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int s = 0; s < 6; s++)
        for (int c = 0; c < 4; c++) {
            Vertex3D& v = o.vertices[4 * s + c];
            const signed char* sign = CUBE_SIDES[s][c];
            // A positive sign picks row 1 of h, the positive halves. For sizes 2, 4, 6 the signs
            // +1, -1, -1 give (1, -2, -3).
            SetVertex(v, h[sign[0] > 0][0], h[sign[1] > 0][1], h[sign[2] > 0][2]);
            SetUV(v, uvs[c][0], uvs[c][1]);
        }
}

} // namespace

void CObject3D::MakeCube(float sx, float sy, float sz)
{
    SetPrimitiveName(*this);
    Allocate(24, 12);
    WriteCubeVertices(*this, sx, sy, sz);
    // Side s owns vertices 4s to 4s + 3 and faces 2s and 2s + 1, so side 2 has vertices 8 to 11
    // and faces 4 and 5. Unshared corners let each side carry its own texture square and hard
    // edges.
    for (int s = 0; s < 6; s++) SetQuadFaces(2 * s, 4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3);
    FinishPrimitive(*this);
}

void CObject3D::MakeInnerCube(float sx, float sy, float sz)
{
    SetPrimitiveName(*this);
    Allocate(24, 12);
    WriteCubeVertices(*this, sx, sy, sz);
    // Vertices are those of MakeCube; only the reversed winding makes the sides face the interior.
    for (int s = 0; s < 6; s++) SetQuadFacesReversed(2 * s, 4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3);
    FinishPrimitive(*this);
}

// The texture repeats ten times from the centre to each edge. No attribute reset here.
void CObject3D::MakePlane(float s)
{
    SetPrimitiveName(*this);
    Allocate(4, 2);
    // s is half the side length: the square spans -s to s in x and z, at y = 0.
    const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
    const float uvs[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int v = 0; v < 4; v++) {
        SetVertex(vertices[v], corners[v][0], 0.0f, corners[v][1]);
        SetUV(vertices[v], uvs[v][0], uvs[v][1]);
    }
    // The reversed corner order makes the winding clockwise seen from -y.
    SetQuadFaces(0, 3, 2, 1, 0);
    faces[0].tag = 0;
    faces[1].tag = 0;
    LinkFaceVertices();
    ComputeNormals(-1);
}

// Closed cylinder along z: cap centres, then four rings of n + 1 (top cap, side top, side
// bottom, bottom cap); caps and side have their own vertices, so the rim is a hard edge.
void CObject3D::MakeCylinder(float h, float r, int n)
{
    SetPrimitiveName(*this);
    Allocate(4 * n + 6, 4 * n);
    const float top = h * 0.5f;
    const float bottom = -h * 0.5f;
    SetVertex(vertices[0], 0, 0, top);
    SetVertex(vertices[1], 0, 0, bottom);
    SetUV(vertices[0], 0.5f, 0.5f);
    SetUV(vertices[1], 0.5f, 0.5f);
    // First vertices of the four rings, each n + 1 long. For n = 8 they are 2, 11, 20 and 29, and
    // the last vertex is 37, which matches the 38 allocated.
    const int A = 2, B = n + 3, C = 2 * n + 4, D = 3 * n + 5;
    // Running to n repeats the first angle, so the side's seam has one vertex with u = 0 and
    // another with u = 1.
    for (int i = 0; i <= n; i++) {
        const float t = SegmentAngle(i, n);
        const float c = Cosf(t), s = Sinf(t);
        const float u = (float)i / (float)n;
        SetVertex(vertices[A + i], r * c, r * s, top);
        SetUV(vertices[A + i], 0.5f + 0.5f * c, 0.5f + 0.5f * s);
        SetVertex(vertices[B + i], r * c, r * s, top);
        SetUV(vertices[B + i], u, 0);
        SetVertex(vertices[C + i], r * c, r * s, bottom);
        SetUV(vertices[C + i], u, 1);
        SetVertex(vertices[D + i], r * c, r * s, bottom);
        SetUV(vertices[D + i], 0.5f + 0.5f * c, 0.5f + 0.5f * s);
    }
    for (int j = 0; j < n; j++) {
        // The caps close by wrapping to vertex 0 of their ring, while the side uses j + 1
        // unwrapped to reach the seam vertex with u = 1. Faces 0 to n - 1 are the top, the next n
        // the bottom, and the last 2n the side.
        const int j1 = (j + 1) % n;
        SetTriangleFace(j, 0, A + j1, A + j);
        SetTriangleFace(n + j, 1, D + j, D + j1);
        SetQuadFaces(2 * n + 2 * j, B + j, B + j + 1, C + j + 1, C + j);
    }
    FinishPrimitive(*this);
}

void CObject3D::MakeSphere(float R, int n)
{
    SetPrimitiveName(*this);
    // There are n - 1 rings of n vertices plus two poles; n = 4 gives 14 vertices and 24 faces. At
    // least 3 segments are needed to enclose a volume.
    Allocate(n * (n - 1) + 2, 2 * n * (n - 1));
    WriteSpherePoles(*this, R);
    for (int k = 1; k < n; k++) {
        const float phi = (float)k * PI_F / (float)n;
        for (int j = 0; j < n; j++)
            WriteSphereRingVertex(vertices[2 + (k - 1) * n + j], R, phi, SegmentAngle(j, n),
                                  (float)j / (float)n);
    }
    // Ring b was written with k = b + 1. The modulo joins the last segment to the first vertex, so
    // there is no duplicate seam vertex.
    auto ring = [n](int b, int j) { return 2 + b * n + (j % n); };
    // The n - 1 rings have n - 2 bands between them, which fill faces 0 to 2n(n - 2) - 1.
    for (int b = 0; b + 3 <= n; b++)
        for (int j = 0; j < n; j++) {
            const int f = 2 * (b * n + j);
            SetTriangleFace(f, ring(b, j + 1), ring(b, j), ring(b + 1, j));
            SetTriangleFace(f + 1, ring(b, j + 1), ring(b + 1, j), ring(b + 1, j + 1));
        }
    for (int j = 0; j < n; j++) {
        // The pole fans follow the bands: for n = 4 the bands take faces 0 to 15, the -z fan 16 to
        // 19 and the +z fan 20 to 23. Their opposite ring order keeps both facing outward.
        SetTriangleFace(2 * n * (n - 2) + j, 0, ring(0, j), ring(0, j + 1));
        SetTriangleFace(n * (2 * n - 3) + j, 1, ring(n - 2, j + 1), ring(n - 2, j));
    }
    for (int f = 0; f < faceCount; f++) faces[f].SetColor(1, 1, 1, 1);
    FinishPrimitive(*this);
}
