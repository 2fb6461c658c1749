// Filling render objects from meshes: a direct copy of vertices and faces, the copy of one tag,
// and the edge-quad builders whose quads the renderer extrudes into shadow volumes.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "mesh/object3d.h"
#include "renderer/render_object.h"

namespace {

struct Edge {
    int a, b;
};

uint64_t EdgeKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }
uint64_t UndirectedKey(int a, int b) { return a < b ? EdgeKey(a, b) : EdgeKey(b, a); }

// A face of a damaged mesh may name a vertex the mesh does not have: such a corner is given
// nothing from the mesh rather than read past its vertex array.
bool ValidVertex(const CObject3D* mesh, int v) { return v >= 0 && v < mesh->vertexCount; }

Vector3 FaceNormal(const CObject3D* mesh, int face, bool transformed)
{
    const Face3D& f = mesh->faces[face];
    return transformed ? f.transformedNormal : f.normal;
}

Vector3 Negated(Vector3 v) { return Vector3{-v.x, -v.y, -v.z}; }

// The vertex fields CreateFromMesh copies, by the flags.
void CopyMeshVertex(CRenderObject* o, int target, const Vertex3D& v, int flags)
{
    const Vector3 p = (flags & RO_TRANSFORMED) ? v.transformedPosition : v.position;
    o->SetVertexPositionV(target, &p);
    if (flags & RO_VERTEX_TEXCOORDS) {
        o->SetVertexTexCoord(target, v.uv0[0], v.uv0[1]);
        if (flags & RO_TEXCOORDS2) o->SetVertexTexCoord2(target, v.uv1[0], v.uv1[1]);
    }
    if (flags & RO_NORMALS) {
        const Vector3 n = v.normal;
        o->SetVertexNormalV(target, &n);
    }
    if (flags & RO_COLOURS) o->SetVertexColor(target, v.color[0], v.color[1], v.color[2], v.color[3]);
    if (flags & RO_SKINNED)
        for (int k = 0; k < 4; ++k) {
            o->SetVertexBlendWeight(target, k, v.blendWeights[k]);
            o->SetVertexBoneIndex(target, k, v.blendIndices[k]);
        }
}

// The distinct edges of the faces, each in the direction it was first met.
std::vector<Edge> DistinctEdges(const CObject3D* mesh)
{
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, int> seen;
    for (int f = 0; f < mesh->faceCount; ++f)
        for (int c = 0; c < 3; ++c) {
            const int a = mesh->faces[f].index[c], b = mesh->faces[f].index[(c + 1) % 3];
            if (seen.emplace(UndirectedKey(a, b), 1).second) edges.push_back(Edge{a, b});
        }
    return edges;
}

// Edges of faces with three distinct corners, listed once in the direction first met, and the
// first face that owns each directed edge. Face numbers are kept whole: a 16-bit entry would
// wrap past 32,767 faces and name another face, or none.
struct DirectedEdges {
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, int> owner;

    DirectedEdges() = default;
    explicit DirectedEdges(const CObject3D* mesh)
    {
        for (int f = 0; f < mesh->faceCount; ++f) {
            const int32_t* i = mesh->faces[f].index;
            if (i[0] == i[1] || i[1] == i[2] || i[0] == i[2]) continue;
            for (int c = 0; c < 3; ++c) {
                const int a = i[c], b = i[(c + 1) % 3];
                const bool forward = owner.count(EdgeKey(a, b)) != 0;
                if (!forward && owner.count(EdgeKey(b, a)) == 0) edges.push_back(Edge{a, b});
                if (!forward) owner.emplace(EdgeKey(a, b), f);
            }
        }
    }
    int Face(int a, int b) const
    {
        const auto found = owner.find(EdgeKey(a, b));
        return found == owner.end() ? -1 : found->second;
    }
};

// The first face (in face order, any face) that holds each directed edge, as FindFaceWithEdge
// finds it, built in one pass.
struct FirstFaceWithEdge {
    std::unordered_map<uint64_t, int> owner;

    FirstFaceWithEdge() = default;
    explicit FirstFaceWithEdge(const CObject3D* mesh)
    {
        for (int f = 0; f < mesh->faceCount; ++f)
            for (int c = 0; c < 3; ++c)
                owner.emplace(EdgeKey(mesh->faces[f].index[c], mesh->faces[f].index[(c + 1) % 3]), f);
    }
    int operator()(int a, int b) const
    {
        const auto found = owner.find(EdgeKey(a, b));
        return found == owner.end() ? -1 : found->second;
    }
};

// Above this many vertices the capped edge quads take their edges from every face, as the plain
// edge quads do, instead of from the faces with three distinct corners.
constexpr int CAPPED_EDGE_TABLE_VERTICES = 16383;

void SetQuadPositions(CRenderObject* o, int k, const CObject3D* mesh, int a, int b)
{
    const int order[4] = {a, b, b, a};
    for (int i = 0; i < 4; ++i)
        if (ValidVertex(mesh, order[i])) {
            const Vector3 p = mesh->vertices[order[i]].position;
            o->SetVertexPositionV(4 * k + i, &p);
        }
}

// Texture corners (0,0) (1,0) (1,1) (0,1) and the two front-facing triangles of quad k.
void SetPlainQuadCornersAndTriangles(CRenderObject* o, int k)
{
    o->SetVertexTexCoord(4 * k, 0, 0);
    o->SetVertexTexCoord(4 * k + 1, 1, 0);
    o->SetVertexTexCoord(4 * k + 2, 1, 1);
    o->SetVertexTexCoord(4 * k + 3, 0, 1);
    o->SetTriangle(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
    o->SetTriangle(2 * k + 1, 4 * k, 4 * k + 2, 4 * k + 3);
}

void SetPairNormals(CRenderObject* o, int firstVertex, Vector3 n)
{
    o->SetVertexNormalV(firstVertex, &n);
    o->SetVertexNormalV(firstVertex + 1, &n);
}

} // namespace

int FindFaceWithEdge(const CObject3D* mesh, int a, int b)
{
    for (int f = 0; f < mesh->faceCount; ++f) {
        const int32_t* i = mesh->faces[f].index;
        if ((i[0] == a && i[1] == b) || (i[1] == a && i[2] == b) || (i[2] == a && i[0] == b)) return f;
    }
    return -1;
}

void CRenderObject::CreateFromMesh(CObject3D* mesh, int newFlags)
{
    flags = newFlags;
    alternatePath = 0;
    const bool oneFrame = (flags & RO_FRAMES) && (flags & RO_NORMALS);
    Create(mesh->vertexCount, 3 * mesh->faceCount, oneFrame ? 1 : 0);
    Lock();
    LockIndices();
    for (int j = 0; j < mesh->vertexCount; ++j) CopyMeshVertex(this, j, mesh->vertices[j], flags);
    for (int k = 0; k < mesh->faceCount; ++k) {
        const Face3D& face = mesh->faces[k];
        SetTriangle(k, (uint32_t)face.index[0], (uint32_t)face.index[1], (uint32_t)face.index[2]);
        // Corner coordinates go to the corner's vertex: a shared vertex keeps the last face's.
        if ((flags & RO_TEXCOORDS) && !(flags & RO_VERTEX_TEXCOORDS))
            for (int c = 0; c < 3; ++c) SetVertexTexCoord(face.index[c], face.cornerUV[2 * c], face.cornerUV[2 * c + 1]);
    }
    Unlock();
    UnlockIndices();
}

void CRenderObject::CreateFromMeshGroup(CObject3D* mesh, int tag, int newFlags)
{
    std::vector<int> renumbered((size_t)mesh->vertexCount, -1);
    int faces = 0;
    for (int k = 0; k < mesh->faceCount; ++k) {
        const Face3D& face = mesh->faces[k];
        if (face.tag != tag) continue;
        ++faces;
        for (int c = 0; c < 3; ++c)
            if (ValidVertex(mesh, face.index[c])) renumbered[face.index[c]] = 0;
    }
    int vertices = 0;
    for (int& n : renumbered)
        if (n == 0) n = vertices++;
        else n = -1;
    if (vertices == 0 || faces == 0) return;

    flags = newFlags;
    alternatePath = 0;
    Create(vertices, 3 * faces, 0);
    Lock();
    LockIndices();
    for (int j = 0; j < mesh->vertexCount; ++j)
        if (renumbered[j] >= 0) CopyMeshVertex(this, renumbered[j], mesh->vertices[j], flags);
    int written = 0;
    for (int k = 0; k < mesh->faceCount; ++k) {
        const Face3D& face = mesh->faces[k];
        if (face.tag != tag) continue;
        int corner[3];
        for (int c = 0; c < 3; ++c) corner[c] = ValidVertex(mesh, face.index[c]) ? renumbered[face.index[c]] : 0;
        SetTriangle(written++, (uint32_t)corner[0], (uint32_t)corner[1], (uint32_t)corner[2]);
        if ((flags & RO_TEXCOORDS) && !(flags & RO_VERTEX_TEXCOORDS))
            for (int c = 0; c < 3; ++c) SetVertexTexCoord(corner[c], face.cornerUV[2 * c], face.cornerUV[2 * c + 1]);
    }
    Unlock();
    UnlockIndices();
}

void CRenderObject::BuildEdgeQuads(CObject3D* mesh, int newFlags)
{
    const std::vector<Edge> edges = DistinctEdges(mesh);
    const int count = (int)edges.size();
    const FirstFaceWithEdge Owner(mesh);
    flags = newFlags;
    Create(4 * count, 6 * count, 0);
    Lock();
    LockIndices();
    for (int k = 0; k < count; ++k) {
        const int a = edges[k].a, b = edges[k].b;
        const int first = Owner(a, b);
        const int second = Owner(b, a);
        SetQuadPositions(this, k, mesh, a, b);
        // A border edge has no face on its other side: that pair faces away from the first.
        const Vector3 n1 = first >= 0 ? FaceNormal(mesh, first, false) : Vector3{0, 0, 0};
        SetPairNormals(this, 4 * k, n1);
        SetPairNormals(this, 4 * k + 2, second >= 0 ? FaceNormal(mesh, second, false) : Negated(n1));
        SetPlainQuadCornersAndTriangles(this, k);
    }
    Unlock();
    UnlockIndices();
}

void CRenderObject::BuildEdgeQuadsWelded(CObject3D* mesh)
{
    // Weld: each vertex is represented by the last earlier representative within 1e-5.
    const int n = mesh->vertexCount;
    std::vector<int> rep((size_t)n);
    for (int i = 0; i < n; ++i) {
        rep[i] = i;
        const Vector3 p = mesh->vertices[i].position;
        for (int j = 0; j < i; ++j) {
            if (rep[j] != j) continue;
            const Vector3 q = mesh->vertices[j].position;
            const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            if (dx * dx + dy * dy + dz * dz < 1e-10f) rep[i] = j;
        }
    }
    auto Rep = [&](int v) { return ValidVertex(mesh, v) ? rep[v] : v; };

    // The first face that owns each directed edge between representatives.
    std::unordered_map<uint64_t, int> owner;
    for (int f = 0; f < mesh->faceCount; ++f)
        for (int c = 0; c < 3; ++c)
            owner.emplace(EdgeKey(Rep(mesh->faces[f].index[c]), Rep(mesh->faces[f].index[(c + 1) % 3])), f);
    auto Owner = [&](int a, int b) {
        const auto found = owner.find(EdgeKey(a, b));
        return found == owner.end() ? -1 : found->second;
    };

    // Crease edges: two faces whose normals differ.
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, int> listed;
    for (int f = 0; f < mesh->faceCount; ++f)
        for (int c = 0; c < 3; ++c) {
            const int a = Rep(mesh->faces[f].index[c]), b = Rep(mesh->faces[f].index[(c + 1) % 3]);
            if (listed.count(UndirectedKey(a, b))) continue;
            const int o = Owner(a, b), t = Owner(b, a);
            if (o < 0 || t < 0) continue;
            const Vector3 no = FaceNormal(mesh, o, false), nt = FaceNormal(mesh, t, false);
            if (no.x * nt.x + no.y * nt.y + no.z * nt.z <= 0.999f) {
                listed.emplace(UndirectedKey(a, b), 1);
                edges.push_back(Edge{a, b});
            }
        }

    const int count = (int)edges.size();
    flags = RO_EDGE_QUAD_FLAGS;
    Create(4 * count, 6 * count, 0);
    alternatePath = 0;
    free(vertexRemap);
    free(faceRemap);
    vertexRemap = (int32_t*)calloc((size_t)(4 * count) + 1, sizeof(int32_t));
    faceRemap = (int32_t*)calloc((size_t)(4 * count) + 1, sizeof(int32_t));
    Lock();
    LockIndices();
    for (int k = 0; k < count; ++k) {
        const int a = edges[k].a, b = edges[k].b;
        const int o = Owner(a, b), t = Owner(b, a);
        const int firstFace = o >= 0 ? o : -(t + 1);
        const int secondFace = t >= 0 ? t : -(o + 1);
        const int vertexOrder[4] = {a, b, b, a};
        const int faceOrder[4] = {firstFace, firstFace, secondFace, secondFace};
        for (int i = 0; i < 4; ++i) {
            vertexRemap[4 * k + i] = vertexOrder[i];
            faceRemap[4 * k + i] = faceOrder[i];
            const int face = faceOrder[i] >= 0 ? faceOrder[i] : -faceOrder[i] - 1;
            const Vector3 nf = FaceNormal(mesh, face, false);
            const Vector3 normal = faceOrder[i] >= 0 ? nf : Negated(nf);
            SetVertexNormalV(4 * k + i, &normal);
        }
        SetQuadPositions(this, k, mesh, a, b);
        SetPlainQuadCornersAndTriangles(this, k);
    }
    Unlock();
    UnlockIndices();
}

void CRenderObject::BuildEdgeQuadsWithCapObject(CObject3D* mesh)
{
    const DirectedEdges table(mesh);
    const int count = (int)table.edges.size();
    flags = RO_EDGE_QUAD_FLAGS;
    Create(4 * count, 6 * count, 0);
    alternatePath = 0;
    free(vertexRemap);
    free(faceRemap);
    vertexRemap = (int32_t*)calloc((size_t)(4 * count) + 1, sizeof(int32_t));
    faceRemap = (int32_t*)calloc((size_t)(4 * count) + 1, sizeof(int32_t));
    Lock();
    LockIndices();
    for (int k = 0; k < count; ++k) {
        const int a = table.edges[k].a, b = table.edges[k].b;
        const int e = table.Face(a, b), d = table.Face(b, a);
        const int vertexOrder[4] = {a, b, b, a};
        const int second = d >= 0 ? d : -(e + 1);
        const int faceOrder[4] = {e, e, second, second};
        for (int i = 0; i < 4; ++i) {
            vertexRemap[4 * k + i] = vertexOrder[i];
            faceRemap[4 * k + i] = faceOrder[i];
        }
        SetQuadPositions(this, k, mesh, a, b);
        const Vector3 ne = FaceNormal(mesh, e, false);
        SetPairNormals(this, 4 * k, ne);
        SetPairNormals(this, 4 * k + 2, d >= 0 ? FaceNormal(mesh, d, false) : Negated(ne));
        SetVertexTexCoord(4 * k, 1, 0);
        SetVertexTexCoord(4 * k + 1, 1, 0);
        SetVertexTexCoord(4 * k + 2, d >= 0 ? 1.0f : 0.0f, 0);
        SetVertexTexCoord(4 * k + 3, d >= 0 ? 1.0f : 0.0f, 0);
        SetTriangle(2 * k, 4 * k, 4 * k + 2, 4 * k + 1);
        SetTriangle(2 * k + 1, 4 * k, 4 * k + 3, 4 * k + 2);
    }
    Unlock();
    UnlockIndices();

    // The cap object holds the mesh's own faces, drawn with the quads.
    if (companion != nullptr) {
        companion->Release();
        if (ownsCompanion) delete companion;
    }
    CRenderObject* cap = new CRenderObject();
    cap->context = context;
    cap->device = device;
    cap->flags = RO_EDGE_QUAD_FLAGS;
    cap->alternatePath = 0;
    const int faces = mesh->faceCount;
    cap->Create(3 * faces, 3 * faces);
    cap->vertexRemap = (int32_t*)calloc((size_t)(3 * faces) + 1, sizeof(int32_t));
    cap->faceRemap = (int32_t*)calloc((size_t)(3 * faces) + 1, sizeof(int32_t));
    cap->Lock();
    cap->LockIndices();
    for (int m = 0; m < faces; ++m) {
        const Face3D& face = mesh->faces[m];
        const Vector3 normal = face.normal;
        for (int c = 0; c < 3; ++c) {
            const int v = 3 * m + c;
            cap->vertexRemap[v] = face.index[c];
            cap->faceRemap[v] = m;
            if (ValidVertex(mesh, face.index[c])) {
                const Vector3 p = mesh->vertices[face.index[c]].position;
                cap->SetVertexPositionV(v, &p);
            }
            cap->SetVertexNormalV(v, &normal);
            cap->SetVertexTexCoord(v, 1, 1);
        }
        cap->SetTriangle(m, 3 * m, 3 * m + 1, 3 * m + 2);
    }
    cap->Unlock();
    cap->UnlockIndices();
    companion = cap;
    ownsCompanion = 1;
}

void CRenderObject::BuildEdgeQuadsWithCaps(CObject3D* mesh)
{
    const bool fromTable = mesh->vertexCount <= CAPPED_EDGE_TABLE_VERTICES;
    DirectedEdges table;
    FirstFaceWithEdge search;
    if (fromTable) {
        table = DirectedEdges(mesh);
    } else {
        table.edges = DistinctEdges(mesh);
        search = FirstFaceWithEdge(mesh);
    }
    const std::vector<Edge>& listed = table.edges;
    const auto Face = [&](int a, int b) { return fromTable ? table.Face(a, b) : search(a, b); };
    const int count = (int)listed.size();
    const int faces = mesh->faceCount;
    flags = RO_EDGE_QUAD_FLAGS;
    Create(4 * count + 3 * faces, 6 * count + 3 * faces, 0);
    alternatePath = 0;
    Lock();
    LockIndices();
    for (int k = 0; k < count; ++k) {
        const int a = listed[k].a, b = listed[k].b;
        const int e = Face(a, b), d = Face(b, a);
        SetQuadPositions(this, k, mesh, a, b);
        const Vector3 ne = e >= 0 ? FaceNormal(mesh, e, false) : Negated(FaceNormal(mesh, d, false));
        SetPairNormals(this, 4 * k, ne);
        SetPairNormals(this, 4 * k + 2, d >= 0 ? FaceNormal(mesh, d, false) : Negated(ne));
        const float firstU = (e >= 0 || d >= 0) ? 1.0f : 0.0f;
        const float secondU = (e >= 0 && d >= 0) ? 1.0f : 0.0f;
        SetVertexTexCoord(4 * k, firstU, 0);
        SetVertexTexCoord(4 * k + 1, firstU, 0);
        SetVertexTexCoord(4 * k + 2, secondU, 0);
        SetVertexTexCoord(4 * k + 3, secondU, 0);
        SetTriangle(2 * k, 4 * k, 4 * k + 2, 4 * k + 1);
        SetTriangle(2 * k + 1, 4 * k, 4 * k + 3, 4 * k + 2);
    }
    // Caps: each face again, facing inwards.
    for (int j = 0; j < faces; ++j) {
        const Face3D& face = mesh->faces[j];
        const Vector3 normal = Negated(face.normal);
        const int c0 = 4 * count + 3 * j;
        for (int c = 0; c < 3; ++c) {
            if (ValidVertex(mesh, face.index[c])) {
                const Vector3 p = mesh->vertices[face.index[c]].position;
                SetVertexPositionV(c0 + c, &p);
            }
            SetVertexNormalV(c0 + c, &normal);
            SetVertexTexCoord(c0 + c, 1, 1);
        }
        SetTriangle(2 * count + j, c0, c0 + 2, c0 + 1);
    }
    Unlock();
    UnlockIndices();
}

namespace {

// Locks frame 0 (the main buffer) or frame k (frame buffer k - 1); false when nothing locked.
bool LockForUpdate(CRenderObject* o, int frame)
{
    if (frame == 0) o->Lock();
    else o->LockFrame(frame - 1);
    return o->lockedVertices != nullptr;
}

void UnlockAfterUpdate(CRenderObject* o, int frame)
{
    if (frame == 0) o->Unlock();
    else o->UnlockFrame();
}

// Rewrites positions and normals of the locked data through the remap tables. An object built
// without remap tables (a plain copy of a mesh) has nothing to follow and is left as it is, and
// an entry naming a vertex or face the mesh lacks is skipped, rather than read outside the mesh.
void UpdateThroughRemap(CRenderObject* o, int frame, const CObject3D* mesh, bool transformed)
{
    if (o->vertexRemap == nullptr || o->faceRemap == nullptr || !LockForUpdate(o, frame)) {
        if (o->lockedVertices != nullptr) UnlockAfterUpdate(o, frame);
        return;
    }
    const int normalAt = GetVertexFieldOffset(o->layout, VFIELD_NORMAL);
    for (int i = 0; i < o->vertexCount; ++i) {
        uint8_t* vertex = o->lockedVertices + (size_t)i * (size_t)o->stride;
        const int source = o->vertexRemap[i];
        if (ValidVertex(mesh, source)) {
            const Vertex3D& v = mesh->vertices[source];
            const Vector3 p = transformed ? v.transformedPosition : v.position;
            memcpy(vertex, &p, 12);
        }
        const int entry = o->faceRemap[i];
        const int face = entry >= 0 ? entry : -entry - 1;
        if (normalAt >= 0 && face < mesh->faceCount) {
            const Vector3 n = FaceNormal(mesh, face, transformed);
            const Vector3 written = entry >= 0 ? n : Negated(n);
            memcpy(vertex + normalAt, &written, 12);
        }
    }
    UnlockAfterUpdate(o, frame);
}

} // namespace

void CRenderObject::UpdateEdgeQuads(int frame, CObject3D* mesh) { UpdateThroughRemap(this, frame, mesh, false); }

void CRenderObject::UpdateEdgeQuadsTransformed(int frame, CObject3D* mesh)
{
    UpdateThroughRemap(this, frame, mesh, true);
}

void CRenderObject::LoadMorphKey(int frame, CObject3D* mesh, int key)
{
    // A key outside the mesh's table reads no stray pointer, and a mesh with more vertices than the
    // object writes no vertex past the locked buffer.
    if (key < 0 || key >= mesh->morphKeyCount || key >= 256 || mesh->morphKeys[key] == nullptr) return;
    if (!LockForUpdate(this, frame)) return;
    const MorphKeyVertex* entries = mesh->morphKeys[key];
    const int normalAt = (flags & RO_NORMALS) ? GetVertexFieldOffset(layout, VFIELD_NORMAL) : -1;
    const int count = mesh->vertexCount < vertexCount ? mesh->vertexCount : vertexCount;
    for (int i = 0; i < count; ++i) {
        uint8_t* vertex = lockedVertices + (size_t)i * (size_t)stride;
        memcpy(vertex, &entries[i].position, 12);
        if (normalAt >= 0) memcpy(vertex + normalAt, &entries[i].normal, 12);
    }
    UnlockAfterUpdate(this, frame);
}
