#include "mesh/mesh_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

CMeshBuilder::CMeshBuilder()
    : vertexCount(0), faceCount(0), vertexPool(new Vertex3D[VERTEX_CAPACITY]), facePool(new Face3D[FACE_CAPACITY])
{
}

CMeshBuilder::~CMeshBuilder()
{
    delete[] vertexPool;
    delete[] facePool;
}

void CMeshBuilder::Reset()
{
    vertexCount = 0;
    faceCount = 0;
}

namespace {

// Whether the pools have room for so many more vertices and faces; says why not on stderr.
bool HasRoom(const CMeshBuilder& b, long vertices, long faces)
{
    if (b.vertexCount + vertices <= CMeshBuilder::VERTEX_CAPACITY && b.faceCount + faces <= CMeshBuilder::FACE_CAPACITY)
        return true;
    std::fprintf(stderr, "mesh builder full: %ld vertices and %ld faces refused (%d and %d pooled)\n", vertices, faces,
                 b.vertexCount, b.faceCount);
    return false;
}

void CopyPair(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
}

void CopyQuad(float* to, const float* from)
{
    std::memcpy(to, from, 4 * sizeof(float));
}

// The vertex fields most appends carry: position and normal as given, texture pairs, colour.
Vertex3D& PutVertex(CMeshBuilder& b, const Vertex3D& src, Vector3 position, Vector3 normal)
{
    Vertex3D& v = b.vertexPool[b.vertexCount++];
    v.position = position;
    v.normal = normal;
    CopyPair(v.uv0, src.uv0);
    CopyPair(v.uv1, src.uv1);
    CopyQuad(v.color, src.color);
    return v;
}

void PutBlend(Vertex3D& v, const Vertex3D& src)
{
    CopyQuad(v.blendWeights, src.blendWeights);
    std::memcpy(v.blendIndices, src.blendIndices, 4);
}

// Whether face i holds the edge a -> b in the opposite direction.
bool HoldsReversed(const Face3D& f, int a, int b)
{
    const int32_t* x = f.index;
    return (x[0] == b && x[1] == a) || (x[1] == b && x[2] == a) || (x[2] == b && x[0] == a);
}

int FindAcross(const CMeshBuilder& b, int face, int k, int skip)
{
    const int a = b.facePool[face].index[k];
    const int c = b.facePool[face].index[(k + 1) % 3];
    for (int i = 0; i < b.faceCount; ++i)
        if (i != face && i != skip && HoldsReversed(b.facePool[i], a, c)) return i;
    return -1;
}

// Depth-first fill of `tag`: a face is taken while its tag is 0 and accept(face) holds, then
// the faces across its edges 0-1, 1-2 and 2-0 are visited in turn, each fully before the next,
// as a recursive fill visits them; the stack is explicit so that large regions cannot exhaust
// the call stack.
template <typename Across, typename Accept>
void Fill(Face3D* faces, int start, int16_t tag, Across across, Accept accept)
{
    if (tag == 0) return;
    std::vector<int> stack{start};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        if (faces[f].tag != 0 || !accept(faces[f])) continue;
        faces[f].tag = tag;
        int next[3];
        across(f, next);
        for (int k = 2; k >= 0; --k)
            if (next[k] >= 0) stack.push_back(next[k]);
    }
}

bool NormalsAgree(const Face3D& a, const Face3D& b)
{
    const Vector3 na = a.normal;
    const Vector3 nb = b.normal;
    return na.Dot(nb) > 0.999f;
}

} // namespace

namespace {

// Appends an object's vertices and faces as they are posed (transformed) or as they are stored;
// only the posed form carries the second tag over.
bool AppendObjectAs(CMeshBuilder& b, const CObject3D& object, bool transformed)
{
    if (!HasRoom(b, object.vertexCount, object.faceCount)) return false;
    const int base = b.vertexCount;
    for (int i = 0; i < object.vertexCount; ++i) {
        const Vertex3D& s = object.vertices[i];
        PutBlend(PutVertex(b, s, transformed ? s.transformedPosition : s.position,
                     transformed ? s.transformedNormal : s.normal),
            s);
    }
    for (int i = 0; i < object.faceCount; ++i) {
        const Face3D& s = object.faces[i];
        Face3D& f = b.facePool[b.faceCount++];
        for (int k = 0; k < 3; ++k) f.index[k] = s.index[k] + base;
        f.normal = transformed ? s.transformedNormal : s.normal;
        f.tag = s.tag;
        if (transformed) f.tag2 = s.tag2;
        f.drawFlags = s.drawFlags;
        f.material = s.material;
        f.secondMaterial = s.secondMaterial;
        f.attribute = s.attribute;
        f.attribute2 = s.attribute2;
        CopyQuad(f.color, s.color);
        std::memcpy(f.cornerUV, s.cornerUV, sizeof f.cornerUV);
        f.edgeByte = s.edgeByte;
    }
    return true;
}

} // namespace

bool CMeshBuilder::AppendObject(const CObject3D& object) { return AppendObjectAs(*this, object, true); }

bool CMeshBuilder::AppendObjectUntransformed(const CObject3D& object) { return AppendObjectAs(*this, object, false); }

bool CMeshBuilder::AppendObjectReversed(const CObject3D& object)
{
    if (!HasRoom(*this, object.vertexCount, object.faceCount)) return false;
    const int base = vertexCount;
    for (int i = 0; i < object.vertexCount; ++i) {
        const Vertex3D& s = object.vertices[i];
        PutVertex(*this, s, s.position, s.normal);
    }
    for (int i = 0; i < object.faceCount; ++i) {
        const Face3D& s = object.faces[i];
        Face3D& f = facePool[faceCount++];
        f.index[0] = s.index[0] + base;
        f.index[1] = s.index[2] + base;
        f.index[2] = s.index[1] + base;
        f.normal = s.normal;
        f.tag = s.tag;
        f.material = s.material;
        f.attribute = s.attribute;
        f.attribute2 = s.attribute2;
        f.secondMaterial = s.secondMaterial;
        f.drawFlags = s.drawFlags;
        f.edgeByte = s.edgeByte;
        CopyQuad(f.color, s.color);
        // The corner UVs follow their corners: 0, 2, 1.
        static const int corner[3] = {0, 2, 1};
        for (int k = 0; k < 3; ++k) {
            f.cornerUV[2 * k] = s.cornerUV[2 * corner[k]];
            f.cornerUV[2 * k + 1] = s.cornerUV[2 * corner[k] + 1];
        }
    }
    return true;
}

bool CMeshBuilder::AppendFacesWithTag(CObject3D& object, int16_t tag)
{
    for (int i = 0; i < object.vertexCount; ++i) object.vertices[i].mark = 0;
    int faces = 0;
    for (int i = 0; i < object.faceCount; ++i) {
        if (object.faces[i].tag != tag) continue;
        ++faces;
        for (int k = 0; k < 3; ++k) object.vertices[object.faces[i].index[k]].mark = 1;
    }
    // Marked vertices are numbered in vertex order.
    std::vector<int> number(object.vertexCount, -1);
    int vertices = 0;
    for (int i = 0; i < object.vertexCount; ++i)
        if (object.vertices[i].mark == 1) number[i] = vertices++;
    if (!HasRoom(*this, vertices, faces)) return false;
    const int base = vertexCount;
    for (int i = 0; i < object.vertexCount; ++i) {
        const Vertex3D& s = object.vertices[i];
        if (s.mark == 1) PutVertex(*this, s, s.position, s.normal);
    }
    for (int i = 0; i < object.faceCount; ++i) {
        const Face3D& s = object.faces[i];
        if (s.tag != tag) continue;
        Face3D& f = facePool[faceCount++];
        for (int k = 0; k < 3; ++k) f.index[k] = number[s.index[k]] + base;
        f.normal = s.normal;
        f.tag = s.tag;
        f.material = s.material;
        CopyQuad(f.color, s.color);
        std::memcpy(f.cornerUV, s.cornerUV, sizeof f.cornerUV);
    }
    return true;
}

bool CMeshBuilder::AppendObjectWelded(float tolerance, CObject3D& object)
{
    // The weld copy must not carry morph keys; the object keeps its own (left at 0, the count
    // would lose the object's keys and leak their arrays).
    const int keys = object.morphKeyCount;
    object.morphKeyCount = 0;
    CObject3D* w = object.CreateWeldedCopyWithKeys(tolerance / 1e-5f);
    object.morphKeyCount = keys;
    w->TransformByPose();
    if (!HasRoom(*this, w->vertexCount, w->faceCount)) {
        w->Free();
        delete w;
        return false;
    }

    // Each weld vertex lands on the last pooled vertex within the tolerance, or is appended.
    std::vector<int> remap(w->vertexCount, -1);
    for (int i = 0; i < w->vertexCount; ++i) {
        const Vector3 p = w->vertices[i].transformedPosition;
        for (int j = 0; j < vertexCount; ++j) {
            const Vector3 q = vertexPool[j].position;
            if ((q - p).Length() < tolerance) remap[i] = j;
        }
    }
    for (int i = 0; i < w->vertexCount; ++i) {
        if (remap[i] != -1) continue;
        Vertex3D& s = w->vertices[i];
        s.select = vertexCount;
        PutVertex(*this, s, s.transformedPosition, s.transformedNormal);
    }

    // Faces turned over or collapsed by the welding are dropped; the next face reuses the slot.
    int accepted = 0;
    for (int i = 0; i < w->faceCount; ++i) {
        const Face3D& s = w->faces[i];
        Face3D& f = facePool[faceCount + accepted];
        for (int k = 0; k < 3; ++k) {
            const int c = s.index[k];
            f.index[k] = remap[c] != -1 ? remap[c] : w->vertices[c].select;
        }
        ComputeFaceNormalAnyCorner(f, vertexPool);
        const Vector3 n = f.normal;
        const Vector3 wn = s.transformedNormal;
        if (n.Dot(wn) >= 0.0f && f.index[0] != f.index[1] && f.index[1] != f.index[2] && f.index[0] != f.index[2]) {
            f.normal = wn;
            f.tag = 0;
            f.material = s.material;
            CopyQuad(f.color, s.color);
            std::memset(f.cornerUV, 0, sizeof f.cornerUV);
            ++accepted;
        }
    }
    faceCount += accepted;
    w->Free();
    delete w;
    return true;
}

void CMeshBuilder::FloodTagObjectByNormal(CObject3D& object, int face, int seed, int16_t tag)
{
    const Face3D seedFace = object.faces[seed];
    Fill(
        object.faces, face, tag,
        [&object](int f, int* next) {
            next[0] = object.FindFaceAcrossEdge01(f);
            next[1] = object.FindFaceAcrossEdge12(f);
            next[2] = object.FindFaceAcrossEdge20(f);
        },
        [&seedFace](const Face3D& f) { return NormalsAgree(f, seedFace); });
}

namespace {

// Groups are numbered in a 16-bit face field, so at most 32,767 positive numbers exist.
constexpr int MAX_GROUPS = 32767;

// Whether the numbering reached every face; faces left at 0 past the last number would
// otherwise be dropped from the append while it reports success, so it is refused instead.
template <typename TagOf>
bool AllGrouped(const CObject3D& o, int from, TagOf tagOf)
{
    for (int i = from; i < o.faceCount; ++i) {
        if (tagOf(o.faces[i]) != 0) continue;
        std::fprintf(stderr, "mesh builder: more than %d face groups; object of %d faces refused\n", MAX_GROUPS,
                     o.faceCount);
        return false;
    }
    return true;
}

// Appends the groups numbered 1 .. groups of a tag field: per group, the vertices its faces use
// (mark 1) in vertex order, then its faces with indices through the vertices' select; fix
// prepares the marked vertices of a group before they are appended.
template <typename TagOf, typename FixVertices, typename PutFace>
bool AppendGroups(CMeshBuilder& b, CObject3D& o, int groups, TagOf tagOf, FixVertices fix, PutFace putFace,
                  bool copyBlend)
{
    // Room first: vertices shared by groups are appended once per group.
    long vertices = 0;
    long faces = 0;
    std::vector<int> seen(o.vertexCount, 0);
    for (int i = 0; i < o.faceCount; ++i) {
        const int t = tagOf(o.faces[i]);
        if (t < 1 || t > groups) continue;
        ++faces;
        for (int k = 0; k < 3; ++k) {
            int& s = seen[o.faces[i].index[k]];
            if (s != t) {
                // A vertex counts once per group even when its groups interleave.
                s = t;
                ++vertices;
            }
        }
    }
    // The interleaved count above may count a vertex twice in one group; it never counts low.
    if (!HasRoom(b, vertices, faces)) return false;
    for (int t = 1; t <= groups; ++t) {
        for (int i = 0; i < o.vertexCount; ++i) o.vertices[i].mark = 0;
        fix(t);
        for (int i = 0; i < o.vertexCount; ++i) {
            Vertex3D& s = o.vertices[i];
            if (s.mark != 1) continue;
            s.select = b.vertexCount;
            Vertex3D& v = PutVertex(b, s, s.position, s.normal);
            if (copyBlend) PutBlend(v, s);
        }
        for (int i = 0; i < o.faceCount; ++i) {
            if (tagOf(o.faces[i]) != t) continue;
            Face3D& f = b.facePool[b.faceCount++];
            putFace(f, o.faces[i]);
            for (int k = 0; k < 3; ++k) f.index[k] = o.vertices[o.faces[i].index[k]].select;
        }
    }
    return true;
}

} // namespace

bool CMeshBuilder::AppendObjectByNormalGroups(CObject3D& object)
{
    for (int i = 0; i < object.faceCount; ++i) object.faces[i].tag = 0;
    object.LinkFaceVertices();
    object.ComputeNormals(-1);
    int groups = 0;
    int first = 0;
    for (; first < object.faceCount && groups < MAX_GROUPS;) {
        if (object.faces[first].tag != 0) {
            ++first;
            continue;
        }
        FloodTagObjectByNormal(object, first, first, (int16_t)++groups);
        // A face whose normal disagrees with itself (not a number) is never taken by the
        // fill; it forms a group of its own so that the numbering ends.
        if (object.faces[first].tag == 0) object.faces[first].tag = (int16_t)groups;
    }
    if (!AllGrouped(object, first, [](const Face3D& f) { return (int)f.tag; })) return false;
    return AppendGroups(
        *this, object, groups, [](const Face3D& f) { return (int)f.tag; },
        [&object](int t) {
            // The first face of the group that uses a vertex gives it its texture coordinate.
            for (int i = 0; i < object.faceCount; ++i) {
                const Face3D& f = object.faces[i];
                if (f.tag != t) continue;
                for (int k = 0; k < 3; ++k) {
                    Vertex3D& v = object.vertices[f.index[k]];
                    if (v.mark != 0) continue;
                    v.uv0[0] = f.cornerUV[2 * k];
                    v.uv0[1] = f.cornerUV[2 * k + 1];
                    v.mark = 1;
                }
            }
        },
        [](Face3D& f, const Face3D& s) {
            f.normal = s.normal;
            f.material = s.material;
            CopyQuad(f.color, s.color);
            f.tag = 0;
            std::memset(f.cornerUV, 0, sizeof f.cornerUV);
        },
        false);
}

bool CMeshBuilder::AppendObjectByPlanes(CObject3D& object)
{
    for (int i = 0; i < object.faceCount; ++i) object.faces[i].tag2 = 0;
    int groups = 0;
    int first = 0;
    for (; first < object.faceCount && groups < MAX_GROUPS; ++first) {
        if (object.faces[first].tag2 != 0) continue;
        object.TagCoplanarFaces2(first, (int16_t)++groups);
        object.faces[first].tag2 = (int16_t)groups;
    }
    if (!AllGrouped(object, first, [](const Face3D& f) { return (int)f.tag2; })) return false;
    return AppendGroups(
        *this, object, groups, [](const Face3D& f) { return (int)f.tag2; },
        [&object](int t) {
            for (int i = 0; i < object.faceCount; ++i)
                if (object.faces[i].tag2 == t)
                    for (int k = 0; k < 3; ++k) object.vertices[object.faces[i].index[k]].mark = 1;
        },
        [](Face3D& f, const Face3D& s) { f = s; }, false);
}

bool CMeshBuilder::AppendObjectPerFace(CObject3D& object)
{
    if (!HasRoom(*this, 3L * object.faceCount, object.faceCount)) return false;
    for (int i = 0; i < object.faceCount; ++i) object.faces[i].tag2 = 0;
    for (int t = 0; t < object.faceCount; ++t) {
        Face3D& s = object.faces[t];
        s.tag2 = (int16_t)(t + 1);
        float minU = 10000000.0f;
        float minV = 10000000.0f;
        for (int k = 0; k < 3; ++k) {
            const Vertex3D& v = object.vertices[s.index[k]];
            minU = std::fmin(minU, v.uv0[0]);
            minV = std::fmin(minV, v.uv0[1]);
        }
        // Whole texture repeats are taken off so that each face's coordinates start near 0.
        const float shiftU = std::trunc(minU) + 1.0f;
        const float shiftV = std::trunc(minV) + 1.0f;
        Face3D& f = facePool[faceCount++];
        f = s;
        for (int k = 0; k < 3; ++k) {
            const Vertex3D& src = object.vertices[s.index[k]];
            f.index[k] = vertexCount;
            Vertex3D& v = PutVertex(*this, src, src.position, src.normal);
            v.uv0[0] = src.uv0[0] - shiftU;
            v.uv0[1] = src.uv0[1] - shiftV;
        }
    }
    return true;
}

CObject3D* CMeshBuilder::BuildObject()
{
    CObject3D* o = new CObject3D();
    o->Allocate(vertexCount, faceCount);
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex3D& s = vertexPool[i];
        Vertex3D& v = o->vertices[i];
        v.position = s.position;
        v.normal = s.normal;
        CopyPair(v.uv0, s.uv0);
        CopyPair(v.uv1, s.uv1);
        CopyQuad(v.color, s.color);
        PutBlend(v, s);
    }
    for (int i = 0; i < faceCount; ++i) {
        const Face3D& s = facePool[i];
        Face3D& f = o->faces[i];
        for (int k = 0; k < 3; ++k) f.index[k] = s.index[k];
        f.normal = s.normal;
        f.tag = s.tag;
        f.tag2 = s.tag2;
        f.material = s.material;
        f.secondMaterial = s.secondMaterial;
        f.drawFlags = s.drawFlags;
        f.attribute = s.attribute;
        f.attribute2 = s.attribute2;
        CopyQuad(f.color, s.color);
        std::memcpy(f.cornerUV, s.cornerUV, sizeof f.cornerUV);
        f.edgeByte = s.edgeByte;
    }
    o->position = Vector3{0, 0, 0};
    o->rotation = Vector3{0, 0, 0};
    o->LinkFaceVertices();
    return o;
}

CObject3D& CMeshBuilder::BuildObjectInto(CObject3D& object)
{
    new (&object) CObject3D();
    object.Allocate(vertexCount, faceCount);
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex3D& s = vertexPool[i];
        Vertex3D& v = object.vertices[i];
        v.position = s.position;
        v.normal = s.normal;
        CopyPair(v.uv0, s.uv0);
        CopyPair(v.uv1, s.uv1);
        CopyQuad(v.color, s.color);
    }
    for (int i = 0; i < faceCount; ++i) {
        const Face3D& s = facePool[i];
        Face3D& f = object.faces[i];
        for (int k = 0; k < 3; ++k) f.index[k] = s.index[k];
        f.normal = s.normal;
        f.tag = s.tag;
        f.material = s.material;
        CopyQuad(f.color, s.color);
        std::memcpy(f.cornerUV, s.cornerUV, sizeof f.cornerUV);
    }
    object.LinkFaceVertices();
    return object;
}

void CMeshBuilder::LinkFaceVertices()
{
    for (int i = 0; i < faceCount; ++i)
        for (int k = 0; k < 3; ++k) facePool[i].vertex[k] = &vertexPool[facePool[i].index[k]];
}

int CMeshBuilder::FindFaceAcrossEdge01(int face) const { return FindAcross(*this, face, 0, -1); }
int CMeshBuilder::FindFaceAcrossEdge12(int face) const { return FindAcross(*this, face, 1, -1); }
int CMeshBuilder::FindFaceAcrossEdge20(int face) const { return FindAcross(*this, face, 2, -1); }

int CMeshBuilder::FindSecondFaceAcrossEdge01(int face) const
{
    return FindAcross(*this, face, 0, FindFaceAcrossEdge01(face));
}
int CMeshBuilder::FindSecondFaceAcrossEdge12(int face) const
{
    return FindAcross(*this, face, 1, FindFaceAcrossEdge12(face));
}
int CMeshBuilder::FindSecondFaceAcrossEdge20(int face) const
{
    return FindAcross(*this, face, 2, FindFaceAcrossEdge20(face));
}

void CMeshBuilder::BuildNeighbours()
{
    for (int i = 0; i < faceCount; ++i)
        for (int e = 0; e < 3; ++e) facePool[i].neighbour[e] = -2;
    for (int k = 0; k < faceCount; ++k) {
        for (int e = 0; e < 3; ++e) {
            if (facePool[k].neighbour[e] != -2) continue;
            const int a = facePool[k].index[e];
            const int b = facePool[k].index[(e + 1) % 3];
            int found = -1;
            int which = 0;
            for (int l = 0; l < faceCount && found < 0; ++l) {
                if (l == k) continue;
                const int32_t* x = facePool[l].index;
                // The later of several matching positions wins.
                for (int p = 0; p < 3; ++p)
                    if (x[p] == b && x[(p + 1) % 3] == a) {
                        found = l;
                        which = p;
                    }
            }
            facePool[k].neighbour[e] = found;
            if (found >= 0) facePool[found].neighbour[which] = k;
        }
    }
}

void CMeshBuilder::FloodTagByNormal(int face, int seed, int16_t tag)
{
    const Face3D seedFace = facePool[seed];
    Fill(
        facePool, face, tag,
        [this](int f, int* next) {
            for (int k = 0; k < 3; ++k) next[k] = FindAcross(*this, f, k, -1);
        },
        [&seedFace](const Face3D& f) { return NormalsAgree(f, seedFace); });
}

void CMeshBuilder::FloodTagByNormal(int face, int seed, int16_t tag, uint8_t)
{
    FloodTagByNormal(face, seed, tag);
}

void CMeshBuilder::FloodTagByNormalNeighbours(int face, int seed, int16_t tag)
{
    const Face3D seedFace = facePool[seed];
    Fill(
        facePool, face, tag,
        [this](int f, int* next) {
            for (int k = 0; k < 3; ++k) next[k] = facePool[f].neighbour[k];
        },
        [&seedFace](const Face3D& f) { return NormalsAgree(f, seedFace); });
}

void CMeshBuilder::FloodTagConnected(int face, uint8_t, int16_t tag)
{
    Fill(
        facePool, face, tag,
        [this](int f, int* next) {
            for (int k = 0; k < 3; ++k) next[k] = FindAcross(*this, f, k, -1);
        },
        [](const Face3D&) { return true; });
}

void CMeshBuilder::TagCoplanarFaces(int face, int16_t tag, int maximum)
{
    const Face3D& f = facePool[face];
    const Vector3 n = f.normal;
    const float o = n.Dot(f.vertex[0]->position);
    int tagged = 0;
    for (int i = 0; i < faceCount && tagged < maximum; ++i) {
        Face3D& g = facePool[i];
        if (i == face || g.tag != 0) continue;
        const Vector3 ni = g.normal;
        const float c = ni.Dot(n);
        const float p = ni.Dot(g.vertex[0]->position);
        if ((c > 0.999f && std::fabs(o - p) < 0.001f) || (c < -0.999f && std::fabs(o + p) < 0.001f)) {
            g.tag = tag;
            ++tagged;
        }
    }
    facePool[face].tag = tag;
}

bool CMeshBuilder::EdgesAreCollinear(int a, int b, int c, int d) const
{
    const Vector3 pa = vertexPool[a].position;
    const Vector3 pc = vertexPool[c].position;
    Vector3 u1 = vertexPool[b].position - pa;
    Vector3 u2 = vertexPool[d].position - pc;
    u1.Normalize();
    u2.Normalize();
    const float cosine = u1.Dot(u2);
    if (!(std::fabs(cosine) > 0.999f)) return false;
    // Where the line through c and d crosses the plane through a perpendicular to the first edge.
    const float t = u1.Dot(pa - pc) / cosine;
    const Vector3 q = pc + u2 * t;
    return (q - pa).Length() < 0.01f;
}

namespace {

void CollectEdgeNeighbours(const CMeshBuilder& b, int face, int k, int* out, int* count)
{
    *count = 0;
    const Face3D& f = b.facePool[face];
    const int a = f.index[k];
    const int c = f.index[(k + 1) % 3];
    for (int i = 0; i < b.faceCount; ++i) {
        if (i == face) continue;
        const Face3D& g = b.facePool[i];
        bool joined = HoldsReversed(g, a, c);
        for (int e = 0; e < 3 && !joined; ++e) joined = b.EdgesAreCollinear(c, a, g.index[e], g.index[(e + 1) % 3]);
        if (joined) out[(*count)++] = i;
    }
}

} // namespace

void CMeshBuilder::CollectEdgeNeighbours01(int face, int* out, int* count) const
{
    CollectEdgeNeighbours(*this, face, 0, out, count);
}
void CMeshBuilder::CollectEdgeNeighbours12(int face, int* out, int* count) const
{
    CollectEdgeNeighbours(*this, face, 1, out, count);
}
void CMeshBuilder::CollectEdgeNeighbours20(int face, int* out, int* count) const
{
    CollectEdgeNeighbours(*this, face, 2, out, count);
}

bool CMeshBuilder::HasFace(int a, int b, int c) const
{
    for (int i = 0; i < faceCount; ++i) {
        const int32_t* x = facePool[i].index;
        if ((x[0] == a && x[1] == b && x[2] == c) || (x[0] == b && x[1] == c && x[2] == a) ||
            (x[0] == c && x[1] == a && x[2] == b))
            return true;
    }
    return false;
}

namespace {

// Exchange sort on the keys in workLength: for each i, every later face with a smaller key is
// swapped in, whole record and all; equal keys stay.
void SortByKey(CMeshBuilder& b)
{
    for (int i = 0; i < b.faceCount; ++i)
        for (int j = i + 1; j < b.faceCount; ++j)
            if (b.facePool[i].workLength > b.facePool[j].workLength) {
                const Face3D t = b.facePool[i];
                b.facePool[i] = b.facePool[j];
                b.facePool[j] = t;
            }
}

} // namespace

void CMeshBuilder::SortFacesByFarthestVertex(float x, float y, float z)
{
    const Vector3 p{x, y, z};
    for (int i = 0; i < faceCount; ++i) {
        Face3D& f = facePool[i];
        float key = 0.0f;
        for (int k = 0; k < 3; ++k) key = std::fmax(key, (f.vertex[k]->position - p).Length());
        f.workLength = key;
    }
    SortByKey(*this);
}

void CMeshBuilder::SortFacesByCentroidDistance(float x, float y, float z)
{
    const Vector3 p{x, y, z};
    for (int i = 0; i < faceCount; ++i) {
        Face3D& f = facePool[i];
        const Vector3 c = (f.vertex[0]->position + f.vertex[1]->position + f.vertex[2]->position) * 0.33333334f;
        f.workLength = (c - p).Length();
    }
    SortByKey(*this);
}

bool ComputeFaceNormalAnyCorner(Face3D& face, const Vertex3D* vertices)
{
    for (int k = 0; k < 3; ++k) {
        const Vector3 p = vertices[face.index[k]].position;
        const Vector3 e1 = vertices[face.index[(k + 1) % 3]].position - p;
        const Vector3 e2 = vertices[face.index[(k + 2) % 3]].position - p;
        const float l1 = e1.Length();
        const float l2 = e2.Length();
        if (l1 < 0.001f || l2 < 0.001f) continue;
        // (P2 - P0) x (P1 - P0) taken at corner k keeps its turn: (e2 x e1) of unit edges.
        Vector3 n = (e2 / l2).Cross(e1 / l1);
        const float ln = n.Length();
        if (ln < 0.001f) continue;
        face.normal = n / ln;
        return true;
    }
    return false;
}

void TagNormalRegions(CObject3D& object)
{
    for (int i = 0; i < object.faceCount; ++i) object.faces[i].tag2 = 0;
    int t = 0;
    for (int first = 0; first < object.faceCount; ++first) {
        Face3D& f = object.faces[first];
        if (f.tag2 != 0) continue;
        // Numbers past 32,767 wrap in the 16-bit field; the one that wraps to 0 is passed
        // over, since 0 means "not yet numbered" and its faces would be left out.
        if ((int16_t)++t == 0) ++t;
        f.tag2 = (int16_t)t;
        // A face without a usable normal is a region of its own: nothing is filled from it.
        const Vector3 n = f.normal;
        if (!(n.LengthSquared() > 0.999f)) continue;
        const int across[3] = {object.FindFaceAcrossEdge01(first), object.FindFaceAcrossEdge12(first),
                               object.FindFaceAcrossEdge20(first)};
        for (const int a : across)
            if (a != -1) object.FloodTag2ByNormal(a, first, (int16_t)t);
    }
}
