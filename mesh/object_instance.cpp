/*
 * Places a mesh object in the world and keeps the data derived from its vertices current. A build
 * operation stores the object, fills the face index, then transforms the vertices by the pose and
 * writes worldMatrix, so SetMatrix has to come after it. UpdateWorldFaces works through the stored
 * object and refreshes the vertices before the face bounds read from them. The object's face radii
 * and shared edge list are built here too.
 */
#include "mesh/object_instance.h"

#include "mesh/edge_list.h"
#include "mesh/object3d.h"
#include "mesh/point_grid.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

Matrix4x4 PoseMatrix(const CObject3D& o)
{
    Matrix4x4 m;
    m.RotateDegrees(o.rotation.x, o.rotation.y, o.rotation.z);
    m.Translate(o.position.x, o.position.y, o.position.z);
    return m;
}

// The world centre of a face (the single-precision third, not a division) and its half-extent
// per axis, over the corners' transformed positions, written over the corner UVs.
void WriteWorldBounds(Face3D& f)
{
    const Vector3 t[3] = {f.vertex[0]->transformedPosition, f.vertex[1]->transformedPosition,
                          f.vertex[2]->transformedPosition};
    const Vector3 w = (t[0] + t[1] + t[2]) * 0.3333333f;
    const float centre[3] = {w.x, w.y, w.z};
    for (int axis = 0; axis < 3; axis++) {
        // Starting at the centre keeps the half-extents from going negative. The centroid need not
        // be the middle of the box, so the larger side counts: corners at x = 0, 0 and 3 give
        // centre 1 and half-extent 2.
        float lo = centre[axis], hi = centre[axis];
        for (int k = 0; k < 3; k++) {
            const float c = axis == 0 ? t[k].x : axis == 1 ? t[k].y : t[k].z;
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
        f.cornerUV[axis] = centre[axis];
        f.cornerUV[3 + axis] = std::max(centre[axis] - lo, hi - centre[axis]);
    }
}

void Begin(CObjectInstance& in, CObject3D* object, float a, float b)
{
    in.built = 1;
    in.buildParamA = a;
    in.buildParamB = b;
    in.object = object;
}

void Finish(CObjectInstance& in)
{
    in.object->TransformByPose();
    in.worldMatrix = PoseMatrix(*in.object);
}

} // namespace

void CObjectInstance::BuildFaceTree(CObject3D* o, int depth, float a, float b)
{
    Begin(*this, o, a, b);
    spatialIndex.faceTree.Build(depth, o);
    Finish(*this);
}

void CObjectInstance::BuildRegionTree(CObject3D* o, int depth, float a, float b)
{
    Begin(*this, o, a, b);
    spatialIndex.regionTree.Build(depth, o);
    Finish(*this);
}

void CObjectInstance::BuildRegionTreeForTaggedFaces(CObject3D* o, int ignored, float a, float b)
{
    Begin(*this, o, a, b);
    spatialIndex.regionTree.BuildForTaggedFaces(ignored, o);
    Finish(*this);
}

void CObjectInstance::SetMatrix(Matrix4x4 matrix)
{
    // None of the methods here clears this flag, so later updates ignore the pose. Vertices and
    // face bounds change only at the next UpdateWorldFaces.
    explicitMatrix = 1;
    worldMatrix = matrix;
}

void CObjectInstance::UpdateWorldFaces()
{
    CObject3D& o = *object;
    if (explicitMatrix) {
        const Matrix4x4 m = worldMatrix;
        Matrix4x4 n = m;
        // Row 3 holds the translation, which must not shift normals, as they are directions.
        n.m[3][0] = n.m[3][1] = n.m[3][2] = 0.0f;
        o.TransformByMatrices(m, n);
    } else {
        o.TransformByPose();
        worldMatrix = PoseMatrix(o);
    }
    for (int f = 0; f < o.faceCount; f++) WriteWorldBounds(o.faces[f]);
}

void CObject3D::BuildFaceBoundsAndEdges()
{
    TransformByPose();
    for (int f = 0; f < faceCount; f++) {
        Face3D& face = faces[f];
        const Vector3 p[3] = {face.vertex[0]->position, face.vertex[1]->position, face.vertex[2]->position};
        const Vector3 c = (p[0] + p[1] + p[2]) * 0.3333333f;
        float largest = 0.0f;
        for (int k = 0; k < 3; k++) largest = std::max(largest, (p[k] - c).LengthSquared());
        // Distance from the centroid to the farthest corner in object space, unlike the world
        // bounds written next.
        face.workLength = (float)std::sqrt((double)largest);
        WriteWorldBounds(face);
    }
    delete edgeList;
    edgeList = new CEdgeList(3 * std::max(faceCount, 0));

    // Representatives: the last earlier vertex that is its own representative and lies within a
    // squared distance of 1e-5. The grid only offers candidates; the order rule is kept.
    const int nv = std::max(vertexCount, 0);
    std::vector<int> rep((size_t)nv);
    std::vector<Vector3> points((size_t)nv);
    for (int v = 0; v < nv; v++) points[(size_t)v] = vertices[v].position;
    constexpr float LIMIT = 1e-5f;
    // Slightly wider than the limit, so that rounding in the search does not lose a candidate; the
    // callback makes the exact test.
    const float radius = std::sqrt(LIMIT) * 1.01f;
    PointGrid grid;
    grid.Build(points.data(), nullptr, nv, PointGrid::SuggestCellSize(points.data(), nv, radius));
    for (int j = 0; j < nv; j++) {
        int best = -1;
        grid.ForEachNear(points[(size_t)j], radius, [&](int k) {
            // Only earlier vertices have a final rep. With points at x = 0, 0.002 and 0.004 the
            // second joins the first, but the third stands alone: the second is no representative,
            // and the first is too far (squared 1.6e-5).
            if (k >= j || k <= best || rep[(size_t)k] != k) return;
            if ((points[(size_t)k] - points[(size_t)j]).LengthSquared() < LIMIT) best = k;
        });
        rep[(size_t)j] = best >= 0 ? best : j;
    }

    // Edges through the representatives, each once, directed as in the first face that has it.
    std::unordered_set<uint64_t> stored;
    const auto key = [](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
    for (int f = 0; f < faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const int a = rep[(size_t)faces[f].index[k]], b = rep[(size_t)faces[f].index[(k + 1) % 3]];
            if (stored.count(key(a, b)) || stored.count(key(b, a))) continue;
            stored.insert(key(a, b));
            EdgeItem& item = edgeList->items[edgeList->count++];
            item.a = a;
            item.b = b;
            item.flag = 0;
        }
    for (int f = 0; f < faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const int a = rep[(size_t)faces[f].index[k]], b = rep[(size_t)faces[f].index[(k + 1) % 3]];
            // A direction flag, not a face number: 1 when the side runs as its edge is stored,
            // else 0. After face (0,1,2) has stored 0-1, the side 1-0 of a face (1,0,3) gets 0.
            faces[f].neighbour[k] = stored.count(key(a, b)) ? 1 : 0;
        }
}
