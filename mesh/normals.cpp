#include "mesh/object3d.h"

#include "mesh/point_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Corners closer than this share a smoothed normal.
constexpr float SMOOTH_DISTANCE = 1e-5f;
// Vertices closer than this share a row of the coincident table.
constexpr float COINCIDENT_DISTANCE = 0.001f;

Vector3 Zero() { return Vector3{0.0f, 0.0f, 0.0f}; }

// The unit normal at corner a of the triangle (a, b, c), from its two unit edges; false when an
// edge is too short or the edges are nearly parallel.
bool CornerNormal(Vector3 a, Vector3 b, Vector3 c, Vector3& out)
{
    Vector3 e1 = b - a;
    Vector3 e2 = c - a;
    const float l1 = e1.Length();
    const float l2 = e2.Length();
    if (!(l1 > 1e-5f) || !(l2 > 1e-5f)) return false;
    e1 = e1 * (1.0f / l1);
    e2 = e2 * (1.0f / l2);
    if (!(std::fabs(e1.Dot(e2)) < 0.99999f)) return false;
    out = Normalized(e2.Cross(e1));
    return true;
}

void AddToNormal(Vertex3D& v, Vector3 n)
{
    Vector3 sum = v.normal;
    sum += n;
    v.normal = sum;
}

// The unit normal of corner 0, left as it is when its length is 0.
Vector3 UnitFirstCornerNormal(Vector3 p0, Vector3 p1, Vector3 p2)
{
    Vector3 n = (p2 - p0).Cross(p1 - p0);
    const float len = n.Length();
    if (len > 0.0f) n = n / len;
    return n;
}

// For every vertex, the selected vertices lying within SMOOTH_DISTANCE of it, in increasing
// order: the vertices that a face with a corner there adds its normal to.
struct NearLists {
    std::vector<int> start; // vertexCount + 1 offsets into items
    std::vector<int> items;
};

void BuildNearLists(const CObject3D& o, NearLists& lists)
{
    const int n = std::max(o.vertexCount, 0);
    std::vector<Vector3> points;
    std::vector<int> indices;
    for (int v = 0; v < n; v++) {
        if (o.vertices[v].select == 0) continue;
        points.push_back(o.vertices[v].position);
        indices.push_back(v);
    }
    PointGrid grid;
    grid.Build(points.data(), indices.data(), (int)points.size(),
               PointGrid::SuggestCellSize(points.data(), (int)points.size(), SMOOTH_DISTANCE));
    lists.start.assign((size_t)n + 1, 0);
    lists.items.clear();
    for (int v = 0; v < n; v++) {
        lists.start[(size_t)v] = (int)lists.items.size();
        const Vector3 c = o.vertices[v].position;
        grid.ForEachNear(c, SMOOTH_DISTANCE, [&](int j) {
            const Vector3 p = o.vertices[j].position;
            if ((p - c).Length() <= SMOOTH_DISTANCE) lists.items.push_back(j);
        });
        std::sort(lists.items.begin() + lists.start[(size_t)v], lists.items.end());
    }
    lists.start[(size_t)n] = (int)lists.items.size();
}

// Adds the face normal n once to every selected vertex lying within SMOOTH_DISTANCE of a corner,
// counting the hits in mark. With the near lists only those vertices are looked at; without
// them, every vertex is tested.
void AddByProximity(CObject3D& o, const Face3D& face, const Vector3 corners[3], Vector3 n,
                    const NearLists* lists, std::vector<int>& scratch)
{
    if (lists == nullptr) {
        for (int v = 0; v < o.vertexCount; v++) {
            const Vertex3D& vert = o.vertices[v];
            if (vert.select == 0) continue;
            const Vector3 p = vert.position;
            bool near = false;
            for (int k = 0; k < 3 && !near; k++) near = (p - corners[k]).Length() <= SMOOTH_DISTANCE;
            if (!near) continue;
            AddToNormal(o.vertices[v], n);
            o.vertices[v].mark++;
        }
        return;
    }
    scratch.clear();
    for (int k = 0; k < 3; k++) {
        const int c = face.index[k];
        scratch.insert(scratch.end(), lists->items.begin() + lists->start[(size_t)c],
                       lists->items.begin() + lists->start[(size_t)c + 1]);
    }
    std::sort(scratch.begin(), scratch.end());
    const auto last = std::unique(scratch.begin(), scratch.end());
    for (auto it = scratch.begin(); it != last; ++it) {
        AddToNormal(o.vertices[*it], n);
        o.vertices[*it].mark++;
    }
}

void SmoothFace(Face3D& face, CObject3D& o, bool useTable, const NearLists* lists, std::vector<int>& scratch)
{
    const Vector3 p[3] = {o.vertices[face.index[0]].position, o.vertices[face.index[1]].position,
                          o.vertices[face.index[2]].position};
    const Vector3 n = UnitFirstCornerNormal(p[0], p[1], p[2]);
    face.normal = n;
    if (useTable && o.coincidentRows != nullptr) {
        for (int k = 0; k < 3; k++) {
            const int32_t* row = o.coincidentRows + (size_t)face.index[k] * COINCIDENT_ROW_WIDTH;
            for (int r = 0; r < COINCIDENT_ROW_WIDTH && row[r] != -1; r++)
                AddToNormal(o.vertices[row[r]], n);
        }
        return;
    }
    AddByProximity(o, face, p, n, lists, scratch);
}

void NormalizeVertexNormals(CObject3D& o)
{
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].normal = Normalized(o.vertices[v].normal);
}

bool FaceHasTag(const Face3D& face, int tag) { return tag == -1 || face.tag == tag; }

// Runs pass once per morph key on the key's positions and stores the resulting vertex normals
// in the key; the caller restores the positions afterwards.
template <typename Pass>
void ForEachMorphKey(CObject3D& o, Pass pass)
{
    for (int k = 0; k < o.morphKeyCount; k++) {
        MorphKeyVertex* key = o.morphKeys[k];
        for (int v = 0; v < o.vertexCount; v++) o.vertices[v].position = key[v].position;
        pass();
        for (int v = 0; v < o.vertexCount; v++) key[v].normal = o.vertices[v].normal;
    }
}

void SavePositions(CObject3D& o)
{
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].savedPosition = o.vertices[v].position;
}

void RestorePositions(CObject3D& o)
{
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].position = o.vertices[v].savedPosition;
}

// Smooth key normals over the coincident table of the base positions.
void SmoothMorphKeys(CObject3D& o)
{
    SavePositions(o);
    o.BuildCoincidentRows();
    ForEachMorphKey(o, [&] { o.ComputeSmoothVertexNormals(); });
    o.FreeCoincidentRows();
    RestorePositions(o);
}

// mark = 0 on the vertices of the faces of the tag (every vertex for a negative tag), -1 on the
// others; the vertices with mark 0 start from a zero normal.
void SelectAndClear(CObject3D& o, int tag)
{
    if (tag >= 0) {
        for (int v = 0; v < o.vertexCount; v++) o.vertices[v].mark = -1;
        for (int f = 0; f < o.faceCount; f++) {
            const Face3D& face = o.faces[f];
            if (face.tag != tag) continue;
            for (int k = 0; k < 3; k++) o.vertices[face.index[k]].mark = 0;
        }
    } else {
        for (int v = 0; v < o.vertexCount; v++) o.vertices[v].mark = 0;
    }
    for (int v = 0; v < o.vertexCount; v++)
        if (o.vertices[v].mark == 0) o.vertices[v].normal = Zero();
}

} // namespace

bool ComputeFaceNormal(Face3D& face, CObject3D& object)
{
    Vertex3D& v0 = object.vertices[face.index[0]];
    Vertex3D& v1 = object.vertices[face.index[1]];
    Vertex3D& v2 = object.vertices[face.index[2]];
    const Vector3 p0 = v0.position, p1 = v1.position, p2 = v2.position;
    Vector3 n = Zero();
    const bool usable = CornerNormal(p0, p1, p2, n) || CornerNormal(p1, p2, p0, n) ||
                        CornerNormal(p2, p0, p1, n);
    if (!usable) n = Zero();
    face.normal = n;
    AddToNormal(v0, n);
    AddToNormal(v1, n);
    AddToNormal(v2, n);
    return usable;
}

bool ComputeFaceNormalFromFirstCorner(Face3D& face, CObject3D& object)
{
    const Vector3 p0 = object.vertices[face.index[0]].position;
    const Vector3 p1 = object.vertices[face.index[1]].position;
    const Vector3 p2 = object.vertices[face.index[2]].position;
    Vector3 e1 = Normalized(p1 - p0);
    Vector3 e2 = Normalized(p2 - p0);
    face.normal = Normalized(e2.Cross(e1));
    return true;
}

bool ComputeTransformedFaceNormal(Face3D& face, CObject3D& object)
{
    const Vector3 t0 = object.vertices[face.index[0]].transformedPosition;
    const Vector3 t1 = object.vertices[face.index[1]].transformedPosition;
    const Vector3 t2 = object.vertices[face.index[2]].transformedPosition;
    face.transformedNormal = (t2 - t0).Cross(t1 - t0);
    return true;
}

void AccumulateFaceNormal(Face3D& face, CObject3D& object)
{
    const Vector3 p0 = object.vertices[face.index[0]].position;
    const Vector3 p1 = object.vertices[face.index[1]].position;
    const Vector3 p2 = object.vertices[face.index[2]].position;
    const Vector3 n = (p2 - p0).Cross(p1 - p0);
    face.normal = n;
    for (int k = 0; k < 3; k++) AddToNormal(object.vertices[face.index[k]], n);
}

void AccumulateSmoothFaceNormal(Face3D& face, CObject3D& object)
{
    std::vector<int> scratch;
    SmoothFace(face, object, true, nullptr, scratch);
}

void AccumulateSmoothFaceNormalSelected(Face3D& face, CObject3D& object)
{
    std::vector<int> scratch;
    SmoothFace(face, object, false, nullptr, scratch);
}

void CObject3D::ComputeVertexNormalsAll()
{
    for (int v = 0; v < vertexCount; v++) {
        vertices[v].mark = 0;
        vertices[v].normal = Zero();
        vertices[v].select = 1;
    }
    for (int f = 0; f < faceCount; f++) ComputeFaceNormal(faces[f], *this);
    NormalizeVertexNormals(*this);
}

void CObject3D::ComputeSmoothVertexNormals()
{
    for (int v = 0; v < vertexCount; v++) {
        vertices[v].mark = 0;
        vertices[v].normal = Zero();
        vertices[v].select = 1;
    }
    NearLists lists;
    if (coincidentRows == nullptr) BuildNearLists(*this, lists);
    std::vector<int> scratch;
    for (int f = 0; f < faceCount; f++) SmoothFace(faces[f], *this, true, &lists, scratch);
    NormalizeVertexNormals(*this);
}

// Tag -1: every face; tag 0 or more: the faces of that tag and their vertices. Tag -2 smooths
// the key normals over the coincident table, and gives the base mesh the same smooth normals
// (rather than leaving every base vertex normal at zero).
void CObject3D::ComputeNormals(int tag)
{
    if (morphKeyCount > 0) {
        SavePositions(*this);
        if (tag == -2) {
            BuildCoincidentRows();
            ForEachMorphKey(*this, [&] { ComputeSmoothVertexNormals(); });
            FreeCoincidentRows();
        } else {
            ForEachMorphKey(*this, [&] { ComputeVertexNormalsAll(); });
        }
        RestorePositions(*this);
    }
    // Tag -2 gives the base mesh the normals its keys get, smooth across coincident vertices:
    // clearing the vertex normals without recomputing any face would leave them zero.
    if (tag == -2) {
        BuildCoincidentRows();
        ComputeSmoothVertexNormals();
        FreeCoincidentRows();
        return;
    }
    SelectAndClear(*this, tag);
    for (int f = 0; f < faceCount; f++) {
        Face3D& face = faces[f];
        if (tag == -1 || face.tag == tag) ComputeFaceNormal(face, *this);
    }
    NormalizeVertexNormals(*this);
}

void CObject3D::ComputeSmoothNormals()
{
    if (morphKeyCount > 0) SmoothMorphKeys(*this);
    ComputeSmoothVertexNormals();
}

void CObject3D::ComputeSmoothNormalsForTag(int tag)
{
    SelectAndClear(*this, tag == -1 ? -1 : tag);
    for (int v = 0; v < vertexCount; v++) vertices[v].select = 0;
    for (int f = 0; f < faceCount; f++) {
        const Face3D& face = faces[f];
        if (!FaceHasTag(face, tag)) continue;
        for (int k = 0; k < 3; k++) vertices[face.index[k]].select = 1;
    }
    NearLists lists;
    BuildNearLists(*this, lists);
    std::vector<int> scratch;
    for (int f = 0; f < faceCount; f++)
        if (FaceHasTag(faces[f], tag)) SmoothFace(faces[f], *this, false, &lists, scratch);
    NormalizeVertexNormals(*this);
}

namespace {

// The distinct face tags in the order of their first face.
std::vector<int> DistinctTags(const CObject3D& o)
{
    std::vector<int> tags;
    std::vector<bool> seen(65536, false);
    for (int f = 0; f < o.faceCount; f++) {
        const int t = o.faces[f].tag;
        if (seen[(size_t)(t + 32768)]) continue;
        seen[(size_t)(t + 32768)] = true;
        tags.push_back(t);
    }
    return tags;
}

} // namespace

void CObject3D::ComputeNormalsPerTag()
{
    if (morphKeyCount > 0) SmoothMorphKeys(*this);
    for (const int t : DistinctTags(*this)) ComputeNormals(t);
}

void CObject3D::ComputeSmoothNormalsPerTag()
{
    if (morphKeyCount > 0) SmoothMorphKeys(*this);
    for (const int t : DistinctTags(*this)) ComputeSmoothNormalsForTag(t);
}

void CObject3D::ComputeAreaWeightedNormals()
{
    for (int v = 0; v < vertexCount; v++) vertices[v].normal = Zero();
    for (int f = 0; f < faceCount; f++) AccumulateFaceNormal(faces[f], *this);
    NormalizeVertexNormals(*this);
}

namespace {

// The normal from the two edges other than the shortest.
Vector3 LongEdgeNormal(Vector3 p0, Vector3 p1, Vector3 p2)
{
    const float a = (p1 - p0).Length();
    const float b = (p2 - p0).Length();
    const float c = (p2 - p1).Length();
    Vector3 n;
    if (a < b && a < c) n = (p2 - p1).Cross(p2 - p0);
    else if (a > b && b < c) n = (p2 - p1).Cross(p1 - p0);
    else n = (p2 - p0).Cross(p1 - p0);
    return Normalized(n);
}

} // namespace

void CObject3D::ComputeFaceNormalsLongEdges()
{
    for (int f = 0; f < faceCount; f++) {
        Face3D& face = faces[f];
        face.normal = LongEdgeNormal(vertices[face.index[0]].position, vertices[face.index[1]].position,
                                     vertices[face.index[2]].position);
    }
}

void CObject3D::ComputeTransformedFaceNormalsLongEdges()
{
    for (int f = 0; f < faceCount; f++) {
        Face3D& face = faces[f];
        face.transformedNormal = LongEdgeNormal(vertices[face.index[0]].transformedPosition,
                                                vertices[face.index[1]].transformedPosition,
                                                vertices[face.index[2]].transformedPosition);
    }
}

void CObject3D::AccumulateTransformedNormal(int a, int b, int c)
{
    const Vector3 pa = vertices[a].transformedPosition;
    const Vector3 pb = vertices[b].transformedPosition;
    const Vector3 pc = vertices[c].transformedPosition;
    const Vector3 n = (pc - pa).Cross(pb - pa);
    for (const int i : {a, b, c}) {
        Vector3 t = vertices[i].transformedNormal;
        t += n;
        vertices[i].transformedNormal = t;
    }
}

// Negation flips the sign bit, so a zero component becomes -0.
void CObject3D::FlipNormals()
{
    for (int f = 0; f < faceCount; f++) {
        const Vector3 n = faces[f].normal;
        faces[f].normal = Vector3{-n.x, -n.y, -n.z};
    }
    for (int v = 0; v < vertexCount; v++) {
        const Vector3 n = vertices[v].normal;
        vertices[v].normal = Vector3{-n.x, -n.y, -n.z};
    }
}

// Row i lists, in increasing order, the vertices lying closer than COINCIDENT_DISTANCE to vertex
// i (i included), at most COINCIDENT_ROW_WIDTH - 1 of them, then -1.
void CObject3D::BuildCoincidentRows()
{
    const int n = std::max(vertexCount, 0);
    coincidentRows = (int32_t*)calloc((size_t)n * COINCIDENT_ROW_WIDTH + 1, sizeof(int32_t));
    for (int i = 0; i < n; i++) coincidentRows[(size_t)i * COINCIDENT_ROW_WIDTH] = -1;
    std::vector<Vector3> points((size_t)n);
    for (int i = 0; i < n; i++) points[(size_t)i] = vertices[i].position;
    PointGrid grid;
    grid.Build(points.data(), nullptr, n, PointGrid::SuggestCellSize(points.data(), n, COINCIDENT_DISTANCE));
    std::vector<int> near;
    for (int i = 0; i < n; i++) {
        near.clear();
        const Vector3 p = points[(size_t)i];
        grid.ForEachNear(p, COINCIDENT_DISTANCE, [&](int j) {
            if ((p - points[(size_t)j]).Length() < COINCIDENT_DISTANCE) near.push_back(j);
        });
        std::sort(near.begin(), near.end());
        for (const int j : near) AppendCoincidentIndex(i, j);
    }
}

void CObject3D::FreeCoincidentRows()
{
    free(coincidentRows);
    coincidentRows = nullptr;
}

// A full row keeps its first COINCIDENT_ROW_WIDTH - 1 indices; further ones are dropped. Written
// on past its -1, a row of more coincident vertices (a sphere's pole gathers one per segment)
// would run into the next row's head, and at the last row past the table.
void CObject3D::AppendCoincidentIndex(int row, int vertex)
{
    int32_t* r = coincidentRows + (size_t)row * COINCIDENT_ROW_WIDTH;
    for (int k = 0; k < COINCIDENT_ROW_WIDTH - 1; k++) {
        if (r[k] != -1) continue;
        r[k] = vertex;
        r[k + 1] = -1;
        return;
    }
}
