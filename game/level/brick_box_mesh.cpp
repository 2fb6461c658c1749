// The box a 3D brick is drawn with: six sides of four vertices each, every side showing the whole
// texture rectangle of the brick's type.
#include <cstring>

#include "game/level/brick_types.h"
#include "mesh/object3d.h"

// Left, top, right and bottom of the texture rectangle, at first the whole texture. It is read
// while a quad is being set, so it must hold the brick type's rectangle before a box is built.
float g_BrickBoxRect[4] = { 0, 0, 1, 1 };

// Corners a, b, c, d take the rectangle's left top, right top, right bottom and left bottom, and
// become triangles abc and acd in faces firstFace and firstFace + 1.
void SetBrickBoxQuad(CObject3D* mesh, int firstFace, int a, int b, int c, int d)
{
    const float left = g_BrickBoxRect[0], top = g_BrickBoxRect[1];
    const float right = g_BrickBoxRect[2], bottom = g_BrickBoxRect[3];
    const int corners[4] = { a, b, c, d };
    const float uv[4][2] = { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
    for (int k = 0; k < 4; ++k) {
        mesh->vertices[corners[k]].uv0[0] = uv[k][0];
        mesh->vertices[corners[k]].uv0[1] = uv[k][1];
    }
    const int faceCorners[2][3] = { { 0, 1, 2 }, { 0, 2, 3 } };
    for (int f = 0; f < 2; ++f) {
        Face3D& face = mesh->faces[firstFace + f];
        face.SetIndices(corners[faceCorners[f][0]], corners[faceCorners[f][1]], corners[faceCorners[f][2]]);
        // The same coordinates are kept per vertex and per face corner, so both copies have to
        // change together.
        for (int k = 0; k < 3; ++k) {
            face.cornerUV[2 * k] = uv[faceCorners[f][k]][0];
            face.cornerUV[2 * k + 1] = uv[faceCorners[f][k]][1];
        }
        face.SetColor(1, 1, 1, 1);
    }
}

CObject3D* BuildBrickBoxMesh(float width, float height, float depth)
{
    // Half sizes, shrunk to 95% so that neighbouring bricks show a gap: a width of 20 gives 9.5 to
    // each side.
    const float hx = 0.95f * width / 2, hy = 0.95f * height / 2, hz = 0.95f * depth / 2;
    static const float CORNERS[8][3] = { { -1, 1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, 1, -1 },
        { 1, 1, -1 }, { 1, -1, -1 }, { -1, -1, -1 } };
    // Sides share corner positions but not vertices, hence 6 * 4 = 24 vertices and 6 * 2 = 12
    // faces.
    static const int SIDES[6][4] = { { 0, 1, 2, 3 }, { 4, 5, 1, 0 }, { 7, 6, 5, 4 }, { 3, 2, 6, 7 }, { 6, 2, 1, 5 },
        { 3, 7, 4, 0 } };
    CObject3D* mesh = new CObject3D;
    mesh->Allocate(24, 12);
    memset((void*)mesh->vertices, 0, sizeof(Vertex3D) * 24);
    memset((void*)mesh->faces, 0, sizeof(Face3D) * 12);
    for (int side = 0; side < 6; ++side) {
        const int k = side * 4;
        for (int v = 0; v < 4; ++v) {
            const float* corner = CORNERS[SIDES[side][v]];
            mesh->vertices[k + v].SetPosition(corner[0] * hx, corner[1] * hy, corner[2] * hz);
            mesh->vertices[k + v].SetColor(1, 1, 1, 1);
        }
        // The vertices are passed in reverse, which sets both the winding and the way the texture
        // lies. Side 2 passes 11, 10, 9, 8 and fills faces 4 and 5.
        SetBrickBoxQuad(mesh, side * 2, k + 3, k + 2, k + 1, k);
    }
    for (int f = 0; f < 12; ++f) mesh->faces[f].tag = 0;
    // Follows the loop because positions and face indices must be complete before faces are linked
    // and normals computed.
    mesh->LinkFaceVertices();
    mesh->ComputeNormals(-1);
    return mesh;
}
